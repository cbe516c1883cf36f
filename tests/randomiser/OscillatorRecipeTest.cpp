/*
 * Checks three things: how randomiseOscillators fills a draft's three oscillators for each
 * resolved character, how morphTable builds an eight-frame blended table, and how copyOscillators
 * moves the oscillator part from one draft to another. The tests keep their own row of allowed
 * ranges for each character in tableOf and check every parameter against it across many seeds.
 * Morph frames are traced back to catalogue waveforms by comparing them with libraryFrame output.
 * They are then rebuilt by mixing and peak-scaling to confirm the blend fractions. Oscillator 0 is
 * held to fixed tuning, and the other two are checked against their rows.
 */
#include "randomiser/OscillatorRecipe.h"

#include "engine/processor/ParameterLayout.h"
#include "engine/sounds/BuiltInSounds.h"
#include "engine/sounds/TableCatalogue.h"
#include "engine/transform/FrameSynthesis.h"
#include "randomiser/RandomiserTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace
{
using Zarv::Randomise::Character;
using Zarv::Randomise::Draft;
using Zarv::RandomiserTest::newSound;

// One character's allowed oscillator settings: the possible counts of active oscillators, the
// built-in sound names, the upper bound on |Scan|, the allowed octave offsets and a range for
// Fine.
struct OscillatorTable
{
    std::set<int> activeCounts;
    juce::StringArray sounds;
    float scanLimit;
    std::set<float> octaves;
    float fineLow, fineHigh; // magnitude for signed rows, else the signed range
    // When true, fineLow..fineHigh bounds |Fine|, so Fine may take either sign.
    bool signedFine;
};

const OscillatorTable& tableOf (Character c)
{
    // Built once on first use. As an example, Bass's 0..6 is a magnitude, so its Fine may sit
    // anywhere in -6..6, while Bell's -50..50 is read as a signed range.
    static const std::map<Character, OscillatorTable> tables{
        {Character::Pluck,
         {{1, 2, 3}, {"Classic", "Stack", "Digital", "Hollow", "Sweep"}, 1.0f, {0, 1}, 2.0f, 9.0f, true}},
        {Character::Pad,
         {{2, 3}, {"Classic", "Vocal", "Organ", "Sweep", "Hollow"}, 0.6f, {0, 1, -1}, 3.0f, 12.0f, true}},
        {Character::Bass,
         {{1, 2, 3}, {"Classic", "Stack", "Hollow", "Digital"}, 0.6f, {0, -1}, 0.0f, 6.0f, true}},
        {Character::Bell, {{2, 3}, {"Classic", "Organ", "Hollow"}, 0.6f, {1, 2}, -50.0f, 50.0f, false}},
        {Character::Percussion,
         {{1, 2}, {"Classic", "Digital", "Stack"}, 0.6f, {-1, 0, 1}, -30.0f, 30.0f, false}},
        {Character::Lead,
         {{1, 2}, {"Classic", "Vocal", "Stack", "Digital", "Organ"}, 0.6f, {0, 1}, 2.0f, 9.0f, true}},
        {Character::Evolving,
         {{2, 3},
          {"Vocal", "Sweep", "Stack", "Digital", "Organ", "Classic"},
          1.0f,
          {0, 1, -1},
          3.0f,
          12.0f,
          true}}};
    // Character::Any has no row in this map, so passing it throws std::out_of_range.
    return tables.at (c);
}

bool within (float value, float low, float high)
{
    // Inclusive at both ends.
    return value >= low && value <= high;
}

class OscillatorRecipe : public testing::TestWithParam<Character>
{
};

// Over many seeds every oscillator value stays inside the character's table.
TEST_P (OscillatorRecipe, ValuesStayInsideTheirTables)
{
    const auto character = GetParam();
    const auto& table = tableOf (character);
    for (int seed = 1; seed <= 60; ++seed)
    {
        juce::Random random (Zarv::RandomiserTest::seedOf (seed));
        Zarv::Randomise::R r{random};
        Draft candidate = newSound();
        Zarv::Randomise::randomiseOscillators (candidate, character, r);
        // Reads oscillator o's parameter by its paramId suffix; a missing id throws.
        const auto at = [&] (int o, const char* suffix)
        { return candidate.params.at (Zarv::paramId (o, suffix)); };
        SCOPED_TRACE ("seed " + std::to_string (seed));

        int active = 0;
        for (int o = 0; o < 3; ++o)
            active += at (o, "On") == 1.0f ? 1 : 0;
        EXPECT_TRUE (table.activeCounts.count (active) == 1) << active << " active";
        for (int o = 0; o < 3; ++o)
            EXPECT_EQ (at (o, "On"), o < active ? 1.0f : 0.0f) << "the first oscillators are the active ones";

        for (int o = 0; o < 3; ++o)
        {
            const auto& name = candidate.tableNames[size_t (o)];
            // A Bass oscillator above 0 with Thru at 0 counts as a sub, and a sub gets its own
            // level range further down.
            const bool isSub = character == Character::Bass && o > 0 && at (o, "Thru") == 0.0f;
            // Besides the character's built-in sounds, a morph ("Custom") is always allowed, and
            // Percussion may also use "Noise".
            EXPECT_TRUE (table.sounds.contains (name) || name == "Custom" ||
                         (name == "Noise" && character == Character::Percussion))
                << name;
            EXPECT_EQ (Zarv::frameCount (candidate.tables[size_t (o)]), 8);

            const float scan = std::abs (at (o, "Scan"));
            // Scan is either off or at least 0.25 in magnitude, up to the character's limit.
            EXPECT_TRUE (scan == 0.0f || within (scan, 0.25f, table.scanLimit)) << scan;
            // More scan leaves less room for Pos: scan 0.5 allows Pos up to 1 - 0.4 = 0.6. Bells
            // cap Pos at 0.3 instead.
            const float posLimit = character == Character::Bell ? 0.3f : 1.0f - 0.8f * scan;
            EXPECT_TRUE (within (at (o, "Pos"), 0.0f, posLimit));
            // Every oscillator that is not a sub passes through, with Thru at 1.
            EXPECT_EQ (at (o, "Thru"), isSub ? 0.0f : 1.0f);

            // Oscillator 0 carries no octave, semitone or fine offset and stays between 0.75 and 1
            // in level.
            if (o == 0)
            {
                EXPECT_EQ (at (o, "Oct"), 0.0f);
                EXPECT_EQ (at (o, "Semi"), 0.0f);
                EXPECT_EQ (at (o, "Fine"), 0.0f);
                EXPECT_TRUE (within (at (o, "Level"), 0.75f, 1.0f));
                continue;
            }
            EXPECT_TRUE (table.octaves.count (at (o, "Oct")) == 1) << at (o, "Oct");
            const float fine = at (o, "Fine");
            EXPECT_TRUE (within (table.signedFine ? std::abs (fine) : fine, table.fineLow, table.fineHigh))
                << fine;
            const float semi = at (o, "Semi");
            // For most characters the semitone offset is 0 or a fifth (7); Bell and Percussion may
            // also take any whole number from 0 to 11.
            EXPECT_TRUE (semi == 0.0f || semi == 7.0f ||
                         (within (semi, 0.0f, 11.0f) && semi == std::round (semi) &&
                          (character == Character::Bell || character == Character::Percussion)));
            EXPECT_TRUE (character != Character::Bass || semi == 0.0f) << semi;

            const float level = at (o, "Level");
            // Subs sit at 0.4..0.7, Bell oscillators at 0.25..0.6, and everything else at
            // 0.35..0.9.
            const auto [levelLow, levelHigh] = isSub                          ? std::pair{0.4f, 0.7f}
                                               : character == Character::Bell ? std::pair{0.25f, 0.6f}
                                                                              : std::pair{0.35f, 0.9f};
            EXPECT_TRUE (within (level, levelLow, levelHigh)) << level;
        }

        // Pans: G at +s, R on the other side within s, B anywhere within s.
        const float spread = at (1, "Pan");
        // With spread s = 0.4 taken from oscillator 1, oscillator 0 must lie between -0.4 and
        // -0.2, and oscillator 2 anywhere from -0.4 to 0.4.
        EXPECT_TRUE (within (at (0, "Pan"), -spread, -0.5f * spread));
        EXPECT_TRUE (within (at (2, "Pan"), -spread, spread));
        const bool padLike = character == Character::Pad || character == Character::Evolving;
        const auto [spreadLow, spreadHigh] = padLike                        ? std::pair{0.3f, 0.8f}
                                             : character == Character::Bass ? std::pair{0.0f, 0.15f}
                                                                            : std::pair{0.0f, 0.45f};
        // Pads and evolving sounds spread widest, at 0.3..0.8, and Bass stays nearly centred, at
        // 0..0.15.
        EXPECT_TRUE (within (spread, spreadLow, spreadHigh)) << spread;

        for (int o = 0; o < 3; ++o)
        {
            const float noise = at (o, "Noise");
            // Noise is off or light (0.03..0.2) for every character; pads and evolving sounds may
            // reach 0.35, and percussion may go as high as 1.
            const bool inGeneral = noise == 0.0f || within (noise, 0.03f, 0.2f);
            const bool inOwn = (padLike && within (noise, 0.05f, 0.35f)) ||
                               (character == Character::Percussion && within (noise, 0.3f, 1.0f));
            EXPECT_TRUE (inGeneral || inOwn) << noise;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryCharacter, OscillatorRecipe,
                          testing::ValuesIn (Zarv::RandomiserTest::kResolvedCharacters),
                          Zarv::RandomiserTest::CharacterName{});

// Bells keep their built-in sounds; a noise voice is plain noise and comes only to the last of two
// or more percussion oscillators; a morph is eight frames named "Custom".
TEST (OscillatorRecipe, MorphsAndNoiseVoicesOnlyWhereTheyBelong)
{
    int morphs = 0, noiseVoices = 0;
    for (int seed = 1; seed <= 200; ++seed)
    {
        // Each character starts again from the same seed, so the draws differ only by character.
        for (const auto character : Zarv::RandomiserTest::kResolvedCharacters)
        {
            juce::Random random (Zarv::RandomiserTest::seedOf (seed));
            Zarv::Randomise::R r{random};
            Draft candidate = newSound();
            Zarv::Randomise::randomiseOscillators (candidate, character, r);
            int active = 0;
            for (int o = 0; o < 3; ++o)
                active += candidate.params.at (Zarv::paramId (o, "On")) == 1.0f ? 1 : 0;

            for (int o = 0; o < 3; ++o)
            {
                const auto& name = candidate.tableNames[size_t (o)];
                if (name == "Custom")
                {
                    ++morphs;
                    EXPECT_NE (character, Character::Bell);
                    // A morph keeps one noise amount for each of its eight frames.
                    EXPECT_EQ (candidate.frameNoise[size_t (o)].size(), size_t (8));
                }
                else
                {
                    // A named table must equal the built-in table of that name exactly and carry
                    // no frame noise.
                    EXPECT_EQ (candidate.tables[size_t (o)], Zarv::makeTable (name)) << name;
                    EXPECT_TRUE (candidate.frameNoise[size_t (o)].empty());
                }
                if (name == "Noise")
                {
                    ++noiseVoices;
                    EXPECT_EQ (character, Character::Percussion);
                    EXPECT_GE (active, 2);
                    // A noise voice is always the last active oscillator: with 3 active it is
                    // oscillator 2.
                    EXPECT_EQ (o, active - 1);
                }
            }
        }
    }
    // These thresholds confirm that both branches actually ran across the seeds and characters.
    EXPECT_GT (morphs, 100);
    EXPECT_GT (noiseVoices, 30);
}

// The catalogue waveform a morph frame was built from, or -1.
int catalogueEntryOf (const float* frame)
{
    // The whole catalogue is rendered once, each entry into its own frame of kFrameFloats floats.
    static const std::vector<std::vector<float>> entries = []
    {
        std::vector<std::vector<float>> frames;
        for (int i = 0; i < Zarv::kTableCatalogueSize; ++i)
        {
            frames.emplace_back (size_t (Zarv::kFrameFloats), 0.0f);
            Zarv::libraryFrame (i, frames.back().data());
        }
        return frames;
    }();
    for (size_t i = 0; i < entries.size(); ++i)
        if (std::equal (frame, frame + Zarv::kFrameFloats, entries[i].begin(),
                        [] (float a, float b) { return std::abs (a - b) < 1e-4f * (1.0f + std::abs (b)); }))
            return int (i);
    return -1;
}

// Rebuilds one morph frame: blends entries from and to at weight w, then divides by framePeak's
// result unless that peak is 1e-9 or less.
std::vector<float> mixedFrame (int from, int to, float w)
{
    std::vector<float> a (size_t (Zarv::kFrameFloats)), b (size_t (Zarv::kFrameFloats)),
        mix (size_t (Zarv::kFrameFloats));
    Zarv::libraryFrame (from, a.data());
    Zarv::libraryFrame (to, b.data());
    for (size_t n = 0; n < mix.size(); ++n)
        mix[n] = (1.0f - w) * a[n] + w * b[n];
    const float peak = Zarv::framePeak (mix.data());
    if (peak > 1e-9f)
        for (auto& value : mix)
            value /= peak;
    return mix;
}

void expectFrameNear (const float* actual, const std::vector<float>& expected, const std::string& what)
{
    // Reports the largest absolute difference, so a single bad sample fails the whole frame.
    float worst = 0.0f;
    for (size_t n = 0; n < expected.size(); ++n)
        worst = std::max (worst, std::abs (actual[n] - expected[n]));
    EXPECT_LT (worst, 1e-4f) << what;
}

// Frame j sits at the fraction j / 7 of the way along the waveforms: two waveforms blend evenly
// from the first to the second, three pass the second half-way between frames 3 and 4. Whole-number
// arithmetic would leave every inner frame on the first waveform.
TEST (OscillatorRecipe, MorphFramesBlendAtTheirFractionOfTheWay)
{
    bool sawTwo = false, sawThree = false;
    // The loop stops early once both the two- and three-waveform layouts have been seen.
    for (int seed = 1; seed <= 60 && !(sawTwo && sawThree); ++seed)
    {
        juce::Random random (Zarv::RandomiserTest::seedOf (seed));
        Zarv::Randomise::R r{random};
        Draft candidate = newSound();
        Zarv::Randomise::morphTable (candidate, 1, Character::Percussion, r);
        const float* table = candidate.tables[1].data();
        const auto frame = [table] (int j) { return table + j * Zarv::kFrameFloats; };
        ASSERT_EQ (Zarv::frameCount (candidate.tables[1]), 8);
        EXPECT_EQ (candidate.tableNames[1], "Custom");

        // The two end frames are plain catalogue waveforms, so they can be looked up directly.
        const int first = catalogueEntryOf (frame (0));
        const int last = catalogueEntryOf (frame (7));
        ASSERT_GE (first, 0);
        ASSERT_GE (last, 0);
        // libraryFrame's return value serves as that entry's noise amount; the frame it writes
        // into scratch is discarded.
        const auto noiseOf = [] (int entry)
        {
            std::vector<float> scratch (size_t (Zarv::kFrameFloats));
            return Zarv::libraryFrame (entry, scratch.data());
        };

        // Two waveforms: frame 3 is 3/7 of the way from the first to the last.
        std::vector<float> twoWayAt3 = mixedFrame (first, last, 3.0f / 7.0f);
        float worst = 0.0f;
        for (size_t n = 0; n < twoWayAt3.size(); ++n)
            worst = std::max (worst, std::abs (frame (3)[n] - twoWayAt3[n]));
        // If frame 3 matches the two-way blend, the morph uses two waveforms; otherwise the
        // three-way layout is checked.
        if (worst < 1e-4f)
        {
            sawTwo = true;
            for (int j = 1; j < 7; ++j)
            {
                const float w = float (j) / 7.0f;
                expectFrameNear (frame (j), mixedFrame (first, last, w),
                                 "two-way frame " + std::to_string (j));
                // Frame noise blends linearly with the same weight and is not normalised.
                EXPECT_NEAR (candidate.frameNoise[1][size_t (j)],
                             (1.0f - w) * noiseOf (first) + w * noiseOf (last), 1e-6f);
            }
            continue;
        }
        // Three waveforms: frame 3 is 6/7 of the way from the first to the second.
        sawThree = true;
        // The middle waveform is not recorded, so each catalogue entry is tried in turn. With
        // three waveforms the first half spans 3.5 frames, so frame 3 lies 3 / 3.5 = 6/7 of the
        // way toward the middle one.
        int second = -1;
        for (int candidateEntry = 0; candidateEntry < Zarv::kTableCatalogueSize && second < 0;
             ++candidateEntry)
        {
            const auto mix = mixedFrame (first, candidateEntry, 6.0f / 7.0f);
            float err = 0.0f;
            for (size_t n = 0; n < mix.size(); ++n)
                err = std::max (err, std::abs (frame (3)[n] - mix[n]));
            if (err < 1e-4f)
                second = candidateEntry;
        }
        ASSERT_GE (second, 0) << "seed " << seed;
        // Frame 4 is half a frame past the middle: 0.5 / 3.5 = 1/7 of the way toward the last
        // waveform.
        expectFrameNear (frame (4), mixedFrame (second, last, 1.0f / 7.0f), "three-way frame 4");
        // Frame 1 lies 1 / 3.5 = 2/7 of the way from the first waveform toward the second.
        expectFrameNear (frame (1), mixedFrame (first, second, 2.0f / 7.0f), "three-way frame 1");
    }
    EXPECT_TRUE (sawTwo);
    EXPECT_TRUE (sawThree);
}

// Noise waveforms only for the characters that may use them.
TEST (OscillatorRecipe, MorphsTakeNoiseWaveformsOnlyForNoisyCharacters)
{
    for (const auto character : Zarv::RandomiserTest::kResolvedCharacters)
    {
        // Only pads, percussion and evolving sounds may build morphs from noise waveforms.
        const bool allowed = character == Character::Pad || character == Character::Percussion ||
                             character == Character::Evolving;
        bool sawNoise = false;
        for (int seed = 1; seed <= 150; ++seed)
        {
            juce::Random random (Zarv::RandomiserTest::seedOf (seed));
            Zarv::Randomise::R r{random};
            Draft candidate = newSound();
            Zarv::Randomise::morphTable (candidate, 0, character, r);
            for (const float amount : candidate.frameNoise[0])
                sawNoise = sawNoise || amount > 0.0f;
        }
        // The check must hold both ways: allowed characters do show noise within 150 seeds, and
        // the others never do.
        EXPECT_EQ (sawNoise, allowed) << Zarv::Randomise::characterName (character);
    }
}

TEST (OscillatorRecipe, CopyOscillatorsTakesTheWholePart)
{
    Draft source = newSound(), destination = newSound();
    juce::Random random (5);
    Zarv::Randomise::R r{random};
    Zarv::Randomise::randomiseOscillators (source, Character::Evolving, r);
    // "len" is changed after randomising so that the test can show copying leaves it alone.
    source.params.at ("len") = 9.0f;
    Zarv::Randomise::copyOscillators (destination, source);

    EXPECT_EQ (destination.tables, source.tables);
    EXPECT_EQ (destination.tableNames, source.tableNames);
    EXPECT_EQ (destination.frameNoise, source.frameNoise);
    // Every parameter the oscillator part owns ends up equal to the source's value.
    for (const auto& id : Zarv::Randomise::partParamIds (Zarv::Randomise::Part::Oscillators))
        EXPECT_EQ (destination.params.at (id), source.params.at (id)) << id;
    // "len" lies outside the oscillator part, so the destination keeps a new sound's value rather
    // than the source's 9.
    EXPECT_EQ (destination.params.at ("len"), newSound().params.at ("len"));
}

} // namespace
