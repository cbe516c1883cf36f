/*
 * Rebuilds time-domain cycles from spectral frames. synthesiseCycle fills a Hermitian spectrum
 * from the frame's cosine and sine amplitudes and transforms it, and this serves the fixed-length
 * wave makers. framePeak measures a frame on a 1024-sample rendering, and buildFrame divides that
 * peak out.
 */
#include "engine/transform/FrameSynthesis.h"

#include "engine/transform/Fft.h"

#include <algorithm>
#include <cmath>

namespace Zarv
{
namespace
{
constexpr int kPeakCycleLength = 1024;

// One cycle of `size` samples from harmonics 1..harmonics: a Hermitian spectrum whose
// transform is real. Bin 0 and the Nyquist bin stay empty.
template<size_t size>
std::array<float, size> synthesiseCycle (const float* frame, int harmonics) noexcept
{
    constexpr int n = int (size);
    std::array<float, size> re{};
    std::array<float, size> im{};
    for (int k = 1; k <= harmonics; ++k)
    {
        const float a = frame[2 * (k - 1)];
        const float b = frame[2 * (k - 1) + 1];
        // Bin k takes (a - i b)/2 and bin n - k its conjugate. Under the transform's positive
        // exponent the pair sums to a cos + b sin and the imaginary parts cancel, so only re is
        // returned.
        re[size_t (k)] = a / 2.0f;
        im[size_t (k)] = -b / 2.0f;
        re[size_t (n - k)] = a / 2.0f;
        im[size_t (n - k)] = b / 2.0f;
    }
    if constexpr (size == 512)
        fft512 (re.data(), im.data());
    else
        fft (re.data(), im.data(), n);
    return re;
}

} // namespace

std::array<float, 128> frameToWave128 (const float* frame)
{
    return synthesiseCycle<128> (frame, 63);
}

std::array<float, 512> frameToWave512 (const float* frame)
{
    return synthesiseCycle<512> (frame, 255);
}

float framePeak (const float* frame)
{
    if (frame == nullptr)
        return 0.0f;
    const auto cycle = synthesiseCycle<kPeakCycleLength> (frame, kHarmonics);
    float peak = 0.0f;
    for (const float sample : cycle)
        peak = std::max (peak, std::fabs (sample));
    return peak;
}

SpectralFrame buildFrame (const HarmonicFunction& harmonic)
{
    SpectralFrame frame (kFrameFloats, 0.0f);
    for (int k = 1; k <= kHarmonics; ++k)
    {
        const auto [a, b] = harmonic (k);
        frame[size_t (2 * (k - 1))] = float (a);
        frame[size_t (2 * (k - 1) + 1)] = float (b);
    }

    const float peak = framePeak (frame.data());
    // A function that is zero everywhere leaves a zero peak, and the frame stays zero instead of
    // being divided by it.
    if (peak > 0.0f)
        for (float& value : frame)
            value /= peak;
    return frame;
}

} // namespace Zarv
