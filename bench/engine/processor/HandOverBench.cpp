// What the message thread pays to hand a changed map or table to the audio thread and to a host's
// saves: the reduction and pending copies, and the shared copy that saves on other threads read.
#include "engine/processor/ZarvProcessor.h"
#include "engine/sounds/BuiltInSounds.h"

#include <benchmark/benchmark.h>

namespace
{
ZarvProcessor& processor()
{
    static ZarvProcessor instance;
    return instance;
}

// One brush step's hand-over: channel maps for the audio thread and a fresh copy for saves.
void mapHandOver (benchmark::State& state)
{
    auto& p = processor();
    for (auto _ : state)
    {
        p.map.at (10, 10, 0) ^= 1;
        p.updateChannelMaps();
        benchmark::ClobberMemory();
    }
}

// The share of it that only saves on other threads need: the map copied into the snapshot's own
// storage.
void mapCopyForSaves (benchmark::State& state)
{
    const auto& map = processor().map;
    Zarv::MapImage copy;
    for (auto _ : state)
    {
        copy = map;
        benchmark::DoNotOptimize (copy.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed (std::int64_t (state.iterations()) * std::int64_t (map.pixels.size()));
}

// A table change with three tables of the given frame count.
void tablesHandOver (benchmark::State& state)
{
    auto& p = processor();
    const auto frames = std::size_t (state.range (0));
    for (auto& table : p.tables)
        table.assign (frames * Zarv::kFrameFloats, 0.25f);
    for (auto _ : state)
    {
        p.tables[0][0] += 1.0e-3f;
        p.updateTables();
        benchmark::ClobberMemory();
    }
    state.SetLabel (std::to_string (frames) + " frames");
}

} // namespace

BENCHMARK (mapHandOver)->Unit (benchmark::kMicrosecond);
BENCHMARK (mapCopyForSaves)->Unit (benchmark::kMicrosecond);
BENCHMARK (tablesHandOver)->Arg (8)->Arg (256)->Unit (benchmark::kMicrosecond);
