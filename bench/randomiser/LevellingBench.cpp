// How long the randomiser's offline judging takes: one measured note, and whole candidate searches.
#include "randomiser/Levelling.h"

#include "engine/processor/ZarvProcessor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kSearchSeeds = 16;

// One 2.4 s note through the whole processor, including its preparation.
void oneMeasurement (benchmark::State& state)
{
    ZarvProcessor live;
    auto& levelling = live.getLevellingProcessor();
    levelling.setCurrentProgram (int (state.range (0)));
    for (auto _ : state)
        benchmark::DoNotOptimize (Zarv::Randomise::measure (levelling));
    state.SetLabel (levelling.getProgramName (int (state.range (0))).toStdString());
}

// A whole search whose candidates are factory programs drawn at random, each with its oscillator
// levels and patch level scattered so that levelling has work to do.
void factorySearch (benchmark::State& state)
{
    ZarvProcessor live;
    auto& levelling = live.getLevellingProcessor();
    std::vector<Zarv::Randomise::Draft> programs;
    for (int p = 0; p < live.getNumPrograms(); ++p)
    {
        levelling.setCurrentProgram (p);
        programs.push_back (Zarv::capturePatch (levelling));
    }

    int tries = 0;
    for (auto _ : state)
    {
        juce::Random random (state.range (0));
        Zarv::Randomise::R r{random};
        const auto build = [&] (juce::String& name, Zarv::Randomise::Character& character)
        {
            auto draft = programs[size_t (r.nextInt (int (programs.size())))];
            for (int o = 0; o < 3; ++o)
                draft.oscParam (o, "Level") *= 0.25f + r.range (1.0f);
            name = "Candidate";
            character = Zarv::Randomise::Character::Any;
            return draft;
        };
        const auto result = Zarv::Randomise::chooseBest (levelling, live.getCurrentProgram(), build);
        tries = result.tries;
        benchmark::DoNotOptimize (result.state);
    }
    state.counters["tries"] = tries;
}

} // namespace

BENCHMARK (oneMeasurement)->DenseRange (0, 11)->Unit (benchmark::kMillisecond);
BENCHMARK (factorySearch)->DenseRange (1, kSearchSeeds)->Iterations (1)->Unit (benchmark::kMillisecond);
