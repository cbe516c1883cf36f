// The processor's output stages: ping-pong delay, eight-line modulated reverb and look-ahead limiter.
#include "engine/processor/ZarvProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;

// Delay
constexpr double kDelayLineSeconds = 2.6; // room for the longest delay plus a margin
constexpr int kLineSpareSamples = 4;      // every line gets a few slots beyond what it needs
constexpr float kMaxDelaySeconds = 2.5f;
constexpr float kMinDelaySamples = 2.0f;
constexpr double kMinSyncTempo = 20.0;  // slower host tempos are read as this
constexpr float kFreeTimeBase = 200.0f; // free time = 200^delayTime x 10 ms
constexpr float kFreeTimeScale = 0.01f;
constexpr float kDelayGlideSeconds = 0.08f;
constexpr float kFeedbackCornerHz = 800.0f; // times 20^tone
constexpr float kFeedbackCornerSpan = 20.0f;
constexpr float kFeedbackScale = 0.95f;
constexpr float kDelayWetBoost = 1.1f;

// Reverb
constexpr double kPreDelayLineSeconds = 0.11;
constexpr int kReverbLineHeadroom = 64; // beyond the nominal length, for modulation and offset
constexpr float kReverbLineStretch = 1.4f;
constexpr std::array<float, 8> kReverbLineMs{29.7f, 37.1f, 41.1f, 43.7f, 53.1f, 59.3f, 67.9f, 73.1f};
constexpr std::array<float, 8> kReverbModRateHz{0.37f,   0.4181f, 0.4662f, 0.5143f,
                                                0.5624f, 0.6105f, 0.6586f, 0.7067f};
constexpr float kMinDecaySeconds = 0.3f; // times 40^size
constexpr float kDecaySpan = 40.0f;
constexpr float kMinLineScale = 0.55f; // line lengths shrink to 55 % at size 0
constexpr float kLineScaleSpan = 0.45f;
constexpr float kDampingCornerHz = 16000.0f; // times 0.1125^damping
constexpr float kDampingCornerSpan = 0.1125f;
constexpr float kPreDelayScale = 0.1f;
constexpr float kReverbWetBoost = 1.6f;

// Limiter
constexpr double kLookaheadSeconds = 0.0015;
constexpr int kMinLookahead = 8;
constexpr float kLimiterThreshold = 0.891f;
constexpr float kAttackFraction = 5.0f; // the gain falls with a time constant of L / 5
constexpr float kLimiterReleaseSeconds = 0.12f;

// Below -120 dBFS a stage's input and content count as silence.
constexpr float kQuietLevel = 1.0e-6f;

// Host rates come from the framework; a nonsense rate falls back to the rate assumed before preparation.
double usableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
}

float sanitised (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

#if defined(__GNUC__)
typedef float Float4 __attribute__ ((vector_size (16)));
typedef int Int4 __attribute__ ((vector_size (16)));

Float4 load4 (const float* p) noexcept
{
    Float4 v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

Float4 abs4 (Float4 v) noexcept
{
    return (Float4)((Int4)v & 0x7fffffff);
}

// b where it is larger than a, else a: a NaN in b is passed over.
Float4 largerOrFirst (Float4 a, Float4 b) noexcept
{
#if defined(__SSE__)
    return _mm_max_ps (b, a); // gives its second operand where either is a NaN
#else
    return a < b ? b : a;
#endif
}
#endif

// The largest magnitude in both channels; a NaN is passed over.
float blockPeak (const float* left, const float* right, int n) noexcept
{
    float peak = 0.0f;
    int i = 0;
#if defined(__GNUC__)
    Float4 lanesL{}, lanesR{};
    for (; i + 4 <= n; i += 4)
    {
        lanesL = largerOrFirst (lanesL, abs4 (load4 (left + i)));
        lanesR = largerOrFirst (lanesR, abs4 (load4 (right + i)));
    }
    for (int k = 0; k < 4; ++k)
        peak = std::max ({peak, lanesL[k], lanesR[k]});
#endif
    for (; i < n; ++i)
        peak = std::max (peak, std::max (std::abs (left[i]), std::abs (right[i])));
    return peak;
}

// True when every sample is exactly zero: the sum of magnitudes is zero only then (a NaN or an
// infinity makes it non-zero).
bool allZero (const float* left, const float* right, int n) noexcept
{
    float sum = 0.0f;
    int i = 0;
#if defined(__GNUC__)
    Float4 lanes{};
    for (; i + 4 <= n; i += 4)
        lanes += abs4 (load4 (left + i)) + abs4 (load4 (right + i));
    sum = lanes[0] + lanes[1] + lanes[2] + lanes[3];
#endif
    for (; i < n; ++i)
        sum += std::abs (left[i]) + std::abs (right[i]);
    return sum == 0.0f;
}

// 2^exponent for the exponents of normal floats, built from its bits.
double powerOfTwo (int exponent) noexcept
{
    const auto bits = (std::uint64_t) (exponent + 1023) << 52;
    double value = 0.0;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

// Leaves phase exactly where n repetitions of { phase += increment; if (phase >= 1) phase -= 1; }
// leave it, in a few steps (0 <= phase < 1, 0 < increment < 1). Within one binade every sum rounds
// to the same grid, so k additions that stay inside it move the phase by k rounded increments.
void advancePhase (float& phase, float increment, int n) noexcept
{
    while (n > 0)
    {
        if (phase > 0.0f)
        {
            // phase lies in [top / 2, top); read from its bits, as frexp would give it.
            std::uint32_t bits = 0;
            std::memcpy (&bits, &phase, sizeof bits);
            const int exponent = (int)((bits >> 23) & 0xFFu) - 126;
            const double top = powerOfTwo (exponent);
            const double grid = powerOfTwo (exponent - 24); // the spacing of floats there
            // Dividing by a power of two is exact, and so is multiplying by its inverse.
            const double units = (double)increment * powerOfTwo (24 - exponent);
            if (!(units < 1.0e15)) // a phase so small that the grid is far finer than the step
            {
                phase += increment;
                --n;
                continue;
            }
            const double whole = (double)(std::int64_t)units; // units is positive: truncation floors
            const double fraction = units - whole;
            if (fraction != 0.5) // a tie would round by the phase's last bit: those go one by one
            {
                const double step = (fraction > 0.5 ? whole + 1.0 : whole) * grid;
                // Sums below top - grid round inside the binade and never reach the wrap.
                const double room = top - grid - (double)increment - (double)phase;
                const double fits =
                    step > 0.0 && room > 0.0 ? (double)(std::int64_t) (room / step) - 1.0 : 0.0;
                const int k = (int)std::min (fits, (double)n);
                if (k > 0)
                {
                    phase = (float)((double)phase + (double)k * step);
                    n -= k;
                    continue;
                }
            }
        }
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;
        --n;
    }
}

void scale (float* left, float* right, int n, float gain) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        left[i] *= gain;
        right[i] *= gain;
    }
}

} // namespace

void ZarvProcessor::prepareEffects (double sampleRate)
{
    const double r = usableSampleRate (sampleRate);

    delaySampleRate = r;
    for (auto& line : delayLines)
        Zarv::resizeDelayLine (line, (int)(r * kDelayLineSeconds) + kLineSpareSamples);

    reverbSampleRate = r;
    Zarv::resizeDelayLine (reverb.preDelay, (int)(kPreDelayLineSeconds * r) + kLineSpareSamples);
    for (size_t m = 0; m < 8; ++m)
    {
        reverbBaseLength[m] = 0.001f * kReverbLineMs[m] * (float)r * kReverbLineStretch;
        reverbIncrement[m] = kReverbModRateHz[m] / (float)r;
        Zarv::resizeDelayLine (reverb.lines[m],
                               (int)(reverbBaseLength[m] + (float)kReverbLineHeadroom) + kLineSpareSamples);
    }

    limiterLength = std::max (kMinLookahead, (int)std::lround (r * kLookaheadSeconds));
    limiterAttack = 1.0f - std::exp (-1.0f / ((float)limiterLength / kAttackFraction));
    limiterRelease = std::exp (-1.0f / (kLimiterReleaseSeconds * (float)r));
    for (auto& channel : limiterDelay)
        channel.assign ((size_t)limiterLength, 0.0f);
    limiterPeaks.assign ((size_t)limiterLength, 0.0f);
    limiterSuffixPeak.assign ((size_t)limiterLength, 0.0f);

    clearEffects();
}

void ZarvProcessor::clearEffects() noexcept
{
    for (auto& line : delayLines)
        Zarv::clearDelayLine (line);
    delaySmoothed = 0.0f;
    delayLowpass.fill (0.0f);

    Zarv::clearDelayLine (reverb.preDelay);
    for (auto& line : reverb.lines)
        Zarv::clearDelayLine (line);
    reverb.lowpass.fill (0.0f);
    reverb.phase.fill (0.0f);

    for (auto& channel : limiterDelay)
        std::fill (channel.begin(), channel.end(), 0.0f);
    std::fill (limiterPeaks.begin(), limiterPeaks.end(), 0.0f);
    limiterIndex = 0;
    limiterGain = 1.0f;
    limiterWindowValid = false;
    limiterClock = 0;
    limiterLastLoud = limiterLastSound = -(std::int64_t)limiterLength;

    delayQuietSamples = reverbQuietSamples = 0;
    delayAsleep = reverbAsleep = true; // every line and state is zero
}

void ZarvProcessor::updateTempo (double beatsPerMinute) noexcept
{
    // One bad value from a host would otherwise give every later echo a non-finite time.
    if (std::isfinite (beatsPerMinute) && beatsPerMinute > 0.0)
        tempo = beatsPerMinute;
}

bool ZarvProcessor::applyDelay (float* left, float* right, int n, bool inputSilent) noexcept
{
    const auto r = (float)delaySampleRate;

    float seconds = fx.delaySync ? (float)(60.0 / std::max (tempo, kMinSyncTempo)) * fx.delayBeats
                                 : std::pow (kFreeTimeBase, fx.delayTime) * kFreeTimeScale;
    seconds = std::min (seconds, kMaxDelaySeconds);
    float target = std::max (seconds * r, kMinDelaySamples);
    if (!std::isfinite (target)) // nonsense settings keep the current time
        target = delaySmoothed > 0.0f ? delaySmoothed : kMinDelaySamples;

    if (delaySmoothed <= 0.0f)
        delaySmoothed = target;

    const float glide = 1.0f - std::exp (-1.0f / (kDelayGlideSeconds * r));
    const float dry = std::cos (fx.delayMix * kHalfPi);

    if (delayAsleep)
    {
        const bool zero = inputSilent || allZero (left, right, n); // then the dry gain changes nothing
        if (zero || blockPeak (left, right, n) < kQuietLevel)
        {
            // Silent lines give silent echoes; only the time keeps gliding.
            for (int i = 0; i < n && delaySmoothed != target; ++i)
                delaySmoothed += (target - delaySmoothed) * glide;
            if (!zero)
                scale (left, right, n, dry);
            return zero;
        }
        delayAsleep = false;
        delayQuietSamples = 0;
    }
    const float inputPeak = blockPeak (left, right, n);

    const float lowpass =
        1.0f - std::exp (-kTwoPi * kFeedbackCornerHz * std::pow (kFeedbackCornerSpan, fx.tone) / r);
    const float feedback = fx.delayFb * kFeedbackScale;
    const float wet = kDelayWetBoost * std::sin (fx.delayMix * kHalfPi);

    float writtenPeak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];

        delaySmoothed += (target - delaySmoothed) * glide;
        const float dL = Zarv::readDelayLineWithin (delayLines[0], delaySmoothed);
        const float dR = Zarv::readDelayLineWithin (delayLines[1], delaySmoothed);
        delayLowpass[0] += (dL - delayLowpass[0]) * lowpass;
        delayLowpass[1] += (dR - delayLowpass[1]) * lowpass;

        // Ping-pong is the only routing (pingPong is always set): the mono sum enters on the left and
        // each line feeds the other, so the echoes alternate between the sides.
        const float intoLeft = (inL + inR) * 0.5f + delayLowpass[1] * feedback;
        const float intoRight = delayLowpass[0] * feedback;
        Zarv::writeDelayLine (delayLines[0], intoLeft);
        Zarv::writeDelayLine (delayLines[1], intoRight);
        writtenPeak = std::max (writtenPeak, std::max (std::abs (intoLeft), std::abs (intoRight)));

        left[i] = inL * dry + dL * wet;
        right[i] = inR * dry + dR * wet;
    }

    const float statePeak = std::max (std::abs (delayLowpass[0]), std::abs (delayLowpass[1]));
    if (std::max ({inputPeak, writtenPeak, statePeak}) < kQuietLevel)
        delayQuietSamples += n;
    else
        delayQuietSamples = 0;
    if (delayQuietSamples > (int)delayLines[0].buffer.size())
    {
        for (auto& line : delayLines)
            Zarv::clearDelayLine (line);
        delayLowpass.fill (0.0f);
        delayAsleep = true;
    }
    return false;
}

bool ZarvProcessor::applyReverb (float* left, float* right, int n, bool inputSilent) noexcept
{
    const auto r = (float)reverbSampleRate;
    const auto& increment = reverbIncrement;

    if (reverbAsleep)
    {
        const bool zero = inputSilent || allZero (left, right, n); // then the dry gain changes nothing
        if (zero || blockPeak (left, right, n) < kQuietLevel)
        {
            // Silent lines give a silent tail; the modulation runs on as if they had been read.
            for (size_t m = 0; m < 8; ++m)
                advancePhase (reverb.phase[m], increment[m], n);
            if (!zero)
                scale (left, right, n, std::cos (fx.reverbMix * kHalfPi));
            return zero;
        }
        reverbAsleep = false;
        reverbQuietSamples = 0;
    }
    const float inputPeak = blockPeak (left, right, n);

    Zarv::ReverbBlock block;
    block.increment = increment;
    block.dry = std::cos (fx.reverbMix * kHalfPi);
    const float decaySeconds = kMinDecaySeconds * std::pow (kDecaySpan, fx.reverbSize);
    const float lineScale = kMinLineScale + kLineScaleSpan * fx.reverbSize;
    float energyLoss = 0.0f;
    for (size_t m = 0; m < 8; ++m)
    {
        block.length[m] = lineScale * reverbBaseLength[m];
        block.gain[m] = std::pow (10.0f, -3.0f * block.length[m] / (decaySeconds * r));
        energyLoss += 1.0f - block.gain[m] * block.gain[m];
    }
    block.damping =
        1.0f - std::exp (-kTwoPi * kDampingCornerHz * std::pow (kDampingCornerSpan, fx.damping) / r);
    block.preDelay = std::max (1.0f, fx.preDelay * kPreDelayScale * r);
    block.wet = kReverbWetBoost * std::sqrt (energyLoss / 8.0f) * std::sin (fx.reverbMix * kHalfPi);

    const float writtenPeak = Zarv::runReverbNetwork (reverb, block, left, right, n);
    sleepReverbIfQuiet (inputPeak, writtenPeak, n);
    return false;
}

void ZarvProcessor::sleepReverbIfQuiet (float inputPeak, float writtenPeak, int n) noexcept
{
    float statePeak = 0.0f;
    for (const float state : reverb.lowpass)
        statePeak = std::max (statePeak, std::abs (state));
    if (std::max ({inputPeak, writtenPeak, statePeak}) < kQuietLevel)
        reverbQuietSamples += n;
    else
        reverbQuietSamples = 0;

    // Once every slot of every line has been written with silence, the whole tail is below it.
    int longest = (int)reverb.preDelay.buffer.size();
    for (const auto& line : reverb.lines)
        longest = std::max (longest, (int)line.buffer.size());
    if (reverbQuietSamples > longest)
    {
        Zarv::clearDelayLine (reverb.preDelay);
        for (auto& line : reverb.lines)
            Zarv::clearDelayLine (line);
        reverb.lowpass.fill (0.0f);
        reverbAsleep = true;
    }
}

void ZarvProcessor::applyLimiter (float* left, float* right, int n, bool inputSilent) noexcept
{
    if (limiterLength <= 0) // not prepared: no look-ahead buffers, only the safety of the output
    {
        for (int i = 0; i < n; ++i)
        {
            left[i] = std::clamp (sanitised (left[i]), -1.0f, 1.0f);
            right[i] = std::clamp (sanitised (right[i]), -1.0f, 1.0f);
        }
        return;
    }

    const auto window = (std::int64_t)limiterLength;
    const bool windowQuiet = limiterClock - limiterLastLoud >= window;
    if (limiterGain != 1.0f || !windowQuiet)
    {
        limitLoud (left, right, n);
        return;
    }

    // Silence into a silent window stays silence: nothing moves but the slot.
    const bool silent = inputSilent || allZero (left, right, n);
    if (silent && limiterClock - limiterLastSound >= window)
    {
        limiterWindowValid = false;
        limiterIndex = (int)((limiterIndex + n) % limiterLength);
        limiterClock += n;
        return;
    }
    if (!(blockPeak (left, right, n) <= kLimiterThreshold))
    {
        limitLoud (left, right, n);
        return;
    }

    // With the gain at 1 and no peak above the threshold anywhere in the window, the gain stays at
    // exactly 1: the limiter is a plain delay.
    limiterWindowValid = false;
    for (int i = 0; i < n;)
    {
        const int run = std::min (n - i, limiterLength - limiterIndex);
        float* heldL = limiterDelay[0].data() + limiterIndex;
        float* heldR = limiterDelay[1].data() + limiterIndex;
        float* peaks = limiterPeaks.data() + limiterIndex;
        for (int k = 0; k < run; ++k)
        {
            const float inL = sanitised (left[i + k]);
            const float inR = sanitised (right[i + k]);
            peaks[k] = std::max (std::abs (inL), std::abs (inR));
            left[i + k] = std::clamp (heldL[k], -1.0f, 1.0f);
            right[i + k] = std::clamp (heldR[k], -1.0f, 1.0f);
            heldL[k] = inL;
            heldR[k] = inR;
        }
        i += run;
        limiterIndex = limiterIndex + run == limiterLength ? 0 : limiterIndex + run;
    }
    limiterClock += n;
    if (!silent)
        limiterLastSound = limiterClock - 1;
}

void ZarvProcessor::startLimiterBlock (int oldest) noexcept
{
    float largest = 0.0f;
    for (int j = limiterLength - 1; j >= 0; --j)
    {
        const int slot = oldest + j < limiterLength ? oldest + j : oldest + j - limiterLength;
        largest = std::max (largest, limiterPeaks[(size_t)slot]);
        limiterSuffixPeak[(size_t)j] = largest;
    }
    limiterBlockPhase = 0;
    limiterWindowValid = true;
}

void ZarvProcessor::limitLoud (float* left, float* right, int n) noexcept
{
    if (!limiterWindowValid)
        startLimiterBlock (limiterIndex);

    // In runs of samples, each in three sweeps: the peaks of the input, the gain (a recurrence,
    // sample by sample), and the delayed output with the gain applied.
    constexpr int kRun = 64;
    std::array<float, kRun> peaks, gains;
    for (int start = 0; start < n; start += kRun)
    {
        const int count = std::min (kRun, n - start);
        float* runLeft = left + start;
        float* runRight = right + start;
        for (int i = 0; i < count; ++i)
        {
            // A non-finite sample is silenced on entry: clamping cannot remove a NaN, and it must
            // neither reach the host nor disturb the gain.
            runLeft[i] = sanitised (runLeft[i]);
            runRight[i] = sanitised (runRight[i]);
            peaks[(size_t)i] = std::max (std::abs (runLeft[i]), std::abs (runRight[i]));
        }
        followPeaks (peaks.data(), gains.data(), count);
        delayAndApplyGains (runLeft, runRight, gains.data(), count);
    }
}

void ZarvProcessor::followPeaks (const float* peaks, float* gains, int n) noexcept
{
    int slot = limiterIndex;
    for (int i = 0; i < n; ++i)
    {
        const float newest = peaks[i];
        limiterPeaks[(size_t)slot] = newest;
        slot = slot + 1 == limiterLength ? 0 : slot + 1;
        if (newest > kLimiterThreshold)
            limiterLastLoud = limiterClock;
        if (newest != 0.0f)
            limiterLastSound = limiterClock;
        ++limiterClock;

        // Peaks are never NaN here, so the larger of two is exact whichever way it is taken.
        const int phase = limiterBlockPhase;
        limiterBlockPeak = phase == 0 ? newest : std::max (limiterBlockPeak, newest);
        const float peak = phase + 1 == limiterLength
                               ? limiterBlockPeak
                               : std::max (limiterSuffixPeak[(size_t)phase + 1], limiterBlockPeak);
        if (++limiterBlockPhase == limiterLength)
            startLimiterBlock (slot); // the block just completed, oldest first from the next slot

        const float target = peak > kLimiterThreshold ? kLimiterThreshold / peak : 1.0f;
        if (limiterGain > target)
            limiterGain += (target - limiterGain) * limiterAttack;
        else
            limiterGain = target + (limiterGain - target) * limiterRelease;
        gains[i] = limiterGain;
    }
}

void ZarvProcessor::delayAndApplyGains (float* left, float* right, const float* gains, int n) noexcept
{
    for (int i = 0; i < n;)
    {
        const int run = std::min (n - i, limiterLength - limiterIndex);
        float* heldL = limiterDelay[0].data() + limiterIndex;
        float* heldR = limiterDelay[1].data() + limiterIndex;
        for (int k = 0; k < run; ++k)
        {
            const float inL = left[i + k];
            const float inR = right[i + k];
            left[i + k] = std::clamp (heldL[k] * gains[i + k], -1.0f, 1.0f);
            right[i + k] = std::clamp (heldR[k] * gains[i + k], -1.0f, 1.0f);
            heldL[k] = inL;
            heldR[k] = inR;
        }
        i += run;
        limiterIndex = limiterIndex + run == limiterLength ? 0 : limiterIndex + run;
    }
}
