/*
 * Tests for the effect catalogue and for applyEffect, which runs an effect chosen by its catalogue
 * index on a MapImage. The catalogue tests fix the order, names, categories and descriptions. They
 * also check that each name matches exactly one routine in the two routine tables. The applyEffect
 * tests cover channel selection, seeding, and inputs outside the callers' range, using applied()
 * from EffectTestSupport to call by name. The rest check the shared helpers directly: the
 * EffectContext random generator and aspect, and byte and count rounding, bounds, bilinear
 * sampling, box blur and the morphology radius.
 */
#include "map/EffectCatalogue.h"
#include "map/EffectHelpers.h"
#include "map/EffectRoutines.h"

#include "map/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace Zarv
{
namespace
{
using namespace EffectTest;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// This must equal the catalogue's size; several loops use it as an index bound instead of reading
// the size.
constexpr int kEffectCount = 38;

TEST (EffectCatalogue, HoldsTheCategoriesInMenuOrder)
{
    struct Group
    {
        const char* category;
        int first, last;
    };
    // The index ranges are contiguous and cover 0 to 37, so every entry's category is checked.
    const Group groups[] = {
        {"Warp", 0, 9}, {"Time", 10, 18}, {"Shape", 19, 30}, {"Colour", 31, 35}, {"Map", 36, 37}};

    const auto& catalogue = effectCatalogue();
    // ASSERT rather than EXPECT, so that a short catalogue stops the test before the loop indexes
    // past its end.
    ASSERT_EQ (catalogue.size(), std::size_t (kEffectCount));
    for (const auto& group : groups)
        for (int i = group.first; i <= group.last; ++i)
            EXPECT_EQ (catalogue[std::size_t (i)].category, group.category) << "index " << i;
}

// Callers pick effects by index (menu item ids, random picks), so the order is part of the contract.
TEST (EffectCatalogue, NamesInIndexOrder)
{
    const char* const names[] = {
        "Twirl",    "Glob",      "Pinch",     "Ripple",   "Shatter", "Melt",    "Scatter",    "Kaleido",
        "Rise",     "Fall",      "Smear",     "Echo",     "Stretch", "Squeeze", "Repeat",     "Chop",
        "Hold",     "Reverse",   "Fade out",  "Blur",     "Sharpen", "Glow",    "Edges",      "Thicken",
        "Thin",     "Posterise", "Threshold", "Invert",   "Grain",   "Sparkle", "Fade highs", "Rotate",
        "Swap R/B", "Split",     "Unify",     "Separate", "Fill",    "Clear"};
    const auto& catalogue = effectCatalogue();
    ASSERT_EQ (catalogue.size(), std::size (names));
    for (std::size_t i = 0; i < catalogue.size(); ++i)
        EXPECT_EQ (catalogue[i].name, names[i]) << "index " << i;
}

TEST (EffectCatalogue, NamesAndDescriptionsAtTheirIndexes)
{
    struct Entry
    {
        int index;
        const char* name;
        const char* description;
    };
    const Entry entries[] = {
        {0, "Twirl", "Spins the map around the focus"},
        {4, "Shatter", "Breaks the map into shards around the focus and knocks them apart"},
        {10, "Smear", "Drags every mark on to the right, so sounds hang on"},
        {18, "Fade out", "Fades the map away over time: a decay"},
        {25, "Posterise", "Steps the levels: a sharper, more synthetic shape"},
        {30, "Fade highs", "Darkens towards the top: less treble"},
        {32, "Swap R/B", "Swaps the shapes of osc R and osc B"},
        {37, "Clear", "Clears the map to black (silence)"},
    };
    const auto& catalogue = effectCatalogue();
    for (const auto& entry : entries)
    {
        EXPECT_EQ (catalogue[std::size_t (entry.index)].name, entry.name);
        EXPECT_EQ (catalogue[std::size_t (entry.index)].description, entry.description);
    }
}

// The dispatcher finds effects by name: a name without exactly one routine would silently do
// nothing, and an unused routine points at a misspelt catalogue entry.
TEST (EffectCatalogue, EveryNameHasExactlyOneRoutine)
{
    // A multiset, so that a name defined by two routines is counted twice and fails the count
    // check below.
    std::multiset<juce::String> routineNames;
    for (const auto* routines : {&warpAndTimeRoutines(), &shapeColourAndMapRoutines()})
        for (const auto& routine : *routines)
            routineNames.insert (routine.name);

    std::set<juce::String> catalogueNames;
    for (const auto& entry : effectCatalogue())
    {
        // insert().second is false when the name was already present, which is how duplicate
        // catalogue names are caught.
        EXPECT_TRUE (catalogueNames.insert (entry.name).second) << "duplicate " << entry.name;
        EXPECT_EQ (routineNames.count (entry.name), 1u) << entry.name;
        EXPECT_FALSE (entry.description.isEmpty()) << entry.name;
    }
    // Each catalogue name already has exactly one routine, so equal sizes leave no room for an
    // extra routine with a name missing from the catalogue.
    EXPECT_EQ (routineNames.size(), catalogueNames.size());
}

TEST (ApplyEffect, IndexesOutsideTheCatalogueChangeNothing)
{
    const MapImage original = busyMap();
    // The int extremes make sure the range check does not overflow or wrap into a valid index.
    for (int index : {-1, kEffectCount, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
    {
        MapImage map = original;
        // Channel −1 means all channels, as the default in Call does.
        applyEffect (map, index, 1.0f, kCentre, -1, 1, kWhite, kSquareAspect);
        EXPECT_EQ (map, original) << "index " << index;
    }
}

// For every effect: a chosen channel gets exactly what the all-channel call gives it, and the
// other two keep their bytes even where the effect moved them.
TEST (ApplyEffect, WritesBackOnlyTheChosenChannel)
{
    const MapImage original = busyMap();
    for (int index = 0; index < kEffectCount; ++index)
    {
        const juce::String name = effectCatalogue()[std::size_t (index)].name;
        Call call;
        call.amount = 0.7f;
        call.colour = {0.2f, 0.5f, 0.9f};
        const MapImage everyChannel = applied (original, name, call);

        for (int channel = 0; channel < 3; ++channel)
        {
            call.channel = channel;
            const MapImage one = applied (original, name, call);
            bool matches = true;
            for (std::size_t k = 0; k < one.pixels.size() && matches; ++k)
                matches = one.pixels[k] == (int (k % 3) == channel ? everyChannel : original).pixels[k];
            EXPECT_TRUE (matches) << name << " channel " << channel;
        }
    }
}

TEST (ApplyEffect, SameSeedSameResultAndOnlyRandomEffectsDependOnTheSeed)
{
    // These are the only effects whose output may change with the seed; every other effect must
    // give identical bytes for seeds 11 and 12.
    const std::set<juce::String> seeded{"Shatter", "Scatter", "Grain", "Sparkle", "Melt"};
    const MapImage original = busyMap();
    for (const auto& entry : effectCatalogue())
    {
        Call call;
        call.amount = 0.6f;
        call.seed = 11;
        const MapImage first = applied (original, entry.name, call);
        EXPECT_EQ (applied (original, entry.name, call), first) << entry.name;

        call.seed = 12;
        const bool differs = applied (original, entry.name, call) != first;
        EXPECT_EQ (differs, seeded.count (entry.name) == 1) << entry.name;
    }
}

// Seeds near the top of the unsigned range must wrap, not overflow: the generator's first draws
// for a seed, computed independently in 64 bits.
TEST (EffectContext, DrawsFromTheSeededXorshift)
{
    for (unsigned int seed : {0u, 1u, 7u, 0xFFFFFFFFu, 0x80000001u})
    {
        // The seed is scaled and offset in 64 bits and masked to 32, so seeds like 0xFFFFFFFF wrap
        // instead of overflowing; a seed of 0 still gives a state other than zero.
        std::uint64_t state = (std::uint64_t (seed) * 747796405ull + 2891336453ull) & 0xFFFFFFFFull;
        EffectContext context (MapImage{}, 0.0f, kCentre, seed, kWhite, kSquareAspect);
        for (int draw = 0; draw < 3; ++draw)
        {
            // Shifts of 13, 17 and 5, with left shifts masked back to 32 bits, which is a 32-bit
            // xorshift step.
            state ^= (state << 13) & 0xFFFFFFFFull;
            state ^= state >> 17;
            state ^= (state << 5) & 0xFFFFFFFFull;
            // The low 24 bits divided by 2^24 give a value in [0, 1) that a float holds exactly,
            // so EXPECT_EQ can compare floats.
            EXPECT_EQ (context.nextRandom(), float (state & 0xFFFFFF) / 16777216.0f) << "seed " << seed;
        }
    }
}

// Grain scales each pixel by 1 - u * amount, one draw per pixel, rows outer and columns inner.
TEST (ApplyEffect, RandomDrawsFollowThePixelOrder)
{
    const unsigned int seed = 7;
    EffectContext draws (MapImage{}, 0.0f, kCentre, seed, kWhite, kSquareAspect);
    const float first = draws.nextRandom();
    const float second = draws.nextRandom();
    // The first two draws plus width − 2 more use up row 0, so the next draw belongs to pixel (0,
    // 1).
    for (int x = 2; x < kMapWidth; ++x)
        draws.nextRandom();
    const float firstOfRowOne = draws.nextRandom();

    Call call;
    call.amount = 1.0f;
    call.seed = seed;
    const MapImage map = applied (uniformMap (200, 100, 50), "Grain", call);
    // Channels 0 and 2 of pixel (0, 0) both use `first`, which shows one draw is shared by all
    // three channels of a pixel.
    EXPECT_EQ (map.at (0, 0, 0), std::lround (200.0f * (1.0f - first)));
    EXPECT_EQ (map.at (0, 0, 2), std::lround (50.0f * (1.0f - first)));
    EXPECT_EQ (map.at (1, 0, 1), std::lround (100.0f * (1.0f - second)));
    EXPECT_EQ (map.at (0, 1, 0), std::lround (200.0f * (1.0f - firstOfRowOne)));
}

TEST (EffectContext, ViewAspectsThatAreNotPositiveNumbersCountAsOne)
{
    EXPECT_FLOAT_EQ (pixelAspectFor (kSquareAspect), 1.0f);
    // The view aspect is divided by the map's own 4/3: (16/9) / (4/3) = 4/3 ≈ 1.3333334.
    EXPECT_FLOAT_EQ (pixelAspectFor (16.0f / 9.0f), 1.3333334f);
    for (float aspect : {0.0f, -0.0f, -2.0f, kNaN, kInfinity, -kInfinity})
        EXPECT_EQ (pixelAspectFor (aspect), pixelAspectFor (1.0f)) << aspect;
}

TEST (EffectContext, GeneratedMapsUseAFloatRatio)
{
    EXPECT_NEAR (kGeneratedMapAspect, 1.0725f, 1.0e-4f);
}

TEST (EffectHelpers, WriteBackClampsRoundsAwayFromZeroAndTurnsNaNToZero)
{
    struct Case
    {
        float value;
        int byte;
    };
    // Halves round away from zero (0.5 gives 1, 127.5 gives 128), values clamp to 0 to 255, and
    // NaN of either sign gives 0.
    const Case cases[] = {{-1.0f, 0},       {0.0f, 0},       {0.49f, 0},    {0.5f, 1},
                          {127.5f, 128},    {254.4f, 254},   {254.5f, 255}, {300.0f, 255},
                          {kInfinity, 255}, {-kInfinity, 0}, {kNaN, 0},     {-kNaN, 0}};
    for (const auto& c : cases)
        EXPECT_EQ (int (effectByte (c.value)), c.byte) << c.value;
}

TEST (EffectHelpers, CountsRoundHalfAwayAndSaturate)
{
    EXPECT_EQ (roundToCount (2.5f), 3);
    EXPECT_EQ (roundToCount (-2.5f), -3);
    EXPECT_EQ (roundToCount (kNaN), 0);
    EXPECT_EQ (truncateToCount (899.99f), 899);
    // Truncation goes towards zero, so −0.5 gives 0 and 899.99 gives 899; the huge and infinite
    // inputs below check saturation by sign only.
    EXPECT_EQ (truncateToCount (-0.5f), 0);
    EXPECT_GT (roundToCount (1.0e30f), 0);
    EXPECT_LT (roundToCount (-kInfinity), 0);
}

TEST (EffectHelpers, InsideTestRejectsNaNAndPointsPastTheEdge)
{
    struct Case
    {
        float x, y;
        bool inside;
    };
    // The last valid coordinate is 511 by 383 as a float, and anything past it, below 0 or NaN is
    // outside.
    const Case cases[] = {{0.0f, 0.0f, true},     {511.0f, 383.0f, true},  {511.01f, 0.0f, false},
                          {0.0f, 383.01f, false}, {-0.001f, 5.0f, false},  {kNaN, 5.0f, false},
                          {5.0f, kNaN, false},    {kInfinity, 5.0f, false}};
    for (const auto& c : cases)
        EXPECT_EQ (isInsideMap (c.x, c.y), c.inside) << c.x << ", " << c.y;
}

TEST (EffectHelpers, BilinearSampleReadsTheEdgesWithFullWeight)
{
    MapImage map;
    map.at (511, 383, 1) = 200;
    map.at (510, 383, 1) = 100;
    map.at (10, 20, 0) = 100;
    map.at (11, 20, 0) = 200;
    const EffectContext context (map, 0.0f, kCentre, 1, kWhite, kSquareAspect);
    // Reading exactly at the last pixel returns its value with nothing mixed in from beyond the
    // edge. The others interpolate: halfway between 100 and 200 gives 150, a quarter of the way
    // gives 125, and halfway up from a zero row gives 50.
    EXPECT_FLOAT_EQ (sampleBilinear (context.src, 511.0f, 383.0f, 1), 200.0f);
    EXPECT_FLOAT_EQ (sampleBilinear (context.src, 510.5f, 383.0f, 1), 150.0f);
    EXPECT_FLOAT_EQ (sampleBilinear (context.src, 10.25f, 20.0f, 0), 125.0f);
    EXPECT_FLOAT_EQ (sampleBilinear (context.src, 10.0f, 19.5f, 0), 50.0f);
}

// Three rounds of a radius-r average spread a point by exactly 3r in each direction.
TEST (EffectHelpers, BoxBlurSpreadsThreeRadiiAndKeepsFlatAreasFlat)
{
    struct Case
    {
        float q;
        int radius;
    };
    // Each q maps to the radius listed beside it; the test checks the spread that radius produces
    // rather than the radius itself.
    for (const Case c : {Case{1.0f, 1}, Case{3.0f, 2}, Case{11.0f, 6}, Case{0.0f, 1}})
    {
        MapImage map;
        map.at (256, 192, 0) = 255;
        const EffectContext context (map, 0.0f, kCentre, 1, kWhite, kSquareAspect);
        const auto blurred = boxBlur (context.src, c.q);
        const int reach = 3 * c.radius;
        EXPECT_GT (blurred[MapImage::indexOf (256 + reach, 192, 0)], 0.0f) << c.q;
        // One pixel past 3r must be exactly zero, so the blur spreads no further than its three
        // passes allow.
        EXPECT_EQ (blurred[MapImage::indexOf (256 + reach + 1, 192, 0)], 0.0f) << c.q;
        EXPECT_GT (blurred[MapImage::indexOf (256, 192 - reach, 0)], 0.0f) << c.q;
        EXPECT_EQ (blurred[MapImage::indexOf (256, 192 - reach - 1, 0)], 0.0f) << c.q;
        EXPECT_EQ (blurred[MapImage::indexOf (256, 192, 1)], 0.0f) << "channels stay apart";
    }

    // Averaging equal values gives the same value back, so a uniform 90 map must blur to 90
    // everywhere, edges included.
    const EffectContext flat (uniformMap (90, 90, 90), 0.0f, kCentre, 1, kWhite, kSquareAspect);
    for (float v : boxBlur (flat.src, 11.0f))
        ASSERT_FLOAT_EQ (v, 90.0f);
}

TEST (EffectHelpers, MorphologyRadiusIsAtLeastOne)
{
    struct Case
    {
        float amount;
        int radius;
    };
    // Zero, negative and NaN amounts all still give radius 1; 0.125 gives 2 and 1 gives 5.
    const Case cases[] = {{0.0f, 1}, {0.1f, 1}, {0.125f, 2}, {1.0f, 5}, {-1.0f, 1}, {kNaN, 1}};
    for (const auto& c : cases)
        EXPECT_EQ (morphologyRadius (c.amount), c.radius) << c.amount;
}

// Every effect, for amounts, view aspects and foci well outside the callers' range, must stay
// inside the map (run under AddressSanitizer) and give the same bytes twice.
TEST (ApplyEffect, SurvivesDegenerateAmountsAspectsAndFoci)
{
    struct Case
    {
        float amount;
        float aspect;
        juce::Point<float> focus;
    };
    // Every effect gets the extreme amounts. Only effects that read aspect or focus also get the
    // extreme aspects and foci, built as roundEffects.
    std::vector<Case> everyEffect, roundEffects;
    for (float amount : {-1.0f, -1.0f / 3.0f, 0.0f, 1.0f, kNaN})
        everyEffect.push_back ({amount, kSquareAspect, kCentre});
    for (float amount : {-1.0f, 0.0f, 1.0f})
        for (float aspect : {0.0f, kNaN, kInfinity, 1.0e-45f, 1.0e30f})
            roundEffects.push_back ({amount, aspect, kCentre});
    for (juce::Point<float> focus : {juce::Point<float> (kNaN, kNaN), juce::Point<float> (-1.0e30f, 1.0e30f)})
        roundEffects.push_back ({1.0f, kSquareAspect, focus});

    const std::set<juce::String> usingAspectOrFocus{"Twirl", "Glob", "Pinch", "Shatter", "Hold"};
    const MapImage original = busyMap();
    for (const auto& entry : effectCatalogue())
    {
        std::vector<Case> cases = everyEffect;
        if (usingAspectOrFocus.count (entry.name) == 1)
            cases.insert (cases.end(), roundEffects.begin(), roundEffects.end());

        for (const auto& c : cases)
        {
            Call call;
            call.amount = c.amount;
            call.aspect = c.aspect;
            call.focus = c.focus;
            // The colour is NaN in one channel and outside 0 to 1 in the others, so effects that
            // read the colour run on bad input too.
            call.colour = {kNaN, -1.0f, 2.0f};
            // Running twice and comparing catches results that depend on uninitialised memory,
            // while AddressSanitizer reports any read outside the map.
            EXPECT_EQ (applied (original, entry.name, call), applied (original, entry.name, call))
                << entry.name << " amount " << c.amount << " aspect " << c.aspect << " focus "
                << c.focus.toString();
        }
    }
}

} // namespace
} // namespace Zarv
