/*
 * Checks the map-building pieces of the randomiser and then genMap itself over every resolved
 * character. The pieces are pitch rows that turn a ratio into a height, and channel functions of
 * (x, v, t) for lines, sweeps, bands and lowpasses. It also covers the wrappers that rescale time
 * or join three functions into one colour. These small functions are called directly at
 * hand-picked points. genMap is driven by seeded juce::Random wrapped in R, and its maps are
 * compared across identical seeds, different seeds and different lengths. genMap reads the draft's
 * "keytrack" and "len" values, and the tests expect it to change only the map.
 */
#include "randomiser/MapGeneration.h"

#include "randomiser/RandomiserTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace
{
using namespace Zarv::Randomise;
using Zarv::RandomiserTest::newSound;
using Zarv::RandomiserTest::seedOf;

TEST (MapGeneration, PitchRowsPlaceRatiosAbsolutelyOrRelativeToTheNote)
{
    // The absolute row of 1.5 is pinned to this exact value, so any change to the absolute mapping
    // shows up here.
    EXPECT_NEAR (PitchRows{true}.rowOf (1.5f), 0.4285402f, 1e-6f);
    // Relative row of 1.5, traced through the formula below: log2 1.5 ≈ 0.585, plus 1 gives 1.585,
    // and divided by 10 gives 0.1585.
    EXPECT_NEAR (PitchRows{false}.rowOf (1.5f), 0.15849625f, 1e-6f);
    // Harmonic h of a key-tracked reading sits at (log2 h + 1) / 10.
    EXPECT_NEAR (PitchRows{false}.rowOf (8.0f), 0.4f, 1e-6f);
    // The switch between the two modes sits at keytrack 0.5, and anything below it reads absolute
    // rows.
    EXPECT_TRUE (PitchRows::forKeytrack (0.49f).absolute);
    EXPECT_FALSE (PitchRows::forKeytrack (0.5f).absolute) << "exactly 0.5 is relative";
}

TEST (MapGeneration, WobblyLinesWithoutLinesAreOnlyTheFloor)
{
    // The two loops show that this floor returns 0.7 below height 0.3 and 0 above it.
    const MapFloor floor{0.7f, 0.3f};
    const auto lines = wobblyLines (floor, {}, 0.05f);
    for (const float v : {0.0f, 0.1f, 0.29f})
        EXPECT_EQ (lines (0.5f, v, 1.0f), 0.7f);
    for (const float v : {0.31f, 0.6f, 1.0f})
        EXPECT_EQ (lines (0.5f, v, 1.0f), 0.0f);
}

// A line without depth is straight: its brightest height moves by the slope along the note, and
// time does not change it.
TEST (MapGeneration, WobblyLineWithoutDepthIsAStraightSlopedLine)
{
    WobblyLine line;
    line.offset = 0.5f;
    line.slope = -0.1f;
    // Phase and rate are set to nonzero values so that the time check below proves they change
    // nothing in this case.
    line.phase = 1.0f;
    line.rate = 2.0f;
    line.gain = 0.8f;
    line.width = 0.02f;
    const auto lines = wobblyLines ({0.6f, 0.2f}, {line}, 0.0f);
    for (const float x : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        // The centre falls by the slope: at x = 0.5 it is 0.5 - 0.05 = 0.45, and at x = 1 it is
        // 0.4.
        const float centre = 0.5f - 0.1f * x;
        // On its centre the line is exactly as bright as its gain.
        EXPECT_NEAR (lines (x, centre, 0.0f), 0.8f, 1e-6f);
        EXPECT_EQ (lines (x, centre, 3.0f), lines (x, centre, 0.0f));
        // Two widths (0.04 = 2 × 0.02) off the centre, the line has already fallen below 5% of its
        // gain.
        EXPECT_LT (lines (x, centre + 0.04f, 0.0f), 0.8f * 0.05f);
    }
    // At x = 0.5 the line sits at 0.45, and height 0.1 is under the floor's reach of 0.2, so the
    // floor's 0.6 shows.
    EXPECT_EQ (lines (0.5f, 0.1f, 0.0f), 0.6f) << "the floor below its height";
}

TEST (MapGeneration, PitchSweepHoldsItsEndPitchAndIsFlatWhenStartIsEnd)
{
    const MapFloor floor{0.5f, 0.1f};
    // Start and end ratios are both 4, so the bright row stays on row4 at every time, including
    // times past the duration.
    const auto flat = pitchSweep (0.4f, false, 4.0f, 4.0f, floor, 1.0f);
    const float row4 = PitchRows{false}.rowOf (4.0f);
    for (const float t : {0.0f, 0.2f, 0.4f, 2.0f})
        EXPECT_NEAR (flat (0.3f, row4, t), 1.0f, 1e-6f) << t;

    const auto sweep = pitchSweep (0.5f, true, 2.0f, 16.0f, floor, 1.0f);
    const float row16 = PitchRows{true}.rowOf (16.0f);
    EXPECT_NEAR (sweep (0.0f, PitchRows{true}.rowOf (2.0f), 0.0f), 1.0f, 1e-6f);
    // Half the duration (0.25 of 0.5) lands on the geometric midpoint 2 × √8 = √(2 × 16) ≈ 5.657,
    // so the sweep is straight in log pitch.
    EXPECT_NEAR (sweep (0.0f, PitchRows{true}.rowOf (2.0f * std::sqrt (8.0f)), 0.25f), 1.0f, 1e-5f)
        << "half-way in log pitch";
    EXPECT_NEAR (sweep (0.0f, row16, 0.5f), 1.0f, 1e-6f);
    EXPECT_NEAR (sweep (0.0f, row16, 5.0f), 1.0f, 1e-6f) << "beyond the duration the pitch stays";
    // The floor fades with time.
    EXPECT_NEAR (sweep (0.0f, 0.05f, 1.0f), 0.5f * std::exp (-1.0f), 1e-6f);
}

TEST (MapGeneration, BandsAndLowpassesCutWhereTheySay)
{
    // The band spans 0.3 to 0.5, and the t = 2 check reads e^-1, which is consistent with a decay
    // of exp(-t / 2).
    const auto band = decayingBand (0.3f, 0.5f, 2.0f);
    EXPECT_EQ (band (0.0f, 0.27f, 0.0f), 0.0f) << "nothing below low - 0.02";
    EXPECT_NEAR (band (0.0f, 0.4f, 0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR (band (0.0f, 0.4f, 2.0f), std::exp (-1.0f), 1e-6f);
    // 0.54 is above the band's top at 0.5 and is cut to zero.
    EXPECT_EQ (band (0.0f, 0.54f, 0.0f), 0.0f);

    // The edge is soft: 0.43 passes fully, the cut height 0.5 gives half, and 0.57 is gone.
    const auto lowpass = decayingLowpass (0.5f, 1.0f);
    EXPECT_NEAR (lowpass (0.0f, 0.43f, 0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR (lowpass (0.0f, 0.5f, 0.0f), 0.5f, 1e-6f);
    EXPECT_EQ (lowpass (0.0f, 0.57f, 0.0f), 0.0f);

    // The sweeping cut starts high and settles at its final height.
    const auto sweep = sweepingLowpass (0.2f, 0.8f, 0.1f, 0.04f, 100.0f);
    EXPECT_GT (sweep (0.0f, 0.7f, 0.0f), 0.99f);
    EXPECT_LT (sweep (0.0f, 0.7f, 2.0f), 0.01f);
    EXPECT_GT (sweep (0.0f, 0.15f, 2.0f), 0.97f);
}

TEST (MapGeneration, TimeScaledAndCombinedFunctions)
{
    // Each argument lands in a different decimal place, so a swapped or rescaled argument shows up
    // in the result.
    const ChannelFunction ramp = [] (float x, float v, float t) { return x + 10.0f * v + 100.0f * t; };
    const auto faster = timeScaled (ramp, 3.0f);
    // Scaling by 3 multiplies only time: t = 2 is read as 6, while x and v pass through unchanged.
    EXPECT_EQ (faster (0.5f, 0.25f, 2.0f), ramp (0.5f, 0.25f, 6.0f));

    const auto colour = combineChannels ([] (float, float, float) { return 0.1f; }, ramp,
                                         [] (float x, float, float) { return x; });
    // The three functions fill channels 0, 1 and 2 in argument order.
    const auto rgb = colour (0.5f, 0.25f, 0.01f);
    EXPECT_EQ (rgb[0], 0.1f);
    EXPECT_EQ (rgb[1], ramp (0.5f, 0.25f, 0.01f));
    EXPECT_EQ (rgb[2], 0.5f);
}

class MapGenerationOfCharacter : public testing::TestWithParam<Character>
{
};

// Every map is a whole 512 x 384 picture, the same for the same seed and sound and different for
// different seeds; both placements give something to hear.
TEST_P (MapGenerationOfCharacter, MapsAreWholeAndDeterministicPerSeed)
{
    // Both pitch-row modes are exercised: keytrack 0 reads absolute rows and 1 reads relative
    // ones.
    for (const float keytrack : {0.0f, 1.0f})
    {
        Zarv::Randomise::Draft sound = newSound();
        sound.params.at ("keytrack") = keytrack;
        sound.params.at ("len") = 2.0f;
        for (int seed = 1; seed <= 3; ++seed)
        {
            // Three copies of one draft are made, two drawn from the same seed and one from seed +
            // 100.
            auto first = sound, second = sound, other = sound;
            juce::Random a (seedOf (seed)), b (seedOf (seed)), c (seedOf (seed + 100));
            R ra{a}, rb{b}, rc{c};
            genMap (first, GetParam(), ra);
            genMap (second, GetParam(), rb);
            genMap (other, GetParam(), rc);

            ASSERT_EQ (first.map.pixels.size(), Zarv::kMapBytes);
            EXPECT_EQ (first.map, second.map) << "seed " << seed;
            EXPECT_NE (first.map, other.map) << "seed " << seed;
            EXPECT_NE (first.map, Zarv::MapImage{}) << "a generated map is never black";
            EXPECT_EQ (first.params, sound.params) << "only the map changes";
            EXPECT_EQ (first.tables, sound.tables);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryCharacter, MapGenerationOfCharacter,
                          testing::ValuesIn (Zarv::RandomiserTest::kResolvedCharacters),
                          Zarv::RandomiserTest::CharacterName{});

// The map is rendered over the candidate's own length: a bell's channels fade along the note, and
// the same seed over a longer "len" fades more slowly.
TEST (MapGeneration, MapFollowsTheCandidatesLength)
{
    // Sums channel 0 down one column, so a larger total means a brighter moment along the note.
    auto brightnessAt = [] (const Zarv::MapImage& map, int column)
    {
        long sum = 0;
        for (int row = 0; row < Zarv::kMapHeight; ++row)
            sum += map.at (column, row, 0);
        return sum;
    };
    Zarv::Randomise::Draft shortSound = newSound(), longSound = newSound();
    shortSound.params.at ("len") = 1.0f;
    longSound.params.at ("len") = 8.0f;
    // Both drafts use the same seed, so only "len" differs between them.
    juce::Random a (seedOf (3)), b (seedOf (3));
    R ra{a}, rb{b};
    genMap (shortSound, Character::Bell, ra);
    genMap (longSound, Character::Bell, rb);
    EXPECT_GT (brightnessAt (shortSound.map, 400), brightnessAt (longSound.map, 400));
    // Within the long map, the first column is brighter than column 400.
    EXPECT_GT (brightnessAt (longSound.map, 0), brightnessAt (longSound.map, 400));
}

// The recipe reads the candidate's own values; a candidate without them is a programming error.
TEST (MapGeneration, MissingKeytrackOrLengthThrows)
{
    // Removing either value must make genMap throw std::out_of_range rather than fall back to some
    // default.
    for (const char* id : {"keytrack", "len"})
    {
        Zarv::Randomise::Draft sound = newSound();
        sound.params.erase (id);
        juce::Random random (seedOf (1));
        R r{random};
        EXPECT_THROW (genMap (sound, Character::Evolving, r), std::out_of_range) << id;
    }
}

} // namespace
