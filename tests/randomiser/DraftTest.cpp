/*
 * Checks that a Draft taken with capturePatch can be put back with applyPatch and taken again
 * without loss, on processors that start from different sounds. It also checks how parameter
 * identifiers are split into parts, the part and character names, and how capture fits the noise
 * lists to each table's frame count. Further tests cover what applyPatch keeps, clamps or skips,
 * how it hands maps and tables to the audio side, and the strict lookups of the copy helpers. Most
 * tests set up a source ZarvProcessor, capture it and compare against a second processor or a
 * recapture.
 */
#include "randomiser/Draft.h"

#include "engine/processor/ParameterLayout.h"
#include "engine/processor/ZarvProcessor.h"
#include "engine/sounds/BuiltInSounds.h"
#include "engine/sounds/FactoryPatches.h"

#include "randomiser/DraftFixtures.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using Zarv::Randomise::Draft;
using Zarv::Randomise::Part;

using Zarv::RandomiserTest::setParameter;
using Zarv::RandomiserTest::valueOf;

// Collects the identifier of every parameter that is a juce::RangedAudioParameter, in the
// processor's own order, and skips any other kind. The part test compares the count of these with
// kParameterCount.
std::vector<juce::String> rangedIds (ZarvProcessor& p)
{
    std::vector<juce::String> ids;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ids.push_back (ranged->getParameterID());
    return ids;
}
} // namespace

// Parameterised by factory program index, so each program round-trips in its own named test case.
class FactoryRoundTrip : public testing::TestWithParam<int>
{
};

// Every program captured from one processor and applied to another that plays something else
// sounds the same there: parameters, map, tables, names and noise.
TEST_P (FactoryRoundTrip, CaptureApplyCaptureIsTheSameDraft)
{
    const int program = GetParam();
    ZarvProcessor source;
    source.setCurrentProgram (program);
    auto draft = Zarv::capturePatch (source);
    // Capture holds one entry per parameter, so a missing or extra identifier shows up as a size
    // mismatch here.
    EXPECT_EQ (draft.params.size(), size_t (Zarv::kParameterCount));

    ZarvProcessor target;
    // Moves the target five programs further on, wrapping at the target's program count, so the
    // draft is applied over a different sound and not over the one it came from.
    target.setCurrentProgram ((program + 5) % target.getNumPrograms());
    // applyPatch leaves the target's volume alone, so the expected draft takes the target's -6
    // volume before the comparison.
    setParameter (target, "volume", -6.0f);
    draft.params.at ("volume") = valueOf (target, "volume");
    Zarv::applyPatch (target, draft);
    const auto back = Zarv::capturePatch (target);
    // A skewed range may move a value by an ulp on its way through the normalised form.
    for (const auto& [id, value] : draft.params)
        EXPECT_FLOAT_EQ (back.params.at (id), value) << id;
    // Map, tables, names and noise are compared exactly; only the float parameters get the ulp
    // tolerance.
    EXPECT_TRUE (back.map == draft.map);
    EXPECT_TRUE (back.tables == draft.tables);
    EXPECT_TRUE (back.tableNames == draft.tableNames);
    EXPECT_TRUE (back.frameNoise == draft.frameNoise);
}

// Programs 0 to 11, each named "Program" plus its index, for example "Program7".
INSTANTIATE_TEST_SUITE_P (EveryProgram, FactoryRoundTrip, testing::Range (0, 12),
                          [] (const testing::TestParamInfo<int>& info)
                          { return "Program" + std::to_string (info.param); });

TEST (Draft, PartGroupsCoverEveryParameterOnceAndLeaveLevelAndVolumeOut)
{
    ZarvProcessor processor;
    const auto all = rangedIds (processor);
    ASSERT_EQ (all.size(), size_t (Zarv::kParameterCount));

    // A multiset, so an identifier listed in two parts counts twice and fails the check for
    // exactly one below.
    std::multiset<juce::String> grouped;
    int mask = 0;
    for (const auto part : Zarv::Randomise::kParts)
    {
        // The parts' bits ORed together must give kAllParts, so no part's bit is missing and none
        // lies outside the mask.
        mask |= Zarv::Randomise::bitOf (part);
        for (const auto& id : Zarv::Randomise::partParamIds (part))
            grouped.insert (id);
    }
    EXPECT_EQ (mask, Zarv::Randomise::kAllParts);
    // The Map part owns no parameters; its content is the map itself.
    EXPECT_TRUE (Zarv::Randomise::partParamIds (Part::Map).empty());
    EXPECT_EQ (Zarv::Randomise::partParamIds (Part::Oscillators).size(), 30u);
    EXPECT_EQ (Zarv::Randomise::partParamIds (Part::Oscillators).front(), "rOn");
    EXPECT_EQ (Zarv::Randomise::partParamIds (Part::Oscillators).back(), "bThru");

    // Every ranged parameter except the two left out ("patchLevel" and "volume") belongs to some
    // part.
    EXPECT_EQ (grouped.size(), all.size() - 2);
    for (const auto& id : all)
    {
        const auto count = grouped.count (id);
        if (id == "patchLevel" || id == "volume")
            EXPECT_EQ (count, 0u) << id;
        else
            EXPECT_EQ (count, 1u) << id;
    }
}

TEST (Draft, PartAndCharacterNamesInOrder)
{
    juce::StringArray parts;
    for (const auto part : Zarv::Randomise::kParts)
        parts.add (Zarv::Randomise::partName (part));
    EXPECT_EQ (parts.joinIntoString ("|"), "Oscillators|Map|Spectral controls|Envelopes|Modulation|Effects");

    juce::StringArray characters;
    for (int c = 0; c < Zarv::Randomise::kCharacterCount; ++c)
        characters.add (Zarv::Randomise::characterName (Zarv::Randomise::Character (c)));
    EXPECT_EQ (characters.joinIntoString ("|"), "Any|Pluck|Pad|Bass|Bell|Percussion|Lead|Evolving");
}

TEST (Draft, CaptureBringsTheProcessorsNoiseListsToTheFrameCounts)
{
    ZarvProcessor processor;
    // Classic has 8 frames but gets only 2 noise values, so capture must pad them with zeros.
    processor.tables[0] = Zarv::makeTable ("Classic"); // 8 frames
    processor.frameNoise[0] = {0.5f, 0.25f};
    // Two frames of zeros with 4 noise values, so capture must cut the list down to 2.
    processor.tables[1] = Zarv::Wavetable (size_t (2 * Zarv::kFrameFloats), 0.0f);
    processor.frameNoise[1] = {0.1f, 0.2f, 0.3f, 0.4f};

    const auto draft = Zarv::capturePatch (processor);
    const std::vector<float> padded{0.5f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const std::vector<float> cut{0.1f, 0.2f};
    // Capture resizes the processor's own lists as well as the draft's copies.
    EXPECT_EQ (processor.frameNoise[0], padded);
    EXPECT_EQ (draft.frameNoise[0], padded);
    EXPECT_EQ (processor.frameNoise[1], cut);
    EXPECT_EQ (draft.frameNoise[1], cut);
}

// A draft with a changed volume, an out-of-range level, an unknown identifier and a missing "atk"
// entry.
TEST (Draft, ApplyKeepsVolumeClampsValuesAndSkipsWhatItDoesNotKnow)
{
    ZarvProcessor source;
    source.setCurrentProgram (3);
    auto draft = Zarv::capturePatch (source);
    draft.params["volume"] = -30.0f;
    draft.params["patchLevel"] = 27.0f;
    draft.params["noSuchParameter"] = 1.0f;
    draft.params.erase ("atk");

    ZarvProcessor target;
    setParameter (target, "volume", -6.0f);
    setParameter (target, "atk", 1.25f);
    Zarv::applyPatch (target, draft);

    // Volume stays at the target's -6 and not the draft's -30.
    EXPECT_FLOAT_EQ (valueOf (target, "volume"), -6.0f);
    // A parameter the draft lacks keeps the target's value.
    EXPECT_FLOAT_EQ (valueOf (target, "atk"), 1.25f);
    // The 27 asked for reads back as 24, so applyPatch clamps into the parameter's range.
    EXPECT_FLOAT_EQ (Zarv::capturePatch (target).params.at ("patchLevel"), 24.0f);
    EXPECT_EQ (target.map, draft.map);
}

TEST (Draft, ApplyHandsTheMapAndTablesToTheAudioSide)
{
    ZarvProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // After prepareToPlay both dirty flags start clear, so the later true values come from
    // applyPatch alone.
    ASSERT_FALSE (processor.mapsDirty.load());
    ASSERT_FALSE (processor.tablesDirty.load());

    ZarvProcessor source;
    source.setCurrentProgram (7);
    Zarv::applyPatch (processor, Zarv::capturePatch (source));
    EXPECT_TRUE (processor.mapsDirty.load());
    EXPECT_TRUE (processor.tablesDirty.load());
    // The new tables wait in pendingTables until the audio side takes them, and the dirty flags
    // signal that they are there.
    EXPECT_EQ (processor.pendingTables[0], source.tables[0]);
}

TEST (Draft, ACopyAppliesToTheSameStateTree)
{
    ZarvProcessor source;
    source.setCurrentProgram (9);
    const auto draft = Zarv::capturePatch (source);
    const Draft copy = draft;

    ZarvProcessor first, second;
    Zarv::applyPatch (first, draft);
    Zarv::applyPatch (second, copy);
    // A copied Draft carries everything the original does, so both give equivalent state trees.
    EXPECT_TRUE (first.createStateTree().isEquivalentTo (second.createStateTree()));
}

TEST (Draft, CopyingParametersReadsTheSourceStrictly)
{
    ZarvProcessor processor;
    const auto source = Zarv::capturePatch (processor);
    Draft destination;
    const auto& envelopes = Zarv::Randomise::partParamIds (Part::Envelopes);

    // Only the Map bit is in the mask, so the Envelopes group is skipped and nothing is copied.
    Zarv::copyParamGroup (Zarv::Randomise::bitOf (Part::Map), Part::Envelopes, envelopes, destination,
                          source);
    EXPECT_TRUE (destination.params.empty());
    Zarv::copyParamGroup (Zarv::Randomise::kAllParts, Part::Envelopes, envelopes, destination, source);
    EXPECT_EQ (destination.params.size(), envelopes.size());
    EXPECT_EQ (destination.params.at ("scanVel"), source.params.at ("scanVel"));

    // copyParams reads the source with at(), so an identifier the source lacks throws
    // std::out_of_range rather than being inserted.
    EXPECT_THROW (Zarv::copyParams (destination, source, {"noSuchParameter"}), std::out_of_range);
}

TEST (Draft, OscillatorParameterIsTheEntryOfItsIdentifier)
{
    Draft draft;
    // Reading oscParam of a missing entry creates it at 0: oscillator 1 with "Pos" becomes "gPos".
    EXPECT_EQ (draft.oscParam (1, "Pos"), 0.0f);
    EXPECT_EQ (draft.params.count ("gPos"), 1u);
    // Oscillator 2 with "Semi" is the "bSemi" entry, and writing through the returned reference
    // stores into params.
    draft.oscParam (2, "Semi") = 7.0f;
    EXPECT_EQ (draft.params.at ("bSemi"), 7.0f);
}
