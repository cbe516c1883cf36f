// The processor's sound between threads: the copy a host's save reads, the hand-over of a sound
// restored on a host's thread, and the reduction and copies that reach the audio thread.
#include "engine/processor/ZarvProcessor.h"

#include <algorithm>
#include <utility>

namespace
{
void sizeNoiseToFrames (std::vector<float>& noise, const Zarv::Wavetable& table)
{
    noise.resize (table.size() / size_t (Zarv::kFrameFloats), 0.0f);
}
} // namespace

//==============================================================================
ZarvProcessor::ScopedSoundChange::ScopedSoundChange (ZarvProcessor& owner)
    : processor (owner)
{
    ++processor.soundChangeDepth;
}

ZarvProcessor::ScopedSoundChange::~ScopedSoundChange()
{
    --processor.soundChangeDepth;
    processor.refreshSnapshot (namePart);
}

bool ZarvProcessor::onMessageThread()
{
    // Without a message manager there is no other thread the sound could belong to.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages == nullptr || messages->isThisTheMessageThread();
}

void ZarvProcessor::setPatchName (const juce::String& name)
{
    patchName = name;
    refreshSnapshot (namePart);
}

//==============================================================================
void ZarvProcessor::refreshSnapshot (int parts)
{
    staleSnapshotParts |= parts;
    if (soundChangeDepth > 0)
        return;
    const int stale = std::exchange (staleSnapshotParts, 0);

    // Copied in place: the snapshot keeps its storage, so a refresh is a copy of memory the process
    // already has, never a fresh allocation for every brush step.
    const std::lock_guard<std::mutex> lock (snapshotLock);
    // A sound a host handed over and the message thread has yet to install is newer than these
    // members; installing it brings the members up to the snapshot.
    if (handOverPending)
        return;
    if ((stale & mapPart) != 0)
        snapshot.map = map;
    if ((stale & tablesPart) != 0)
    {
        snapshot.tables = tables;
        snapshot.names = tableNames;
        snapshot.noise = frameNoise;
    }
    snapshot.program = currentProgram;
    snapshot.patchName = patchName;
}

Zarv::SoundSnapshot ZarvProcessor::readSnapshot()
{
    const std::lock_guard<std::mutex> lock (snapshotLock);
    return snapshot;
}

//==============================================================================
void ZarvProcessor::replaceSound (Zarv::SoundParts&& parts)
{
    if (!onMessageThread())
    {
        handOverSound (std::move (parts));
        return;
    }
    // A sound handed over earlier goes in first, so that it never lands on top of this newer one
    // and the parts this one lacks come from it.
    installHandedOverSound();
    installSound (std::move (parts));
}

void ZarvProcessor::installSound (Zarv::SoundParts&& parts)
{
    const ScopedSoundChange change (*this);
    if (parts.map)
        map = std::move (*parts.map);
    for (size_t o = 0; o < 3; ++o)
        if (auto& part = parts.tables[o])
        {
            tables[o] = std::move (part->table);
            tableNames[o] = part->name;
            frameNoise[o] = std::move (part->noise);
        }
    currentProgram = parts.program;
    patchName = parts.patchName;

    mapUndo.clear();
    mapRedo.clear();
    updateChannelMaps();
    updateTables();
    patchChanged.exchange (true);
}

void ZarvProcessor::handOverSound (Zarv::SoundParts&& parts)
{
    {
        const std::lock_guard<std::mutex> lock (snapshotLock);
        if (parts.map)
            snapshot.map = std::move (*parts.map);
        for (size_t o = 0; o < 3; ++o)
            if (auto& part = parts.tables[o])
            {
                snapshot.tables[o] = std::move (part->table);
                snapshot.names[o] = part->name;
                snapshot.noise[o] = std::move (part->noise);
                sizeNoiseToFrames (snapshot.noise[o], snapshot.tables[o]);
            }
        snapshot.program = parts.program;
        snapshot.patchName = parts.patchName;
        handOverPending = true;

        // The sound is heard and saved from now on; published under the lock, so that two hosts'
        // threads restoring at once reach the audio thread in the order they reach a save.
        publishChannelMaps (snapshot.map);
        publishTables (snapshot.tables, snapshot.names, snapshot.noise);
    }
    patchChanged.exchange (true);
    triggerAsyncUpdate();
}

void ZarvProcessor::installHandedOverSound()
{
    {
        const std::lock_guard<std::mutex> lock (snapshotLock);
        if (!handOverPending)
            return;
        handOverPending = false;
        map = snapshot.map;
        tables = snapshot.tables;
        tableNames = snapshot.names;
        frameNoise = snapshot.noise;
        currentProgram = snapshot.program;
        patchName = snapshot.patchName;
    }

    // Published again, over anything the message thread published after the hand-over; the
    // voices were released when the sound was handed over, and notes played since then stay.
    mapUndo.clear();
    mapRedo.clear();
    publishChannelMaps (map);
    ++mapRevision;
    publishTables (tables, tableNames, frameNoise);
}

void ZarvProcessor::handleAsyncUpdate()
{
    installHandedOverSound();
}

//==============================================================================
void ZarvProcessor::publishChannelMaps (const Zarv::MapImage& source)
{
    std::array<Zarv::ChannelMap, 3> reduced;
    for (auto& m : reduced)
        m.assign (Zarv::kChannelMapBytes, 0);

    for (int r = 0; r < Zarv::kChannelMapRows; ++r)
    {
        const int y = Zarv::kMapHeight - 2 - 2 * r; // output row 0 is the bottom pair of map rows
        for (int c = 0; c < Zarv::kChannelMapColumns; ++c)
            for (int k = 0; k < 3; ++k)
            {
                const int sum = source.at (2 * c, y, k) + source.at (2 * c + 1, y, k) +
                                source.at (2 * c, y + 1, k) + source.at (2 * c + 1, y + 1, k);
                reduced[size_t (k)][size_t (r * Zarv::kChannelMapColumns + c)] =
                    std::uint8_t ((sum + 2) >> 2);
            }
    }

    {
        const juce::SpinLock::ScopedLockType lock (tableLock);
        for (size_t k = 0; k < 3; ++k)
            std::copy (reduced[k].begin(), reduced[k].end(), channelMaps[k].begin());
    }
    mapsDirty.exchange (true);
}

void ZarvProcessor::publishTables (const std::array<Zarv::Wavetable, 3>& source,
                                   const std::array<juce::String, 3>& names,
                                   const std::array<std::vector<float>, 3>& noise)
{
    std::array<bool, 3> noiseNames{};
    for (size_t o = 0; o < 3; ++o)
        noiseNames[o] = names[o] == "Noise";

    {
        const juce::SpinLock::ScopedLockType lock (tableLock);
        for (size_t o = 0; o < 3; ++o)
        {
            pendingTables[o] = source[o];
            pendingNoise[o] = noise[o];
            pendingIsNoise[o] = noiseNames[o];
        }
    }

    for (size_t o = 0; o < 3; ++o)
        isNoise[o].exchange (noiseNames[o]);
    tablesDirty.exchange (true);
}
