/*
 * Exercises the shape, colour and map effects from the catalogue by name through the EffectTest
 * helpers, on busy or hand-made maps. Tests cover which effects leave a map unchanged at amount
 * zero and exact per-value results for the level effects. Further tests cover channel moves and
 * the footprint of the neighbourhood effects such as Thicken, Edges and Blur. Each check applies
 * one effect to a copy and compares whole maps or chosen pixels.
 */
#include "map/EffectCatalogue.h"

#include "map/EffectTestSupport.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace Zarv
{
namespace
{
using namespace EffectTest;

// Each named effect must give back the original at amount zero; Blur, Thicken and Thin are checked
// apart because they do not.
TEST (ShapeColourAndMapEffects, AreIdentitiesAtAmountZero)
{
    const MapImage original = busyMap();
    for (const char* name : {"Sharpen", "Glow", "Edges", "Invert", "Grain", "Sparkle", "Split", "Unify",
                             "Separate", "Fade highs"})
        EXPECT_EQ (applied (original, name, 0.0f), original) << name;
}

TEST (ShapeColourAndMapEffects, SoftenersChangeTheMapEvenAtAmountZero)
{
    const MapImage original = busyMap();
    for (const char* name : {"Blur", "Thicken", "Thin"})
        EXPECT_NE (applied (original, name, 0.0f), original) << name;
}

TEST (ShapeColourAndMapEffects, ChannelPermutationsRestoreTheMap)
{
    const MapImage original = busyMap();
    // Rotate moves every channel up by one, so three applications in all bring the map back.
    const MapImage rotated = applied (original, "Rotate", 0.5f);
    EXPECT_EQ (rotated.at (3, 4, 1), original.at (3, 4, 0)); // R moves to G
    EXPECT_EQ (rotated.at (3, 4, 2), original.at (3, 4, 1)); // G to B
    EXPECT_EQ (rotated.at (3, 4, 0), original.at (3, 4, 2)); // B to R
    EXPECT_EQ (applied (applied (rotated, "Rotate", 0.5f), "Rotate", 0.5f), original);

    // Swap exchanges red and blue and leaves green, so it undoes itself.
    const MapImage swapped = applied (original, "Swap R/B", 0.5f);
    EXPECT_EQ (swapped.at (9, 9, 0), original.at (9, 9, 2));
    EXPECT_EQ (swapped.at (9, 9, 1), original.at (9, 9, 1));
    EXPECT_EQ (applied (swapped, "Swap R/B", 0.5f), original);
}

// Values in, amount, values out, for the effects that act on each value alone.
struct LevelCase
{
    const char* name;
    float amount;
    std::uint8_t in;
    std::uint8_t out;
};

class PerValueEffects : public testing::TestWithParam<LevelCase>
{
};

// A uniform input makes every value alike, so one expected level per case checks the whole map.
TEST_P (PerValueEffects, MapLevels)
{
    const auto c = GetParam();
    const MapImage result = applied (uniformMap (c.in, c.in, c.in), c.name, c.amount);
    EXPECT_EQ (result, uniformMap (c.out, c.out, c.out))
        << c.name << " " << c.amount << ": " << int (c.in) << " gave " << int (result.at (0, 0, 0));
}

// Threshold cases fit a cut at amount × 255, values at or above it going to full: at 0.5 the cut
// is 127.5, so 127 gives 0 and 128 gives 255. For Posterise at amount 0, 3/7 of 255 is 109.3,
// which rounds to 109. Invert at 0.5 mixes a value and its inverse equally, 127.5 for both 0 and
// 255, which rounds to 128.
INSTANTIATE_TEST_SUITE_P (
    Levels, PerValueEffects,
    testing::Values (LevelCase{"Threshold", 0.0f, 0, 255}, LevelCase{"Threshold", 0.5f, 127, 0},
                     LevelCase{"Threshold", 0.5f, 128, 255}, LevelCase{"Threshold", 1.0f, 254, 0},
                     LevelCase{"Threshold", 1.0f, 255, 255},
                     // Two levels at amount 1: 127.5 is the boundary.
                     LevelCase{"Posterise", 1.0f, 127, 0}, LevelCase{"Posterise", 1.0f, 128, 255},
                     // Eight levels at amount 0: 100 lies nearest to 3/7 of full.
                     LevelCase{"Posterise", 0.0f, 100, 109},
                     // Beyond amount 13/12 the level count would fall below two; it stays at two.
                     LevelCase{"Posterise", 1.1f, 128, 255}, LevelCase{"Posterise", 3.0f, 127, 0},
                     LevelCase{"Invert", 1.0f, 55, 200}, LevelCase{"Invert", 0.5f, 0, 128},
                     LevelCase{"Invert", 0.5f, 255, 128}, LevelCase{"Clear", 0.3f, 200, 0}),
    [] (const auto& info)
    {
        // Names join effect, amount and input value, so each case gets its own test name.
        const auto& c = info.param;
        return ZarvTest::caseName ({c.name, ZarvTest::numberName (c.amount), "in" + std::to_string (c.in)});
    });

TEST (ShapeColourAndMapEffects, FillUsesTheBrushColourAndClearBlackens)
{
    Call call;
    // Brush colours run from 0 to 1 and are scaled to bytes; 0.5 × 255 = 127.5 rounds to 128.
    call.colour = {1.0f, 0.0f, 0.5f};
    EXPECT_EQ (applied (busyMap(), "Fill", call), uniformMap (255, 0, 128));

    // With a channel chosen only that channel is written; the others keep 10 and 20.
    call.channel = 2;
    const MapImage blueOnly = applied (uniformMap (10, 20, 30), "Fill", call);
    EXPECT_EQ (blueOnly, uniformMap (10, 20, 128));

    // Channel -1 writes all three again, and out-of-range colours are clamped, 2 to 255 and -1 to
    // 0.
    call.channel = -1;
    call.colour = {kNaN, 2.0f, -1.0f};
    EXPECT_EQ (applied (busyMap(), "Fill", call), uniformMap (0, 255, 0)) << "NaN writes back as 0";

    Call clearGreen;
    clearGreen.channel = 1;
    EXPECT_EQ (applied (uniformMap (10, 20, 30), "Clear", clearGreen), uniformMap (10, 0, 30));
}

TEST (ShapeColourAndMapEffects, SplitPullsRedEarlierAndBlueLater)
{
    const MapImage original = busyMap();
    // At amount 1 the shift is 40 columns: red at x comes from x + 40 and blue from x - 40.
    // Columns whose source lies off the map turn black, 472 to 511 for red and 0 to 39 for blue.
    const MapImage split = applied (original, "Split", 1.0f);
    EXPECT_TRUE (columnsAreBlack (split, 472, 511, 0));
    EXPECT_TRUE (columnsAreBlack (split, 0, 39, 2));
    EXPECT_EQ (split.at (100, 50, 0), original.at (140, 50, 0));
    EXPECT_EQ (split.at (100, 50, 2), original.at (60, 50, 2));
    EXPECT_EQ (split.at (100, 50, 1), original.at (100, 50, 1));
    EXPECT_EQ (split.at (471, 50, 0), original.at (511, 50, 0));
}

TEST (ShapeColourAndMapEffects, UnifyAndSeparateMoveAroundTheMean)
{
    // The mean of 30, 90 and 210 is 110; amount 1 moves every channel onto it and 0.5 halfway, 30
    // to 70 and 210 to 160.
    const MapImage grey = applied (uniformMap (30, 90, 210), "Unify", 1.0f);
    EXPECT_EQ (grey, uniformMap (110, 110, 110));
    EXPECT_EQ (applied (uniformMap (30, 90, 210), "Unify", 0.5f), uniformMap (70, 100, 160));

    // Mean 66.67: R is pushed to 400 and G to -100, clamped on the way back.
    EXPECT_EQ (applied (uniformMap (200, 0, 0), "Separate", 1.0f), uniformMap (255, 0, 0));
}

TEST (ShapeColourAndMapEffects, FadeHighsDarkensTowardsTheTop)
{
    // The three rows fit a factor of (y / 384) squared: row 192 gives 0.25 × 200 = 50 and row 383
    // about 0.995 × 200, which rounds to 199.
    const MapImage faded = applied (uniformMap (200, 200, 200), "Fade highs", 1.0f);
    EXPECT_EQ (faded.at (5, 0, 0), 0);
    EXPECT_EQ (faded.at (5, 192, 1), 50);
    EXPECT_EQ (faded.at (5, 383, 2), 199);
}

int countAtLeast (const MapImage& map, int channel, int level)
{
    int count = 0;
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x)
            count += map.at (x, y, channel) >= level ? 1 : 0;
    return count;
}

// A point grows into a disk of radius 1 (itself and four neighbours) up to radius 5 (81 pixels).
TEST (ShapeColourAndMapEffects, ThickenAndThinUseADiskOfTheAmountsRadius)
{
    struct Case
    {
        float amount;
        int diskPixels;
    };
    // The counts are lattice points within a radius: 13 for radius 2 (x² + y² ≤ 4) and 81 for
    // radius 5. Thin is tested on the inverse picture, a dark hole in a light field, by counting
    // the pixels left below 250.
    for (const Case c : {Case{0.0f, 5}, Case{0.125f, 13}, Case{1.0f, 81}})
    {
        MapImage dot;
        dot.at (100, 100, 1) = 240;
        EXPECT_EQ (countAtLeast (applied (dot, "Thicken", c.amount), 1, 240), c.diskPixels) << c.amount;

        MapImage hole = uniformMap (250, 250, 250);
        hole.at (100, 100, 1) = 0;
        EXPECT_EQ (kMapWidth * kMapHeight - countAtLeast (applied (hole, "Thin", c.amount), 1, 250),
                   c.diskPixels)
            << c.amount;
    }

    // A point in a corner keeps only the part of the disk inside the map.
    MapImage corner;
    corner.at (0, 0, 0) = 200;
    // The quarter disk of radius 5 with both of its edges has 6 + 5 + 5 + 5 + 4 + 1 = 26 points,
    // counted column by column.
    EXPECT_EQ (countAtLeast (applied (corner, "Thicken", 1.0f), 0, 200), 26);
}

TEST (ShapeColourAndMapEffects, EdgesKeepTheBorderAndOutlineTheRest)
{
    // Border pixels are copied unchanged, so a flat 100 stays 100 there while every interior pixel
    // drops to 0.
    const MapImage flat = applied (uniformMap (100, 100, 100), "Edges", 1.0f);
    EXPECT_EQ (flat.at (0, 50, 0), 100);
    EXPECT_EQ (flat.at (511, 50, 1), 100);
    EXPECT_EQ (flat.at (50, 383, 2), 100);
    EXPECT_EQ (flat.at (1, 1, 0), 0);
    EXPECT_EQ (flat.at (510, 382, 2), 0);

    // A vertical step of 40 gives a gradient of 4 * 40 on both sides of it.
    MapImage step;
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 200; x < kMapWidth; ++x)
            step.at (x, y, 0) = 40;
    const MapImage outlined = applied (step, "Edges", 1.0f);
    EXPECT_EQ (outlined.at (199, 100, 0), 160);
    EXPECT_EQ (outlined.at (200, 100, 0), 160);
    // Two columns from the step the result is back to 0, so the response is two columns wide.
    EXPECT_EQ (outlined.at (202, 100, 0), 0);
}

TEST (ShapeColourAndMapEffects, BlurSoftensAndGlowAndSharpenAct)
{
    MapImage dot;
    dot.at (256, 192, 0) = 255;
    // Even at amount zero the blur reaches two columns from the dot but not four.
    const MapImage blurred = applied (dot, "Blur", 0.0f);
    EXPECT_LT (blurred.at (256, 192, 0), 255);
    EXPECT_GT (blurred.at (258, 192, 0), 0);
    EXPECT_EQ (blurred.at (260, 192, 0), 0);

    const MapImage glowing = applied (dot, "Glow", 1.0f);
    EXPECT_EQ (glowing.at (256, 192, 0), 255);
    EXPECT_GT (glowing.at (262, 192, 0), 0);

    // Sharpening a soft edge overshoots on both sides.
    const MapImage sharpened = applied (blurred, "Sharpen", 1.0f);
    EXPECT_GT (sharpened.at (256, 192, 0), blurred.at (256, 192, 0));
}

TEST (ShapeColourAndMapEffects, GrainOnlyDarkensAndSparkleOnlyBrightens)
{
    const MapImage original = busyMap();
    const MapImage grained = applied (original, "Grain", 1.0f);
    const MapImage sparkled = applied (original, "Sparkle", 1.0f);
    // Every byte is checked, so a single brightening grain value or darkening sparkle value fails
    // the test.
    for (std::size_t k = 0; k < original.pixels.size(); ++k)
    {
        ASSERT_LE (grained.pixels[k], original.pixels[k]) << k;
        ASSERT_GE (sparkled.pixels[k], original.pixels[k]) << k;
    }
    EXPECT_NE (grained, original);
    EXPECT_NE (sparkled, original);
    // Fewer than one dot below 1/900.
    EXPECT_EQ (applied (original, "Sparkle", 1.0f / 1000.0f), original);
}

TEST (ShapeColourAndMapEffects, SparkleDotsPeakAtFullInOneChannel)
{
    // On a black map the only lit values come from sparkle dots, so one dot must give exactly one
    // value at 255 and at most 49 lit values in all.
    const MapImage sparkled = applied (MapImage{}, "Sparkle", 1.0f / 900.0f);
    int peaks = 0, lit = 0;
    for (std::size_t k = 0; k < sparkled.pixels.size(); ++k)
    {
        peaks += sparkled.pixels[k] == 255 ? 1 : 0;
        lit += sparkled.pixels[k] > 0 ? 1 : 0;
    }
    EXPECT_EQ (peaks, 1);
    EXPECT_GT (lit, 1);
    EXPECT_LE (lit, 49);
}

} // namespace
} // namespace Zarv
