// Carries the on-screen keyboard's notes to the audio thread, and the played notes back to the
// keyboard's display, without the audio thread taking the keyboard state's lock.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace Zarv
{
class KeyboardBridge : private juce::MidiKeyboardState::Listener
{
public:
    explicit KeyboardBridge (juce::MidiKeyboardState& state);
    ~KeyboardBridge() override;

    // Audio thread: hands every note played on the keyboard since the last call to `handle`, as
    // note-on or note-off messages on channel 1, oldest first.
    template<typename Handler>
    void drain (Handler&& handle)
    {
        const auto scope = fifo.read (fifo.getNumReady());
        const auto each = [&] (int start, int size)
        {
            for (int i = start; i < start + size; ++i)
            {
                const auto& e = events[size_t (i)];
                handle (e.velocity > 0 ? juce::MidiMessage::noteOn (1, e.note, std::uint8_t (e.velocity))
                                       : juce::MidiMessage::noteOff (1, e.note));
            }
        };
        each (scope.startIndex1, scope.blockSize1);
        each (scope.startIndex2, scope.blockSize2);
    }

    // Audio thread: records that a note started or ended, for the keyboard's display.
    void noteSounding (int note, bool on) noexcept;
    void allNotesEnded() noexcept;

    // Message thread (the editor's timer): makes the keyboard show the notes that sound.
    void syncDisplay();

private:
    struct KeyEvent
    {
        int note = 0;
        int velocity = 0; // 0 for a note-off
    };

    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void push (int note, int velocity);

    static constexpr int kCapacity = 512;

    juce::MidiKeyboardState& state;
    juce::AbstractFifo fifo{kCapacity};
    std::array<KeyEvent, kCapacity> events{};
    std::array<std::atomic<bool>, 128> sounding{};
    std::array<bool, 128> shownBySync{}; // message thread
    bool syncing = false;                // message thread: the display is following, not the player
};

} // namespace Zarv
