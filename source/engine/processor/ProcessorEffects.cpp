// The processor's output stages: ping-pong delay, eight-line modulated reverb and look-ahead limiter.
#include "engine/processor/ZarvProcessor.h"

#include <algorithm>
#include <cmath>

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
constexpr std::array<float, 8> kInjectionSign{1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f};
constexpr float kReverbReadOffset = 8.0f;
constexpr float kReverbModDepth = 6.0f;
constexpr float kMinDecaySeconds = 0.3f; // times 40^size
constexpr float kDecaySpan = 40.0f;
constexpr float kMinLineScale = 0.55f; // line lengths shrink to 55 % at size 0
constexpr float kLineScaleSpan = 0.45f;
constexpr float kDampingCornerHz = 16000.0f; // times 0.1125^damping
constexpr float kDampingCornerSpan = 0.1125f;
constexpr float kPreDelayScale = 0.1f;
constexpr float kReverbWetBoost = 1.6f;
constexpr float kHadamardNorm = 0.35355338f; // 1 / sqrt (8)

// Limiter
constexpr double kLookaheadSeconds = 0.0015;
constexpr int kMinLookahead = 8;
constexpr float kLimiterThreshold = 0.891f;
constexpr float kAttackFraction = 5.0f; // the gain falls with a time constant of L / 5
constexpr float kLimiterReleaseSeconds = 0.12f;

// Host rates come from the framework; a nonsense rate falls back to the rate assumed before preparation.
double usableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
}

// In-place unnormalised 8-point Walsh-Hadamard transform in natural order.
void hadamard8 (std::array<float, 8>& y) noexcept
{
    for (int h = 1; h < 8; h *= 2)
        for (int i = 0; i < 8; ++i)
            if ((i & h) == 0)
            {
                const float a = y[(size_t)i];
                const float b = y[(size_t)(i + h)];
                y[(size_t)i] = a + b;
                y[(size_t)(i + h)] = a - b;
            }
}

float sanitised (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

} // namespace

void ZarvProcessor::prepareEffects (double sampleRate)
{
    const double r = usableSampleRate (sampleRate);

    delaySampleRate = r;
    for (auto& line : delayLines)
        Zarv::resizeDelayLine (line, (int)(r * kDelayLineSeconds) + kLineSpareSamples);

    reverbSampleRate = r;
    Zarv::resizeDelayLine (reverbPreDelay, (int)(kPreDelayLineSeconds * r) + kLineSpareSamples);
    for (size_t m = 0; m < 8; ++m)
    {
        reverbBaseLength[m] = 0.001f * kReverbLineMs[m] * (float)r * kReverbLineStretch;
        Zarv::resizeDelayLine (reverbLines[m],
                               (int)(reverbBaseLength[m] + (float)kReverbLineHeadroom) + kLineSpareSamples);
    }

    limiterLength = std::max (kMinLookahead, (int)std::lround (r * kLookaheadSeconds));
    limiterAttack = 1.0f - std::exp (-1.0f / ((float)limiterLength / kAttackFraction));
    limiterRelease = std::exp (-1.0f / (kLimiterReleaseSeconds * (float)r));
    for (auto& channel : limiterDelay)
        channel.assign ((size_t)limiterLength, 0.0f);
    limiterPeaks.assign ((size_t)limiterLength, 0.0f);

    clearEffects();
}

void ZarvProcessor::clearEffects() noexcept
{
    for (auto& line : delayLines)
        Zarv::clearDelayLine (line);
    delaySmoothed = 0.0f;
    delayLowpass.fill (0.0f);

    Zarv::clearDelayLine (reverbPreDelay);
    for (auto& line : reverbLines)
        Zarv::clearDelayLine (line);
    reverbLowpass.fill (0.0f);
    reverbPhase.fill (0.0f);

    for (auto& channel : limiterDelay)
        std::fill (channel.begin(), channel.end(), 0.0f);
    std::fill (limiterPeaks.begin(), limiterPeaks.end(), 0.0f);
    limiterIndex = 0;
    limiterGain = 1.0f;
}

void ZarvProcessor::updateTempo (double beatsPerMinute) noexcept
{
    // One bad value from a host would otherwise give every later echo a non-finite time.
    if (std::isfinite (beatsPerMinute) && beatsPerMinute > 0.0)
        tempo = beatsPerMinute;
}

void ZarvProcessor::applyDelay (float* left, float* right, int n) noexcept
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

    const float lowpass =
        1.0f - std::exp (-kTwoPi * kFeedbackCornerHz * std::pow (kFeedbackCornerSpan, fx.tone) / r);
    const float glide = 1.0f - std::exp (-1.0f / (kDelayGlideSeconds * r));
    const float feedback = fx.delayFb * kFeedbackScale;
    const float wet = kDelayWetBoost * std::sin (fx.delayMix * kHalfPi);
    const float dry = std::cos (fx.delayMix * kHalfPi);

    for (int i = 0; i < n; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];

        delaySmoothed += (target - delaySmoothed) * glide;
        const float dL = Zarv::readDelayLine (delayLines[0], delaySmoothed);
        const float dR = Zarv::readDelayLine (delayLines[1], delaySmoothed);
        delayLowpass[0] += (dL - delayLowpass[0]) * lowpass;
        delayLowpass[1] += (dR - delayLowpass[1]) * lowpass;

        // Ping-pong is the only routing (pingPong is always set): the mono sum enters on the left and
        // each line feeds the other, so the echoes alternate between the sides.
        Zarv::writeDelayLine (delayLines[0], (inL + inR) * 0.5f + delayLowpass[1] * feedback);
        Zarv::writeDelayLine (delayLines[1], delayLowpass[0] * feedback);

        left[i] = inL * dry + dL * wet;
        right[i] = inR * dry + dR * wet;
    }
}

void ZarvProcessor::applyReverb (float* left, float* right, int n) noexcept
{
    const auto r = (float)reverbSampleRate;

    const float decaySeconds = kMinDecaySeconds * std::pow (kDecaySpan, fx.reverbSize);
    const float lineScale = kMinLineScale + kLineScaleSpan * fx.reverbSize;

    std::array<float, 8> length{}, gain{}, increment{};
    float energyLoss = 0.0f;
    for (size_t m = 0; m < 8; ++m)
    {
        length[m] = lineScale * reverbBaseLength[m];
        gain[m] = std::pow (10.0f, -3.0f * length[m] / (decaySeconds * r));
        increment[m] = kReverbModRateHz[m] / r;
        energyLoss += 1.0f - gain[m] * gain[m];
    }

    const float damping =
        1.0f - std::exp (-kTwoPi * kDampingCornerHz * std::pow (kDampingCornerSpan, fx.damping) / r);
    const float preDelay = std::max (1.0f, fx.preDelay * kPreDelayScale * r);
    const float wet = kReverbWetBoost * std::sqrt (energyLoss / 8.0f) * std::sin (fx.reverbMix * kHalfPi);
    const float dry = std::cos (fx.reverbMix * kHalfPi);

    for (int i = 0; i < n; ++i)
    {
        Zarv::writeDelayLine (reverbPreDelay, (left[i] + right[i]) * 0.5f);
        const float q = Zarv::readDelayLine (reverbPreDelay, preDelay);

        std::array<float, 8> v;
        for (size_t m = 0; m < 8; ++m)
        {
            const float wobble = kReverbModDepth * std::sin (kTwoPi * reverbPhase[m] + (float)m);
            const float tap = Zarv::readDelayLine (reverbLines[m], length[m] + kReverbReadOffset + wobble);
            reverbPhase[m] += increment[m];
            if (reverbPhase[m] >= 1.0f)
                reverbPhase[m] -= 1.0f;
            reverbLowpass[m] += (gain[m] * tap - reverbLowpass[m]) * damping;
            v[m] = reverbLowpass[m];
        }

        auto y = v;
        hadamard8 (y);
        for (size_t m = 0; m < 8; ++m)
            Zarv::writeDelayLine (reverbLines[m], kHadamardNorm * y[m] + kInjectionSign[m] * q);

        const float wetL = v[0] + v[1] - v[2] + v[3] - v[4] + v[5] + v[6] - v[7];
        const float wetR = v[0] - v[1] + v[2] + v[3] + v[4] - v[5] + v[6] - v[7];
        left[i] = left[i] * dry + kHadamardNorm * wetL * wet;
        right[i] = right[i] * dry + kHadamardNorm * wetR * wet;
    }
}

void ZarvProcessor::applyLimiter (float* left, float* right, int n) noexcept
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

    for (int i = 0; i < n; ++i)
    {
        const auto slot = (size_t)limiterIndex;

        // A non-finite sample is silenced on entry: clamping cannot remove a NaN, and it must neither
        // reach the host nor disturb the gain.
        const float inL = sanitised (left[i]);
        const float inR = sanitised (right[i]);

        limiterPeaks[slot] = std::max (std::abs (inL), std::abs (inR));
        const float peak = *std::max_element (limiterPeaks.begin(), limiterPeaks.end());
        const float target = peak > kLimiterThreshold ? kLimiterThreshold / peak : 1.0f;
        if (limiterGain > target)
            limiterGain += (target - limiterGain) * limiterAttack;
        else
            limiterGain = target + (limiterGain - target) * limiterRelease;

        const float dL = limiterDelay[0][slot];
        const float dR = limiterDelay[1][slot];
        limiterDelay[0][slot] = inL;
        limiterDelay[1][slot] = inR;
        if (++limiterIndex >= limiterLength)
            limiterIndex = 0;

        left[i] = std::clamp (dL * limiterGain, -1.0f, 1.0f);
        right[i] = std::clamp (dR * limiterGain, -1.0f, 1.0f);
    }
}
