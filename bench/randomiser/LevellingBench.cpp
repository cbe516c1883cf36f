// How long the randomiser's offline judging takes: one measured note, and whole candidate searches.
#include "randomiser/Levelling.h"

#include "engine/processor/ZarvProcessor.h"
#include "randomiser/Generate.h"
#include "randomiser/VaryCrossbreed.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace
{
using Zarv::Randomise::Character;

constexpr int kClickSeeds = 6;   // per character for Random, per action for the others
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

// What a search adds to its renders at the end: the chosen candidate applied and turned into a tree.
void resultTree (benchmark::State& state)
{
    ZarvProcessor live;
    const auto chosen = Zarv::capturePatch (live);
    auto& levelling = live.getLevellingProcessor();
    for (auto _ : state)
        benchmark::DoNotOptimize (Zarv::Randomise::makeResult (levelling, chosen, "Chosen", Character::Pluck,
                                                               {}, 1, live.getCurrentProgram()));
}

// The longest search there can be: eight candidates, none of which can meet the targets, each
// rendered once and corrected once.
void unreachableSearch (benchmark::State& state)
{
    ZarvProcessor live;
    live.setCurrentProgram (kQuietProgram);
    const auto quiet = Zarv::capturePatch (live);
    auto& levelling = live.getLevellingProcessor();
    int tries = 0;
    for (auto _ : state)
    {
        const auto result = Zarv::Randomise::chooseBest (levelling, live.getCurrentProgram(),
                                                         [&] (juce::String& name, Character& character)
                                                         {
                                                             name = "Quiet";
                                                             character = Character::Any;
                                                             return quiet;
                                                         });
        tries = result.tries;
    }
    state.counters["tries"] = tries;
}

// Seeds spread over the generator's range: neighbouring small seeds start it nearly alike.
juce::int64 spreadSeed (int index)
{
    return juce::int64 (std::uint64_t (index + 1) * 0x9E3779B97F4A7C15ull);
}

// Times every click of a fixed list and reports the median and the worst; one benchmark iteration
// is the whole list, so the figures are per click, not averages.
template<typename Click>
void timeClicks (benchmark::State& state, int clicks, Click click)
{
    std::vector<double> ms;
    std::vector<int> tries;
    for (auto _ : state)
    {
        ZarvProcessor live;
        for (int c = 0; c < clicks; ++c)
        {
            juce::Random random (spreadSeed (c));
            const auto start = std::chrono::steady_clock::now();
            const auto result = click (live, c, random);
            ms.push_back (
                std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
            tries.push_back (result.tries);
        }
    }
    std::sort (ms.begin(), ms.end());
    std::sort (tries.begin(), tries.end());
    state.counters["clicks"] = double (ms.size());
    state.counters["medianMs"] = ms[ms.size() / 2];
    state.counters["worstMs"] = ms.back();
    state.counters["medianTries"] = tries[tries.size() / 2];
    state.counters["mostTries"] = tries.back();
}

// The Random button (argument 63) for every character, and renewing each single part (argument = its
// index in bit order).
void randomClicks (benchmark::State& state)
{
    const auto mask = state.range (0) == Zarv::Randomise::kAllParts
                          ? Zarv::Randomise::kAllParts
                          : Zarv::Randomise::bitOf (Zarv::Randomise::kParts[size_t (state.range (0))]);
    state.SetLabel (
        mask == Zarv::Randomise::kAllParts
            ? std::string ("everything")
            : Zarv::Randomise::partName (Zarv::Randomise::kParts[size_t (state.range (0))]).toStdString());
    const int characters = Zarv::Randomise::kCharacterCount;
    timeClicks (state, kClickSeeds * characters,
                [mask] (ZarvProcessor& live, int c, juce::Random& random)
                {
                    const auto character = Zarv::Randomise::Character (c % Zarv::Randomise::kCharacterCount);
                    return Zarv::Randomise::generate (live, character, mask, random);
                });
}

void varyClicks (benchmark::State& state)
{
    const float amount = state.range (0) == 0 ? 0.35f : 1.0f;
    timeClicks (state, kClickSeeds,
                [amount] (ZarvProcessor& live, int, juce::Random& random)
                { return Zarv::Randomise::vary (live, amount, random); });
}

void crossbreedClicks (benchmark::State& state)
{
    timeClicks (state, kClickSeeds,
                [] (ZarvProcessor& live, int, juce::Random& random)
                { return Zarv::Randomise::crossbreed (live, random); });
}

} // namespace

BENCHMARK (oneMeasurement)->DenseRange (0, 11)->Unit (benchmark::kMillisecond);
BENCHMARK (resultTree)->Unit (benchmark::kMillisecond);
BENCHMARK (unreachableSearch)->Arg (1)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (randomClicks)
    ->Arg (Zarv::Randomise::kAllParts)
    ->DenseRange (0, Zarv::Randomise::kPartCount - 1)
    ->Iterations (1)
    ->Unit (benchmark::kSecond);
BENCHMARK (varyClicks)->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (crossbreedClicks)->Iterations (1)->Unit (benchmark::kSecond);
