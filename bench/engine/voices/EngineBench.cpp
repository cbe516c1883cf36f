// Real-time factor of the voice engine: seconds of audio rendered per second of CPU on one core.
#include "engine/sounds/BuiltInSounds.h"
#include "engine/voices/Engine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kSeconds = 10.0;
constexpr int kHostBlock = 512;

struct Scenario
{
    int firstNote;
    int voices;
    std::uint8_t mapValue;
    float noise;
};

void renderTenSeconds (benchmark::State& state, const Scenario& scenario)
{
    auto engine = std::make_unique<Zarv::Engine>();
    const auto classic = Zarv::makeTable ("Classic");
    const std::vector<float> noNoise (size_t (Zarv::frameCount (classic)), 0.0f);
    const int total = int (kRate * kSeconds);
    std::vector<float> left (kHostBlock), right (kHostBlock);

    for (auto _ : state)
    {
        engine->prepare (kRate);
        engine->adoptTables ({classic, classic, classic}, {noNoise, noNoise, noNoise});
        engine->setMaps ({Zarv::ChannelMap (Zarv::kChannelMapBytes, scenario.mapValue),
                          Zarv::ChannelMap (Zarv::kChannelMapBytes, scenario.mapValue),
                          Zarv::ChannelMap (Zarv::kChannelMapBytes, scenario.mapValue)});
        for (auto& osc : engine->settings.osc)
        {
            osc.on = true;
            osc.noise = scenario.noise;
        }
        for (int v = 0; v < scenario.voices; ++v)
            engine->noteOn (scenario.firstNote + v, 1.0f);

        for (int done = 0; done < total; done += kHostBlock)
        {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            engine->render (left.data(), right.data(), kHostBlock);
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
        }
    }
    // A rate counter divides by the CPU time of the timed loop.
    state.counters["realTimeFactor"] =
        benchmark::Counter (kSeconds * double (state.iterations()), benchmark::Counter::kIsRate);
}

// Three "Classic" oscillators on a mid-grey map, twelve notes C3..B3, no noise.
void typicalTwelveVoices (benchmark::State& state)
{
    renderTenSeconds (state, {48, 12, 128, 0.0f});
}

// Twelve low notes from C1 on an all-white map, every oscillator at "Noise" 0.5.
void worstTwelveVoices (benchmark::State& state)
{
    renderTenSeconds (state, {24, 12, 255, 0.5f});
}

// The typical sound with a single voice: the cost per voice.
void typicalOneVoice (benchmark::State& state)
{
    renderTenSeconds (state, {48, 1, 128, 0.0f});
}
} // namespace

BENCHMARK (typicalTwelveVoices)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (worstTwelveVoices)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (typicalOneVoice)->Unit (benchmark::kMillisecond)->Iterations (5);
