/*
 * Checks conversion between MapImage and juce::Image. mapToImage must give a 512 x 384 RGB image
 * holding the map's bytes, and imageToMap must read it back byte for byte, also from an ARGB copy.
 * Other pictures are stretched to the map, transparency is composited over black, and a null image
 * gives a black map. pixelsOff counts pixels that stray from a colour and is the check most tests
 * use.
 */
#include "map/MapPicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
Zarv::MapImage patternedMap()
{
    Zarv::MapImage map;
    // A fixed xorshift seed; the top byte of each step fills one map byte, so neighbouring bytes
    // differ and any lost or shifted byte breaks equality.
    std::uint32_t s = 2463534242u;
    for (auto& byte : map.pixels)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        byte = std::uint8_t (s >> 24);
    }
    return map;
}

// Counts the pixels of the map that differ from the colour by more than the tolerance.
int pixelsOff (const Zarv::MapImage& map, int r, int g, int b, int tolerance = 0)
{
    // Compares all three channels at every pixel; a pixel counts once however many of its channels
    // are out of tolerance.
    int off = 0;
    for (int y = 0; y < Zarv::kMapHeight; ++y)
        for (int x = 0; x < Zarv::kMapWidth; ++x)
            if (std::abs (map.at (x, y, 0) - r) > tolerance || std::abs (map.at (x, y, 1) - g) > tolerance ||
                std::abs (map.at (x, y, 2) - b) > tolerance)
                ++off;
    return off;
}

TEST (MapPicture, MapToImageIsAnRgbPictureOfTheMap)
{
    const auto map = patternedMap();
    const auto image = Zarv::mapToImage (map);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getFormat(), juce::Image::RGB);
    EXPECT_EQ (image.getWidth(), 512);
    EXPECT_EQ (image.getHeight(), 384);

    const struct
    {
        int x, y;
    } points[] = {{0, 0}, {511, 0}, {0, 383}, {511, 383}, {200, 77}};
    for (const auto& p : points)
    {
        const auto colour = image.getPixelAt (p.x, p.y);
        EXPECT_EQ (colour.getRed(), map.at (p.x, p.y, 0));
        EXPECT_EQ (colour.getGreen(), map.at (p.x, p.y, 1));
        EXPECT_EQ (colour.getBlue(), map.at (p.x, p.y, 2));
    }
}

TEST (MapPicture, RoundTripKeepsEveryByte)
{
    const auto map = patternedMap();
    // Exact equality holds when the picture is already map-sized, with no scaling to blur bytes.
    EXPECT_TRUE (Zarv::imageToMap (Zarv::mapToImage (map)) == map);
}

TEST (MapPicture, RoundTripOfAnArgbCopyKeepsEveryByte)
{
    const auto map = patternedMap();
    const auto argb = Zarv::mapToImage (map).convertedToFormat (juce::Image::ARGB);
    // An opaque ARGB copy must give the same bytes as the RGB original.
    EXPECT_TRUE (Zarv::imageToMap (argb) == map);
}

TEST (MapPicture, NullPictureGivesBlackMap)
{
    EXPECT_EQ (pixelsOff (Zarv::imageToMap (juce::Image()), 0, 0, 0), 0);
}

TEST (MapPicture, TransparentPictureGivesBlackMap)
{
    // Cleared to fully transparent, which over black gives black.
    juce::Image transparent (juce::Image::ARGB, 40, 30, true);
    EXPECT_EQ (pixelsOff (Zarv::imageToMap (transparent), 0, 0, 0), 0);
}

TEST (MapPicture, HalfTransparentWhiteIsCompositedOverBlack)
{
    juce::Image image (juce::Image::ARGB, 8, 8, false);
    // Alpha 128 over black gives 255 * 128 / 255 = 128 per channel, with 1 step allowed for
    // rounding.
    image.clear (image.getBounds(), juce::Colours::white.withAlpha (std::uint8_t (128)));
    EXPECT_EQ (pixelsOff (Zarv::imageToMap (image), 128, 128, 128, 1), 0);
}

struct SolidCase
{
    const char* name;
    int width, height;
    juce::Image::PixelFormat format;
    juce::Colour colour;
};

class SolidPicture : public testing::TestWithParam<SolidCase>
{
};

TEST_P (SolidPicture, FillsTheWholeMap)
{
    const auto& c = GetParam();
    juce::Image image (c.format, c.width, c.height, false);
    image.clear (image.getBounds(), c.colour);
    EXPECT_EQ (
        pixelsOff (Zarv::imageToMap (image), c.colour.getRed(), c.colour.getGreen(), c.colour.getBlue()), 0);
}

// One pixel in both formats, and strongly stretched shapes (1000 x 3, 2 x 900), must fill every
// map pixel with exactly the colour.
INSTANTIATE_TEST_SUITE_P (
    Pictures, SolidPicture,
    testing::Values (SolidCase{"OnePixelRedArgb", 1, 1, juce::Image::ARGB, juce::Colours::red},
                     SolidCase{"OnePixelRedRgb", 1, 1, juce::Image::RGB, juce::Colours::red},
                     SolidCase{"WideBlue", 1000, 3, juce::Image::RGB, juce::Colour (10, 20, 230)},
                     SolidCase{"TallGrey", 2, 900, juce::Image::ARGB, juce::Colour (90, 90, 90)}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (MapPicture, PictureIsStretchedWithoutFlipping)
{
    // Left half red, right half blue; top half bright, bottom half dark.
    juce::Image image (juce::Image::RGB, 64, 48, true);
    // Scaled 8 times each way to 512 x 384. Map (10, 10) comes from near source (1.25, 1.25),
    // top-left, red and bright. Map (500, 370) comes from near (62.5, 46.25), bottom-right, blue
    // and dark. A vertical flip would swap the green values.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixelAt (x, y, juce::Colour (x < 32 ? 255 : 0, y < 24 ? 200 : 20, x < 32 ? 0 : 255));

    const auto map = Zarv::imageToMap (image);
    EXPECT_EQ (map.at (10, 10, 0), 255);
    EXPECT_EQ (map.at (10, 10, 1), 200);
    EXPECT_EQ (map.at (10, 10, 2), 0);
    EXPECT_EQ (map.at (500, 370, 0), 0);
    EXPECT_EQ (map.at (500, 370, 1), 20);
    EXPECT_EQ (map.at (500, 370, 2), 255);
}

} // namespace
