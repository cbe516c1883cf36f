/*
 * Exercises the synthesizer processor from outside: its identity and bus layouts, its start-up
 * state, how it hands drawn maps and wavetables to the engine, program changes, and block
 * processing under MIDI, requests from other threads and bad input. Block-level tests use Player,
 * which prepares a processor at 48 kHz with 512-sample blocks and reuses one stereo buffer and one
 * MIDI buffer for each call. Many tests reach into public members (map, tables, frameNoise,
 * engine, the dirty flags and request counters) to set state and to see what the audio side did
 * with it. For tables the order matters: updateTables first, then prepareToPlay or a processed
 * block, before the engine's fields change.
 */
#include "engine/processor/ZarvProcessor.h"

#include "engine/processor/ParameterLayout.h"
#include "engine/sounds/FactoryPatches.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Builds a layout with no input buses and one output bus of the given set, so
// checkBusesLayoutSupported judges the output alone.
juce::AudioProcessor::BusesLayout layoutWith (const juce::AudioChannelSet& set)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (set);
    return layout;
}

// Takes the value in the parameter's own units; convertTo0to1 maps it into the normalised range
// that setValueNotifyingHost expects. The id must name an existing parameter.
void setParameter (ZarvProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Holds one processor, prepared on construction, plus the buffers every block() call reuses, so
// voices, pedal state and dirty flags carry over from one call to the next.
struct Player
{
    ZarvProcessor processor;
    juce::AudioBuffer<float> buffer{2, kBlock};
    juce::MidiBuffer midi;

    explicit Player (double rate = kRate) { processor.prepareToPlay (rate, kBlock); }

    // Clears the MIDI buffer, puts every message at the same sample offset (0 by default) and
    // processes one block into buffer.
    void block (std::initializer_list<juce::MidiMessage> messages = {}, int at = 0)
    {
        midi.clear();
        for (const auto& m : messages)
            midi.addEvent (m, at);
        processor.processBlock (buffer, midi);
    }

    float peak() const
    {
        // Largest absolute sample over both channels of the last block.
        return std::max (buffer.getMagnitude (0, 0, kBlock), buffer.getMagnitude (1, 0, kBlock));
    }

    // True only when every sample of the last block is finite and within -1 to 1; the block tests
    // use this as their bound on output.
    bool finiteWithinUnity() const
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float s = buffer.getSample (c, i);
                if (!std::isfinite (s) || std::abs (s) > 1.0f)
                    return false;
            }
        return true;
    }
};
} // namespace

// An instrument with no inputs and one stereo output bus; a mono output is accepted, while a
// disabled bus and quadraphonic are refused.
TEST (ZarvProcessor, IdentityAndBuses)
{
    ZarvProcessor processor;
    EXPECT_EQ (processor.getName(), "Zarv");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 8.0);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");

    EXPECT_TRUE (processor.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::stereo())));
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::mono())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::disabled())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::quadraphonic())));
}

// A fresh processor loads program 1 with all three dirty flags set, and each of the three table
// slots holds Classic: 8 frames of 512 floats with one zero noise entry per frame.
TEST (ZarvProcessor, StartsOnCopperPluckWithClassicTables)
{
    ZarvProcessor processor;
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_EQ (processor.getDisplayName(), Zarv::factoryPatches()[1].name);
    EXPECT_TRUE (processor.mapsDirty.load());
    EXPECT_TRUE (processor.tablesDirty.load());
    EXPECT_TRUE (processor.patchChanged.load());
    EXPECT_EQ (processor.getNumPrograms(), 12);
    for (size_t o = 0; o < 3; ++o)
    {
        EXPECT_EQ (processor.tableNames[o], "Classic");
        EXPECT_EQ (processor.tables[o].size(), size_t (8 * 512));
        EXPECT_EQ (processor.frameNoise[o], std::vector<float> (8, 0.0f));
    }
}

// Rows 382 and 383 are painted flat and land in channel-map row 0, while the four pixels at the
// top of the image test rounding in row 191, so the averaging pairs rows from the bottom up.
TEST (ZarvProcessor, ChannelMapsAverageTwoByTwoFromTheBottom)
{
    ZarvProcessor processor;
    processor.map = Zarv::MapImage();
    for (int x = 0; x < Zarv::kMapWidth; ++x)
        for (int y : {382, 383})
        {
            processor.map.at (x, y, 0) = 10;
            processor.map.at (x, y, 1) = 20;
            processor.map.at (x, y, 2) = 30;
        }
    // Rounding half up: (1 + 1 + 1 + 2 + 2) >> 2 = 1 and (1 + 2 + 2 + 2 + 2) >> 2 = 2.
    processor.map.at (0, 0, 0) = 1, processor.map.at (1, 0, 0) = 1, processor.map.at (0, 1, 0) = 1,
                            processor.map.at (1, 1, 0) = 2;
    processor.map.at (2, 0, 0) = 1, processor.map.at (3, 0, 0) = 2, processor.map.at (2, 1, 0) = 2,
                            processor.map.at (3, 1, 0) = 2;

    // Each rebuild raises mapRevision by exactly one.
    const int revision = processor.mapRevision;
    processor.updateChannelMaps();
    EXPECT_EQ (processor.mapRevision, revision + 1);

    const auto& maps = processor.channelMaps;
    for (int c : {0, 100, 255})
    {
        EXPECT_EQ (maps[0][size_t (c)], 10);
        EXPECT_EQ (maps[1][size_t (c)], 20);
        EXPECT_EQ (maps[2][size_t (c)], 30);
        // Row 1 of each channel map comes from image rows above the painted pair, which are 0 in
        // the blank map.
        EXPECT_EQ (maps[1][size_t (256 + c)], 0);
    }
    // A channel-map row holds 256 entries, so row 191 starts at 191 * 256; its first two entries
    // average columns 0–1 and 2–3 of image rows 0 and 1.
    const size_t top = size_t (191 * 256);
    EXPECT_EQ (maps[0][top + 0], 1);
    EXPECT_EQ (maps[0][top + 1], 2);
}

// pushMapUndo keeps at most 40 maps and drops the oldest, and any push empties the redo list
// seeded here. The 41 pushes record the values 0 to 40, so the push of 40 evicts the map holding
// 0.
TEST (ZarvProcessor, MapUndoKeepsFortyAndClearsRedo)
{
    ZarvProcessor processor;
    processor.mapRedo.push_back (processor.map);
    for (int i = 0; i < 41; ++i)
    {
        processor.map.at (0, 0, 0) = std::uint8_t (i);
        processor.pushMapUndo();
    }
    EXPECT_EQ (processor.mapUndo.size(), size_t (40));
    EXPECT_EQ (processor.mapUndo.front().at (0, 0, 0), 1); // the first pushed map is gone
    EXPECT_TRUE (processor.mapRedo.empty());
}

// updateTables resizes each slot's noise list to one entry per 512-float frame: 3 frames cut five
// entries down to three, and 10 frames with an empty list get ten zeros. Only the exact name
// "Noise" sets isNoise, so "noise" in slot 2 does not.
TEST (ZarvProcessor, TableHandOverSizesNoiseListsAndNamesNoiseExactly)
{
    ZarvProcessor processor;
    processor.tables[0].assign (3 * 512, 0.1f);
    processor.frameNoise[0] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    processor.tables[1].assign (10 * 512, 0.1f);
    processor.frameNoise[1].clear();
    processor.tableNames[1] = "Noise";
    processor.tableNames[2] = "noise";
    processor.updateTables();

    EXPECT_EQ (processor.frameNoise[0], (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ (processor.frameNoise[1], std::vector<float> (10, 0.0f));
    EXPECT_FALSE (processor.isNoise[0].load());
    EXPECT_TRUE (processor.isNoise[1].load());
    EXPECT_FALSE (processor.isNoise[2].load());
}

// updateTables stages the tables and prepareToPlay hands them to the engine.
TEST (ZarvProcessor, AdoptionLimitsFramesAndPadsNoise)
{
    ZarvProcessor processor;
    processor.tables[0].assign (300 * 512, 0.25f);
    processor.tables[1].assign (1000, 0.25f);
    processor.frameNoise[1] = {0.5f};
    processor.tables[2].assign (100, 0.25f);
    processor.updateTables();
    processor.prepareToPlay (kRate, kBlock);

    // 300 frames are capped at 256; 1000 floats hold one whole 512-float frame with 488 left over;
    // 100 floats hold no frame.
    EXPECT_EQ (processor.engine.frameCount[0], 256);
    EXPECT_EQ (processor.engine.frameCount[1], 1);
    // The one noise entry set for slot 1 survives the hand-over.
    EXPECT_FLOAT_EQ (processor.engine.frameNoise[1][0], 0.5f);
    EXPECT_EQ (processor.engine.frameCount[2], 0);
}

// Out-of-range program numbers (12 is one past the last of the 12 programs) leave program 1 in
// place and have empty names.
TEST (ZarvProcessor, ProgramsClampAndKeepVolume)
{
    ZarvProcessor processor;
    setParameter (processor, "volume", -6.0f);
    setParameter (processor, "atk", 3.0f);
    processor.pushMapUndo();

    for (int bad : {12, -1, 1000})
    {
        processor.setCurrentProgram (bad);
        EXPECT_EQ (processor.getCurrentProgram(), 1);
        EXPECT_EQ (processor.getProgramName (bad), juce::String());
    }

    // The program change keeps the volume of -6 but not atk, which reads 0.003, the same value a
    // NaN atk falls back to further down. It also empties map undo and sizes the noise lists to
    // the new tables.
    processor.setCurrentProgram (0);
    EXPECT_NEAR (processor.getRawValue ("volume"), -6.0f, 1.0e-4f);
    EXPECT_NEAR (processor.getRawValue ("atk"), 0.003f, 1.0e-6f);
    EXPECT_TRUE (processor.mapUndo.empty());
    EXPECT_EQ (processor.getDisplayName(), Zarv::factoryPatches()[0].name);
    for (size_t o = 0; o < 3; ++o)
        EXPECT_EQ (processor.frameNoise[o].size(), processor.tables[o].size() / 512);
}

// A patch value beyond a parameter's range is held at the limit: 50 for gFine in program 2 and 24
// for patchLevel in program 8.
TEST (ZarvProcessor, OverridesBeyondTheRangeAreHeldAtItsLimit)
{
    ZarvProcessor processor;
    processor.setCurrentProgram (2);
    EXPECT_FLOAT_EQ (processor.getRawValue ("gFine"), 50.0f);
    processor.setCurrentProgram (8);
    EXPECT_FLOAT_EQ (processor.getRawValue ("patchLevel"), 24.0f);
}

// Each call returns the same instance, set to 0 inputs, 2 outputs, 48 kHz and 512 samples even
// though its owner was never prepared.
TEST (ZarvProcessor, LevellingProcessorIsMadeOnceWithItsOwnConfiguration)
{
    ZarvProcessor processor;
    auto& first = processor.getLevellingProcessor();
    EXPECT_EQ (&first, &processor.getLevellingProcessor());
    EXPECT_EQ (first.getTotalNumInputChannels(), 0);
    EXPECT_EQ (first.getTotalNumOutputChannels(), 2);
    EXPECT_DOUBLE_EQ (first.getSampleRate(), 48000.0);
    EXPECT_EQ (first.getBlockSize(), 512);
}

TEST (ZarvProcessor, LatencyFollowsTheSampleRate)
{
    // At 44.1, 48 and 96 kHz the latency scales with the rate (72 samples at 48 kHz, twice that at
    // 96 kHz); at 4000 Hz it is 8 samples, more than the 6 that scaling would give.
    const struct
    {
        double rate;
        int latency;
    } cases[] = {{44100.0, 66}, {48000.0, 72}, {96000.0, 144}, {4000.0, 8}};

    for (const auto& c : cases)
    {
        ZarvProcessor processor;
        processor.prepareToPlay (c.rate, kBlock);
        EXPECT_EQ (processor.getLatencySamples(), c.latency) << c.rate;
    }
}

// A zero or negative rate, or a zero block size, leaves the processor silent: a note-on makes no
// sound, and the 0.5 written into the buffer beforehand is cleared as well.
TEST (ZarvProcessor, UnusablePreparationLeavesItSilentAndSafe)
{
    for (const auto& [rate, block] : {std::pair{0.0, 512}, {-48000.0, 512}, {48000.0, 0}})
    {
        ZarvProcessor processor;
        processor.prepareToPlay (rate, block);
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.setSample (0, 0, 0.5f);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        processor.processBlock (buffer, midi);
        EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    }
}

// The 14-bit wheel is centred on 0x2000 (8192) and scaled by 8192, so 0 gives -1 and 0x3FFF gives
// 8191/8192; the engine's bend is twice that value. CC 1 at 127 gives a mod wheel of 1.
TEST (ZarvProcessor, PitchBendAndWheelValues)
{
    const struct
    {
        int wheel;
        float bend;
    } cases[] = {{0x2000, 0.0f}, {0x0000, -1.0f}, {0x3FFF, 8191.0f / 8192.0f}};

    Player player;
    for (const auto& c : cases)
    {
        player.block ({juce::MidiMessage::pitchWheel (1, c.wheel)});
        EXPECT_FLOAT_EQ (player.processor.pitchBend.load(), c.bend);
        EXPECT_FLOAT_EQ (player.processor.engine.bend, 2.0f * c.bend);
    }
    player.block ({juce::MidiMessage::controllerEvent (1, 1, 127)});
    EXPECT_FLOAT_EQ (player.processor.modWheel.load(), 1.0f);
}

// CC 64 counts as down at 64 and as up at 63.
TEST (ZarvProcessor, SustainPedalHoldsReleasedNotesUntilItLifts)
{
    Player player;
    player.block();
    player.block ({juce::MidiMessage::controllerEvent (1, 64, 64), juce::MidiMessage::noteOn (1, 60, 1.0f)});
    player.block ({juce::MidiMessage::noteOff (1, 60)});
    // A further block after the note-off: the released voice stays held while the pedal is down.
    player.block();
    EXPECT_TRUE (player.processor.engine.voiceHeld[0].load());

    player.block ({juce::MidiMessage::controllerEvent (1, 64, 63)});
    // One block after the pedal lifts, the voice is no longer held.
    player.block();
    EXPECT_FALSE (player.processor.engine.voiceHeld[0].load());
}

// Two wheel requests and three all-notes-off requests pile up before one block. That block applies
// only the latest wheel values (-0.5 and 0.75), and afterwards voice 0's position reads -1.
TEST (ZarvProcessor, RequestsActOncePerBlock)
{
    Player player;
    player.block ({juce::MidiMessage::noteOn (1, 60, 1.0f)});
    player.block();
    ASSERT_GT (player.peak(), 0.0f);

    player.processor.wheelRequest[0] = 0.25f;
    player.processor.wheelRequest[1] = 0.1f;
    ++player.processor.wheelRequestSeq;
    player.processor.wheelRequest[0] = -0.5f;
    player.processor.wheelRequest[1] = 0.75f;
    ++player.processor.wheelRequestSeq;
    player.processor.allNotesOffRequests += 3;
    player.block();
    EXPECT_FLOAT_EQ (player.processor.pitchBend.load(), -0.5f);
    EXPECT_FLOAT_EQ (player.processor.modWheel.load(), 0.75f);
    EXPECT_EQ (player.processor.engine.voicePos[0].load(), -1.0f);
}

// Holding tableLock during a block makes the audio side skip the hand-over instead of waiting: the
// engine keeps its 8 Classic frames and tablesDirty stays set. The next block, with the lock free,
// takes the 2 new frames and clears the flag.
TEST (ZarvProcessor, BusyTableLockPostponesTheHandOverByOneBlock)
{
    Player player;
    player.block();
    player.processor.tables[0].assign (2 * 512, 0.0f);
    player.processor.updateTables();
    {
        const juce::SpinLock::ScopedLockType held (player.processor.tableLock);
        player.block();
        EXPECT_EQ (player.processor.engine.frameCount[0], 8);
        EXPECT_TRUE (player.processor.tablesDirty.load());
    }
    player.block();
    EXPECT_EQ (player.processor.engine.frameCount[0], 2);
    EXPECT_FALSE (player.processor.tablesDirty.load());
}

// Raw bytes get past the MidiMessage helpers; note numbers 0xC8 and 0xFF are beyond the 0–127 MIDI
// data range, yet the output must stay finite and within unity.
TEST (ZarvProcessor, MidiBytesOutsideTheirRangeIndexNothing)
{
    Player player;
    const std::uint8_t badNoteOn[] = {0x90, 0xC8, 0x64};
    const std::uint8_t badNoteOff[] = {0x80, 0xFF, 0x00};
    player.midi.clear();
    player.midi.addEvent (badNoteOn, 3, 0);
    player.midi.addEvent (badNoteOff, 3, 1);
    player.processor.processBlock (player.buffer, player.midi);
    EXPECT_TRUE (player.finiteWithinUnity());
}

// NaN and infinity stored straight into the raw parameter values skip range conversion; they are
// read as defaults, so atk becomes 0.003 and the output stays bounded.
TEST (ZarvProcessor, ParametersThatAreNotNumbersReadAsTheirDefaults)
{
    Player player;
    player.processor.apvts.getRawParameterValue ("atk")->store (std::numeric_limits<float>::quiet_NaN());
    player.processor.apvts.getRawParameterValue ("volume")->store (std::numeric_limits<float>::infinity());
    player.block ({juce::MidiMessage::noteOn (1, 60, 1.0f)});
    player.block();
    EXPECT_NEAR (player.processor.settings.atk, 0.003f, 1.0e-6f);
    EXPECT_TRUE (player.finiteWithinUnity());
}

// Each program, with volume raised to +6, plays a four-note chord for 100 blocks that must stay
// finite within unity yet peak above 0.001.
TEST (ZarvProcessor, EveryProgramPlaysAChordWithinUnity)
{
    Player player;
    for (int program = 0; program < player.processor.getNumPrograms(); ++program)
    {
        player.processor.setCurrentProgram (program);
        setParameter (player.processor, "volume", 6.0f);
        player.block ({juce::MidiMessage::noteOn (1, 48, 1.0f), juce::MidiMessage::noteOn (1, 55, 1.0f),
                       juce::MidiMessage::noteOn (1, 60, 1.0f), juce::MidiMessage::noteOn (1, 64, 1.0f)});
        float loudest = 0.0f;
        for (int i = 0; i < 100; ++i)
        {
            player.block();
            ASSERT_TRUE (player.finiteWithinUnity()) << "program " << program;
            loudest = std::max (loudest, player.peak());
        }
        EXPECT_GT (loudest, 0.001f) << "program " << program;
        // CC 120 silences the chord before the next program is loaded.
        player.block ({juce::MidiMessage::controllerEvent (1, 120, 0)});
    }
}

// setPlayConfigDetails gives the second processor a single output channel. Fed the same note in
// the same block, each of its samples must equal the mean of the two stereo channels, over 20
// blocks.
TEST (ZarvProcessor, MonoOutputIsTheAverageOfTheStereoOne)
{
    Player stereo;
    ZarvProcessor mono;
    mono.setPlayConfigDetails (0, 1, kRate, kBlock);
    mono.prepareToPlay (kRate, kBlock);
    juce::AudioBuffer<float> monoBuffer (1, kBlock);
    juce::MidiBuffer midi;

    for (int b = 0; b < 20; ++b)
    {
        midi.clear();
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.8f), 0);
        mono.processBlock (monoBuffer, midi);
        stereo.block (b == 0
                          ? std::initializer_list<juce::MidiMessage>{juce::MidiMessage::noteOn (1, 57, 0.8f)}
                          : std::initializer_list<juce::MidiMessage>{});
        for (int i = 0; i < kBlock; ++i)
            ASSERT_FLOAT_EQ (monoBuffer.getSample (0, i),
                             (stereo.buffer.getSample (0, i) + stereo.buffer.getSample (1, i)) * 0.5f);
    }
}

// The untimed first block runs before any measurement, and ensureSize reserves room in the MIDI
// buffer up front.
TEST (ZarvProcessor, ProcessingAllocatesNothing)
{
    Player player;
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    player.block();

    const auto run = [&] (std::initializer_list<juce::MidiMessage> messages)
    {
        midi.clear();
        // Events sit at sample 17, inside the block rather than at its start, and are added before
        // the scope opens.
        for (const auto& m : messages)
            midi.addEvent (m, 17);
        // AllocationScope counts only what is allocated while it lives, which here is the
        // processBlock call alone.
        Zarv::Testing::AllocationScope scope;
        player.processor.processBlock (player.buffer, midi);
        return scope.count();
    };

    EXPECT_EQ (run ({juce::MidiMessage::noteOn (1, 60, 1.0f), juce::MidiMessage::noteOn (1, 64, 0.5f)}), 0);
    EXPECT_EQ (run ({juce::MidiMessage::controllerEvent (1, 64, 127), juce::MidiMessage::noteOff (1, 60)}),
               0);
    EXPECT_EQ (
        run ({juce::MidiMessage::pitchWheel (1, 12000), juce::MidiMessage::controllerEvent (1, 1, 90)}), 0);
    // The program change runs outside any scope; the blocks after it must allocate nothing either.
    player.processor.setCurrentProgram (5);
    EXPECT_EQ (run ({juce::MidiMessage::controllerEvent (1, 64, 0)}), 0);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (run ({}), 0);
}
