/*
 * Checks toMapByte's clamping and rounding, renderMap's calling order and storage, and the
 * MapImage buffer itself. The map is 512 x 384 pixels of three bytes each, row by row from the
 * top. renderMap calls the given function once per pixel with the pixel's centre as u and v, and
 * is expected to store toMapByte of each returned channel.
 */
#include "map/MapImage.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// One float input and the byte toMapByte must give for it.
struct ByteCase
{
    float value;
    int expected;
};

class MapByte : public testing::TestWithParam<ByteCase>
{
};

TEST_P (MapByte, ClampsAndRoundsHalfAwayFromZero)
{
    EXPECT_EQ (int (Zarv::toMapByte (GetParam().value)), GetParam().expected) << "value " << GetParam().value;
}

// 1/255 times 255 gives 1, and 0.25 gives 63.75, rounding to 64. Infinities clamp to the ends, and
// either NaN gives 0.
INSTANTIATE_TEST_SUITE_P (Values, MapByte,
                          testing::Values (ByteCase{0.5f, 128}, // 127.5 rounds away from zero
                                           ByteCase{0.0f, 0}, ByteCase{1.0f, 255}, ByteCase{-0.2f, 0},
                                           ByteCase{1.7f, 255}, ByteCase{1.0f / 255.0f, 1},
                                           ByteCase{0.25f, 64}, ByteCase{-0.0f, 0},
                                           ByteCase{std::numeric_limits<float>::infinity(), 255},
                                           ByteCase{-std::numeric_limits<float>::infinity(), 0},
                                           ByteCase{std::numeric_limits<float>::quiet_NaN(), 0},
                                           ByteCase{-std::numeric_limits<float>::quiet_NaN(), 0}),
                          [] (const auto& info)
                          { return "value" + ZarvTest::numberName (info.param.value); });

struct Call
{
    float u, v, seconds;
};

TEST (RenderMap, CallsOncePerPixelRowByRowFromTheTopLeft)
{
    // Records every call in order so order and arguments can be checked afterwards.
    std::vector<Call> calls;
    Zarv::MapImage map;
    Zarv::renderMap (
        map,
        [&calls] (float u, float v, float seconds)
        {
            calls.push_back ({u, v, seconds});
            return std::array<float, 3>{0.0f, 0.0f, 0.0f};
        },
        3.0f);

    // One call per pixel: 512 x 384 = 196608.
    ASSERT_EQ (calls.size(), std::size_t (512 * 384));

    struct Expected
    {
        std::size_t call;
        float u, v;
    };
    // u is (x + 0.5) / 512 and v is 1 - (y + 0.5) / 384, so v falls as rows go down. Call 512 is
    // the first pixel of row 1: x 0, y 1.
    const Expected expected[] = {
        {0, 0.5f / 512.0f, 1.0f - 0.5f / 384.0f},        // top-left first
        {1, 1.5f / 512.0f, 1.0f - 0.5f / 384.0f},        // then along the top row
        {511, 511.5f / 512.0f, 1.0f - 0.5f / 384.0f},    // end of the top row
        {512, 0.5f / 512.0f, 1.0f - 1.5f / 384.0f},      // next row down
        {512 * 384 - 1, 511.5f / 512.0f, 0.5f / 384.0f}, // bottom-right last
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.call);
        EXPECT_FLOAT_EQ (calls[e.call].u, e.u);
        EXPECT_NEAR (calls[e.call].v, e.v, 1e-6f); // 1 - 383.5/384 loses bits in float
        // The third argument is expected to be u times the 3 seconds passed in.
        EXPECT_FLOAT_EQ (calls[e.call].seconds, e.u * 3.0f);
    }
}

TEST (RenderMap, StoresEachChannelAtItsPixel)
{
    Zarv::MapImage map;
    Zarv::renderMap (
        map,
        [] (float u, float v, float) {
            return std::array<float, 3>{u, v, 0.5f};
        },
        1.0f);

    // Red follows u (left to right), green follows v (up): the top row is the highest pitch.
    EXPECT_EQ (map.at (0, 0, 0), 0);
    // u for x 511 is 511.5 / 512, and 255 times that is about 254.75, rounding to 255. For x 0 it
    // is about 0.25, rounding to 0.
    EXPECT_EQ (map.at (511, 0, 0), 255);
    EXPECT_EQ (map.at (0, 0, 1), 255);
    EXPECT_EQ (map.at (0, 383, 1), 0);
    EXPECT_EQ (map.at (256, 192, 0), Zarv::toMapByte (256.5f / 512.0f));
    EXPECT_EQ (map.at (256, 192, 1), Zarv::toMapByte (1.0f - 192.5f / 384.0f));
    // Blue is 0.5 everywhere, and 127.5 rounds up to 128.
    for (int y : {0, 100, 383})
        for (int x : {0, 300, 511})
            EXPECT_EQ (map.at (x, y, 2), 128);
}

TEST (RenderMap, OverwritesThePreviousContent)
{
    Zarv::MapImage map;
    // Filled with 77 first so any byte left unwritten would show.
    std::fill (map.pixels.begin(), map.pixels.end(), std::uint8_t (77));
    Zarv::renderMap (
        map,
        [] (float, float, float) {
            return std::array<float, 3>{-1.0f, 0.0f, 2.0f};
        },
        1.0f);
    for (std::size_t i = 0; i < map.pixels.size(); i += 3)
    {
        ASSERT_EQ (map.pixels[i], 0);
        ASSERT_EQ (map.pixels[i + 1], 0);
        ASSERT_EQ (map.pixels[i + 2], 255);
    }
}

TEST (RenderMap, EmptyFunctionIsAProgrammingError)
{
    Zarv::MapImage map;
    // Calling an empty std::function throws std::bad_function_call, and the test expects that
    // throw to reach the caller.
    EXPECT_THROW (Zarv::renderMap (map, Zarv::MapFunction{}, 1.0f), std::bad_function_call);
}

TEST (MapImage, NewMapIsBlackAndCopiesAreDeep)
{
    Zarv::MapImage map;
    ASSERT_EQ (map.pixels.size(), std::size_t (512 * 384 * 3));
    EXPECT_TRUE (std::all_of (map.pixels.begin(), map.pixels.end(), [] (auto b) { return b == 0; }));

    Zarv::MapImage copy = map;
    copy.at (3, 2, 1) = 9;
    // Byte (2 * 512 + 3) * 3 + 1 is green of x 3, y 2, confirming row-major storage with three
    // bytes per pixel.
    EXPECT_EQ (copy.pixels[(2 * 512 + 3) * 3 + 1], 9);
    EXPECT_EQ (map.at (3, 2, 1), 0);
    // Equality compares contents, and the copy's change must not reach the original.
    EXPECT_NE (copy, map);
}

} // namespace
