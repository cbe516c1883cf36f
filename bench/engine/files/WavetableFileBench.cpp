// What a user waits for when a long unpitched sound file is loaded as a wavetable: decoding, the
// search for pitch in 64 places and the analysis, on the message thread.
#include "engine/files/WavetableFile.h"

#include "engine/files/WavetableFixtures.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kLongestSound = 2880000; // the most samples an import reads

// Noise has no clear pitch, so every one of the 64 searches runs over every lag.
std::vector<float> noise (int n)
{
    std::vector<float> x (static_cast<size_t> (n));
    juce::Random random (2463534242);
    for (auto& s : x)
        s = 0.5f * (random.nextFloat() - 0.5f);
    return x;
}

// Argument: the file's sample rate; the file holds as many 16-bit samples as an import reads.
void importLongUnpitchedFile (benchmark::State& state)
{
    const ZarvTest::TempFolder folder;
    const auto file = folder.file ("long noise.wav");
    juce::WavAudioFormat wav;
    if (!ZarvTest::writeWithFormat (wav, file, noise (kLongestSound), double (state.range (0)), 16))
    {
        state.SkipWithError ("could not write the file");
        return;
    }
    for (auto _ : state)
    {
        const auto result = Zarv::readWavetableFile (file);
        benchmark::DoNotOptimize (result.table.data());
    }
}
BENCHMARK (importLongUnpitchedFile)->Arg (48000)->Arg (192000)->Unit (benchmark::kMillisecond);

} // namespace
