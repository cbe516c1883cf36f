/*
 * Holds Zarv::detectPeriod against a slow direct search kept here, on synthetic signals and on
 * every file in a seed corpus, and requires the same lag each time. Further cases pin known
 * periods and the zero result when no pitch is clear. They also check the clamping of absurd
 * sample rates and Zarv::cutIntoFrames, which cuts a sound into 64 frames and analyses one
 * detected period per frame.
 */
#include "engine/files/PeriodDetection.h"

#include "WavetableFixtures.h"
#include "engine/files/SoundFileReading.h"
#include "engine/transform/FrameAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
using ZarvTest::sineWave;

// The search as it was first written: every lag's correlation summed directly, O(window x lags).
// The faster search must pick the very same period, ties and all.
namespace Direct
{
// Squares are summed in four interleaved lanes, with any tail past a multiple of four added to
// lane 0. The lanes are joined pairwise at the end. Each product is taken in float and only then
// widened to double.
double energy (const float* a, int length)
{
    double sum[4] = {};
    int j = 0;
    for (; j + 4 <= length; j += 4)
        for (int lane = 0; lane < 4; ++lane)
            sum[lane] += double (a[j + lane] * a[j + lane]);
    for (; j < length; ++j)
        sum[0] += double (a[j] * a[j]);
    return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}

// Only b's energy is summed, because the lagged window changes with each lag while a's energy is
// fixed.
std::pair<double, double> correlationAndEnergy (const float* a, const float* b, int length)
{
    double c[4] = {}, e[4] = {};
    int j = 0;
    for (; j + 4 <= length; j += 4)
        for (int lane = 0; lane < 4; ++lane)
        {
            c[lane] += double (a[j + lane] * b[j + lane]);
            e[lane] += double (b[j + lane] * b[j + lane]);
        }
    for (; j < length; ++j)
    {
        c[0] += double (a[j] * b[j]);
        e[0] += double (b[j] * b[j]);
    }
    return {(c[0] + c[1]) + (c[2] + c[3]), (e[0] + e[1]) + (e[2] + e[3])};
}

int detectPeriod (const std::vector<float>& sound, int start, double sampleRate)
{
    // All the lag bounds below come from the clamped rate, so a bad header rate cannot widen them.
    const double rate = Zarv::saneSampleRate (sampleRate);
    const auto n = static_cast<std::int64_t> (sound.size());
    if (start < 0 || start >= n)
        return 0;
    // The lowest pitch is 40 Hz, and no lag may exceed a third of the sound. At 48000 Hz with
    // 20000 samples, maxLag is min(1200, 6666) = 1200 and minLag is max(24, 8) = 24.
    const int maxLag = int (std::min<std::int64_t> (std::int64_t (std::floor (rate / 40.0)), n / 3));
    const int minLag = std::max (int (std::floor (rate / 2000.0)), 8);
    // The window is twice maxLag, shrunk so that x + maxLag + window stays inside the sound. In
    // the example above, from start 0, it is min(2400, 18800) = 2400. A start near the end makes
    // it negative, which gives 0 below.
    const auto window = std::min<std::int64_t> (2 * std::int64_t (maxLag), n - maxLag - start);
    if (window < 4 * std::int64_t (minLag) || minLag >= maxLag)
        return 0;
    const int w = int (window);
    const float* x = sound.data() + start;
    const double e0 = energy (x, w);
    // A near-silent window returns before any division.
    if (e0 < 1e-9)
        return 0;
    // r is indexed by lag itself, so entries below minLag stay at zero.
    std::vector<double> r (size_t (maxLag) + 1, 0.0);
    double peak = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const auto [c, e] = correlationAndEnergy (x, x + lag, w);
        // Normalised correlation. The 1e-12 keeps the root above zero when the lagged window is
        // silent.
        r[size_t (lag)] = c / std::sqrt (e0 * e + 1e-12);
        peak = std::max (peak, r[size_t (lag)]);
    }
    // Only interior lags are scanned, since a local maximum needs two neighbours. The first lag
    // within 0.85 of the peak that is at least as high as both neighbours decides. On a plateau
    // the earliest lag wins, and if its correlation is 0.5 or less the result is 0 with no later
    // lag tried.
    for (int lag = minLag + 1; lag < maxLag; ++lag)
    {
        const double v = r[size_t (lag)];
        if (v > 0.85 * peak && v >= r[size_t (lag - 1)] && v >= r[size_t (lag + 1)])
            return v > 0.5 ? lag : 0;
    }
    return 0;
}
} // namespace Direct

// ASSERT ends the test at the first start where the two searches differ, naming the signal, the
// start and the rate.
void expectSameAsDirect (const std::vector<float>& sound, double rate, const std::string& label,
                         const std::vector<int>& starts)
{
    for (const int start : starts)
        ASSERT_EQ (Zarv::detectPeriod (sound, start, rate), Direct::detectPeriod (sound, start, rate))
            << label << " at " << start << " (" << rate << " Hz)";
}

// The 64 places an import cuts a sound at.
std::vector<int> cutStarts (const std::vector<float>& sound)
{
    // The span leaves 4096 samples after the last start and is never negative. Start k is
    // span·k/64: for 48000 samples the span is 43904, so start 1 is 686.
    const std::int64_t span = std::max<std::int64_t> (std::int64_t (sound.size()) - 4096, 0);
    std::vector<int> starts;
    for (int k = 0; k < 64; ++k)
        starts.push_back (int (double (span) * (double (k) / 64.0)));
    return starts;
}

// Uniform noise in [-level, level), seeded so every run sees the same samples.
std::vector<float> noiseOf (int n, std::uint32_t seed, float level)
{
    std::vector<float> x (static_cast<size_t> (n));
    juce::Random random (seed);
    for (auto& s : x)
        s = level * (2.0f * random.nextFloat() - 1.0f);
    return x;
}

// b must be at least as long as a.
std::vector<float> plus (std::vector<float> a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];
    return a;
}

struct SignalCase
{
    std::string label;
    std::vector<float> sound;
    double rate;
};

// Tones at periods that fall between lags (where two lags tie for the peak), at the ends of the
// lag range and at whole lags (exact ties with their multiples); noise; silence and its edge;
// tone in noise near the clear-pitch line; a burst whose later lags are nearly silent; sounds at
// the limits of the sample values.
std::vector<SignalCase> signalCases()
{
    std::vector<SignalCase> cases;
    const int n = 30000;
    for (const double rate : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0})
    {
        const int longest = int (std::floor (rate / 40.0));
        const int shortest = std::max (int (std::floor (rate / 2000.0)), 8);
        // Keeps the sound long enough for a full window behind the longest lag at every rate, even
        // when 30000 samples would fall short.
        const int length = std::max (n, 4 * longest + 4096);
        // Half-lag periods put the true peak between two lags. Whole lags give exact ties with
        // their multiples. The periods either side of longest straddle maxLag.
        for (const double period : {double (shortest), shortest + 0.5, shortest + 1.0, 100.5, 109.0909, 200.0,
                                    333.25, 1000.5, longest - 0.5, double (longest), longest + 0.5})
            cases.push_back ({"tone " + std::to_string (period), sineWave (length, period), rate});
        cases.push_back ({"noise", noiseOf (length, 7, 0.5f), rate});
        cases.push_back ({"silence", std::vector<float> (size_t (length), 0.0f), rate});
        // Uniform noise at level L has mean square L²/3, about 4.8e-13 here. A 2204-sample window
        // at 44100 Hz then sums to about 1.06e-9, just above the 1e-9 silence floor.
        cases.push_back ({"nearlySilent", noiseOf (length, 11, 1.2e-6f), rate});
        cases.push_back ({"dc", std::vector<float> (size_t (length), 0.25f), rate});
        cases.push_back (
            {"toneInNoise", plus (sineWave (length, 250.5, 0.5f), noiseOf (length, 3, 0.6f)), rate});
        cases.push_back (
            {"toneInMoreNoise", plus (sineWave (length, 97.3, 0.3f), noiseOf (length, 5, 0.5f)), rate});
        auto burst = sineWave (length, 150.5);
        for (size_t i = 0; i < burst.size(); ++i)
            burst[i] *= float (std::exp (-double (i % 20000) / 300.0));
        cases.push_back ({"burst", burst, rate});
        // An amplitude of 1e6 makes squares near 1e12, testing the sums at large magnitudes.
        auto loud = sineWave (length, 421.7, 1.0e6f);
        cases.push_back ({"loudest", loud, rate});
        std::vector<float> pulses (size_t (length), 0.0f);
        // A one-sample pulse every 150 samples.
        for (size_t i = 0; i < pulses.size(); i += 150)
            pulses[i] = 1.0f;
        cases.push_back ({"pulses", pulses, rate});
    }
    return cases;
}

TEST (PeriodDetection, SameAsTheDirectSearchOnSyntheticSignals)
{
    // Two places each, one at an odd offset, and the last sample (too late for a window): the direct
    // search takes a while at the higher rates.
    for (const auto& c : signalCases())
    {
        const int n = int (c.sound.size());
        // The start n - 1 leaves no room for a window, so both searches must return 0.
        expectSameAsDirect (c.sound, c.rate, c.label, {0, n / 3 + 1, n - 1});
    }
}

// Whatever the seed corpus holds, read as the import reads it.
TEST (PeriodDetection, SameAsTheDirectSearchOnEverySeedFile)
{
    const juce::File corpus (ZARV_WAVETABLE_CORPUS);
    const auto files = corpus.findChildFiles (juce::File::findFiles, false, "*.wav;*.aif;*.flac;*.ogg");
    // Requiring at least 8 files makes a wrong or empty corpus path fail, not pass with nothing
    // checked.
    ASSERT_GE (files.size(), 8);
    for (const auto& file : files)
    {
        const auto sound = Zarv::readMonoSound (file, 2880000);
        // Files the reader cannot decode are skipped.
        if (!sound.has_value())
            continue;
        const auto starts = cutStarts (sound->samples);
        const auto label = file.getFileName().toStdString();
        expectSameAsDirect (sound->samples, sound->sampleRate, label, starts);
        // And at the ends of the rates the search knows.
        for (const double rate : {8000.0, 192000.0})
            expectSameAsDirect (sound->samples, rate, label, starts);
    }
}

TEST (PeriodDetection, SineAt440HzAnd48kHasAPeriodOf109)
{
    // A period of 48000 / 440 ≈ 109.09 samples must come out as the whole lag 109.
    const auto sound = sineWave (20000, 48000.0 / 440.0);
    for (const int start : {0, 1234, 9999, 15000})
        EXPECT_EQ (Zarv::detectPeriod (sound, start, 48000.0), 109) << start;
}

// A fundamental of period 200 under a louder octave: the correlation at the octave's lag of 100
// sinks as the fundamental grows; the first peak counts only while within 0.85 of the best one.
TEST (PeriodDetection, TheFirstPeakNearTheBestWins)
{
    // Lag 200 matches both parts, while at lag 100 the fundamental is inverted, giving roughly (1
    // − f²)/(1 + f²). At f = 0.2 that is 0.923, within 0.85 of the best, so the earlier lag 100
    // wins. At f = 0.3 it is 0.835, so lag 200 wins.
    const std::pair<double, int> cases[] = {{0.2, 100}, {0.3, 200}};
    for (const auto& [fundamental, period] : cases)
    {
        std::vector<float> sound (20000);
        for (size_t i = 0; i < sound.size(); ++i)
            sound[i] = float (fundamental * std::sin (2.0 * M_PI * double (i) / 200.0) +
                              std::sin (2.0 * M_PI * double (i) / 100.0));
        EXPECT_EQ (Zarv::detectPeriod (sound, 0, 44100.0), period) << fundamental;
    }
}

struct NoPitchCase
{
    const char* label;
    std::vector<float> sound;
    int start;
};

// A fixed-seed xorshift keeps the low 24 bits, scaled to [0, 1) and shifted to [-0.5, 0.5).
std::vector<float> noise (int n)
{
    std::vector<float> x (static_cast<size_t> (n));
    std::uint32_t state = 12345;
    for (auto& s : x)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        s = float (state & 0xffffff) / float (1 << 24) - 0.5f;
    }
    return x;
}

TEST (PeriodDetection, ReturnsZeroWithoutAClearPitch)
{
    // tooShort's period of 100 lies beyond the 66-lag cap that a third of 200 samples sets.
    // windowPastTheEnd leaves 20000 − 1102 − 19000 < 0 samples for a window.
    const NoPitchCase cases[] = {
        {"silence", std::vector<float> (20000, 0.0f), 0},
        {"noise", noise (20000), 0},
        {"tooShort", sineWave (200, 100.0), 0},
        {"windowPastTheEnd", sineWave (20000, 100.0), 19000},
        {"negativeStart", sineWave (20000, 100.0), -1},
        {"startPastTheEnd", sineWave (20000, 100.0), 20000},
        {"empty", {}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ (Zarv::detectPeriod (c.sound, c.start, 44100.0), 0) << c.label;
}

// A header's rate is clamped before the search: a crafted one cannot make it take hours.
TEST (PeriodDetection, SampleRateIsMadeSane)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> rates[] = {
        {1.0e12, Zarv::kMaxSampleRate}, {inf, Zarv::kMaxSampleRate},  {384000.0, Zarv::kMaxSampleRate},
        {0.0, Zarv::kMinSampleRate},    {-inf, Zarv::kMinSampleRate}, {-48000.0, Zarv::kMinSampleRate},
        {std::nan (""), 44100.0},       {48000.0, 48000.0},
    };
    const auto sound = sineWave (30000, 97.0);
    for (const auto& [rate, sane] : rates)
    {
        EXPECT_EQ (Zarv::saneSampleRate (rate), sane) << rate;
        // Both the clamped rate and the period detected with it must match.
        EXPECT_EQ (Zarv::detectPeriod (sound, 0, rate), Zarv::detectPeriod (sound, 0, sane)) << rate;
    }
}

TEST (PeriodDetection, CutIntoFramesAnalysesOnePeriodPerFrame)
{
    const auto sound = sineWave (48000, 48000.0 / 440.0);
    juce::String description;
    const auto table = Zarv::cutIntoFrames (sound, 48000.0, description);
    EXPECT_EQ (description, "a sound, cut into 64 frames (64 with a clear pitch)");
    ASSERT_EQ (Zarv::frameCount (table), 64);

    // Mirrors the import's starts: span 43904, so frame 37 starts at 25382.
    const int span = 48000 - 4096;
    for (const int k : {0, 1, 37, 63})
    {
        const int start = int (double (span) * (double (k) / 64.0));
        std::vector<float> expected (Zarv::kFrameFloats);
        Zarv::analyseCycle (sound.data() + start, 109, expected.data());
        // Frames lie back to back, kFrameFloats floats each.
        const std::vector<float> frame (table.begin() + k * Zarv::kFrameFloats,
                                        table.begin() + (k + 1) * Zarv::kFrameFloats);
        EXPECT_EQ (frame, expected) << k;
    }
}

TEST (PeriodDetection, CutIntoFramesWithoutPitch)
{
    struct Case
    {
        const char* label;
        std::vector<float> sound;
        bool silentFrames;
    };
    // Noise and the 10-sample tone still give analysed, non-zero frames without a pitch. The
    // 7-sample tone and the empty sound give all-zero frames.
    const Case cases[] = {
        {"noise", noise (9000), false},
        {"short", sineWave (10, 10.0), false}, // every frame is the whole sound
        {"tooShortToAnalyse", sineWave (7, 7.0), true},
        {"empty", {}, true},
    };
    for (const auto& c : cases)
    {
        juce::String description;
        const auto table = Zarv::cutIntoFrames (c.sound, 44100.0, description);
        EXPECT_EQ (description, "a sound, cut into 64 frames (0 with a clear pitch)") << c.label;
        ASSERT_EQ (Zarv::frameCount (table), 64) << c.label;
        const bool silent = std::all_of (table.begin(), table.end(), [] (float v) { return v == 0.0f; });
        EXPECT_EQ (silent, c.silentFrames) << c.label;
    }
}

} // namespace
