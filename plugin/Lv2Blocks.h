// The host's LV2 ports and the running of a host block through the framework's client, in parts
// when the block carries more MIDI than the client's event buffer was sized for.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <vector>

namespace Zarv
{
// Calls visit for each event of the sequence, in order.
template<typename Visit>
void forEachEvent (const LV2_Atom_Sequence& sequence, Visit&& visit)
{
    for (auto* event = lv2_atom_sequence_begin (&sequence.body);
         !lv2_atom_sequence_is_end (&sequence.body, sequence.atom.size, event);
         event = lv2_atom_sequence_next (event))
        visit (*event);
}

class Lv2Blocks
{
public:
    // The client's event buffer holds this many bytes without growing; each MIDI event takes its
    // bytes plus a time stamp and a length.
    static constexpr std::size_t kMidiBytesPerPart = 8192;
    static constexpr std::size_t kMidiBytesPerEvent = sizeof (std::int32_t) + sizeof (std::uint16_t);

    // Room for the events of one part on their way in and out of the client.
    static constexpr std::size_t kPartBufferBytes = 65536;

    Lv2Blocks (const juce::AudioProcessor& processor, const LV2_URID_Map& map);

    // Records where the host connected a port (the client is connected by the caller).
    void connect (std::uint32_t port, void* data) noexcept;

    const LV2_Atom_Sequence* input() const noexcept { return hostInput; }
    LV2_Atom_Sequence* output() const noexcept { return hostOutput; }
    LV2_URID sequenceType() const noexcept { return sequenceUrid; }

    // The room the host gave the output sequence's events, read before a run.
    std::uint32_t outputCapacity() const noexcept;

    // Runs `frames` through the client: once when the input's MIDI fits the client's buffer, else
    // in consecutive parts that each fit, with the client's ports pointed into the host's buffers
    // and its output events gathered into the host's output sequence.
    void run (std::uint32_t frames, const LV2_Descriptor& client, LV2_Handle clientHandle) noexcept;

private:
    bool fitsOnePart() const noexcept;
    void runInParts (std::uint32_t frames, const LV2_Descriptor& client, LV2_Handle clientHandle) noexcept;
    const LV2_Atom_Event* fillPartInput (const LV2_Atom_Event* first, const LV2_Atom_Event* last,
                                         std::uint32_t start) noexcept;
    void gatherPartOutput (std::uint32_t start) noexcept;
    void connectClient (const LV2_Descriptor& client, LV2_Handle clientHandle, std::uint32_t offset,
                        bool toParts) noexcept;

    int numInputs;
    int numOutputs;
    std::uint32_t inputPort;
    std::uint32_t outputPort;
    LV2_URID sequenceUrid;
    LV2_URID midiUrid;

    std::vector<float*> hostAudio;
    const LV2_Atom_Sequence* hostInput = nullptr;
    LV2_Atom_Sequence* hostOutput = nullptr;
    std::uint32_t hostCapacity = 0;

    // The part buffers, sized once, never on the audio thread.
    std::vector<std::uint64_t> partInputStore;
    std::vector<std::uint64_t> partOutputStore;
};

} // namespace Zarv
