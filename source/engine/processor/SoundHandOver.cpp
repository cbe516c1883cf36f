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

    // The copies are made before the lock is taken, so a saving thread never waits for them; the
    // ones they replace are freed after it is released.
    std::shared_ptr<const Zarv::MapImage> freshMap;
    if ((stale & mapPart) != 0)
        freshMap = std::make_shared<const Zarv::MapImage> (map);
    std::shared_ptr<const Zarv::SoundSnapshot::Tables> freshTables;
    if ((stale & tablesPart) != 0)
        freshTables = std::make_shared<const Zarv::SoundSnapshot::Tables> (
            Zarv::SoundSnapshot::Tables{tables, tableNames, frameNoise});
    auto name = patchName;

    const std::lock_guard<std::mutex> lock (snapshotLock);
    // A sound a host handed over and the message thread has yet to install is newer than these
    // members; installing it refreshes every part.
    if (handedOver)
        return;
    if (freshMap)
        std::swap (snapshot.map, freshMap);
    if (freshTables)
        std::swap (snapshot.tables, freshTables);
    snapshot.program = currentProgram;
    std::swap (snapshot.patchName, name);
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
    installSound (std::move (parts), true);
}

void ZarvProcessor::installSound (Zarv::SoundParts&& parts, bool releaseVoices)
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
    if (releaseVoices)
        patchChanged.exchange (true);
}

void ZarvProcessor::handOverSound (Zarv::SoundParts&& parts)
{
    std::shared_ptr<const Zarv::MapImage> newMap;
    if (parts.map)
        newMap = std::make_shared<const Zarv::MapImage> (std::move (*parts.map));

    {
        const std::lock_guard<std::mutex> lock (snapshotLock);
        auto next = snapshot;
        if (newMap)
            next.map = std::move (newMap);
        if (std::any_of (parts.tables.begin(), parts.tables.end(),
                         [] (const auto& part) { return part.has_value(); }))
        {
            auto merged = std::make_shared<Zarv::SoundSnapshot::Tables> (*next.tables);
            for (size_t o = 0; o < 3; ++o)
                if (auto& part = parts.tables[o])
                {
                    merged->tables[o] = std::move (part->table);
                    merged->names[o] = part->name;
                    merged->noise[o] = std::move (part->noise);
                    sizeNoiseToFrames (merged->noise[o], merged->tables[o]);
                }
            next.tables = std::move (merged);
        }
        next.program = parts.program;
        next.patchName = parts.patchName;

        // The sound is heard and saved from now on; published under the lock, so that two hosts'
        // threads restoring at once reach the audio thread in the order they reach a save.
        publishChannelMaps (*next.map);
        publishTables (next.tables->tables, next.tables->names, next.tables->noise);
        snapshot = next;
        handedOver = std::move (next);
    }
    patchChanged.exchange (true);
    triggerAsyncUpdate();
}

void ZarvProcessor::installHandedOverSound()
{
    std::optional<Zarv::SoundSnapshot> sound;
    {
        const std::lock_guard<std::mutex> lock (snapshotLock);
        sound.swap (handedOver);
    }
    if (!sound)
        return;

    Zarv::SoundParts parts;
    parts.map = *sound->map;
    for (size_t o = 0; o < 3; ++o)
        parts.tables[o] =
            Zarv::TablePart{sound->tables->names[o], sound->tables->tables[o], sound->tables->noise[o]};
    parts.program = sound->program;
    parts.patchName = sound->patchName;
    // The voices were released when the sound was handed over; notes played since then stay.
    installSound (std::move (parts), false);
}

void ZarvProcessor::handleAsyncUpdate()
{
    const std::lock_guard<std::mutex> lock (installLock);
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
