// The longest a sound file's import can spend looking for pitch: one minute cut into 64 frames.
#include "engine/files/PeriodDetection.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Noise has no clear pitch, so every frame's search runs over every lag.
std::vector<float> noise (int n)
{
    std::vector<float> x (static_cast<size_t> (n));
    juce::Random random (2463534242);
    for (auto& s : x)
        s = random.nextFloat() - 0.5f;
    return x;
}

// Argument: the header's sample rate; rates above the sane range cost what its top costs.
void cutOneMinuteIntoFrames (benchmark::State& state)
{
    const auto sound = noise (2880000);
    const double rate = double (state.range (0));
    for (auto _ : state)
    {
        juce::String description;
        benchmark::DoNotOptimize (Zarv::cutIntoFrames (sound, rate, description).data());
    }
}
BENCHMARK (cutOneMinuteIntoFrames)->Arg (48000)->Arg (192000)->Arg (1 << 30)->Unit (benchmark::kMillisecond);

} // namespace
