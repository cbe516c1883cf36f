/*
 * Tests measurement of rendered sound on the live processor's levelling processor, the rules that
 * score and judge a Measurement, autoLevel's correction of "patchLevel", and chooseBest's search
 * over built candidates. A draft is applied to the levelling processor and measure renders it into
 * a Measurement of finiteness, level, peak and brightness; autoLevel measures and adjusts the
 * draft, and chooseBest builds candidates one at a time, levels each and keeps the best by
 * replacesBest. Several tests require that figures depend only on the draft being measured, never
 * on what that processor rendered before. Others check that a search leaves volume and the live
 * program alone and allocates nothing on the live audio thread.
 */
#include "randomiser/Levelling.h"

#include "engine/processor/ZarvProcessor.h"
#include "engine/sounds/BuiltInSounds.h"
#include "support/AllocationCounter.h"

#include "randomiser/DraftFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
using Zarv::Randomise::Character;
using Zarv::Randomise::Draft;
using Zarv::Randomise::Measurement;

using Zarv::RandomiserTest::setParameter;
using Zarv::RandomiserTest::valueOf;

using Zarv::RandomiserTest::factoryDraft;

// Factory program 1 with all three oscillators switched off, so a render of it is silent.
Draft silentDraft()
{
    auto draft = factoryDraft (1);
    for (int o = 0; o < 3; ++o)
        draft.oscParam (o, "On") = 0.0f;
    return draft;
}

struct Levelling : testing::Test
{
    ZarvProcessor live;
    // Declared after live, so it binds once live exists; every test measures on this processor,
    // not on live.
    ZarvProcessor& levelling = live.getLevellingProcessor();
};

// The search over scripted candidates: candidate i gets the measurement and score of row i.
struct Scripted
{
    struct Row
    {
        // The figures the scripted level step reports for this candidate.
        Measurement measurement;
        float score;
    };
    // Indexed by candidate number; building more candidates than there are rows makes rows.at
    // throw.
    std::vector<Row> rows;
    // Counts the candidates built; each new candidate is stamped with the count before it is
    // incremented.
    int built = 0;
    Draft base = factoryDraft (1);

    // Runs chooseBest with live program 0 and two scripted steps in place of real building and
    // levelling.
    Zarv::Randomise::Result run (ZarvProcessor& levelling)
    {
        const auto build = [this] (juce::String& name, Character& character)
        {
            auto draft = base;
            // Stamps the candidate's index into an extra parameter so the level step can find its
            // row.
            draft.params["candidate"] = float (built);
            name = "Candidate " + juce::String (built);
            // Characters cycle from 1 to 7, so candidate 2 gets Character (3) and candidate 7
            // wraps back to Character (1).
            character = Character (1 + built % 7);
            ++built;
            return draft;
        };
        const auto level = [this] (ZarvProcessor&, Draft& candidate, Measurement& measurement)
        {
            const auto& row = rows.at (size_t (candidate.params.at ("candidate")));
            measurement = row.measurement;
            return row.score;
        };
        return Zarv::Randomise::chooseBest (levelling, 0, build, level);
    }
};

constexpr int kQuietProgram = 8; // "Zap", at most as loud as the target with every correction

// kGood meets every target; kBright is the same sound with brightness at -11.9, above the -12
// limit; kSilent sits at the -120 dB floor.
constexpr Measurement kGood{true, -19.5f, 0.5f, -20.0f};
constexpr Measurement kBright{true, -19.5f, 0.5f, -11.9f};
constexpr Measurement kSilent{true, -120.0f, 0.0f, 0.0f};
} // namespace

//==============================================================================
TEST_F (Levelling, SilenceMeasuresTheFloorAndNeverBecomesAResult)
{
    Zarv::applyPatch (levelling, silentDraft());
    const auto measurement = Zarv::Randomise::measure (levelling);
    EXPECT_TRUE (measurement.ok);
    // Silence reports the -120 dB floor, a brightness of 0 and a peak of exactly 0.
    EXPECT_FLOAT_EQ (measurement.levelDb, -120.0f);
    EXPECT_FLOAT_EQ (measurement.brightnessDb, 0.0f);
    EXPECT_EQ (measurement.peak, 0.0f);

    // No level step is passed, so each candidate goes through the real levelling; a silent one is
    // refused each time.
    int built = 0;
    const auto result = Zarv::Randomise::chooseBest (levelling, live.getCurrentProgram(),
                                                     [&] (juce::String& name, Character& character)
                                                     {
                                                         name = "Quiet " + juce::String (++built);
                                                         character = Character::Pad;
                                                         return silentDraft();
                                                     });
    EXPECT_FALSE (result.state.isValid());
    EXPECT_FALSE (result.good);
    // With no usable candidate the search builds all kMaxCandidates, then returns no state.
    EXPECT_EQ (result.tries, Zarv::Randomise::kMaxCandidates);
    EXPECT_EQ (built, Zarv::Randomise::kMaxCandidates);
    // The name is still the first candidate's, even though none was accepted.
    EXPECT_EQ (result.name, "Quiet 1");
}

TEST (LevellingRules, NonFiniteSampleStopsTheScan)
{
    Zarv::Randomise::StereoRender render;
    for (auto& channel : render)
        channel.assign (Zarv::Randomise::kMeasuredSamples, 0.0f);
    render[0][10] = 0.5f;
    // An infinite sample on channel 1 after a finite one on channel 0.
    render[1][20] = std::numeric_limits<float>::infinity();
    render[1][30] = 0.75f;
    const auto measurement = Zarv::Randomise::measureStereo (render);
    EXPECT_FALSE (measurement.ok);
    // Peak 0.5 shows the scan stopped at the infinity: the 0.75 after it on channel 1 was never
    // seen.
    EXPECT_EQ (measurement.peak, 0.5f);
    // A stopped scan reports level -200 and brightness -100 in place of real figures.
    EXPECT_EQ (measurement.levelDb, -200.0f);
    EXPECT_EQ (measurement.brightnessDb, -100.0f);

    render[1][20] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (Zarv::Randomise::measureStereo (render).ok);
    render[1][20] = 0.0f;
    // With the NaN replaced by zero the render is finite, and peak covers both channels; the level
    // works out near -45.5 dB, since 0.8125 / 28800 is about 2.82e-5.
    const auto finite = Zarv::Randomise::measureStereo (render);
    EXPECT_TRUE (finite.ok);
    EXPECT_EQ (finite.peak, 0.75f);
    // Loudest 0.3 s window: 0.5^2 + 0.75^2 over 2 x 14400 samples.
    EXPECT_NEAR (finite.levelDb, 10.0f * std::log10 ((0.25f + 0.5625f) / 28800.0f), 1e-4f);
}

TEST_F (Levelling, MeasuringTwiceGivesIdenticalFiguresWhateverPlayedBetween)
{
    const auto first = factoryDraft (7);
    // Measures program 7, then program 5, then program 7 again, and the two program 7 figures must
    // match bit for bit.
    Zarv::applyPatch (levelling, first);
    const auto once = Zarv::Randomise::measure (levelling);

    Zarv::applyPatch (levelling, factoryDraft (5));
    Zarv::Randomise::measure (levelling);

    Zarv::applyPatch (levelling, first);
    const auto twice = Zarv::Randomise::measure (levelling);
    EXPECT_EQ (once.ok, twice.ok);
    EXPECT_EQ (once.levelDb, twice.levelDb);
    EXPECT_EQ (once.peak, twice.peak);
    EXPECT_EQ (once.brightnessDb, twice.brightnessDb);
    // Well above silence, so the equal figures are not just two floors.
    EXPECT_GT (once.levelDb, -60.0f);
}

namespace
{
// A sound that leans on the LFO everywhere it can reach, with noise in its oscillators and both
// effects on, so whatever an earlier render leaves in the LFO, the noise phases or the effect
// tails shows in its figures.
struct LfoCase
{
    const char* name;
    int shape; // 0 Sine, 1 Triangle, 2 Random
    bool sync;
};

// Program 7 with the LFO on vibrato, position and shift, noise in oscillator 0 and both effect
// mixes at 0.3.
Draft lfoDraft (const LfoCase& c, float rate)
{
    auto draft = factoryDraft (7);
    draft.params["lfoShape"] = float (c.shape);
    draft.params["lfoSync"] = c.sync ? 1.0f : 0.0f;
    draft.params["lfoRate"] = rate;
    draft.params["lfoVib"] = 40.0f;
    draft.params["lfoPos"] = 0.6f;
    draft.params["lfoShift"] = 0.8f;
    draft.oscParam (0, "Noise") = 0.4f;
    draft.params["delayMix"] = 0.3f;
    draft.params["reverbMix"] = 0.3f;
    return draft;
}

// What a levelling processor has measured before must never show in the next figures.
void measureOtherSounds (ZarvProcessor& levelling)
{
    // Three LFO variants at other rates and sync settings plus program 3, each played mono with
    // glide, to leave as much state behind as possible.
    for (const auto& other : {lfoDraft ({"", 2, false}, 13.0f), lfoDraft ({"", 2, true}, 0.7f),
                              lfoDraft ({"", 1, false}, 3.3f), factoryDraft (3)})
    {
        auto draft = other;
        draft.params["mono"] = 1.0f;
        draft.params["glide"] = 0.4f;
        Zarv::applyPatch (levelling, draft);
        Zarv::Randomise::measure (levelling);
    }
}
} // namespace

class LfoMeasurement : public testing::TestWithParam<LfoCase>
{
};

TEST_P (LfoMeasurement, IsTheSameOnAFreshProcessorAndAfterOtherSounds)
{
    const auto draft = lfoDraft (GetParam(), 4.0f);
    ZarvProcessor freshLive;
    auto& fresh = freshLive.getLevellingProcessor();
    // The reference figures come from a levelling processor that has rendered nothing before.
    Zarv::applyPatch (fresh, draft);
    const auto first = Zarv::Randomise::measure (fresh);
    // The sound must be audible; otherwise two silent renders would match trivially.
    ASSERT_GT (first.levelDb, -60.0f);

    ZarvProcessor usedLive;
    auto& used = usedLive.getLevellingProcessor();
    measureOtherSounds (used);
    Zarv::applyPatch (used, draft);
    const auto later = Zarv::Randomise::measure (used);
    // Exact equality, not a tolerance: the earlier renders must leave nothing at all behind.
    EXPECT_EQ (later.ok, first.ok);
    EXPECT_EQ (later.levelDb, first.levelDb);
    EXPECT_EQ (later.peak, first.peak);
    EXPECT_EQ (later.brightnessDb, first.brightnessDb);

    // And the same processor again, right after measuring the same sound.
    const auto again = Zarv::Randomise::measure (used);
    EXPECT_EQ (again.levelDb, first.levelDb);
    EXPECT_EQ (again.peak, first.peak);
    EXPECT_EQ (again.brightnessDb, first.brightnessDb);
}

INSTANTIATE_TEST_SUITE_P (EveryShape, LfoMeasurement,
                          testing::Values (LfoCase{"Sine", 0, false}, LfoCase{"SineSynced", 0, true},
                                           LfoCase{"Triangle", 1, false}, LfoCase{"TriangleSynced", 1, true},
                                           LfoCase{"Random", 2, false}, LfoCase{"RandomSynced", 2, true}),
                          [] (const testing::TestParamInfo<LfoCase>& info)
                          { return std::string (info.param.name); });

TEST_F (Levelling, AlreadyOnTargetIsNotCorrected)
{
    auto draft = factoryDraft (1);
    draft.params["patchLevel"] = 0.0f;
    // "patchLevel" 0 gives the sound's natural level, with no correction applied.
    Zarv::applyPatch (levelling, draft);
    const float natural = Zarv::Randomise::measure (levelling).levelDb;
    // The levelling processor's own volume stands in for a sound that is on target by nature.
    setParameter (levelling, "volume", Zarv::Randomise::kTargetLevelDb - natural);
    const float volume = valueOf (levelling, "volume");

    // A level of 5 is planted so the test can tell whether autoLevel overwrote it.
    draft.params["patchLevel"] = 5.0f;
    Measurement measurement;
    Zarv::Randomise::autoLevel (levelling, draft, measurement);
    // autoLevel sets the level back to 0, since the sound already meets the target.
    EXPECT_EQ (draft.params.at ("patchLevel"), 0.0f);
    EXPECT_LT (std::abs (measurement.levelDb - Zarv::Randomise::kTargetLevelDb), 0.3f);
    // autoLevel never touches the levelling processor's volume.
    EXPECT_EQ (valueOf (levelling, "volume"), volume);
}

// "Zap" is far quieter than the target at "patchLevel" 0 and asks for more than the limit.
TEST_F (Levelling, CorrectionStopsAtItsLimit)
{
    auto draft = factoryDraft (kQuietProgram);
    Measurement measurement;
    const float score = Zarv::Randomise::autoLevel (levelling, draft, measurement);
    // The correction asked for is above the limit, so the level is clamped to kMaxPatchLevelDb.
    EXPECT_EQ (draft.params.at ("patchLevel"), Zarv::Randomise::kMaxPatchLevelDb);
    EXPECT_LT (measurement.levelDb, Zarv::Randomise::kTargetLevelDb - Zarv::Randomise::kLevelToleranceDb);
    EXPECT_FALSE (Zarv::Randomise::isGood (measurement));
    // Still below target after the clamp, the score is poor but above kUnusableScore, so the sound
    // stays selectable.
    EXPECT_LE (score, -4.5f);
    EXPECT_GT (score, Zarv::Randomise::kUnusableScore);
}

class LevelledProgram : public testing::TestWithParam<int>
{
};

// Every factory program that can reach the target sounds at it, levelled, when measured again.
TEST_P (LevelledProgram, RemeasuresWithinToleranceOfTheTarget)
{
    ZarvProcessor live;
    auto& levelling = live.getLevellingProcessor();
    auto draft = factoryDraft (GetParam());
    Measurement measurement;
    const float score = Zarv::Randomise::autoLevel (levelling, draft, measurement);
    // Each program must give a usable score, even the quiet one.
    ASSERT_GT (score, Zarv::Randomise::kUnusableScore);

    const float patchLevel = draft.params.at ("patchLevel");
    // The chosen level lies on a 0.1 dB step: 3.3 passes, 3.27 would not.
    EXPECT_FLOAT_EQ (patchLevel, std::round (patchLevel * 10.0f) / 10.0f);

    Zarv::applyPatch (levelling, draft);
    const auto again = Zarv::Randomise::measure (levelling);
    // A fresh render of the levelled draft equals autoLevel's figures exactly, so autoLevel
    // reports the measurement of the draft as stored.
    EXPECT_EQ (again.levelDb, measurement.levelDb);
    // Zap cannot reach the target even at the clamp, so it is spared the tolerance check.
    if (GetParam() != kQuietProgram)
    {
        EXPECT_LT (std::abs (again.levelDb - Zarv::Randomise::kTargetLevelDb),
                   Zarv::Randomise::kLevelToleranceDb);
    }
}

INSTANTIATE_TEST_SUITE_P (EveryProgram, LevelledProgram, testing::Range (0, 12),
                          [] (const testing::TestParamInfo<int>& info)
                          { return "Program" + std::to_string (info.param); });

//==============================================================================
struct TargetCase
{
    const char* name;
    // Fields in order: finite, level in dB, peak, brightness in dB.
    Measurement measurement;
    // Whether isGood must accept this measurement.
    bool good;
    // The value scoreOf must give, to within 1e-4.
    float score;
};

class Targets : public testing::TestWithParam<TargetCase>
{
};

TEST_P (Targets, GoodAndScoreFollowTheRules)
{
    const auto& c = GetParam();
    EXPECT_EQ (Zarv::Randomise::isGood (c.measurement), c.good);
    EXPECT_NEAR (Zarv::Randomise::scoreOf (c.measurement), c.score, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P (
    Measurements, Targets,
    testing::Values (TargetCase{"OnTarget", kGood, true, 0.0f},
                     TargetCase{"LouderByExactlyTheTolerance", {true, -18.0f, 0.5f, -20.0f}, false, -4.5f},
                     TargetCase{"QuieterWithinTheTolerance", {true, -20.9f, 0.5f, -20.0f}, true, -4.2f},
                     TargetCase{"PeakAtTheLimit", {true, -19.5f, 0.95f, -20.0f}, true, 0.0f},
                     TargetCase{"PeakJustOver", {true, -19.5f, 0.9500001f, -20.0f}, false, -5.0f},
                     TargetCase{"BrightnessAtTheLimit", {true, -19.5f, 0.5f, -12.0f}, true, 0.0f},
                     TargetCase{"TooBright", {true, -19.5f, 0.5f, -11.0f}, false, -2.0f},
                     TargetCase{"NotFinite", {false, -19.5f, 0.5f, -20.0f}, false, 0.0f},
                     TargetCase{"EverythingMissed", {true, -17.5f, 1.0f, -10.0f}, false, -15.0f}),
    [] (const testing::TestParamInfo<TargetCase>& info) { return std::string (info.param.name); });

TEST (LevellingRules, WhatReplacesTheBest)
{
    using Zarv::Randomise::replacesBest;
    // Arguments are candidate score and good flag, then best score and good flag; a tie keeps the
    // best already held.
    EXPECT_FALSE (replacesBest (-3.0f, false, -3.0f, false)); // the earlier of equals stays
    EXPECT_TRUE (replacesBest (-2.9f, false, -3.0f, false));
    EXPECT_TRUE (replacesBest (-4.0f, true, -0.2f, false)); // meeting every target beats a score
    EXPECT_FALSE (replacesBest (-0.1f, false, -4.0f, true));
    // Even scores far below any real value compare normally.
    EXPECT_TRUE (replacesBest (-1000.0f, false, -1.0e9f, false));
}

//==============================================================================
TEST_F (Levelling, ACandidateMeetingEveryTargetWinsOverAHigherScore)
{
    Scripted search;
    // The bright first candidate scores higher, but the second meets every target and so wins.
    search.rows = {{kBright, -0.2f}, {{true, -20.5f, 0.5f, -20.0f}, -3.0f}};
    const auto result = search.run (levelling);
    EXPECT_EQ (search.built, 2);
    EXPECT_EQ (result.tries, 2);
    EXPECT_TRUE (result.good);
    EXPECT_EQ (result.name, "Candidate 1");
    EXPECT_EQ (result.measure.levelDb, -20.5f);
    EXPECT_TRUE (result.state.isValid());
}

TEST_F (Levelling, SearchKeepsTheEarliestOfEqualScoresAndPrefersUsableOnes)
{
    Scripted search;
    // None is good; the best score is -7, first reached by candidate 2, and the later -7s at 3 and
    // 5 do not replace it.
    search.rows = {{kSilent, -1000.0f}, {kBright, -9.0f}, {kBright, -7.0f},    {kBright, -7.0f},
                   {kBright, -8.0f},    {kBright, -7.0f}, {kSilent, -1000.0f}, {kBright, -12.0f}};
    const auto result = search.run (levelling);
    EXPECT_EQ (search.built, 8);
    EXPECT_EQ (result.tries, 8);
    EXPECT_FALSE (result.good);
    EXPECT_EQ (result.name, "Candidate 2");
    // Candidate 2's character is 1 + 2 % 7, which is 3.
    EXPECT_EQ (result.character, Character (3));
    EXPECT_TRUE (result.state.isValid());
}

TEST_F (Levelling, SearchStopsAtTheFirstGoodCandidate)
{
    Scripted search;
    // The first good candidate ends the search, so the third row is never built.
    search.rows = {{kBright, -7.0f}, {kGood, 0.0f}, {kGood, 0.0f}};
    const auto result = search.run (levelling);
    EXPECT_EQ (search.built, 2);
    EXPECT_EQ (result.tries, 2);
    EXPECT_EQ (result.name, "Candidate 1");
}

// A candidate built from a factory program leaves that program on the levelling processor; the
// result still carries the live program, and no path touches either processor's volume.
TEST_F (Levelling, ResultCarriesTheLiveProgramAndNoPathTouchesVolume)
{
    live.setCurrentProgram (4);
    setParameter (live, "volume", -6.0f);
    // The two processors get different volumes so a change to either can be told apart.
    setParameter (levelling, "volume", -3.0f);

    const auto result = Zarv::Randomise::chooseBest (levelling, live.getCurrentProgram(),
                                                     [&] (juce::String& name, Character& character)
                                                     {
                                                         // Leaves the levelling processor on program 7 and
                                                         // asks for volume -20; the result must ignore both.
                                                         levelling.setCurrentProgram (7);
                                                         auto draft = Zarv::capturePatch (levelling);
                                                         draft.params["volume"] = -20.0f;
                                                         name = "Borrowed";
                                                         character = Character::Pad;
                                                         return draft;
                                                     });
    ASSERT_TRUE (result.state.isValid());
    // The result state carries the live program 4, not program 7 borrowed for building.
    EXPECT_EQ (int (result.state.getProperty ("program")), 4);
    EXPECT_EQ (valueOf (levelling, "volume"), -3.0f);
    EXPECT_EQ (valueOf (live, "volume"), -6.0f);

    // Applying the result keeps the live program and volume, and takes the result's name as the
    // display name.
    live.applyPatchTree (result.state, result.name);
    EXPECT_EQ (live.getCurrentProgram(), 4);
    EXPECT_EQ (valueOf (live, "volume"), -6.0f);
    EXPECT_EQ (live.getDisplayName(), "Borrowed");
    // The level applied to live matches what the levelling processor was left with.
    EXPECT_FLOAT_EQ (valueOf (live, "patchLevel"), valueOf (levelling, "patchLevel"));
}

TEST_F (Levelling, LiveAudioThreadAllocatesNothingWhileASearchRuns)
{
    live.prepareToPlay (48000.0, 512);
    std::atomic<bool> searching{true};
    std::atomic<std::size_t> allocations{0};
    std::atomic<int> blocks{0};

    std::thread audio (
        [&]
        {
            // The buffer and MIDI storage are made before the counted loop, so only processBlock
            // is measured.
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            midi.ensureSize (256);
            // One note-on so voices play during the counted blocks.
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
            live.processBlock (buffer, midi); // the first block may settle anything lazy
            midi.clear();
            while (searching.load())
            {
                // Counts allocations made on this thread while the block is processed.
                Zarv::Testing::AllocationScope scope;
                live.processBlock (buffer, midi);
                allocations += scope.count();
                ++blocks;
            }
        });

    int program = 0;
    const auto result = Zarv::Randomise::chooseBest (
        levelling, live.getCurrentProgram(),
        [&] (juce::String& name, Character& character)
        {
            // Each candidate is the live sound with envelope times from the next factory program,
            // 1 to 11 and then 0.
            auto draft = Zarv::capturePatch (live);
            levelling.setCurrentProgram (++program % 12);
            Zarv::copyParams (draft, Zarv::capturePatch (levelling), {"atk", "dec", "rel"});
            name = "Mixed";
            character = Character::Any;
            return draft;
        });
    searching = false;
    audio.join();

    EXPECT_TRUE (result.state.isValid());
    // More than ten blocks ensures the audio thread actually ran while the search was working.
    EXPECT_GT (blocks.load(), 10);
    EXPECT_EQ (allocations.load(), 0u);
}

// Every measurement prepares the levelling processor afresh; at an unchanged rate and block size
// that only clears, it never sizes anything again.
TEST_F (Levelling, RepeatedPreparationAllocatesNothing)
{
    // The first preparation may size buffers, so it runs outside the counting scope.
    levelling.setPlayConfigDetails (0, 2, 48000.0, 512);
    levelling.prepareToPlay (48000.0, 512);
    Zarv::Testing::AllocationScope scope;
    for (int i = 0; i < 3; ++i)
    {
        levelling.setPlayConfigDetails (0, 2, 48000.0, 512);
        levelling.prepareToPlay (48000.0, 512);
    }
    EXPECT_EQ (scope.count(), 0u);
}
