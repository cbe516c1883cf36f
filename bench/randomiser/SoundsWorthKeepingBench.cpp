// Whether one Random click gives a sound worth keeping: per character, many clicks from fixed
// seeds, with the share that met every target, the share that was silent or unusable, the median
// number of candidates rendered and the median time of a click. A check, not a speed goal: run it
// with --benchmark_filter=SoundsWorthKeeping; ZARV_CLICKS_PER_CHARACTER changes the 200 clicks.
#include "engine/processor/ZarvProcessor.h"
#include "randomiser/Draft.h"
#include "randomiser/Generate.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using Zarv::Randomise::Character;

constexpr int kDefaultClicks = 200;

int clicksPerCharacter()
{
    if (const char* text = std::getenv ("ZARV_CLICKS_PER_CHARACTER"))
        if (const int clicks = std::atoi (text); clicks > 0)
            return clicks;
    return kDefaultClicks;
}

// Seeds spread over the generator's range: neighbouring small seeds start it nearly alike.
juce::int64 seedOf (int click, int character)
{
    return juce::int64 ((std::uint64_t (click) * 1000u + std::uint64_t (character)) * 0x9E3779B97F4A7C15ull);
}

template<typename T>
double median (std::vector<T> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? double (values[middle])
                                  : 0.5 * double (values[middle - 1] + values[middle]);
}

struct Tally
{
    int clicks = 0, good = 0, unusable = 0;
    // Why a usable result missed: each target counted on its own.
    int levelMissed = 0, tooBright = 0, overPeak = 0;
    std::vector<int> tries;
    std::vector<double> clickMs;

    void add (const Zarv::Randomise::Result& result, double ms)
    {
        ++clicks;
        tries.push_back (result.tries);
        clickMs.push_back (ms);
        const auto& m = result.measure;
        if (!result.state.isValid() || !m.ok || m.levelDb < Zarv::Randomise::kSilenceDb)
        {
            ++unusable;
            return;
        }
        if (result.good)
        {
            ++good;
            return;
        }
        levelMissed +=
            std::abs (m.levelDb - Zarv::Randomise::kTargetLevelDb) >= Zarv::Randomise::kLevelToleranceDb;
        tooBright += m.brightnessDb > Zarv::Randomise::kBrightnessLimitDb;
        overPeak += m.peak > Zarv::Randomise::kPeakLimit;
    }

    void report (benchmark::State& state) const
    {
        const auto share = [this] (int count) { return clicks > 0 ? double (count) / clicks : 0.0; };
        state.counters["clicks"] = clicks;
        state.counters["good"] = share (good);
        state.counters["silentOrUnusable"] = share (unusable);
        state.counters["medianTries"] = median (tries);
        state.counters["medianClickMs"] = median (clickMs);
        state.counters["missLevel"] = share (levelMissed);
        state.counters["missBright"] = share (tooBright);
        state.counters["missPeak"] = share (overPeak);
    }
};

void SoundsWorthKeeping (benchmark::State& state)
{
    const auto character = Character (state.range (0));
    state.SetLabel (Zarv::Randomise::characterName (character).toStdString());
    const int clicks = clicksPerCharacter();

    for (auto _ : state)
    {
        ZarvProcessor live;
        Tally tally;
        for (int click = 0; click < clicks; ++click)
        {
            juce::Random random (seedOf (click, int (character)));
            const auto start = std::chrono::steady_clock::now();
            const auto result =
                Zarv::Randomise::generate (live, character, Zarv::Randomise::kAllParts, random);
            const auto end = std::chrono::steady_clock::now();
            tally.add (result, std::chrono::duration<double, std::milli> (end - start).count());
        }
        tally.report (state);
    }
}

} // namespace

BENCHMARK (SoundsWorthKeeping)
    ->DenseRange (0, Zarv::Randomise::kCharacterCount - 1)
    ->Iterations (1)
    ->Unit (benchmark::kSecond);
