/*
 * Turns sampled cycles into spectral frames. analyseCycle brings a cycle to a power-of-two length,
 * reads harmonics 1..256 from its transform as cosine and sine amplitudes, and scales the frame so
 * its synthesised peak is 1. analyseFrames cuts a sound into whole cycles and analyses an evenly
 * spread choice of them into a Wavetable.
 */
#include "engine/transform/FrameAnalysis.h"

#include "engine/transform/Fft.h"
#include "engine/transform/FrameSynthesis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Zarv
{
namespace
{
constexpr int kMinDirectLength = 32;
constexpr int kResampledLength = 2048;
constexpr float kSilentPeak = 1e-9f;

bool isPowerOfTwo (int n) noexcept
{
    // n & (n - 1) clears the lowest set bit, so it is zero only when exactly one bit is set; n > 0
    // rules out zero and negatives.
    return n > 0 && (n & (n - 1)) == 0;
}

// Cyclic Catmull-Rom resampling of one cycle to kResampledLength points; neighbours wrap
// around both ends of the cycle.
std::vector<float> resampleCycle (const float* samples, int count)
{
    const auto at = [samples, count] (std::int64_t index)
    {
        // The double modulo keeps negative indices in 0..count-1 as well: index -1 with count 5
        // gives 4.
        const std::int64_t wrapped = ((index % count) + count) % count;
        return samples[wrapped];
    };

    std::vector<float> out (static_cast<std::size_t> (kResampledLength));
    for (int i = 0; i < kResampledLength; ++i)
    {
        // x is the source position in samples. With count 3000, point 1 lies at 1.4648, so c = 1
        // and t ≈ 0.465.
        const double x = double (i) * double (count) / double (kResampledLength);
        const auto c = static_cast<std::int64_t> (std::floor (x));
        const float t = float (x - double (c));
        const float ym1 = at (c - 1);
        const float y0 = at (c);
        const float y1 = at (c + 1);
        const float y2 = at (c + 2);
        out[size_t (i)] = y0 + 0.5f * t *
                                   ((y1 - ym1) + t * ((2.0f * ym1 - 5.0f * y0 + 4.0f * y1 - y2) +
                                                      t * (3.0f * (y0 - y1) + y2 - ym1)));
    }
    return out;
}

} // namespace

void analyseCycle (const float* samples, int count, float* frame)
{
    std::fill (frame, frame + kFrameFloats, 0.0f);
    if (count < 1)
        return;

    std::vector<float> re;
    if (!isPowerOfTwo (count) || count < kMinDirectLength || count > kResampledLength)
    {
        re = resampleCycle (samples, count);
        count = kResampledLength;
    }
    else
    {
        re.assign (samples, samples + count);
    }
    std::vector<float> im (size_t (count), 0.0f);
    fft (re.data(), im.data(), count);

    // The Nyquist bin is never used.
    const int harmonics = std::min (count / 2 - 1, kHarmonics);
    const float size = float (count);
    for (int k = 1; k <= harmonics; ++k)
    {
        // With the transform's positive exponent, a cycle a cos + b sin at harmonic k leaves a N/2
        // and b N/2 in bin k, so the factor 2/N gives back a and b.
        frame[2 * (k - 1)] = 2.0f * re[size_t (k)] / size;
        frame[2 * (k - 1) + 1] = 2.0f * im[size_t (k)] / size;
    }

    const float peak = framePeak (frame);
    // A silent cycle, with a peak at or under 1e-9, is left unscaled rather than blown up.
    if (peak > kSilentPeak)
        std::transform (frame, frame + kFrameFloats, frame, [peak] (float v) { return v / peak; });
}

Wavetable analyseFrames (const std::vector<float>& sound, int frameLength)
{
    if (frameLength < 1)
        return {};

    const std::size_t length = std::size_t (frameLength);
    const std::size_t wholeCycles = sound.size() / length;
    const std::size_t frames = std::min (wholeCycles, std::size_t (kMaxFrames));
    Wavetable table (frames * kFrameFloats, 0.0f);
    if (frames == 0)
        return table;

    // One frame takes the first cycle; the spread below would divide by frames - 1 = 0.
    if (frames == 1)
    {
        analyseCycle (sound.data(), frameLength, table.data());
        return table;
    }

    // Evenly spread, always including the first and the last cycle; halves round to even.
    for (std::size_t i = 0; i < frames; ++i)
    {
        // Example: 4 whole cycles into 3 frames gives positions 0, 1.5 and 3, so cycles 0, 2 and
        // 3.
        const double position = double (i) * double (wholeCycles - 1) / double (frames - 1);
        const auto cycle = static_cast<std::size_t> (std::nearbyint (position));
        analyseCycle (sound.data() + cycle * length, frameLength, table.data() + i * kFrameFloats);
    }
    return table;
}

} // namespace Zarv
