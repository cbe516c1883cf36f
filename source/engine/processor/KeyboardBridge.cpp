#include "engine/processor/KeyboardBridge.h"

namespace Zarv
{
KeyboardBridge::KeyboardBridge (juce::MidiKeyboardState& s)
    : state (s)
{
    for (auto& flag : sounding)
        flag.store (false);
    state.addListener (this);
}

KeyboardBridge::~KeyboardBridge()
{
    state.removeListener (this);
}

void KeyboardBridge::push (int note, int velocity)
{
    if (syncing || !juce::isPositiveAndBelow (note, 128))
        return;
    const auto scope = fifo.write (1);
    if (scope.blockSize1 > 0)
        events[size_t (scope.startIndex1)] = {note, velocity};
    // A full queue drops the key: the audio thread has stopped taking them.
}

void KeyboardBridge::handleNoteOn (juce::MidiKeyboardState*, int, int note, float velocity)
{
    push (note, juce::jlimit (1, 127, juce::roundToInt (velocity * 127.0f)));
}

void KeyboardBridge::handleNoteOff (juce::MidiKeyboardState*, int, int note, float)
{
    push (note, 0);
}

void KeyboardBridge::noteSounding (int note, bool on) noexcept
{
    if (juce::isPositiveAndBelow (note, 128))
        sounding[size_t (note)].store (on, std::memory_order_relaxed);
}

void KeyboardBridge::allNotesEnded() noexcept
{
    for (auto& flag : sounding)
        flag.store (false, std::memory_order_relaxed);
}

void KeyboardBridge::syncDisplay()
{
    // Only notes that this display added are taken away again: a key the player holds on screen
    // stays the player's, so its release still reaches the audio thread.
    const juce::ScopedValueSetter<bool> following (syncing, true);
    for (int note = 0; note < 128; ++note)
    {
        const bool on = sounding[size_t (note)].load (std::memory_order_relaxed);
        if (on && !state.isNoteOnForChannels (0xffff, note))
        {
            state.noteOn (1, note, 1.0f);
            shownBySync[size_t (note)] = true;
        }
        else if (!on && shownBySync[size_t (note)])
        {
            shownBySync[size_t (note)] = false;
            state.noteOff (1, note, 0.0f);
        }
    }
}

} // namespace Zarv
