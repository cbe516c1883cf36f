/*
 * Records where the host put each port, and runs a block through the client either once or, when
 * its MIDI would overflow the client's event buffer, in consecutive parts split at event
 * boundaries. For each part, fillPartInput copies the events with times rebased to the part's
 * start into partInputStore, connectClient points the client's audio ports at an offset into the
 * host's buffers, and gatherPartOutput shifts the client's output events back and appends them to
 * the host's output. After the last part, the client is connected to the host's own buffers again.
 */
#include "Lv2Blocks.h"

#include <lv2/midi/midi.h>

#include <algorithm>

namespace Zarv
{
namespace
{
// The client writes an output sequence into as many bytes as its atom declares, header included.
constexpr std::uint32_t kPartOutputRoom = std::uint32_t (Lv2Blocks::kPartBufferBytes - sizeof (LV2_Atom));

// An empty sequence: its size covers only the body header, so its events start right after it.
void startSequence (LV2_Atom_Sequence& sequence, LV2_URID type, std::uint32_t unit) noexcept
{
    sequence.atom.type = type;
    sequence.atom.size = sizeof (LV2_Atom_Sequence_Body);
    sequence.body.unit = unit;
    sequence.body.pad = 0;
}

// Appends a copy of the event at a new time; false when the sequence is full.
bool appendAt (LV2_Atom_Sequence& sequence, std::uint32_t capacity, const LV2_Atom_Event& event,
               std::int64_t frames) noexcept
{
    // The helper copies the event with its body and returns null when it would pass `capacity`;
    // only the copy's time is then changed.
    auto* copy = lv2_atom_sequence_append_event (&sequence, capacity, &event);
    if (copy == nullptr)
        return false;
    copy->time.frames = frames;
    return true;
}

} // namespace

// Ports are numbered audio first, then the atom input, then the output: with 2 inputs and 2
// outputs, audio is 0 to 3, input 4, output 5. The stores are of 64-bit words so the sequence
// headers inside them are 8-byte aligned.
Lv2Blocks::Lv2Blocks (const juce::AudioProcessor& processor, const LV2_URID_Map& map)
    : numInputs (processor.getTotalNumInputChannels())
    , numOutputs (processor.getTotalNumOutputChannels())
    , inputPort (std::uint32_t (numInputs + numOutputs))
    , outputPort (inputPort + 1)
    , sequenceUrid (map.map (map.handle, LV2_ATOM__Sequence))
    , midiUrid (map.map (map.handle, LV2_MIDI__MidiEvent))
    , hostAudio (std::size_t (numInputs + numOutputs), nullptr)
    , partInputStore (kPartBufferBytes / sizeof (std::uint64_t))
    , partOutputStore (kPartBufferBytes / sizeof (std::uint64_t))
{
}

void Lv2Blocks::connect (std::uint32_t port, void* data) noexcept
{
    if (port < hostAudio.size())
        hostAudio[port] = static_cast<float*> (data);
    else if (port == inputPort)
        hostInput = static_cast<const LV2_Atom_Sequence*> (data);
    else if (port == outputPort)
        hostOutput = static_cast<LV2_Atom_Sequence*> (data);
}

std::uint32_t Lv2Blocks::outputCapacity() const noexcept
{
    // Before a run, an output sequence's size is the room the host gave; the client overwrites it
    // with what it wrote.
    return hostOutput != nullptr ? hostOutput->atom.size : 0;
}

bool Lv2Blocks::fitsOnePart() const noexcept
{
    // Without a readable input sequence there is nothing to split.
    if (hostInput == nullptr || hostInput->atom.type != sequenceUrid)
        return true;
    std::size_t midiBytes = 0;
    // Only MIDI counts: a 3-byte note-on costs 3 + 6 = 9 bytes, so about 910 of them fit in one
    // part.
    forEachEvent (*hostInput,
                  [&] (const LV2_Atom_Event& event)
                  {
                      if (event.body.type == midiUrid)
                          midiBytes += event.body.size + kMidiBytesPerEvent;
                  });
    return midiBytes <= kMidiBytesPerPart;
}

void Lv2Blocks::run (std::uint32_t frames, const LV2_Descriptor& client, LV2_Handle clientHandle) noexcept
{
    // Without a host output there is nowhere to gather the parts' events, so the block runs whole.
    if (fitsOnePart() || hostOutput == nullptr)
        client.run (clientHandle, frames);
    else
        runInParts (frames, client, clientHandle);
}

void Lv2Blocks::runInParts (std::uint32_t frames, const LV2_Descriptor& client,
                            LV2_Handle clientHandle) noexcept
{
    // Read before startSequence overwrites the size with that of an empty sequence.
    hostCapacity = hostOutput->atom.size;
    startSequence (*hostOutput, sequenceUrid, 0);

    const auto* event = lv2_atom_sequence_begin (&hostInput->body);
    const auto* end = reinterpret_cast<const LV2_Atom_Event*> (
        lv2_atom_sequence_end (&hostInput->body, hostInput->atom.size));
    std::uint32_t start = 0;
    for (;;)
    {
        const auto* next = fillPartInput (event, end, start);
        // A part ends where the next part's first event starts, clamped into the block: with start
        // 0 and the next event at frame 100, the client runs 100 frames.
        const auto partEnd =
            next == end ? frames
                        : std::uint32_t (std::clamp<std::int64_t> (next->time.frames, start, frames));

        connectClient (client, clientHandle, start, true);
        client.run (clientHandle, partEnd - start);
        gatherPartOutput (start);

        if (next == end)
            break;
        event = next;
        start = partEnd;
    }
    // The client ends connected to the host's buffers, as a single run expects.
    connectClient (client, clientHandle, 0, false);
}

// Copies events from `first` into the part input, at times relative to `start`, while their MIDI
// fits the client's buffer; always at least one. Returns the first event left for the next part.
const LV2_Atom_Event* Lv2Blocks::fillPartInput (const LV2_Atom_Event* first, const LV2_Atom_Event* last,
                                                std::uint32_t start) noexcept
{
    auto& part = *reinterpret_cast<LV2_Atom_Sequence*> (partInputStore.data());
    startSequence (part, sequenceUrid, hostInput->body.unit);
    if (first >= last)
        return last;

    std::size_t midiBytes = 0;
    auto* event = first;
    for (; event < last; event = lv2_atom_sequence_next (event))
    {
        const auto cost = event->body.type == midiUrid ? event->body.size + kMidiBytesPerEvent : 0;
        // The first event is always taken whatever its cost, so each part makes progress.
        if (event != first && midiBytes + cost > kMidiBytesPerPart)
            break;
        // Times earlier than the part's start become 0, so no event gets a negative time.
        if (!appendAt (part, kPartOutputRoom, *event, std::max<std::int64_t> (0, event->time.frames - start)))
            break;
        midiBytes += cost;
    }
    // The loop stays on `first` only when its copy did not fit; it is then skipped so the next
    // part starts past it.
    return event == first ? lv2_atom_sequence_next (event) : event;
}

void Lv2Blocks::gatherPartOutput (std::uint32_t start) noexcept
{
    const auto& part = *reinterpret_cast<const LV2_Atom_Sequence*> (partOutputStore.data());
    // Times are shifted back by the part's start; events that no longer fit the host's capacity
    // are not appended.
    forEachEvent (part, [&] (const LV2_Atom_Event& event)
                  { appendAt (*hostOutput, hostCapacity, event, event.time.frames + start); });
}

void Lv2Blocks::connectClient (const LV2_Descriptor& client, LV2_Handle clientHandle, std::uint32_t offset,
                               bool toParts) noexcept
{
    for (std::uint32_t port = 0; port < hostAudio.size(); ++port)
        client.connect_port (clientHandle, port,
                             hostAudio[port] != nullptr ? hostAudio[port] + offset : nullptr);

    auto* partOutput = reinterpret_cast<LV2_Atom_Sequence*> (partOutputStore.data());
    // Reset before every run, since the client overwrites it with the size it wrote.
    partOutput->atom.size = kPartOutputRoom;
    client.connect_port (clientHandle, inputPort,
                         toParts ? static_cast<void*> (partInputStore.data())
                                 : const_cast<LV2_Atom_Sequence*> (hostInput));
    client.connect_port (clientHandle, outputPort, toParts ? static_cast<void*> (partOutput) : hostOutput);
}

} // namespace Zarv
