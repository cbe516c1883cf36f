#include "map/EffectCatalogue.h"

#include "map/EffectTestSupport.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Zarv
{
namespace
{
using namespace EffectTest;

TEST (WarpAndTimeEffects, AreIdentitiesAtAmountZero)
{
    const MapImage original = busyMap();
    for (const char* name : {"Twirl", "Glob", "Pinch", "Ripple", "Melt", "Scatter", "Rise", "Fall", "Stretch",
                             "Squeeze", "Fade out"})
        EXPECT_EQ (applied (original, name, 0.0f), original) << name;
}

TEST (WarpAndTimeEffects, ReverseMirrorsTimeAndTwiceRestoresTheMap)
{
    const MapImage original = busyMap();
    const MapImage once = applied (original, "Reverse", 0.3f);
    EXPECT_EQ (once.at (0, 10, 1), original.at (511, 10, 1));
    EXPECT_EQ (once.at (200, 300, 2), original.at (311, 300, 2));
    EXPECT_EQ (applied (once, "Reverse", 0.8f), original);
}

// Checks that, where the source lies inside the map, a pixel reads the original at that source.
void expectReadsFrom (const MapImage& result, const MapImage& original, int x, int y, int sx, int sy)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ (int (result.at (x, y, c)), int (original.at (sx, sy, c)))
            << "(" << x << ", " << y << ") should read (" << sx << ", " << sy << ")";
}

// Where a pixel of the result reads the original: effect, amount, pixel, source pixel.
struct ReadCase
{
    const char* name;
    float amount;
    int x, y, sx, sy;
};

class MovingEffects : public testing::TestWithParam<ReadCase>
{
};

TEST_P (MovingEffects, ReadTheExpectedSource)
{
    const auto c = GetParam();
    const MapImage original = busyMap();
    expectReadsFrom (applied (original, c.name, c.amount), original, c.x, c.y, c.sx, c.sy);
}

INSTANTIATE_TEST_SUITE_P (
    Sources, MovingEffects,
    testing::Values (ReadCase{"Rise", 1.0f, 40, 0, 40, 96}, ReadCase{"Rise", 1.0f, 40, 287, 40, 383},
                     ReadCase{"Fall", 1.0f, 7, 96, 7, 0}, ReadCase{"Fall", 1.0f, 7, 383, 7, 287},
                     ReadCase{"Squeeze", 1.0f, 10, 50, 40, 50}, ReadCase{"Squeeze", 1.0f, 127, 50, 508, 50},
                     ReadCase{"Stretch", 1.0f, 400, 9, 100, 9}, ReadCase{"Stretch", 1.0f, 508, 9, 127, 9},
                     ReadCase{"Repeat", 0.0f, 300, 20, 44, 20}, ReadCase{"Repeat", 0.0f, 255, 20, 255, 20},
                     ReadCase{"Kaleido", 0.0f, 100, 20, 100, 20}, ReadCase{"Kaleido", 0.0f, 257, 20, 255, 20},
                     ReadCase{"Kaleido", 0.0f, 511, 20, 1, 20}, ReadCase{"Chop", 0.0f, 127, 0, 127, 0},
                     ReadCase{"Chop", 0.0f, 256, 383, 256, 383}, ReadCase{"Chop", 1.0f, 32, 5, 32, 5}),
    [] (const auto& info)
    {
        const auto& c = info.param;
        return ZarvTest::caseName ({c.name, ZarvTest::numberName (c.amount), "x" + std::to_string (c.x),
                                    "y" + std::to_string (c.y)});
    });

// Columns or rows an effect blackens in all channels: effect, amount, first and last, by row.
struct BlackCase
{
    const char* name;
    float amount;
    int first, last;
    bool rows;
};

class BlackeningEffects : public testing::TestWithParam<BlackCase>
{
};

TEST_P (BlackeningEffects, BlackenTheExpectedLines)
{
    const auto c = GetParam();
    const MapImage result = applied (uniformMap (50, 100, 150), c.name, c.amount);
    const auto black = [&] (int first, int last)
    { return c.rows ? rowsAreBlack (result, first, last) : columnsAreBlack (result, first, last); };
    EXPECT_TRUE (black (c.first, c.last));
    // The lines next to them keep light.
    const int lineCount = c.rows ? kMapHeight : kMapWidth;
    EXPECT_TRUE (c.first == 0 || !black (c.first - 1, c.first - 1));
    EXPECT_TRUE (c.last == lineCount - 1 || !black (c.last + 1, c.last + 1));
}

INSTANTIATE_TEST_SUITE_P (
    Lines, BlackeningEffects,
    testing::Values (BlackCase{"Rise", 1.0f, 288, 383, true}, BlackCase{"Fall", 1.0f, 0, 95, true},
                     BlackCase{"Squeeze", 1.0f, 128, 511, false}, BlackCase{"Chop", 0.0f, 128, 255, false},
                     BlackCase{"Chop", 0.0f, 384, 511, false}, BlackCase{"Chop", 1.0f, 16, 31, false}),
    [] (const auto& info)
    {
        const auto& c = info.param;
        return ZarvTest::caseName (
            {c.name, ZarvTest::numberName (c.amount),
             (c.rows ? "rows" : "columns") + std::to_string (c.first) + "to" + std::to_string (c.last)});
    });

// An amount that leaves no segment, or a zero scale, gives 0/0: such coordinates must count as
// outside the map, not be used to read it.
TEST (WarpAndTimeEffects, DegenerateScalesGiveBlackNotStrayReads)
{
    const float noSegments = -1.0f / 3.0f;
    const MapImage original = uniformMap (200, 200, 200);
    EXPECT_TRUE (columnsAreBlack (applied (original, "Kaleido", noSegments), 0, 511));
    EXPECT_TRUE (columnsAreBlack (applied (original, "Stretch", noSegments), 0, 511));
    // Tiling by an infinite length keeps the map as it is.
    EXPECT_EQ (applied (original, "Repeat", noSegments), original);
}

MapImage singleColumn (int column, std::uint8_t value)
{
    MapImage map;
    for (int y = 0; y < kMapHeight; ++y)
        for (int c = 0; c < 3; ++c)
            map.at (column, y, c) = value;
    return map;
}

TEST (WarpAndTimeEffects, EchoRepeatsFainterEveryDelay)
{
    // Amount 0: a delay of 20 columns, echoes at 0.55^k, combined by maximum.
    const MapImage echoed = applied (singleColumn (0, 200), "Echo", 0.0f);
    struct Case
    {
        int column;
        int value;
    };
    for (const Case c : {Case{0, 200}, Case{19, 0}, Case{20, 110}, Case{21, 0}, Case{40, 61}, Case{60, 33},
                         Case{80, 18}, Case{100, 10}, Case{120, 0}})
        EXPECT_EQ (echoed.at (c.column, 7, 1), c.value) << "column " << c.column;
}

// A negative amount makes the delay negative, so echoes come from the right: they must stop at
// the row's last column instead of reading the start of the next row.
TEST (WarpAndTimeEffects, EchoWithANegativeDelayStaysInItsRow)
{
    MapImage map;
    map.at (91, 5, 0) = 200; // what row 4's column 603 would alias
    map.at (511, 9, 0) = 200;
    const MapImage echoed = applied (map, "Echo", -1.0f); // delay -92
    EXPECT_TRUE (rowsAreBlack (echoed, 4, 4));
    EXPECT_EQ (echoed.at (419, 9, 0), 110);
    EXPECT_EQ (echoed.at (511 - 5 * 92, 9, 0), 10);
}

TEST (WarpAndTimeEffects, SmearDragsMarksRightAndDecays)
{
    const MapImage barely = applied (singleColumn (100, 250), "Smear", 0.0f);
    EXPECT_EQ (barely.at (99, 3, 2), 0);
    EXPECT_EQ (barely.at (101, 3, 2), 1);
    EXPECT_EQ (barely.at (102, 3, 2), 0);

    // At amount 1 a mark falls to 0.4 % over 358.4 columns: half way it is at sqrt(0.004).
    const MapImage smeared = applied (singleColumn (100, 250), "Smear", 1.0f);
    EXPECT_NEAR (smeared.at (100 + 179, 3, 0), 16, 1);
    EXPECT_NEAR (smeared.at (100 + 358, 3, 0), 1, 1);
}

TEST (WarpAndTimeEffects, FadeOutDecaysAlongTime)
{
    const MapImage faded = applied (uniformMap (160, 160, 160), "Fade out", 1.0f);
    EXPECT_EQ (faded.at (0, 50, 0), 160);
    EXPECT_EQ (faded.at (256, 50, 1), 10);
    EXPECT_EQ (faded.at (511, 50, 2), 0);
}

TEST (WarpAndTimeEffects, HoldFreezesTheFocusColumn)
{
    const MapImage original = busyMap();
    struct Case
    {
        float focusX;
        int heldColumn;
    };
    for (const Case c :
         {Case{100.4f, 100}, Case{100.5f, 101}, Case{600.0f, 511}, Case{-5.0f, 0}, Case{kNaN, 0}})
    {
        Call call;
        call.focus = {c.focusX, 17.0f};
        const MapImage held = applied (original, "Hold", call);
        if (c.heldColumn > 0)
            expectReadsFrom (held, original, c.heldColumn - 1, 30, c.heldColumn - 1, 30);
        expectReadsFrom (held, original, c.heldColumn, 200, c.heldColumn, 200);
        expectReadsFrom (held, original, 511, 30, c.heldColumn, 30);
    }
}

TEST (WarpAndTimeEffects, RadialEffectsKeepTheFocusAndEverythingOutsideTheRadius)
{
    // Radius at amount 1: 0.6 * 384 = 230.4 pixels.
    const MapImage original = busyMap();
    for (const char* name : {"Twirl", "Glob", "Pinch"})
    {
        const MapImage result = applied (original, name, 1.0f);
        expectReadsFrom (result, original, 256, 192, 256, 192);
        expectReadsFrom (result, original, 256 - 231, 192, 256 - 231, 192);
        expectReadsFrom (result, original, 0, 0, 0, 0);
        expectReadsFrom (result, original, 511, 383, 511, 383);
        EXPECT_NE (result, original) << name;
    }
}

// A wider view makes pixels look wider, so the round area covers fewer columns.
TEST (WarpAndTimeEffects, RadialEffectsMeasureDistanceWithThePixelAspect)
{
    const MapImage original = busyMap();
    Call call;
    call.amount = 1.0f;
    const MapImage square = applied (original, "Glob", call);
    call.aspect = 16.0f / 9.0f; // the radius spans 230.4 / 1.3333 = 172.8 columns
    const MapImage wide = applied (original, "Glob", call);

    EXPECT_NE (square.at (256 + 180, 192, 0), original.at (256 + 180, 192, 0));
    expectReadsFrom (wide, original, 256 + 180, 192, 256 + 180, 192);
    EXPECT_NE (wide.at (256, 192 + 180, 0), original.at (256, 192 + 180, 0));
}

TEST (WarpAndTimeEffects, ViewAspectsThatAreNotPositiveNumbersActLikeOne)
{
    const MapImage original = busyMap();
    for (const char* name : {"Twirl", "Glob", "Pinch", "Shatter"})
    {
        Call call;
        call.amount = 0.8f;
        call.aspect = 1.0f;
        const MapImage reference = applied (original, name, call);
        for (float aspect : {0.0f, -3.0f, kNaN, std::numeric_limits<float>::infinity()})
        {
            call.aspect = aspect;
            EXPECT_EQ (applied (original, name, call), reference) << name << " aspect " << aspect;
        }
    }
}

TEST (WarpAndTimeEffects, RippleLeavesTheMapAtTheSides)
{
    const MapImage rippled = applied (uniformMap (200, 200, 200), "Ripple", 1.0f);
    int blackAtLeft = 0, blackInMiddle = 0;
    for (int y = 0; y < kMapHeight; ++y)
    {
        blackAtLeft += rippled.at (0, y, 0) == 0 ? 1 : 0;
        // Rows this far from the top and bottom stay inside whatever the 18-row swing.
        if (y >= 18 && y < kMapHeight - 18)
            blackInMiddle += rippled.at (256, y, 0) == 0 ? 1 : 0;
    }
    EXPECT_GT (blackAtLeft, 100);
    EXPECT_EQ (blackInMiddle, 0);
}

TEST (WarpAndTimeEffects, ShatterAtAmountZeroOnlyDrawsCracks)
{
    const MapImage original = uniformMap (90, 140, 210);
    const MapImage shattered = applied (original, "Shatter", 0.0f);
    int cracked = 0;
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x)
        {
            const bool black =
                shattered.at (x, y, 0) == 0 && shattered.at (x, y, 1) == 0 && shattered.at (x, y, 2) == 0;
            cracked += black ? 1 : 0;
            if (!black)
            {
                ASSERT_EQ (shattered.at (x, y, 2), 210) << x << ", " << y;
            }
        }
    EXPECT_GT (cracked, 0);
    EXPECT_LT (cracked, kMapWidth * kMapHeight / 20);
}

TEST (WarpAndTimeEffects, ShatterWithNoShardsIsBlack)
{
    // 40 * -1 + 6 leaves no shard at all.
    EXPECT_EQ (applied (busyMap(), "Shatter", -1.0f), MapImage{});
}

TEST (WarpAndTimeEffects, MeltDropsColumnsByTheSeedsNoise)
{
    const MapImage original = busyMap();
    Call call;
    call.amount = 1.0f;
    call.seed = 5;
    const MapImage melted = applied (original, "Melt", call);
    EXPECT_NE (melted, original);
    // The top rows fall from above the map, so they turn black in every column that drops.
    EXPECT_TRUE (rowsAreBlack (melted, 0, 0));

    // The focus and the view play no part.
    call.focus = {3.0f, 3.0f};
    call.aspect = 3.0f;
    EXPECT_EQ (applied (original, "Melt", call), melted);
}

} // namespace
} // namespace Zarv
