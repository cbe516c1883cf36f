/*
 * Tests the smudge brush. beginSmudgeStroke sizes the brush box from the radii, loads the colours
 * under it into carried and resets the stroke; each smudgeDab then paints one dab at a position,
 * given the movement since the last one. Oil drags and refreshes its load. Water samples from a
 * pushed, wobbling point and adds the movement to travelled. Blur averages the neighbourhood and
 * already acts at the press. The tests trace exact byte results for each mode and check that
 * footprint, map edges and non-numeric input limit which pixels change.
 */
#include "map/Smudge.h"

#include "map/MapTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace Zarv::MapTest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kCentre = 100.5f; // the centre of pixel (100, 100)

// Builds a state with equal radii and the given weights, leaving the box, load and stroke position
// for beginSmudgeStroke to fill in.
Zarv::SmudgeState strokeSettings (int mode, float radius, float strength = 1.0f, float softness = 0.0f)
{
    Zarv::SmudgeState state;
    state.mode = mode;
    state.radiusX = state.radiusY = radius;
    state.strength = strength;
    state.softness = softness;
    return state;
}

// Black with one red pixel at (100, 100).
Zarv::MapImage spotMap()
{
    auto map = filledMap ({0, 0, 0});
    map.at (100, 100, 0) = 255;
    return map;
}

// Red rises by one per column up to 255, so averages and bilinear samples are easy to follow.
Zarv::MapImage rampMap()
{
    Zarv::MapImage map;
    for (int y = 0; y < Zarv::kMapHeight; ++y)
        for (int x = 0; x < Zarv::kMapWidth; ++x)
            map.at (x, y, 0) = std::uint8_t (std::min (x, 255));
    return map;
}

const char* modeName (int mode)
{
    return mode == Zarv::kSmudgeOil ? "Oil" : mode == Zarv::kSmudgeWater ? "Water" : "Blur";
}

const int kAllModes[] = {Zarv::kSmudgeOil, Zarv::kSmudgeWater, Zarv::kSmudgeBlur};
} // namespace

TEST (SmudgeStroke, BeginningSizesTheBoxFromTheRadii)
{
    struct Case
    {
        float radiusX, radiusY, keptX, keptY;
        int boxWidth, boxHeight;
    };
    // The cases fit a radius of 1.5 for zero, NaN or negative input, a cap of 512 for infinity,
    // and a box side of 2 × ceil(radius) + 1: 1.5 gives 5, 3.2 gives 9 and 7.5 gives 17.
    const Case cases[] = {
        {0.0f, 0.0f, 1.5f, 1.5f, 5, 5},  {3.2f, 1.0f, 3.2f, 1.5f, 9, 5},      {4.0f, 7.5f, 4.0f, 7.5f, 9, 17},
        {kNaN, -2.0f, 1.5f, 1.5f, 5, 5}, {kInf, 2.0f, 512.0f, 2.0f, 1025, 5},
    };
    for (const auto& test : cases)
    {
        auto state = strokeSettings (Zarv::kSmudgeOil, 0.0f);
        state.radiusX = test.radiusX;
        state.radiusY = test.radiusY;
        // Set beforehand so the check below shows that the press resets the distance.
        state.travelled = 42.0f;
        auto map = noisyMap();
        Zarv::beginSmudgeStroke (state, map, 30.25f, 40.75f);

        SCOPED_TRACE (std::to_string (test.radiusX) + " x " + std::to_string (test.radiusY));
        EXPECT_FLOAT_EQ (state.radiusX, test.keptX);
        EXPECT_FLOAT_EQ (state.radiusY, test.keptY);
        EXPECT_EQ (state.boxWidth, test.boxWidth);
        EXPECT_EQ (state.boxHeight, test.boxHeight);
        EXPECT_EQ (state.carried.size(), size_t (test.boxWidth * test.boxHeight * 3));
        EXPECT_EQ (state.travelled, 0.0f);
        EXPECT_EQ (state.lastPos, (std::array<float, 2>{30.25f, 40.75f}));
    }
}

TEST (SmudgeStroke, LoadTakesTheColoursUnderTheBoxClampedToTheEdge)
{
    // A 5 x 5 box centred on pixel (0, 1) reaches two columns and one row off the map.
    const auto map = noisyMap();
    auto copy = map;
    auto state = strokeSettings (Zarv::kSmudgeOil, 1.5f);
    Zarv::beginSmudgeStroke (state, copy, 0.5f, 1.5f);
    ASSERT_EQ (state.boxWidth, 5);
    // carried holds the box row by row, three floats per pixel at (k + 5j) × 3. Off-map box cells
    // take the nearest edge pixel, so k 0 and 1 read column 0 and j 0 reads row 0.
    for (int j = 0; j < 5; ++j)
    {
        for (int k = 0; k < 5; ++k)
        {
            const int x = std::max (0, k - 2);
            const int y = std::max (0, j - 1);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ (state.carried[size_t ((k + 5 * j) * 3 + c)], float (map.at (x, y, c)))
                    << k << ", " << j << ", " << c;
        }
    }
    // Loading for Oil reads the map without writing it.
    EXPECT_TRUE (copy == map);
}

TEST (SmudgeStroke, OnlyBlurActsAtThePress)
{
    for (const int mode : kAllModes)
    {
        const auto before = spotMap();
        auto map = before;
        auto state = strokeSettings (mode, 2.0f);
        Zarv::beginSmudgeStroke (state, map, kCentre, kCentre);
        EXPECT_EQ (map != before, mode == Zarv::kSmudgeBlur) << modeName (mode);
        EXPECT_EQ (state.travelled, 0.0f) << modeName (mode);
    }
}

TEST (SmudgeOil, DragsTheLoadAndPicksUpPaint)
{
    // The load (200, 40, 0) is picked up on one map and laid on black at full weight.
    struct Case
    {
        float strength;
        Rgb pixel;
        std::array<float, 3> load;
    };
    // The cases fit a laying weight of 0.25 + 0.65 × strength and a pick-up of 0.22 − 0.2 ×
    // strength. At strength 1 that is 200 × 0.9 = 180 on the map and 200 × 0.98 + 180 × 0.02 =
    // 199.6 in the load. At strength 2 the weight 1.55 gives 310 before clamping to 255, and the
    // load is 200 × 1.18 − 310 × 0.18 = 180.2.
    const Case cases[] = {
        {1.0f, {180, 36, 0}, {199.6f, 39.92f, 0.0f}}, // 90% of the way; 2% picked up
        {0.0f, {50, 10, 0}, {167.0f, 33.4f, 0.0f}},   // 25% of the way; 22% picked up
        {2.0f, {255, 62, 0}, {180.2f, 36.04f, 0.0f}}, // overshoots; the load sees the unclamped result
    };
    for (const auto& test : cases)
    {
        auto source = filledMap ({200, 40, 0});
        auto state = strokeSettings (Zarv::kSmudgeOil, 1.5f, test.strength);
        Zarv::beginSmudgeStroke (state, source, 50.5f, 50.5f);

        auto map = filledMap ({0, 0, 0});
        Zarv::smudgeDab (state, map, kCentre, kCentre, 37.0f, -5.0f);

        SCOPED_TRACE (test.strength);
        EXPECT_EQ (pixelAt (map, 100, 100), test.pixel);
        // Entry 36 is the box centre, k = 2 and j = 2 of the 5 × 5 box.
        const size_t centreEntry = (2 + 5 * 2) * 3;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR (state.carried[centreEntry + size_t (c)], test.load[size_t (c)], 1.0e-3f);
        // Oil does not add the dab's movement to travelled.
        EXPECT_EQ (state.travelled, 0.0f);
    }
}

TEST (SmudgeBlur, AveragesASpotIntoItsNeighbours)
{
    // Radius 2 averages 3 x 3 neighbourhoods; the spot's 8 neighbours lie inside the footprint,
    // pixels two steps away do not.
    auto map = spotMap();
    auto state = strokeSettings (Zarv::kSmudgeBlur, 2.0f);
    Zarv::beginSmudgeStroke (state, map, kCentre, kCentre);

    for (int y = 97; y <= 103; ++y)
    {
        for (int x = 97; x <= 103; ++x)
        {
            const bool neighbour = std::abs (x - 100) <= 1 && std::abs (y - 100) <= 1;
            const int expected = x == 100 && y == 100 ? 40 : neighbour ? 27 : 0;
            EXPECT_EQ (map.at (x, y, 0), expected) << x << ", " << y;
        }
    }
}

TEST (SmudgeOil, SoftEdgeFallsOffAsASmoothstep)
{
    // Fully soft, radius 4: pixels a quarter and three quarters of the radius out.
    struct Case
    {
        int offset;
        int expected;
    };
    // A fully soft edge keeps 1 − smoothstep(d / r) of the full-weight 180. At d / r = 0.25 that
    // is 1 − (3 × 0.0625 − 2 × 0.015625) = 0.84375, giving 152, and at 0.75 it is 0.15625, giving
    // 28.
    const Case cases[] = {{0, 180}, {1, 152}, {3, 28}, {4, 0}};
    for (const auto& test : cases)
    {
        auto source = filledMap ({200, 0, 0});
        auto state = strokeSettings (Zarv::kSmudgeOil, 4.0f, 1.0f, 1.0f);
        Zarv::beginSmudgeStroke (state, source, 50.5f, 50.5f);
        auto map = filledMap ({0, 0, 0});
        Zarv::smudgeDab (state, map, kCentre, kCentre, 0.0f, 0.0f);
        EXPECT_EQ (map.at (100 + test.offset, 100, 0), test.expected) << test.offset;
    }
}

TEST (SmudgeBlur, LargeRadiiAverageOnAStride)
{
    // Radius 12 averages every second pixel out to 6 either way, so the spot at (101, 100) only
    // reaches pixels an even number of columns and rows away.
    auto map = filledMap ({0, 0, 0});
    map.at (101, 100, 0) = 255;
    // The spot sits one column right of the press, so the stride shows as alternating zeros along
    // the row.
    auto state = strokeSettings (Zarv::kSmudgeBlur, 12.0f);
    Zarv::beginSmudgeStroke (state, map, kCentre, kCentre);

    const int expectedRow[] = {5, 0, 18, 0, 5, 0}; // columns 99 ... 104
    for (int x = 99; x <= 104; ++x)
        EXPECT_EQ (map.at (x, 100, 0), expectedRow[x - 99]) << x;
    EXPECT_EQ (map.at (101, 101, 0), 0);
    EXPECT_EQ (map.at (101, 102, 0), 5);
}

TEST (SmudgeWater, WobblesEvenWithoutMovement)
{
    // Unmoved, the source point of the spot's own pixel wobbles to about (98.1, 102.2), which
    // is black: the spot keeps only its share of the local average.
    auto map = spotMap();
    auto state = strokeSettings (Zarv::kSmudgeWater, 2.0f);
    Zarv::beginSmudgeStroke (state, map, kCentre, kCentre);
    Zarv::smudgeDab (state, map, kCentre, kCentre, 0.0f, 0.0f);
    EXPECT_EQ (map.at (100, 100, 0), 10);

    // Water adds the length of each dab's movement, here a 3-4-5 triangle, to travelled.
    Zarv::smudgeDab (state, map, kCentre, kCentre, 3.0f, 4.0f);
    EXPECT_FLOAT_EQ (state.travelled, 5.0f);
}

TEST (SmudgeWater, PushesPaintAlongTheMovement)
{
    // On row 0 at the start of a stroke the horizontal wobble is sin(0) = 0, and on the ramp
    // the local average of column x is x, so only the push and the bleed remain.
    struct Case
    {
        float strength, dx;
        int expected;
    };
    // The results fit 65% of the pushed sample plus 35% of 100 at strength 1, 0.65 × 92 + 35 =
    // 94.8, which rounds to 95. At strength 0 they fit 85% plus 15%, 0.85 × 97.6 + 15 ≈ 97.96,
    // which rounds to 98. The push is 2 × dx at strength 1 and 0.6 × dx at strength 0.
    const Case cases[] = {
        {1.0f, 4.0f, 95},   // sampled at 92, bleeds 35% back towards 100
        {0.0f, 4.0f, 98},   // sampled at 97.6, bleeds 15%
        {1.0f, -4.0f, 105}, // sampled at 108
        {1.0f, 0.0f, 100},
    };
    for (const auto& test : cases)
    {
        auto map = rampMap();
        auto state = strokeSettings (Zarv::kSmudgeWater, 4.0f, test.strength);
        Zarv::beginSmudgeStroke (state, map, 100.5f, 0.5f);
        Zarv::smudgeDab (state, map, 100.5f, 0.5f, test.dx, 0.0f);
        EXPECT_EQ (map.at (100, 0, 0), test.expected) << test.strength << ", " << test.dx;
    }
}

TEST (Smudge, EvenPaintStaysPut)
{
    // Averaging a flat colour or a straight ramp changes nothing; neither does pushing flat paint.
    struct Case
    {
        int mode;
        Zarv::MapImage map;
    };
    const Case cases[] = {
        {Zarv::kSmudgeWater, filledMap ({90, 180, 30})},
        {Zarv::kSmudgeBlur, filledMap ({90, 180, 30})},
        {Zarv::kSmudgeBlur, rampMap()},
    };
    for (const auto& test : cases)
    {
        auto map = test.map;
        auto state = strokeSettings (test.mode, 6.0f, 0.8f, 0.3f);
        Zarv::beginSmudgeStroke (state, map, 120.0f, 150.0f);
        Zarv::smudgeDab (state, map, 122.0f, 149.0f, 2.0f, -1.0f);
        EXPECT_TRUE (map == test.map) << modeName (test.mode);
    }
}

TEST (Smudge, NothingOutsideTheFootprintChanges)
{
    const auto before = noisyMap();
    for (const int mode : kAllModes)
    {
        auto map = before;
        // The radii are set to 5 × 3 before the press, so the box is sized for the same ellipse
        // that insideEllipse checks.
        auto state = strokeSettings (mode, 0.0f, 0.7f, 0.3f);
        state.radiusX = 5.0f;
        state.radiusY = 3.0f;
        Zarv::beginSmudgeStroke (state, map, 200.0f, 100.0f);
        // Compared with the map after the press, so Blur's press-time change is not counted
        // against the dab.
        auto pressed = map;
        Zarv::smudgeDab (state, map, 203.3f, 98.6f, 3.3f, -1.4f);

        const auto changed = changedPixels (pressed, map);
        EXPECT_FALSE (changed.empty()) << modeName (mode);
        for (const auto p : changed)
            EXPECT_TRUE (insideEllipse (p, 203.3f, 98.6f, 5.0f, 3.0f))
                << modeName (mode) << " " << p.x << ", " << p.y;
    }
}

TEST (Smudge, DabsAtAndBeyondTheEdgesTouchOnlyTheMap)
{
    struct Case
    {
        float x, y;
        bool changes;
    };
    // A dab at x = 513 still reaches column 511, whose centre 511.5 is 0.375 radii away; dabs at
    // -30 or far below the map reach nothing.
    const Case cases[] = {
        {0.5f, 0.5f, true},      {511.5f, 383.5f, true},  {513.0f, 100.0f, true},
        {-30.0f, 200.0f, false}, {600.0f, 500.0f, false}, {200.0f, 1.0e7f, false},
    };
    const auto before = noisyMap();
    for (const int mode : kAllModes)
    {
        for (const auto& test : cases)
        {
            auto state = strokeSettings (mode, 4.0f, 1.0f, 0.2f);
            auto stroke = before;
            // The stroke is begun on a separate copy, so only the dab's writes show up in map.
            Zarv::beginSmudgeStroke (state, stroke, 256.0f, 192.0f); // load from the middle
            auto map = before;
            Zarv::smudgeDab (state, map, test.x, test.y, 1.5f, 1.0f);

            const auto changed = changedPixels (before, map);
            EXPECT_EQ (!changed.empty(), test.changes) << modeName (mode) << " " << test.x << ", " << test.y;
            for (const auto p : changed)
                EXPECT_TRUE (insideEllipse (p, test.x, test.y, 4.0f, 4.0f)) << p.x << ", " << p.y;
        }
    }
}

TEST (Smudge, SnapshotOfASingleColumnOffTheMapChangesNothing)
{
    // Box 5 wide with margin 6: centred at x = -8.5 the snapshot keeps only column 0.
    for (const int mode : {Zarv::kSmudgeWater, Zarv::kSmudgeBlur})
    {
        const auto before = noisyMap();
        auto map = before;
        auto state = strokeSettings (mode, 1.5f);
        Zarv::beginSmudgeStroke (state, map, 10.0f, 10.0f);
        map = before;
        // The 5-wide box around x = -8.5 lies wholly off the map.
        Zarv::smudgeDab (state, map, -8.5f, 10.5f, 0.0f, 2.0f);
        EXPECT_TRUE (map == before) << modeName (mode);
        EXPECT_EQ (state.snapshot.size(), size_t (1 * 18 * 3)) << modeName (mode); // rows 2 ... 19
        // The movement of 2 still counts even though nothing was painted.
        EXPECT_EQ (state.travelled, 2.0f) << modeName (mode);
    }
}

TEST (Smudge, ZeroRadiusActsOnlyOnThePixelUnderTheCentre)
{
    for (const int mode : kAllModes)
    {
        auto state = strokeSettings (mode, 0.0f);
        // The box and load are filled in by hand instead of beginning a stroke: a 1 × 1 box
        // carrying (200, 0, 0).
        state.boxWidth = state.boxHeight = 1;
        state.carried = {200.0f, 0.0f, 0.0f};
        const auto before = spotMap();
        auto map = before;
        Zarv::smudgeDab (state, map, 10.5f, 10.5f, 0.0f, 0.0f);
        Zarv::smudgeDab (state, map, kCentre, kCentre, 1.0f, 0.0f);

        const auto changed = changedPixels (before, map);
        for (const auto p : changed)
            EXPECT_TRUE ((p == Pixel{10, 10}) || (p == Pixel{100, 100})) << modeName (mode);
        if (mode == Zarv::kSmudgeOil)
        {
            // Oil lays 90% of the carried 200 on black at full strength, giving 180.
            EXPECT_EQ (pixelAt (map, 10, 10), (Rgb{180, 0, 0}));
        }
    }
}

TEST (Smudge, WeightsThatAreNotNumbersLeaveThePixelsAlone)
{
    struct Case
    {
        const char* name;
        float softness, strength;
    };
    // Each case makes one weight NaN or infinite, and every mode must then leave the map as it
    // was.
    const Case cases[] = {
        {"NaN softness", kNaN, 1.0f},
        {"NaN strength", 0.0f, kNaN},
        {"infinite strength", 0.0f, kInf},
        {"minus infinite strength", 0.0f, -kInf},
    };
    const auto before = noisyMap();
    for (const int mode : kAllModes)
    {
        for (const auto& test : cases)
        {
            auto state = strokeSettings (mode, 3.0f, test.strength, test.softness);
            auto stroke = before;
            Zarv::beginSmudgeStroke (state, stroke, 10.0f, 10.0f);
            auto map = before;
            Zarv::smudgeDab (state, map, kCentre, kCentre, 2.0f, 1.0f);
            EXPECT_TRUE (map == before) << modeName (mode) << ": " << test.name;
        }
    }
}

TEST (Smudge, BadPositionsAndMovementsAreHarmless)
{
    const auto before = noisyMap();
    for (const int mode : kAllModes)
    {
        auto state = strokeSettings (mode, 3.0f);
        auto map = before;
        // The press and both dabs get a NaN or infinite position.
        Zarv::beginSmudgeStroke (state, map, kNaN, kCentre);
        Zarv::smudgeDab (state, map, kNaN, kCentre, 1.0f, 1.0f);
        Zarv::smudgeDab (state, map, kCentre, -kInf, 1.0f, 1.0f);
        EXPECT_TRUE (map == before) << modeName (mode);
    }

    // A movement that is not a number counts as no movement.
    auto still = rampMap();
    auto moved = rampMap();
    auto stillState = strokeSettings (Zarv::kSmudgeWater, 4.0f);
    auto movedState = stillState;
    Zarv::beginSmudgeStroke (stillState, still, 60.0f, 70.0f);
    Zarv::beginSmudgeStroke (movedState, moved, 60.0f, 70.0f);
    Zarv::smudgeDab (stillState, still, 60.0f, 70.0f, 0.0f, 0.0f);
    Zarv::smudgeDab (movedState, moved, 60.0f, 70.0f, kNaN, kInf);
    EXPECT_TRUE (still == moved);
    EXPECT_EQ (movedState.travelled, 0.0f);
}

TEST (SmudgeOil, ALoadSmallerThanTheBoxLeavesTheMapAlone)
{
    // Radius 2 gives a 5 × 5 box of 75 floats, so removing 75 empties the load and removing 1
    // leaves it one short.
    for (const size_t missing : {size_t (1), size_t (75)})
    {
        auto state = strokeSettings (Zarv::kSmudgeOil, 2.0f);
        auto source = filledMap ({255, 255, 255});
        Zarv::beginSmudgeStroke (state, source, 10.0f, 10.0f);
        state.carried.resize (state.carried.size() - missing);
        const auto load = state.carried;

        const auto before = noisyMap();
        auto map = before;
        Zarv::smudgeDab (state, map, kCentre, kCentre, 0.0f, 0.0f);
        EXPECT_TRUE (map == before) << missing;
        // The load must come back untouched as well as the map.
        EXPECT_EQ (state.carried, load) << missing;
    }
}
