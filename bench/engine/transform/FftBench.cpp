// Throughput of the transforms the engine runs per voice and oscillator, on FFTW and on the own
// transform, and of the frame routines.
#include "engine/transform/Fft.h"
#include "engine/transform/FrameAnalysis.h"
#include "engine/transform/FrameSynthesis.h"
#include "engine/transform/RealCycle.h"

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

// The engine's calls: a tonal spectrum (zero from n/4 to 3n/4) through fftQuarterBand and a noise
// spectrum through the full transform, both out of place, with the library (0) or the own (1)
// transform. Which vector unit the own transform and the library use is chosen at run time.
void engineCall (benchmark::State& state, bool quarterBand)
{
    const int n = int (state.range (0));
    const auto implementation =
        state.range (1) == 0 ? Zarv::FftImplementation::library : Zarv::FftImplementation::own;
    Zarv::setFftImplementation (implementation);
    state.SetLabel (Zarv::fftImplementation() == Zarv::FftImplementation::library ? "library" : "own");
    std::vector<float> re (testSignal (n)), im (testSignal (n + 1));
    im.resize (size_t (n));
    if (quarterBand)
        for (int k = n / 4; k < n - n / 4; ++k)
            re[size_t (k)] = im[size_t (k)] = 0.0f;
    std::vector<float> outRe (static_cast<size_t> (n)), outIm (static_cast<size_t> (n));
    for (auto _ : state)
    {
        if (quarterBand)
            Zarv::fftQuarterBand (re.data(), im.data(), outRe.data(), outIm.data(), n);
        else
            Zarv::fft (re.data(), im.data(), outRe.data(), outIm.data(), n);
        benchmark::DoNotOptimize (outRe.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * n);
    Zarv::setFftImplementation (Zarv::FftImplementation::library);
}

void tonalCycle (benchmark::State& state)
{
    engineCall (state, true);
}

void noiseCycle (benchmark::State& state)
{
    engineCall (state, false);
}

BENCHMARK (tonalCycle)->ArgsProduct ({{128, 256, 512, 1024, 2048}, {0, 1}});
BENCHMARK (noiseCycle)->ArgsProduct ({{128, 256, 512, 1024, 2048}, {0, 1}});

// A tonal cycle as the library's transform makes it: one real cycle of n samples from harmonics
// below n / 4, through a complex transform of n / 2 points.
void realCycle (benchmark::State& state)
{
    const int n = int (state.range (0));
    const int count = n / 4 - 1;
    Zarv::setFftImplementation (state.range (1) == 0 ? Zarv::FftImplementation::library
                                                     : Zarv::FftImplementation::own);
    const auto re = testSignal (count + 1), im = testSignal (count + 2);
    std::vector<float> cycle (size_t (n + 1));
    for (auto _ : state)
    {
        Zarv::fftRealCycle (re.data(), im.data(), count, cycle.data(), n);
        benchmark::DoNotOptimize (cycle.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * n);
    Zarv::setFftImplementation (Zarv::FftImplementation::library);
}
BENCHMARK (realCycle)->ArgsProduct ({{128, 256, 512, 1024, 2048}, {0, 1}});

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
