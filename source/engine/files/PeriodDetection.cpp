#include "engine/files/PeriodDetection.h"

#include "engine/transform/FftwPlans.h"
#include "engine/transform/FrameAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

// How far a correlation worked out through the transform can be from the direct sum's, as a share
// of the normalisation. The direct sum forms each product in single precision (relative error
// 2^-24, so at most about 1.2e-7 of the normalisation in all); the transform is single precision
// too, and its error is a small multiple of 2^-24 times log2 of its size times the norms of the
// whole signals, which a quiet lag's normalisation may undercut (hence the energy ratio); the
// running energy sums lose about 2^-53 per addition of the whole buffer's energy. Each bound
// below is over a hundred times what it covers (the largest error seen on the tests' signals is
// below 1 % of the margin).
constexpr double kProductRounding = 1e-6;
constexpr double kTransformError = 1e-4;      // times sqrt (buffer energy / lag energy)
constexpr double kEnergySumError = 1e-10;     // times buffer energy / lag energy
constexpr double kLargestUsefulMargin = 1e-2; // a wider margin decides nothing: sum directly

// The normalised correlation of every lag, first estimated through one transform and known to lie
// within a margin of the direct sum's value; a lag whose decision the margin leaves open is worked
// out by the direct sum, after which its value is exactly the direct sum's.
class LagScores
{
public:
    LagScores (const float* x, int window, double e0, int minLag, int maxLag)
        : x (x)
        , window (window)
        , e0 (e0)
        , score (size_t (maxLag) + 2, 0.0)
        , margin (size_t (maxLag) + 2, std::numeric_limits<double>::infinity())
        , exact (size_t (maxLag) + 2, false)
    {
        estimate (minLag, maxLag);
    }

    double low (int lag) const noexcept { return score[size_t (lag)] - margin[size_t (lag)]; }
    double high (int lag) const noexcept { return score[size_t (lag)] + margin[size_t (lag)]; }

    double exactScore (int lag) noexcept
    {
        if (!exact[size_t (lag)])
        {
            const auto [c, e] = correlationAndEnergy (x, x + lag, window);
            score[size_t (lag)] = c / std::sqrt (e0 * e + kCorrelationGuard);
            margin[size_t (lag)] = 0.0;
            exact[size_t (lag)] = true;
        }
        return score[size_t (lag)];
    }

private:
    // Correlations of the window with the signal up to maxLag further on, through one real
    // transform each way; lag energies from running sums of the same single-precision squares the
    // direct sum adds. Non-finite samples or a missing transform leave every lag to the direct sum.
    void estimate (int minLag, int maxLag)
    {
        const int span = window + maxLag;
        int order = 1;
        while ((1 << order) < span)
            ++order;
        if (order > kMaxRealFftOrder)
            return;
        const int size = 1 << order;

        std::vector<double> runningEnergy (size_t (span) + 1, 0.0);
        for (int i = 0; i < span; ++i)
            runningEnergy[size_t (i) + 1] = runningEnergy[size_t (i)] + double (x[i] * x[i]);
        const double bufferEnergy = runningEnergy[size_t (span)];
        if (!std::isfinite (bufferEnergy) || !std::isfinite (e0))
            return;

        std::vector<float> windowed (size_t (size) + 2, 0.0f), whole (size_t (size) + 2, 0.0f);
        std::copy_n (x, window, windowed.begin());
        std::copy_n (x, span, whole.begin());
        std::vector<float> windowBins (size_t (size) + 2), wholeBins (size_t (size) + 2);
        if (!fftwRealForward (windowed.data(), windowBins.data(), order) ||
            !fftwRealForward (whole.data(), wholeBins.data(), order))
            return;
        // conj (window) x whole, bin by bin: its inverse is the correlation at every lag.
        for (size_t k = 0; k < size_t (size) + 2; k += 2)
        {
            const float ar = windowBins[k], ai = windowBins[k + 1];
            const float br = wholeBins[k], bi = wholeBins[k + 1];
            windowBins[k] = ar * br + ai * bi;
            windowBins[k + 1] = ar * bi - ai * br;
        }
        if (!fftwRealInverse (windowBins.data(), windowed.data(), order))
            return;

        const double unscale = 1.0 / double (size);
        for (int lag = minLag; lag <= maxLag; ++lag)
        {
            const double e = runningEnergy[size_t (lag + window)] - runningEnergy[size_t (lag)];
            const double ratio = bufferEnergy / e;
            const double m = kProductRounding + kTransformError * std::sqrt (ratio) + kEnergySumError * ratio;
            if (!(e > 0.0) || !(m < kLargestUsefulMargin))
                continue; // left to the direct sum
            score[size_t (lag)] =
                double (windowed[size_t (lag)]) * unscale / std::sqrt (e0 * e + kCorrelationGuard);
            margin[size_t (lag)] = m;
        }
    }

    const float* x;
    int window;
    double e0;
    std::vector<double> score;
    std::vector<double> margin; // infinite until estimated
    std::vector<bool> exact;
};

// The largest score of all lags and none below 0, worked out exactly only when asked for: bounds
// from the estimates first, then the direct sum for every lag that could be the largest.
class PeakScore
{
public:
    PeakScore (LagScores& scores, int minLag, int maxLag)
        : scores (scores)
        , minLag (minLag)
        , maxLag (maxLag)
    {
        for (int lag = minLag; lag <= maxLag; ++lag)
        {
            lowest = std::max (lowest, scores.low (lag));
            highest = std::max (highest, scores.high (lag));
        }
    }

    double low() const noexcept { return lowest; }
    double high() const noexcept { return highest; }

    double exact() noexcept
    {
        if (!known)
        {
            // Any lag that can beat the best lower bound, folded in lag order as the direct search
            // does; the others are certainly below the peak.
            const double floor = lowest;
            double peak = 0.0;
            for (int lag = minLag; lag <= maxLag; ++lag)
                if (!(scores.high (lag) < floor))
                    peak = std::max (peak, scores.exactScore (lag));
            lowest = highest = peak;
            known = true;
        }
        return lowest;
    }

private:
    LagScores& scores;
    int minLag, maxLag;
    double lowest = 0.0, highest = 0.0;
    bool known = false;
};

// a > factor * b for scores, decided from their margins where they suffice.
bool exceeds (LagScores& scores, int lag, double factor, PeakScore& peak)
{
    if (scores.low (lag) > factor * peak.high())
        return true;
    if (scores.high (lag) <= factor * peak.low())
        return false;
    return scores.exactScore (lag) > factor * peak.exact();
}

// score (a) >= score (b), decided from the margins where they suffice.
bool atLeast (LagScores& scores, int a, int b)
{
    if (scores.low (a) >= scores.high (b))
        return true;
    if (scores.high (a) < scores.low (b))
        return false;
    return scores.exactScore (a) >= scores.exactScore (b);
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

    // Every decision below is the direct search's: where an estimate's margin cannot settle a
    // comparison, the lags involved are summed directly, so a near tie goes the way the direct
    // sums make it go, whatever the transform's rounding.
    LagScores scores (x, w, e0, minLag, maxLag);
    PeakScore peak (scores, minLag, maxLag);
    if (peak.high() <= kClearPitch)
        return 0; // no lag scores above the peak, so none can count as a clear pitch

    // The first local maximum near the best one is the period; later multiples never compete.
    for (int lag = minLag + 1; lag < maxLag; ++lag)
    {
        if (exceeds (scores, lag, kPeakShare, peak) && atLeast (scores, lag, lag - 1) &&
            atLeast (scores, lag, lag + 1))
        {
            if (scores.low (lag) > kClearPitch)
                return lag;
            if (scores.high (lag) <= kClearPitch)
                return 0;
            return scores.exactScore (lag) > kClearPitch ? lag : 0;
        }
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
