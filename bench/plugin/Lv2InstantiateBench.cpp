// The time a host waits to make an instance of the LV2 plug-in through lilv.
#include "Lv2BenchHost.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using Zarv::Bench::Lv2BenchHost;

// One making per repetition; the argument is how many other instances are alive meanwhile. With
// none, each making is the process's first instance and starts the framework's message thread.
void makeInstance (benchmark::State& state)
{
    Lv2BenchHost maker (Zarv::Bench::lv2Path(), 512);
    if (!maker.foundPlugin())
    {
        state.SkipWithError ("the LV2 bundle was not found");
        return;
    }
    std::vector<LilvInstance*> others;
    for (int i = 0; i < state.range (0); ++i)
        others.push_back (maker.make());

    for (auto _ : state)
    {
        auto* instance = maker.make();
        state.PauseTiming();
        if (instance == nullptr)
            state.SkipWithError ("the plug-in refused to make an instance");
        else
            lilv_instance_free (instance);
        state.ResumeTiming();
    }

    for (auto* other : others)
        if (other != nullptr)
            lilv_instance_free (other);
}

BENCHMARK (makeInstance)
    ->ArgName ("othersAlive")
    ->Arg (0)
    ->Arg (1)
    ->Iterations (1)
    ->Repetitions (50)
    ->ReportAggregatesOnly (true)
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);

} // namespace
