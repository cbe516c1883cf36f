/*
 * Checks the bridge between the on-screen keyboard state and the synth. Keys pressed on screen are
 * queued and handed out once by drain, in order. Notes the synth reports through noteSounding are
 * shown on the keyboard by syncDisplay without being queued again. The last test plays a screen
 * key through the processor's audio callback.
 */
#include "engine/processor/KeyboardBridge.h"

#include "engine/processor/ZarvProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
// Collects everything the bridge hands out in one drain call.
std::vector<juce::MidiMessage> drained (Zarv::KeyboardBridge& bridge)
{
    std::vector<juce::MidiMessage> out;
    bridge.drain ([&] (const juce::MidiMessage& m) { out.push_back (m); });
    return out;
}
} // namespace

TEST (KeyboardBridge, CarriesScreenKeysInOrderOnce)
{
    juce::MidiKeyboardState state;
    Zarv::KeyboardBridge bridge (state);
    state.noteOn (1, 60, 1.0f);
    state.noteOn (1, 64, 0.5f);
    state.noteOff (1, 60, 0.0f);

    const auto messages = drained (bridge);
    ASSERT_EQ (messages.size(), size_t (3));
    EXPECT_TRUE (messages[0].isNoteOn());
    EXPECT_EQ (messages[0].getNoteNumber(), 60);
    // Velocities arrive as MIDI values: 1.0 becomes 127 and 0.5 becomes 64.
    EXPECT_EQ (messages[0].getVelocity(), 127);
    EXPECT_EQ (messages[1].getNoteNumber(), 64);
    EXPECT_EQ (messages[1].getVelocity(), 64);
    EXPECT_TRUE (messages[2].isNoteOff());
    EXPECT_TRUE (drained (bridge).empty());
}

TEST (KeyboardBridge, DisplayFollowsPlayedNotesWithoutEchoingThem)
{
    juce::MidiKeyboardState state;
    Zarv::KeyboardBridge bridge (state);
    bridge.noteSounding (62, true);
    bridge.syncDisplay();
    // 0xffff is JUCE's channel mask with a bit for each of the 16 channels.
    EXPECT_TRUE (state.isNoteOnForChannels (0xffff, 62));
    EXPECT_TRUE (drained (bridge).empty()) << "the display must not play the note again";

    // A key the player holds on screen is not taken away by the display.
    state.noteOn (1, 70, 1.0f);
    (void)drained (bridge);
    bridge.noteSounding (62, false);
    bridge.syncDisplay();
    EXPECT_FALSE (state.isNoteOnForChannels (0xffff, 62));
    EXPECT_TRUE (state.isNoteOnForChannels (0xffff, 70));
    state.noteOff (1, 70, 0.0f);
    // Only the player's note-off is queued; the display's removal of 62 is not.
    EXPECT_EQ (drained (bridge).size(), size_t (1));
}

TEST (KeyboardBridge, ScreenKeysPlayThroughTheProcessorWithoutAllocating)
{
    ZarvProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // One block runs before the allocation scope, so any setup done on the first call is not
    // counted.
    processor.processBlock (buffer, midi);

    processor.keyboardState.noteOn (1, 57, 0.9f);
    {
        Zarv::Testing::AllocationScope scope;
        for (int i = 0; i < 8; ++i)
            processor.processBlock (buffer, midi);
        // Eight blocks carrying a screen key must not allocate.
        EXPECT_EQ (scope.count(), size_t (0));
    }
    EXPECT_GT (buffer.getMagnitude (0, 256), 0.0f);
    processor.keyboardBridge.syncDisplay();
    EXPECT_TRUE (processor.keyboardState.isNoteOnForChannels (0xffff, 57));
}
