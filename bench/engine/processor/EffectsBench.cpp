// Throughput of the processor's output stages on 512-sample stereo blocks at 48 kHz.
#include "engine/processor/ZarvProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Times the delay, reverb and limiter stages one at a time. Each benchmark prepares a fresh
// processor's effects at 48 kHz and calls one stage in place on a 512-sample stereo pair per
// iteration, reporting samples per second. The three plain stages share runStage on a quiet sine.
// loudLimiter keeps its own loop so that every block starts from the same loud signal.
constexpr int kBlock = 512;

template<typename Stage>
void runStage (benchmark::State& state, Stage stage)
{
    ZarvProcessor processor;
    processor.prepareEffects (48000.0);
    std::vector<float> left (kBlock), right (kBlock);
    for (int i = 0; i < kBlock; ++i)
        left[(size_t)i] = right[(size_t)i] = 0.5f * std::sin (0.03f * (float)i);

    // The buffers are never refilled, so from the second iteration on a stage works on its own
    // previous output.
    for (auto _ : state)
    {
        stage (processor, left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * kBlock);
}

void delay (benchmark::State& state)
{
    runStage (state, [] (ZarvProcessor& p, float* l, float* r, int n) { p.applyDelay (l, r, n); });
}

void reverb (benchmark::State& state)
{
    runStage (state, [] (ZarvProcessor& p, float* l, float* r, int n) { p.applyReverb (l, r, n); });
}

void limiter (benchmark::State& state)
{
    runStage (state, [] (ZarvProcessor& p, float* l, float* r, int n) { p.applyLimiter (l, r, n); });
}

// The limiter at work: every block swings to twice the threshold, so the gain never rests at 1.
void loudLimiter (benchmark::State& state)
{
    ZarvProcessor processor;
    processor.prepareEffects (48000.0);
    std::vector<float> loud (kBlock), left (kBlock), right (kBlock);
    for (int i = 0; i < kBlock; ++i)
        loud[(size_t)i] = 1.8f * std::sin (0.03f * (float)i) * std::sin (0.007f * (float)i);

    for (auto _ : state)
    {
        // Copied back each time because the limiter writes into the buffers it is given; a second
        // pass over the same buffers would start from limited samples.
        left = loud;
        right = loud;
        processor.applyLimiter (left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * kBlock);
}

} // namespace

BENCHMARK (delay);
BENCHMARK (reverb);
BENCHMARK (limiter);
BENCHMARK (loudLimiter);
