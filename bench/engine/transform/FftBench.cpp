// Throughput of the transforms the engine runs per voice and oscillator, and of the frame routines.
#include "engine/transform/Fft.h"
#include "engine/transform/FrameAnalysis.h"
#include "engine/transform/FrameSynthesis.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<float> testSignal (int n)
{
    std::vector<float> v (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        v[size_t (i)] = float (std::sin (0.37 * i) + 0.25 * std::cos (1.9 * i));
    return v;
}

void fftOfSize (benchmark::State& state)
{
    const int n = int (state.range (0));
    const auto input = testSignal (n);
    std::vector<float> re (input), im (size_t (n), 0.0f);
    for (auto _ : state)
    {
        Zarv::fft (re.data(), im.data(), n);
        benchmark::DoNotOptimize (re.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * n);
}
BENCHMARK (fftOfSize)->RangeMultiplier (4)->Range (128, 2048);

void fft2048 (benchmark::State& state)
{
    std::vector<float> re (testSignal (2048)), im (2048, 0.0f);
    for (auto _ : state)
    {
        Zarv::fft2048 (re.data(), im.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * 2048);
}
BENCHMARK (fft2048);

void frameToWave512 (benchmark::State& state)
{
    const auto frame = Zarv::buildFrame ([] (int k) { return std::pair<double, double> (1.0 / k, 0.5 / k); });
    for (auto _ : state)
        benchmark::DoNotOptimize (Zarv::frameToWave512 (frame.data()));
}
BENCHMARK (frameToWave512);

void analyseCycleOf (benchmark::State& state)
{
    const auto cycle = testSignal (int (state.range (0)));
    std::vector<float> frame (Zarv::kFrameFloats);
    for (auto _ : state)
    {
        Zarv::analyseCycle (cycle.data(), int (cycle.size()), frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK (analyseCycleOf)->Arg (100)->Arg (2048);

} // namespace
