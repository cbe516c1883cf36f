/*
 * Tests vary and crossbreed, which derive a new sound from the live processor. Both start from
 * makeUnusualSound, so changes away from the defaults show. Vary is checked parameter by parameter
 * in normalised 0..1 units against allowedMove, and fixedUnderVary names the values that must not
 * move. Crossbreed is checked by replaying its seed to rebuild each candidate it could have tried,
 * and requiring the result to equal one of them.
 */
#include "randomiser/VaryCrossbreed.h"

#include "engine/sounds/FactoryPatches.h"
#include "randomiser/Generate.h"
#include "randomiser/OscillatorRecipe.h"
#include "randomiser/RandomiserTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using namespace Zarv::Randomise;
using Zarv::RandomiserTest::draftOf;
using Zarv::RandomiserTest::seedOf;
using Zarv::RandomiserTest::throughState;

// A live sound far from every default: a generated evolving sound on program 10.
void makeUnusualSound (ZarvProcessor& live)
{
    live.setCurrentProgram (10);
    juce::Random random (seedOf (3));
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    const auto result = generate (live, Character::Evolving, kAllParts, random);
    ASSERT_TRUE (result.state.isValid());
    live.applyPatchTree (result.state, result.name);
}

// How far a parameter may move: the amount's share of its range, plus half a step where the
// parameter snaps to steps.
float allowedMove (juce::RangedAudioParameter& parameter, float amount)
{
    const auto& range = parameter.getNormalisableRange();
    // The half step in normalised units: a range of 0..24 with interval 1 gives 0.5 / 24 ≈ 0.0208.
    const float halfStep = range.interval > 0.0f ? 0.5f * range.interval / (range.end - range.start) : 0.0f;
    // With that step and amount 0.35: 0.0525 + 0.0208 + 0.00001 ≈ 0.0733; the last term absorbs
    // float rounding.
    return 0.15f * amount + halfStep + 1e-5f;
}

class Vary : public testing::TestWithParam<float>
{
};

// Vary moves every movable value by at most its share of the range, keeps the switches, tunings
// and tables, and names the sound after the current one.
TEST_P (Vary, MovesStayWithinTheAmountAndFixedValuesStay)
{
    const float amount = GetParam();
    ZarvProcessor live;
    makeUnusualSound (live);
    // Taken through a state tree, so before and after go through the same rounding.
    const auto before = draftOf (live.createStateTree());
    const auto& fixed = fixedUnderVary();

    int moved = 0;
    for (int seed = 1; seed <= 3; ++seed)
    {
        juce::Random random (seedOf (seed));
        const auto result = vary (live, amount, random);
        ASSERT_TRUE (result.state.isValid());
        EXPECT_EQ (result.name,
                   live.getDisplayName().upToFirstOccurrenceOf (" (", false, false) + " (varied)");
        EXPECT_EQ (result.character, Character::Any);

        const auto after = draftOf (result.state);
        EXPECT_EQ (after.tables, before.tables);
        EXPECT_EQ (after.tableNames, before.tableNames);
        EXPECT_EQ (after.frameNoise, before.frameNoise);
        for (const auto& [id, value] : before.params)
        {
            auto* parameter = live.apvts.getParameter (id);
            const float from = parameter->convertTo0to1 (value);
            const float to = parameter->convertTo0to1 (after.params.at (id));
            if (id == "patchLevel")
                continue;
            // Fixed identifiers never move, and at amount 0 nothing may move beyond 1e-6.
            if (fixed.count (id) != 0 || amount == 0.0f)
            {
                EXPECT_NEAR (to, from, 1e-6f) << id;
                continue;
            }
            EXPECT_LE (std::abs (to - from), allowedMove (*parameter, amount)) << id;
            // Counted over all three seeds; more than 20 moved values are needed whenever the
            // amount is above zero.
            moved += std::abs (to - from) > 1e-6f ? 1 : 0;
        }
    }
    if (amount > 0.0f)
    {
        EXPECT_GT (moved, 20);
    }
}

// Case names come from the amount in hundredths, e.g. 1.0 gives "Amount100".
INSTANTIATE_TEST_SUITE_P (Amounts, Vary, testing::Values (0.0f, 0.35f, 1.0f),
                          [] (const auto& info)
                          { return "Amount" + std::to_string (int (info.param * 100)); });

TEST (VaryFixed, TheIdentifiersVaryNeverMoves)
{
    // Pins the exact set, so adding or dropping a fixed identifier must update this list.
    const std::set<juce::String> expected{"volume",   "patchLevel", "mono",  "delaySync", "lfoSync",
                                          "loopMode", "lfoShape",   "rOn",   "gOn",       "bOn",
                                          "rThru",    "gThru",      "bThru", "rOct",      "gOct",
                                          "bOct",     "rSemi",      "gSemi", "bSemi"};
    EXPECT_EQ (fixedUnderVary(), expected);
    EXPECT_EQ (varyEffects().joinIntoString (","), "Glob,Ripple,Melt,Blur,Twirl,Grain,Smear");
}

// The draws of one crossbreed candidate: its donor program and its part mask.
struct CrossCandidate
{
    // The donor program, drawn from 1 to the program count minus one.
    int program;
    // The part mask, drawn from 1 to 62.
    int mask;
};

// Each result is one of its click's candidates: the live sound with one to five whole parts of a
// program other than 0 copied in. The candidates are replayed from the seed.
TEST (Crossbreed, TakesWholePartsFromAProgramOtherThanZero)
{
    ZarvProcessor live;
    makeUnusualSound (live);
    const auto base = Zarv::capturePatch (live);
    const int programs = int (Zarv::factoryPatches().size());

    std::set<int> donorsSeen;
    for (int seed = 1; seed <= 6; ++seed)
    {
        juce::Random random (seedOf (seed));
        const auto result = crossbreed (live, random);
        ASSERT_TRUE (result.state.isValid());
        EXPECT_EQ (result.character, Character::Any);
        const auto after = draftOf (result.state);

        // The replay reads a program and then a mask for each try, so it matches only if
        // crossbreed draws in that order and nothing else comes between tries.
        juce::Random replay (seedOf (seed));
        bool matched = false;
        for (int t = 0; t < result.tries && !matched; ++t)
        {
            // nextInt (programs - 1) + 1 spans 1..programs-1, so program 0 is never a donor.
            const CrossCandidate candidate{replay.nextInt (programs - 1) + 1, replay.nextInt (62) + 1};
            ASSERT_NE (candidate.program, 0);
            ASSERT_TRUE (candidate.mask >= 1 && candidate.mask <= 62);

            ZarvProcessor donorProcessor;
            donorProcessor.setCurrentProgram (candidate.program);
            const auto donor = Zarv::capturePatch (donorProcessor);
            auto expected = base;
            // Each part whose bit is set in the mask is copied whole from the donor into the
            // expected sound.
            if (hasPart (candidate.mask, Part::Oscillators))
                copyOscillators (expected, donor);
            if (hasPart (candidate.mask, Part::Map))
                expected.map = donor.map;
            for (const auto part : {Part::SpectralControls, Part::Envelopes, Part::Modulation, Part::Effects})
                Zarv::copyParamGroup (candidate.mask, part, partParamIds (part), expected, donor);
            // The patch level is not predicted, so the result's own value is used.
            expected.params.at ("patchLevel") = after.params.at ("patchLevel");
            // Through a state tree, so the expected tables carry the same rounding as the result.
            expected = throughState (expected);

            bool same = expected.map == after.map && expected.tables == after.tables &&
                        expected.tableNames == after.tableNames;
            for (const auto& [id, value] : expected.params)
                same = same && std::abs (after.params.at (id) - value) <= 1e-5f * (1.0f + std::abs (value));
            if (same)
            {
                matched = true;
                donorsSeen.insert (candidate.program);
                const auto& programName = Zarv::factoryPatches()[size_t (candidate.program)].name;
                // The donor name after its first space, or the whole name if it has no space;
                // "Glass Bell Pad" gives "Bell Pad".
                auto lastWords = programName.fromFirstOccurrenceOf (" ", false, false);
                if (lastWords.isEmpty())
                    lastWords = programName;
                EXPECT_EQ (result.name,
                           live.getDisplayName().upToFirstOccurrenceOf (" ", false, false) + " " + lastWords);
            }
        }
        EXPECT_TRUE (matched) << "seed " << seed << ": the result is none of its candidates";
    }
    // Six seeds must reach at least three distinct donor programs.
    EXPECT_GE (donorsSeen.size(), size_t (3));
}

} // namespace
