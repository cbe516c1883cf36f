/*
 * Runs a stereo echo with cross-fed feedback, an eight-line feedback delay network reverb and a
 * look-ahead peak limiter one sample at a time, in place on the caller's two buffers. The
 * constructor sizes every delay line and the limiter's ring from the sample rate. After that, each
 * stage keeps its own state from one call to the next: echo length and filters, reverb lines,
 * damping and modulation phases, and the limiter's ring, peak history and gain.
 */
#include "engine/processor/ReferenceOutputStages.h"

#include <algorithm>
#include <cmath>

namespace Zarv::Testing
{
namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float halfPi = 1.5707964f;
constexpr std::array<float, 8> lineMs{29.7f, 37.1f, 41.1f, 43.7f, 53.1f, 59.3f, 67.9f, 73.1f};
constexpr std::array<float, 8> wobbleHz{0.37f, 0.4181f, 0.4662f, 0.5143f, 0.5624f, 0.6105f, 0.6586f, 0.7067f};
constexpr std::array<float, 8> injection{1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f};
constexpr float invSqrt8 = 0.35355338f;

float finiteOrZero (float x)
{
    return std::isfinite (x) ? x : 0.0f;
}
} // namespace

ReferenceOutputStages::ReferenceOutputStages (double sampleRate)
    : rate (float (sampleRate))
{
    // Each echo line holds 2.6 s, above the 2.5 s cap that delay puts on the echo time.
    for (auto& line : echo)
        resizeDelayLine (line, int (sampleRate * 2.6) + 4);
    resizeDelayLine (preDelay, int (0.11 * sampleRate) + 4);
    for (size_t m = 0; m < 8; ++m)
    {
        nominal[m] = 0.001f * lineMs[m] * float (sampleRate) * 1.4f;
        resizeDelayLine (lines[m], int (nominal[m] + 64.0f) + 4);
    }
    // At 48 kHz the window is lround(72) = 72 samples; low rates still get at least 8.
    window = std::max (8, int (std::lround (sampleRate * 0.0015)));
    // The time constant is a fifth of the window, so within one window the gain covers about 99%
    // of a step.
    attack = 1.0f - std::exp (-1.0f / (float (window) / 5.0f));
    release = std::exp (-1.0f / (0.12f * float (sampleRate)));
    for (auto& channel : held)
        channel.assign (size_t (window), 0.0f);
    peaks.assign (size_t (window), 0.0f);
}

void ReferenceOutputStages::delay (const ZarvProcessor::FxSettings& fx, double tempo, float* left,
                                   float* right, int n)
{
    // Synced, 120 BPM and 1 beat give 0.5 s, and tempos under 20 count as 20. Free, a delayTime of
    // 0.5 gives 200^0.5 × 0.01 ≈ 0.141 s.
    float seconds = fx.delaySync ? float (60.0 / std::max (tempo, 20.0)) * fx.delayBeats
                                 : std::pow (200.0f, fx.delayTime) * 0.01f;
    seconds = std::min (seconds, 2.5f);
    float target = std::max (seconds * rate, 2.0f);
    if (!std::isfinite (target))
        target = echoSamples > 0.0f ? echoSamples : 2.0f;
    // The first call starts at the target instead of gliding up from zero.
    if (echoSamples <= 0.0f)
        echoSamples = target;

    const float a = 1.0f - std::exp (-twoPi * 800.0f * std::pow (20.0f, fx.tone) / rate);
    const float s = 1.0f - std::exp (-1.0f / (0.08f * rate));
    const float g = fx.delayFb * 0.95f;
    const float wet = 1.1f * std::sin (fx.delayMix * halfPi);
    const float dry = std::cos (fx.delayMix * halfPi);
    for (int i = 0; i < n; ++i)
    {
        const float inL = left[i], inR = right[i];
        // The read position glides toward the target with a 0.08 s time constant, so changing the
        // echo time does not jump.
        echoSamples += (target - echoSamples) * s;
        const float dL = readDelayLine (echo[0], echoSamples);
        const float dR = readDelayLine (echo[1], echoSamples);
        echoFilter[0] += (dL - echoFilter[0]) * a;
        echoFilter[1] += (dR - echoFilter[1]) * a;
        // The left line takes the mono input plus the filtered right echo, and the right line only
        // the filtered left echo, so repeats alternate sides.
        writeDelayLine (echo[0], (inL + inR) * 0.5f + echoFilter[1] * g);
        writeDelayLine (echo[1], echoFilter[0] * g);
        left[i] = inL * dry + dL * wet;
        right[i] = inR * dry + dR * wet;
    }
}

void ReferenceOutputStages::reverb (const ZarvProcessor::FxSettings& fx, float* left, float* right, int n)
{
    const float decay = 0.3f * std::pow (40.0f, fx.reverbSize);
    const float scale = 0.55f + 0.45f * fx.reverbSize;
    std::array<float, 8> length{}, lineGain{}, step{};
    float loss = 0.0f;
    for (size_t m = 0; m < 8; ++m)
    {
        length[m] = scale * nominal[m];
        // A pass through a line of length L multiplies by 10^(-3L/(decay·rate)), so after decay
        // seconds the product has fallen to 10^-3. Decay spans 0.3 s at reverbSize 0 to 12 s at 1.
        lineGain[m] = std::pow (10.0f, -3.0f * length[m] / (decay * rate));
        step[m] = wobbleHz[m] / rate;
        loss += 1.0f - lineGain[m] * lineGain[m];
    }
    // Cutoff is 16 kHz at damping 0 and 16000 × 0.1125 = 1800 Hz at damping 1.
    const float b = 1.0f - std::exp (-twoPi * 16000.0f * std::pow (0.1125f, fx.damping) / rate);
    const float p = std::max (1.0f, fx.preDelay * 0.1f * rate);
    const float w = 1.6f * std::sqrt (loss / 8.0f) * std::sin (fx.reverbMix * halfPi);
    const float dry = std::cos (fx.reverbMix * halfPi);

    for (int i = 0; i < n; ++i)
    {
        writeDelayLine (preDelay, (left[i] + right[i]) * 0.5f);
        const float q = readDelayLine (preDelay, p);
        std::array<float, 8> v{};
        for (size_t m = 0; m < 8; ++m)
        {
            // The read swings 2 to 14 samples beyond length, each line offset by m radians. With
            // reverbSize at most 1 it stays below the nominal + 64 samples the line was sized for.
            const float tap =
                readDelayLine (lines[m], length[m] + 8.0f + 6.0f * std::sin (twoPi * phase[m] + float (m)));
            phase[m] += step[m];
            if (phase[m] >= 1.0f)
                phase[m] -= 1.0f;
            damped[m] += (lineGain[m] * tap - damped[m]) * b;
            v[m] = damped[m];
        }
        // The Walsh-Hadamard butterflies in natural order, h = 1, 2, 4.
        auto y = v;
        for (size_t h = 1; h < 8; h *= 2)
            for (size_t k = 0; k < 8; ++k)
                if ((k & h) == 0)
                {
                    const float top = y[k], bottom = y[k + h];
                    y[k] = top + bottom;
                    y[k + h] = top - bottom;
                }
        for (size_t m = 0; m < 8; ++m)
            writeDelayLine (lines[m], invSqrt8 * y[m] + injection[m] * q);
        const float wetL = v[0] + v[1] - v[2] + v[3] - v[4] + v[5] + v[6] - v[7];
        const float wetR = v[0] - v[1] + v[2] + v[3] + v[4] - v[5] + v[6] - v[7];
        left[i] = left[i] * dry + invSqrt8 * wetL * w;
        right[i] = right[i] * dry + invSqrt8 * wetR * w;
    }
}

void ReferenceOutputStages::limiter (float* left, float* right, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const float inL = finiteOrZero (left[i]);
        const float inR = finiteOrZero (right[i]);
        peaks[size_t (slot)] = std::max (std::abs (inL), std::abs (inR));
        float m = 0.0f;
        for (const float peak : peaks)
            m = std::max (m, peak);
        // The target holds the window's highest peak at 0.891; a peak of 1.782 gives 0.5.
        const float target = m > 0.891f ? 0.891f / m : 1.0f;
        if (gain > target)
            gain += (target - gain) * attack;
        else
            gain = target + (gain - target) * release;
        // Output is the sample written a window ago, so the gain has already dropped when its peak
        // comes out.
        const float dL = held[0][size_t (slot)];
        const float dR = held[1][size_t (slot)];
        held[0][size_t (slot)] = inL;
        held[1][size_t (slot)] = inR;
        slot = (slot + 1) % window;
        left[i] = std::clamp (dL * gain, -1.0f, 1.0f);
        right[i] = std::clamp (dR * gain, -1.0f, 1.0f);
    }
}

} // namespace Zarv::Testing
