#include "engine/files/PeriodDetection.h"

#include "engine/transform/FrameAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace Zarv
{
namespace
{
constexpr double kLowestPitchHz = 40.0;
constexpr double kHighestPitchHz = 2000.0;
constexpr int kMinLag = 8;
constexpr double kSilentEnergy = 1e-9;
constexpr double kCorrelationGuard = 1e-12;
constexpr double kPeakShare = 0.85;   // a candidate must reach this share of the best correlation
constexpr double kClearPitch = 0.5;   // and this correlation to count as a clear pitch
constexpr int kCutSpanMargin = 4096;  // the last analysis window starts this far before the end
constexpr int kUnpitchedCycle = 2048; // the length analysed where no pitch is found
constexpr int kShortestCycle = 8;     // shorter remainders are left silent
constexpr double kFallbackSampleRate = 44100.0;

// Products in single precision, sums in double. Four running sums let the additions overlap;
// in double their order changes nothing that matters against the thresholds below.
double energy (const float* a, int length) noexcept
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

// The correlation of a with b and the energy of b, in one pass.
std::pair<double, double> correlationAndEnergy (const float* a, const float* b, int length) noexcept
{
    double c[4] = {}, e[4] = {};
    int j = 0;
    for (; j + 4 <= length; j += 4)
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            c[lane] += double (a[j + lane] * b[j + lane]);
            e[lane] += double (b[j + lane] * b[j + lane]);
        }
    }
    for (; j < length; ++j)
    {
        c[0] += double (a[j] * b[j]);
        e[0] += double (b[j] * b[j]);
    }
    return {(c[0] + c[1]) + (c[2] + c[3]), (e[0] + e[1]) + (e[2] + e[3])};
}

} // namespace

double saneSampleRate (double sampleRate) noexcept
{
    if (std::isnan (sampleRate))
        return kFallbackSampleRate;
    return std::clamp (sampleRate, kMinSampleRate, kMaxSampleRate);
}

int detectPeriod (const std::vector<float>& sound, int start, double sampleRate)
{
    const double rate = saneSampleRate (sampleRate);
    const auto n = static_cast<std::int64_t> (sound.size());
    if (start < 0 || start >= n)
        return 0;

    const int maxLag =
        int (std::min<std::int64_t> (std::int64_t (std::floor (rate / kLowestPitchHz)), n / 3));
    const int minLag = std::max (int (std::floor (rate / kHighestPitchHz)), kMinLag);
    const auto window = std::min<std::int64_t> (2 * std::int64_t (maxLag), n - maxLag - start);
    if (window < 4 * std::int64_t (minLag) || minLag >= maxLag)
        return 0;

    const int w = int (window);
    const float* x = sound.data() + start;
    const double e0 = energy (x, w);
    if (e0 < kSilentEnergy)
        return 0;

    std::vector<double> r (size_t (maxLag) + 1, 0.0);
    double peak = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const auto [c, e] = correlationAndEnergy (x, x + lag, w);
        r[size_t (lag)] = c / std::sqrt (e0 * e + kCorrelationGuard);
        peak = std::max (peak, r[size_t (lag)]);
    }

    // The first local maximum near the best one is the period; later multiples never compete.
    for (int lag = minLag + 1; lag < maxLag; ++lag)
    {
        const double v = r[size_t (lag)];
        if (v > kPeakShare * peak && v >= r[size_t (lag - 1)] && v >= r[size_t (lag + 1)])
            return v > kClearPitch ? lag : 0;
    }
    return 0;
}

Wavetable cutIntoFrames (const std::vector<float>& sound, double sampleRate, juce::String& description)
{
    Wavetable table (size_t (kCutFrames) * kFrameFloats, 0.0f);
    const auto n = static_cast<std::int64_t> (sound.size());
    const std::int64_t span = std::max<std::int64_t> (n - kCutSpanMargin, 0);
    int pitched = 0;

    for (int k = 0; k < kCutFrames; ++k)
    {
        const auto start = static_cast<std::int64_t> (double (span) * (double (k) / kCutFrames));
        float* frame = table.data() + size_t (k) * kFrameFloats;
        const int period = detectPeriod (sound, int (start), sampleRate);
        if (period > 0)
        {
            ++pitched;
            analyseCycle (sound.data() + start, period, frame);
            continue;
        }
        const auto length = std::min<std::int64_t> (n - start, kUnpitchedCycle);
        if (length >= kShortestCycle)
            analyseCycle (sound.data() + start, int (length), frame);
    }

    description = "a sound, cut into " + juce::String (kCutFrames) + " frames (" + juce::String (pitched) +
                  " with a clear pitch)";
    return table;
}

} // namespace Zarv
