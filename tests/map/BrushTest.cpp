/*
 * Tests for paintDab, which paints one elliptical dab of a Brush into a map. hardBrush builds a
 * full-opacity, zero-softness brush with radius 4, and the with… helpers return changed copies of
 * it. Most tests fill or copy a map, paint one dab, and then check either exact pixel bytes or the
 * set of pixels that changed, using the MapTestHelpers fixtures. The byte checks cover strength,
 * softness, opacity, erasing and the blend modes. The set checks cover footprint, edge clipping,
 * and inputs that are NaN or infinite.
 */
#include "map/Brush.h"

#include "map/MapTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace Zarv::MapTest;

// Radius 4 and zero softness give a disc of full strength, so the probes at offsets 0 to 3 from
// kCentre read the same byte and offset 4 reads an untouched one; blend defaults to Normal.
Zarv::Brush hardBrush (std::array<float, 3> colour, int blend = Zarv::kBlendNormal)
{
    Zarv::Brush brush;
    brush.colour = colour;
    brush.radiusX = brush.radiusY = 4.0f;
    brush.softness = 0.0f;
    brush.opacity = 1.0f;
    brush.blend = blend;
    return brush;
}

// The modifiers take the brush by value and return the changed copy, so a test case can build its
// brush in a single expression.
Zarv::Brush withSoftness (Zarv::Brush brush, float softness)
{
    brush.softness = softness;
    return brush;
}

Zarv::Brush withOpacity (Zarv::Brush brush, float opacity)
{
    brush.opacity = opacity;
    return brush;
}

Zarv::Brush erasing (Zarv::Brush brush)
{
    brush.erase = true;
    return brush;
}

constexpr float kCentre = 100.5f; // the centre of pixel (100, 100)
} // namespace

// A radius of 0.2 is far smaller than a pixel, yet the pixel whose centre the dab sits on still
// gets the full 60% of Normal: 0 + 0.6 × 255 = 153.
TEST (Brush, TinyRadiiChangeOnlyThePixelUnderTheCentre)
{
    // These are an interior pixel and three corners of the 512 × 384 map, so the single-pixel
    // result is also checked where the dab is clipped.
    const Pixel centres[] = {{10, 20}, {0, 0}, {511, 383}, {511, 0}};
    for (const auto centre : centres)
    {
        auto brush = hardBrush ({1.0f, 1.0f, 1.0f});
        brush.radiusX = brush.radiusY = 0.2f;
        const auto before = filledMap ({0, 0, 0});
        auto map = before;
        // Adding 0.5 places the dab on the pixel centre rather than its corner.
        Zarv::paintDab (map, brush, float (centre.x) + 0.5f, float (centre.y) + 0.5f);

        SCOPED_TRACE (std::to_string (centre.x) + "," + std::to_string (centre.y));
        EXPECT_EQ (changedPixels (before, map), std::vector<Pixel>{centre});
        EXPECT_EQ (pixelAt (map, centre.x, centre.y), (Rgb{153, 153, 153}));
    }
}

TEST (Brush, StrengthSoftEdgeAndErasing)
{
    struct Case
    {
        const char* name;
        Rgb background;
        Zarv::Brush brush;
        int offset; // probe pixel to the right of the one under the centre
        Rgb expected;
    };
    // Worked values from a black background with colour 1: Normal gives 0.6 × 255 = 153; opacity
    // 0.5 gives 76.5, rounded to 77; Add gives 0.35 × 255 = 89.25, rounded to 89. Erase pulls
    // white 60% towards black, giving 102, whatever the blend. Fully soft falls off with distance
    // over radius 4: 153 × 0.75 = 114.75 becomes 115 and 153 × 0.25 becomes 38. Multiply by 0
    // gives 255 − 153 = 102. Difference with its own colour targets 0, giving 200 × 0.4 = 80.
    const Case cases[] = {
        {"Normal moves 60% of the way", {0, 0, 0}, hardBrush ({1, 1, 1}), 0, {153, 153, 153}},
        {"hard brush is full strength inside", {0, 0, 0}, hardBrush ({1, 1, 1}), 3, {153, 153, 153}},
        {"opacity scales the strength", {0, 0, 0}, withOpacity (hardBrush ({1, 0, 0}), 0.5f), 0, {77, 0, 0}},
        {"Add moves 35% of the way", {0, 0, 0}, hardBrush ({1, 0, 0}, Zarv::kBlendAdd), 0, {89, 0, 0}},
        {"Erase ignores the colour", {255, 255, 255}, erasing (hardBrush ({1, 1, 1})), 0, {102, 102, 102}},
        {"Erase keeps 60% even with Add",
         {255, 255, 255},
         erasing (hardBrush ({1, 1, 1}, Zarv::kBlendAdd)),
         0,
         {102, 102, 102}},
        {"fully soft falls off linearly",
         {0, 0, 0},
         withSoftness (hardBrush ({1, 1, 1}), 1),
         1,
         {115, 115, 115}},
        {"fully soft near the rim", {0, 0, 0}, withSoftness (hardBrush ({1, 1, 1}), 1), 3, {38, 38, 38}},
        {"half soft: full core", {0, 0, 0}, withSoftness (hardBrush ({1, 1, 1}), 0.5f), 1, {153, 153, 153}},
        {"half soft: falling edge", {0, 0, 0}, withSoftness (hardBrush ({1, 1, 1}), 0.5f), 3, {75, 75, 75}},
        {"rim is untouched", {0, 0, 0}, hardBrush ({1, 1, 1}), 4, {0, 0, 0}},
        {"Multiply by (0, 1, 1) darkens only red",
         {255, 255, 255},
         hardBrush ({0, 1, 1}, Zarv::kBlendMultiply),
         0,
         {102, 255, 255}},
        {"Difference with its own colour pulls to black",
         {200, 100, 50},
         hardBrush ({200 / 255.0f, 100 / 255.0f, 50 / 255.0f}, Zarv::kBlendDifference),
         0,
         {80, 40, 20}},
    };
    for (const auto& test : cases)
    {
        auto map = filledMap (test.background);
        // Each case starts from a fresh filled map, so no case sees another case's dab.
        Zarv::paintDab (map, test.brush, kCentre, kCentre);
        EXPECT_EQ (pixelAt (map, 100 + test.offset, 100), test.expected) << test.name;
    }
}

TEST (Brush, EveryBlendModeOnOnePairOfColours)
{
    // Pixel (200, 100, 50) under colour (102, 204, 51) at full opacity.
    struct Case
    {
        int blend;
        Rgb expected;
    };
    // Normal: 200 + 0.6 × (102 − 200) = 141.2, which rounds to 141. Add clamps the sum to 255 and
    // then moves 35%: 200 + 0.35 × 55 = 219.25, which rounds to 219. Difference: |200 − 102| = 98,
    // and 200 + 0.6 × (98 − 200) = 138.8, which rounds to 139. Blend values outside the named
    // modes (7, −1) give exactly the Normal result.
    const Case cases[] = {
        {Zarv::kBlendNormal, {141, 162, 51}},
        {Zarv::kBlendAdd, {219, 154, 68}},
        {Zarv::kBlendLighten, {200, 162, 51}},
        {Zarv::kBlendMultiply, {128, 88, 26}},
        {Zarv::kBlendDarken, {141, 100, 50}},
        {Zarv::kBlendDifference, {139, 102, 21}},
        {7, {141, 162, 51}},
        {-1, {141, 162, 51}},
    };
    for (const auto& test : cases)
    {
        auto map = filledMap ({200, 100, 50});
        Zarv::paintDab (map, hardBrush ({0.4f, 0.8f, 0.2f}, test.blend), kCentre, kCentre);
        EXPECT_EQ (pixelAt (map, 100, 100), test.expected) << "blend " << test.blend;
    }
}

TEST (Brush, DabsAtAndBeyondTheEdgesTouchOnlyTheMap)
{
    struct Case
    {
        float x, y;
        bool changes;
    };
    // With radii 5 × 3, a centre at (513, 100) still reaches column 511 (1.5 away), and one at
    // (200, −2) reaches row 0 (2.5 away). A centre at (−10, 100) is 10.5 from column 0 and (200,
    // 390) is 6.5 below row 383, so both leave the map unchanged, as do the huge coordinates.
    const Case cases[] = {
        {0.5f, 0.5f, true},     {511.5f, 383.5f, true},  {0.0f, 200.0f, true},    {513.0f, 100.0f, true},
        {200.0f, -2.0f, true},  {-10.0f, 100.0f, false}, {600.0f, 500.0f, false}, {200.0f, 390.0f, false},
        {-1.0e9f, 5.0f, false}, {5.0f, 3.0e38f, false},
    };
    for (const auto& test : cases)
    {
        auto brush = withSoftness (hardBrush ({1, 1, 1}), 0.3f);
        brush.radiusX = 5.0f;
        brush.radiusY = 3.0f;
        const auto before = filledMap ({0, 0, 0});
        auto map = before;
        Zarv::paintDab (map, brush, test.x, test.y);

        const auto changed = changedPixels (before, map);
        EXPECT_EQ (!changed.empty(), test.changes) << test.x << ", " << test.y;
        // Any changed pixel must lie inside the dab's ellipse as insideEllipse judges it, so
        // clipping at the edge never paints stray pixels elsewhere.
        for (const auto p : changed)
            EXPECT_TRUE (insideEllipse (p, test.x, test.y, 5.0f, 3.0f)) << p.x << ", " << p.y;
    }
}

TEST (Brush, NothingOutsideTheFootprintChanges)
{
    struct Case
    {
        float x, y, rx, ry, softness;
        int blend;
    };
    const Case cases[] = {
        {100.3f, 50.7f, 3.0f, 2.0f, 0.0f, Zarv::kBlendNormal},
        {300.0f, 200.0f, 12.5f, 4.0f, 1.0f, Zarv::kBlendDifference},
        {40.9f, 300.1f, 0.7f, 9.0f, 0.5f, Zarv::kBlendAdd},
    };
    // The noisy map lets the test detect any changed byte, and changed.empty() is checked first so
    // the footprint test cannot pass because nothing was painted.
    const auto before = noisyMap();
    for (const auto& test : cases)
    {
        auto brush = withSoftness (hardBrush ({0.9f, 0.1f, 0.5f}, test.blend), test.softness);
        brush.radiusX = test.rx;
        brush.radiusY = test.ry;
        auto map = before;
        Zarv::paintDab (map, brush, test.x, test.y);

        const auto changed = changedPixels (before, map);
        EXPECT_FALSE (changed.empty());
        for (const auto p : changed)
            EXPECT_TRUE (insideEllipse (p, test.x, test.y, test.rx, test.ry)) << p.x << ", " << p.y;
    }
}

// Each case has one NaN or infinite parameter, and the whole map must compare equal to the copy
// taken before the dab.
TEST (Brush, ParametersThatAreNotNumbersLeaveTheMapAlone)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Zarv::Brush brush;
        float x, y;
    };
    const Case cases[] = {
        {"NaN opacity", withOpacity (hardBrush ({1, 1, 1}), nan), kCentre, kCentre},
        {"infinite opacity", withOpacity (hardBrush ({1, 1, 1}), inf), kCentre, kCentre},
        {"NaN softness", withSoftness (hardBrush ({1, 1, 1}), nan), kCentre, kCentre},
        {"NaN colour", hardBrush ({nan, nan, nan}), kCentre, kCentre},
        {"NaN centre", hardBrush ({1, 1, 1}), nan, kCentre},
        {"infinite centre", hardBrush ({1, 1, 1}), kCentre, -inf},
    };
    const auto before = noisyMap();
    for (const auto& test : cases)
    {
        auto map = before;
        Zarv::paintDab (map, test.brush, test.x, test.y);
        EXPECT_TRUE (map == before) << test.name;
    }
}
