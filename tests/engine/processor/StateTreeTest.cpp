/*
 * Tests that a processor's saved state, a value tree of type "Zarv" whose last two children are
 * "Map" and "Tables", restores into another processor as the same sound, and that damaged trees or
 * byte blocks still leave a processor that plays. The helpers go through the same byte path a host
 * uses: getStateInformation and setStateInformation. Each restore is judged by comparing
 * parameters, program, names, map, tables and per-frame noise, then playing a chord. Wavetables
 * are compared within one int16 step and noise within half a byte step, because edited tables and
 * noise are stored quantized. The parameterised suites take their damaged inputs and expected
 * fall-backs from the fixtures and check each case.
 */
#include "engine/processor/ParameterLayout.h"
#include "engine/processor/StateTestFixtures.h"
#include "engine/processor/ZarvProcessor.h"
#include "engine/sounds/BuiltInSounds.h"
#include "engine/sounds/FactoryPatches.h"
#include "engine/state/StoredNumber.h"
#include "engine/state/TableCodec.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Zarv::StateTest;

namespace
{
// Sample rate and block size for rendersFinite, which prepares the processor with them and sizes
// its buffer to one block.
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Saves the processor's state into bytes in the same way a host saving a session would.
juce::MemoryBlock stateOf (ZarvProcessor& p)
{
    juce::MemoryBlock bytes;
    p.getStateInformation (bytes);
    return bytes;
}

// Feeds saved bytes back as a host would; the size is narrowed to int because that is what
// setStateInformation takes.
void restore (ZarvProcessor& p, const juce::MemoryBlock& bytes)
{
    p.setStateInformation (bytes.getData(), int (bytes.getSize()));
}

// Plays a chord for a block and tells whether every sample is finite and within unity.
bool rendersFinite (ZarvProcessor& p)
{
    // Prepares the processor before processing so that the block size and rate match the buffer
    // below.
    p.prepareToPlay (kRate, kBlock);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    // Three notes go out on channel 1 at the first sample of the first block only.
    for (int note : {48, 55, 64})
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 0);
    // Four blocks let the chord sound past its attack; the MIDI is cleared after the first block
    // so the notes are not struck again.
    for (int i = 0; i < 4; ++i)
    {
        p.processBlock (buffer, midi);
        midi.clear();
        // The first sample that is NaN, infinite or above 1.0 in magnitude on either channel fails
        // the check at once.
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < kBlock; ++s)
                if (!std::isfinite (buffer.getSample (c, s)) || std::abs (buffer.getSample (c, s)) > 1.0f)
                    return false;
    }
    return true;
}

// Each frame's values within one int16 step of that frame's peak.
void expectWithinQ16 (const Zarv::Wavetable& actual, const Zarv::Wavetable& expected)
{
    // A failed ASSERT returns only from this helper, so the calling test carries on with its other
    // checks.
    ASSERT_EQ (actual.size(), expected.size());
    // Frames are kFrameFloats values long; any trailing values beyond a whole frame are not
    // compared.
    for (std::size_t f = 0; f < expected.size() / Zarv::kFrameFloats; ++f)
    {
        float peak = 0.0f;
        for (int i = 0; i < Zarv::kFrameFloats; ++i)
            peak = std::max (peak, std::abs (expected[f * Zarv::kFrameFloats + std::size_t (i)]));
        for (int i = 0; i < Zarv::kFrameFloats; ++i)
        {
            const auto at = f * Zarv::kFrameFloats + std::size_t (i);
            // The tolerance scales with each frame's peak: a frame peaking at 0.5 allows about 0.5
            // / 32767 ≈ 1.53e-5 of error per value.
            ASSERT_NEAR (actual[at], expected[at], peak / 32767.0f) << "frame " << f << " value " << i;
        }
    }
}

// Noise amounts are stored as bytes in steps of 1/255, so half a step is allowed: 0.5 becomes 128
// and reads back as 128/255 ≈ 0.50196, an error of exactly 0.5/255, hence the added 1e-6.
void expectNoiseNear (const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 0.5f / 255.0f + 1e-6f);
}

// Parameters are paired by index and compared by their normalised values with exact equality; a
// mismatch is reported with the name cut to 40 characters.
void expectSameParameters (ZarvProcessor& a, ZarvProcessor& b)
{
    const auto& pa = a.getParameters();
    const auto& pb = b.getParameters();
    ASSERT_EQ (pa.size(), pb.size());
    for (int i = 0; i < pa.size(); ++i)
        EXPECT_EQ (pa[i]->getValue(), pb[i]->getValue()) << pa[i]->getName (40);
}

// Restores `bytes` into a fresh processor that has moved away from program 1 and checks everything.
void expectRestoredAs (ZarvProcessor& source, const juce::MemoryBlock& bytes, bool tablesExact)
{
    ZarvProcessor restored;
    // Program 9 and a pushed undo entry put the fresh processor in a state that the restore must
    // overwrite: the program must follow the source, and the undo and redo stacks must end up
    // empty.
    restored.setCurrentProgram (9);
    restored.pushMapUndo();
    restore (restored, bytes);

    expectSameParameters (source, restored);
    EXPECT_EQ (restored.getCurrentProgram(), source.getCurrentProgram());
    EXPECT_EQ (restored.patchName, source.patchName);
    EXPECT_EQ (restored.getDisplayName(), source.getDisplayName());
    EXPECT_TRUE (restored.map == source.map);
    EXPECT_TRUE (restored.mapUndo.empty());
    EXPECT_TRUE (restored.mapRedo.empty());
    for (std::size_t o = 0; o < 3; ++o)
    {
        EXPECT_EQ (restored.tableNames[o], source.tableNames[o]);
        // Factory programs must come back bit for bit, while edited tables pass through q16
        // quantising and are only required to be within a step.
        if (tablesExact)
            EXPECT_EQ (restored.tables[o], source.tables[o]);
        else
            expectWithinQ16 (restored.tables[o], source.tables[o]);
        expectNoiseNear (restored.frameNoise[o], source.frameNoise[o]);
    }
    EXPECT_TRUE (rendersFinite (restored));
}

// Converts the parameter's normalised default into its real range so that it can be compared with
// getRawValue.
float defaultOf (ZarvProcessor& p, const juce::String& id)
{
    auto* parameter = p.apvts.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getDefaultValue());
}

} // namespace

TEST (StateTree, EveryFactoryProgramRoundTrips)
{
    ZarvProcessor source;
    // Each factory program is saved and restored in turn, and failures are labelled with the
    // program's name.
    for (int program = 0; program < source.getNumPrograms(); ++program)
    {
        SCOPED_TRACE (source.getProgramName (program));
        source.setCurrentProgram (program);
        expectRestoredAs (source, stateOf (source), true);
    }
}

TEST (StateTree, EditedSoundRoundTrips)
{
    ZarvProcessor source;
    editSound (source);
    // The edited tables are written as q16 data, so they are compared with a tolerance rather than
    // exactly.
    expectRestoredAs (source, stateOf (source), false);
}

TEST (StateTree, LayoutOfTheTree)
{
    ZarvProcessor p;
    editSound (p);
    const auto tree = p.createStateTree();
    EXPECT_EQ (tree.getType().toString(), "Zarv");
    EXPECT_EQ (int (tree["program"]), kEditedProgram);
    EXPECT_EQ (tree["patchName"].toString(), kEditedPatchName);
    // Parameters are stored as children carrying an "id" property, ahead of the Map and Tables
    // children.
    EXPECT_TRUE (tree.getChildWithProperty ("id", "atk").isValid());

    const int children = tree.getNumChildren();
    ASSERT_GE (children, 2);
    // Map and Tables must be the last two children in that order, after all parameter children.
    EXPECT_EQ (tree.getChild (children - 2).getType().toString(), "Map");
    EXPECT_EQ (tree.getChild (children - 1).getType().toString(), "Tables");

    const auto tables = tree.getChildWithName ("Tables");
    // Tables holds one "Table" child per oscillator, in oscillator order, each carrying its index
    // and table name.
    ASSERT_EQ (tables.getNumChildren(), 3);
    for (int o = 0; o < 3; ++o)
    {
        const auto table = tables.getChild (o);
        EXPECT_EQ (table.getType().toString(), "Table");
        EXPECT_EQ (int (table["osc"]), o);
        EXPECT_EQ (table["name"].toString(), p.tableNames[size_t (o)]);
    }
    // The untouched "Noise" table is built in: no q16; its noise list is not all zero.
    EXPECT_TRUE (tables.getChild (0).hasProperty ("q16"));
    EXPECT_FALSE (tables.getChild (1).hasProperty ("q16"));
    EXPECT_TRUE (tables.getChild (1).hasProperty ("noise"));
    EXPECT_TRUE (tables.getChild (2).hasProperty ("q16"));
    EXPECT_FALSE (tables.getChild (2).hasProperty ("noise"));

    // A tree made twice is the same tree: building it takes nothing from the processor.
    EXPECT_TRUE (tree.isEquivalentTo (p.createStateTree()));
}

TEST (StateTree, DefaultSoundWritesNoTableData)
{
    ZarvProcessor p;
    // With program 0 every table is a built-in one with no noise, so the tree carries no table
    // data at all.
    p.setCurrentProgram (0);
    const auto tree = p.createStateTree();
    for (const auto& table : tree.getChildWithName ("Tables"))
    {
        EXPECT_FALSE (table.hasProperty ("q16"));
        EXPECT_FALSE (table.hasProperty ("noise"));
        EXPECT_FALSE (table.hasProperty ("data"));
    }

    ZarvProcessor other;
    editSound (other);
    // Applying that tree to an edited processor rebuilds each table from its name and resets noise
    // to eight zeros, one per frame of the table.
    other.applyStateTree (tree);
    for (std::size_t o = 0; o < 3; ++o)
    {
        EXPECT_EQ (other.tables[o], Zarv::makeTable (p.tableNames[o]));
        EXPECT_EQ (other.frameNoise[o], std::vector<float> (8, 0.0f));
    }
}

TEST (StateTree, BuildingLeavesTheProcessorAlone)
{
    ZarvProcessor p;
    // Noise lists of the wrong length are written to the tree padded or cut to the frame count,
    // but the processor's own vectors must keep their lengths.
    p.frameNoise[0] = {0.5f, 0.25f};           // shorter than the table
    p.frameNoise[1] = std::vector<float> (20); // longer than the table
    const auto mapBefore = p.map;
    const int revision = p.mapRevision;
    p.tablesDirty = false;

    const auto tree = p.createStateTree();
    EXPECT_EQ (p.frameNoise[0].size(), 2u);
    EXPECT_EQ (p.frameNoise[1].size(), 20u);
    EXPECT_TRUE (p.map == mapBefore);
    EXPECT_EQ (p.mapRevision, revision);
    EXPECT_FALSE (p.tablesDirty.load());

    // The tree itself carries one amount per frame.
    const auto noise = decodedProperty (tree.getChildWithName ("Tables").getChild (0), "noise");
    // Amounts are scaled to bytes: 0.5 × 255 = 127.5 becomes 128, 0.25 × 255 = 63.75 becomes 64,
    // and frames without an amount are written as 0.
    EXPECT_EQ (noise, (std::vector<std::uint8_t>{128, 64, 0, 0, 0, 0, 0, 0}));
}

TEST (StateTree, NoiseBytesRoundToEven)
{
    ZarvProcessor p;
    p.tables[1] = Zarv::makeTable ("Noise");
    p.tableNames[1] = "Noise";
    p.frameNoise[1] = std::vector<float> (8, 0.0f);
    // A built-in table whose noise is all zero writes no "noise" property.
    EXPECT_FALSE (p.createStateTree().getChildWithName ("Tables").getChild (1).hasProperty ("noise"));

    p.frameNoise[1][0] = 0.5f;
    const auto tree = p.createStateTree();
    // 0.5 × 255 = 127.5 lies exactly halfway, and the even neighbour 128 is stored.
    EXPECT_EQ (decodedProperty (tree.getChildWithName ("Tables").getChild (1), "noise")[0], 128);

    ZarvProcessor restored;
    restored.applyStateTree (tree);
    // The byte reads back as 128/255 ≈ 0.50196, and a non-zero amount marks the oscillator as
    // noisy.
    EXPECT_NEAR (restored.frameNoise[1][0], 0.50196f, 1e-5f);
    EXPECT_TRUE (restored.isNoise[1].load());
}

TEST (StateTree, Q16LengthsDecideTheFrameCount)
{
    struct Case
    {
        std::size_t inflatedBytes;
        int expectedFrames; // 0: the built-in table of the name
    };
    // The inflated q16 length picks the frame count: three whole frames plus 500 spare bytes give
    // 3 frames, the maximum gives 256, and one byte over the maximum, 1000 bytes or nothing fall
    // back to the built-in table of the name.
    const Case cases[]{{Zarv::kQ16FrameBytes * 3 + 500, 3},
                       {1000, 0},
                       {0, 0},
                       {Zarv::kMaxQ16InflatedBytes, 256},
                       {Zarv::kMaxQ16InflatedBytes + 1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.inflatedBytes);
        ZarvProcessor p;
        auto tree = p.createStateTree();
        auto child = tableChild (tree, 1);
        child.setProperty ("name", "Organ", nullptr);
        child.setProperty ("q16", base64Of (zlibOf (q16Frames (c.inflatedBytes, 0.5f))), nullptr);
        p.applyStateTree (tree);
        if (c.expectedFrames == 0)
            EXPECT_EQ (p.tables[1], Zarv::makeTable ("Organ"));
        else
            EXPECT_EQ (Zarv::frameCount (p.tables[1]), c.expectedFrames);
        // Whatever happens to the data, the stored name is kept.
        EXPECT_EQ (p.tableNames[1], "Organ");
    }
}

TEST (StateTree, UnknownNameWithoutDataBecomesClassicButKeepsItsName)
{
    ZarvProcessor p;
    auto tree = p.createStateTree();
    tableChild (tree, 2).setProperty ("name", kImportedName, nullptr);
    tableChild (tree, 2).removeProperty ("q16", nullptr);
    p.applyStateTree (tree);
    // A name with no built-in table and no data gets the "Classic" table but keeps its own name
    // for display.
    EXPECT_EQ (p.tables[2], Zarv::makeTable ("Classic"));
    EXPECT_EQ (p.tableNames[2], kImportedName);
}

TEST (StateTree, LaterChildOfAnOscillatorOverridesAnEarlierOne)
{
    ZarvProcessor p;
    auto tree = p.createStateTree();
    auto tables = tree.getChildWithName ("Tables");
    const auto child = [] (int osc, const char* name)
    {
        juce::ValueTree table ("Table");
        table.setProperty ("osc", osc, nullptr);
        table.setProperty ("name", name, nullptr);
        return table;
    };
    // These children are appended after the ones already in the tree, so for oscillator 1 the
    // damaged "Organ" child comes first and the plain "Vocal" child comes last and wins.
    auto damaged = child (1, "Organ");
    damaged.setProperty ("q16", "999999999.ABCD", nullptr);
    tables.appendChild (damaged, nullptr);
    tables.appendChild (child (1, "Vocal"), nullptr);
    // An oscillator index of 5 is out of range and must change nothing; oscillator 2 keeps
    // "Classic".
    tables.appendChild (child (5, "Sweep"), nullptr);

    p.applyStateTree (tree);
    EXPECT_EQ (p.tableNames[1], "Vocal");
    EXPECT_EQ (p.tables[1], Zarv::makeTable ("Vocal"));
    EXPECT_EQ (p.tableNames[2], "Classic");
}

TEST (StateTree, ProgramIsClampedAndMissingPartsTakeTheirDefaults)
{
    // The stored program is clamped into range, so 40 becomes 11 and -3 becomes 0; the text "7" is
    // read as a number; a missing program gives 0.
    const std::pair<juce::var, int> cases[]{{40, 11}, {-3, 0}, {"7", 7}, {juce::var(), 0}};
    for (const auto& [stored, expected] : cases)
    {
        ZarvProcessor p;
        auto tree = p.createStateTree();
        tree.setProperty ("program", stored, nullptr);
        tree.setProperty ("patchName", "stored", nullptr);
        if (stored.isVoid())
        {
            tree.removeProperty ("program", nullptr);
            tree.removeProperty ("patchName", nullptr);
        }
        p.patchName = "before";
        p.applyStateTree (tree);
        EXPECT_EQ (p.getCurrentProgram(), expected);
        // A missing patchName clears the old name rather than keeping "before".
        EXPECT_EQ (p.patchName, stored.isVoid() ? "" : "stored");
    }
}

TEST (StateTree, MissingMapAndTablesLeaveThemAsTheyWere)
{
    ZarvProcessor source;
    auto tree = source.createStateTree();
    // With Map and Tables removed, only the parameters and the program are applied.
    tree.removeChild (tree.getChildWithName ("Map"), nullptr);
    tree.removeChild (tree.getChildWithName ("Tables"), nullptr);

    ZarvProcessor p;
    editSound (p);
    const auto map = p.map;
    const auto tables = p.tables;
    const auto names = p.tableNames;
    p.applyStateTree (tree);
    EXPECT_TRUE (p.map == map);
    EXPECT_EQ (p.tables, tables);
    EXPECT_EQ (p.tableNames, names);
    // The program still comes from the tree, and the undo history is cleared even though the map
    // was kept.
    EXPECT_EQ (p.getCurrentProgram(), 1);
    EXPECT_TRUE (p.mapUndo.empty());
}

TEST (StateTree, PatchKeepsTheVolumeAndTakesTheGivenName)
{
    ZarvProcessor source;
    editSound (source); // volume -6 dB, its own patch name

    ZarvProcessor p;
    // The volume is set to 3.0 before applying a patch whose own volume differs.
    setParameter (p, "volume", 3.0f);
    // Applying a patch takes every other parameter from the tree but keeps the current volume, and
    // the given name replaces the patch's stored name.
    p.applyPatchTree (source.createStateTree(), "From history");
    EXPECT_FLOAT_EQ (p.getRawValue ("volume"), 3.0f);
    EXPECT_FLOAT_EQ (p.getRawValue ("atk"), source.getRawValue ("atk"));
    EXPECT_EQ (p.patchName, "From history");
    EXPECT_EQ (p.getDisplayName(), "From history");
}

TEST (StateTree, ApplyingRaisesTheHandOverFlags)
{
    ZarvProcessor p;
    const auto tree = p.createStateTree();
    p.mapsDirty = false;
    p.tablesDirty = false;
    p.patchChanged = false;
    // Applying sets all three hand-over flags even when the applied tree matches the current
    // state.
    p.applyStateTree (tree);
    EXPECT_TRUE (p.mapsDirty.load());
    EXPECT_TRUE (p.tablesDirty.load());
    EXPECT_TRUE (p.patchChanged.load());
}

TEST (StateTree, TreeOfAnotherTypeIsIgnored)
{
    ZarvProcessor p;
    const auto before = p.createStateTree();
    juce::ValueTree other ("Other");
    other.setProperty ("program", 4, nullptr);
    // A tree of another type and an invalid tree are both ignored, leaving the saved state and the
    // parameter tree's type unchanged.
    p.applyStateTree (other);
    p.applyStateTree (juce::ValueTree());
    EXPECT_TRUE (p.createStateTree().isEquivalentTo (before));
    EXPECT_EQ (p.apvts.state.getType().toString(), "Zarv");
}

//==============================================================================
class DamagedTreeTest : public testing::TestWithParam<DamagedTree>
{
};

TEST_P (DamagedTreeTest, LeavesAWorkingProcessorAndItsFallBack)
{
    ZarvProcessor source;
    editSound (source);
    auto tree = source.createStateTree();
    GetParam().damage (tree);

    ZarvProcessor p;
    // The target first gets its own program, a custom table with a two-entry noise list and fresh
    // tables, so every fall-back can be told apart from the source's values.
    p.setCurrentProgram (3);
    p.tables[0] = customTable (2, 7);
    p.tableNames[0] = "Before";
    p.frameNoise[0] = {0.5f, 0.5f};
    p.updateTables();
    const auto mapBefore = p.map;
    const auto treeBefore = p.createStateTree();

    // The damaged tree goes through the byte path, as a host restore would.
    restore (p, stateBytesOf (tree));

    switch (GetParam().fallBack)
    {
        case FallBack::mapUnchanged:
            EXPECT_TRUE (p.map == mapBefore);
            // Only the map falls back; other parts, such as the first table's name, are still
            // taken from the tree.
            EXPECT_EQ (p.tableNames[0], "Custom"); // the rest of the state is applied
            break;
        case FallBack::tableOfName:
            // Unreadable table data falls back to "Classic", but the stored name and the rest of
            // the state are applied.
            EXPECT_EQ (p.tables[0], Zarv::makeTable ("Classic"));
            EXPECT_EQ (p.tableNames[0], "Custom");
            EXPECT_TRUE (p.map == source.map);
            break;
        case FallBack::noiseEmpty:
            // Unreadable noise falls back to eight zeros while the table data is still read.
            EXPECT_EQ (p.frameNoise[0], std::vector<float> (8, 0.0f));
            expectWithinQ16 (p.tables[0], source.tables[0]);
            break;
        case FallBack::parameterDefault:
            // The broken parameter takes its default, both as a raw value and as a normalised one,
            // while the others keep their saved values.
            EXPECT_EQ (p.getRawValue ("atk"), defaultOf (p, "atk"));
            EXPECT_EQ (p.apvts.getParameter ("atk")->getValue(),
                       p.apvts.getParameter ("atk")->getDefaultValue());
            EXPECT_FLOAT_EQ (p.getRawValue ("reverbMix"), 0.3f);
            break;
        case FallBack::childIgnored:
            // An ignored child leaves the first oscillator exactly as it was before the restore,
            // while the other oscillators are still applied.
            EXPECT_EQ (p.tables[0], customTable (2, 7));
            EXPECT_EQ (p.tableNames[0], "Before");
            EXPECT_EQ (p.frameNoise[0], (std::vector<float>{0.5f, 0.5f}));
            EXPECT_EQ (p.tableNames[1], "Noise");
            break;
        case FallBack::wholeStateIgnored:
            EXPECT_TRUE (p.createStateTree().isEquivalentTo (treeBefore));
            break;
    }
    EXPECT_TRUE (rendersFinite (p));
}

INSTANTIATE_TEST_SUITE_P (StateTree, DamagedTreeTest, testing::ValuesIn (damagedTrees()),
                          [] (const auto& info)
                          {
                              // Test names may hold only letters, digits and underscores, so every
                              // other character is removed and spaces become underscores.
                              auto name =
                                  juce::String (info.param.name)
                                      .retainCharacters (
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
                              return name.replaceCharacter (' ', '_').toStdString();
                          });

class DamagedBlockTest : public testing::TestWithParam<DamagedBytes>
{
};

TEST_P (DamagedBlockTest, LeavesAWorkingProcessor)
{
    ZarvProcessor source;
    editSound (source);
    // Each fixture damages the saved bytes of an edited sound in its own way.
    const auto bytes = GetParam().damage (stateOf (source));

    ZarvProcessor p;
    restore (p, bytes);
    EXPECT_TRUE (rendersFinite (p));
    // Whatever the bytes held, the program must be in range and the parameter tree must keep its
    // type.
    EXPECT_LT (p.getCurrentProgram(), p.getNumPrograms());
    EXPECT_EQ (p.apvts.state.getType().toString(), "Zarv");
}

TEST_P (DamagedBlockTest, IsIgnoredOrAppliedWhole)
{
    ZarvProcessor source;
    editSound (source);
    ZarvProcessor p;
    const auto before = p.createStateTree();
    restore (p, GetParam().damage (stateOf (source)));
    // A damaged block is either ignored whole or applied whole, never in part.
    if (GetParam().ignored)
        EXPECT_TRUE (p.createStateTree().isEquivalentTo (before));
    else
        EXPECT_TRUE (p.createStateTree().isEquivalentTo (source.createStateTree()));
    // The refusal flag must match the fixture's expectation that the block is ignored.
    EXPECT_EQ (p.lastStateWasRefused(), GetParam().ignored);

    // A refusal must not block later restores: a good state is taken again and clears the flag.
    restore (p, stateOf (source)); // a whole state after a refused one is taken again
    EXPECT_FALSE (p.lastStateWasRefused());
}

INSTANTIATE_TEST_SUITE_P (StateTree, DamagedBlockTest, testing::ValuesIn (damagedBlocks()),
                          [] (const auto& info) {
                              // Spaces become underscores and hyphens are dropped so that the
                              // parameter names are valid test names.
                              return juce::String (info.param.name)
                                  .replaceCharacter (' ', '_')
                                  .removeCharacters ("-")
                                  .toStdString();
                          });

// A stored value of any unreadable form restores the parameter's default, and the rest of the
// sound as saved; the state that is saved next holds only readable numbers.
TEST (StateTree, UnreadableParameterValueTextRestoresTheDefault)
{
    ZarvProcessor source;
    editSound (source);
    for (const auto& unreadable : unreadableParameterValues())
    {
        SCOPED_TRACE (unreadable.name);
        auto tree = source.createStateTree();
        setStoredAttack (tree, unreadable.text);

        ZarvProcessor p;
        // The attack is set to 0.5 before the restore, so the check below shows that the restore
        // itself wrote the default.
        setParameter (p, "atk", 0.5f);
        restore (p, stateBytesOf (tree));
        EXPECT_EQ (p.getRawValue ("atk"), defaultOf (p, "atk"));
        EXPECT_FLOAT_EQ (p.getRawValue ("reverbMix"), 0.3f);
        EXPECT_EQ (p.getDisplayName(), kEditedPatchName);
        // Saving again must write the attack as plain decimal text, not echo the unreadable form.
        const auto saved = p.createStateTree().getChildWithProperty ("id", "atk")["value"];
        EXPECT_TRUE (Zarv::isPlainDecimalText (saved.toString())) << saved.toString();
    }
}
