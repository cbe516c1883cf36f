// How long the randomiser's offline judging takes: one measured note, and whole candidate searches.
#include "randomiser/Levelling.h"

#include "engine/processor/ZarvProcessor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using Zarv::Randomise::Character;
using Zarv::Randomise::Draft;

constexpr int kSearchSeeds = 24;
constexpr int kQuietProgram = 8; // "Zap": below the target even at the highest "patchLevel"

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

std::vector<Draft> factoryDrafts (ZarvProcessor& processor)
{
    std::vector<Draft> programs;
    for (int p = 0; p < processor.getNumPrograms(); ++p)
    {
        processor.setCurrentProgram (p);
        programs.push_back (Zarv::capturePatch (processor));
    }
    return programs;
}

// Candidates drawn from the factory programs with their oscillators switched and levelled at
// random and their effects mixed at random, so that some miss a target and the search goes on.
Draft scatteredFactoryDraft (const std::vector<Draft>& programs, Zarv::Randomise::R& r)
{
    auto draft = programs[size_t (r.nextInt (int (programs.size())))];
    for (int o = 0; o < 3; ++o)
    {
        draft.oscParam (o, "On") = r.chance (0.5f) ? 1.0f : draft.oscParam (o, "On");
        draft.oscParam (o, "Level") = 0.1f + r.range (0.9f);
        draft.oscParam (o, "Noise") = r.chance (0.2f) ? r.u() : 0.0f;
    }
    draft.params["delayMix"] = r.range (0.5f);
    draft.params["reverbMix"] = r.range (0.6f);
    return draft;
}

void runSearches (benchmark::State& state, const std::function<Draft (Zarv::Randomise::R&)>& make)
{
    ZarvProcessor live;
    auto& levelling = live.getLevellingProcessor();
    int tries = 0;
    bool good = false;
    for (auto _ : state)
    {
        juce::Random random (state.range (0));
        Zarv::Randomise::R r{random};
        const auto result = Zarv::Randomise::chooseBest (levelling, live.getCurrentProgram(),
                                                         [&] (juce::String& name, Character& character)
                                                         {
                                                             name = "Candidate";
                                                             character = Character::Any;
                                                             return make (r);
                                                         });
        tries = result.tries;
        good = result.good;
        benchmark::DoNotOptimize (result.state);
    }
    state.counters["tries"] = tries;
    state.counters["good"] = good ? 1 : 0;
}

// Whole searches, one seed each: read the median and the worst over the seeds.
void factorySearch (benchmark::State& state)
{
    ZarvProcessor source;
    const auto programs = factoryDrafts (source);
    runSearches (state, [&] (Zarv::Randomise::R& r) { return scatteredFactoryDraft (programs, r); });
}

// The longest search there can be: eight candidates, none of which can meet the targets.
void unreachableSearch (benchmark::State& state)
{
    ZarvProcessor source;
    source.setCurrentProgram (kQuietProgram);
    const auto quiet = Zarv::capturePatch (source);
    runSearches (state, [&] (Zarv::Randomise::R&) { return quiet; });
}

} // namespace

BENCHMARK (oneMeasurement)->DenseRange (0, 11)->Unit (benchmark::kMillisecond);
BENCHMARK (factorySearch)->DenseRange (1, kSearchSeeds)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (unreachableSearch)->Arg (1)->Iterations (1)->Unit (benchmark::kMillisecond);
