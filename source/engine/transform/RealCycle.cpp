#include "engine/transform/RealCycle.h"

#include "engine/transform/Fft.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zarv
{
namespace
{
// One harmonic's two bins of the half-length spectrum (see packHalfSpectrum): X = a + i b,
// w^k = c + i s.
inline void packOne (float a, float b, float c, float s, float* low, float* high) noexcept
{
    low[0] = a * (1.0f - s) - b * c;
    low[1] = a * c + b * (1.0f - s);
    high[0] = a * (1.0f + s) + b * c;
    high[1] = a * c - b * (1.0f + s);
}

// With m = n / 2 and w = e^(2 pi i k / n), the even samples' spectrum holds X[k] at bin k and its
// conjugate at bin m - k; the odd samples' holds X[k] w^k and its conjugate there. Packed as
// even + i odd, interleaved:
//   Z[k]     = X[k] (1 + i w^k)
//   Z[m - k] = conj (X[k]) (1 + i conj (w^k))
// Bin 0 and every bin between the two bands are zero.
void packHalfSpectrum (const float* __restrict re, const float* __restrict im, int count,
                       const float* __restrict cosines, const float* __restrict sines, float* __restrict z,
                       int m) noexcept
{
    z[0] = 0.0f;
    z[1] = 0.0f;
    std::memset (z + 2 * (count + 1), 0, sizeof (float) * 2 * size_t (m - 2 * count - 1));
    float* const end = z + 2 * m;
    int k = 1;
#if defined(__SSE2__)
    const __m128 one = _mm_set1_ps (1.0f);
    for (; k + 3 <= count; k += 4)
    {
        const __m128 a = _mm_loadu_ps (re + k), b = _mm_loadu_ps (im + k);
        const __m128 c = _mm_loadu_ps (cosines + k), s = _mm_loadu_ps (sines + k);
        const __m128 ac = _mm_mul_ps (a, c), bc = _mm_mul_ps (b, c);
        const __m128 below = _mm_sub_ps (one, s), above = _mm_add_ps (one, s);
        const __m128 lowRe = _mm_sub_ps (_mm_mul_ps (a, below), bc);
        const __m128 lowIm = _mm_add_ps (ac, _mm_mul_ps (b, below));
        _mm_storeu_ps (z + 2 * k, _mm_unpacklo_ps (lowRe, lowIm));
        _mm_storeu_ps (z + 2 * k + 4, _mm_unpackhi_ps (lowRe, lowIm));
        // Bins m - k - 3 .. m - k lie backwards in memory.
        __m128 highRe = _mm_add_ps (_mm_mul_ps (a, above), bc);
        __m128 highIm = _mm_sub_ps (ac, _mm_mul_ps (b, above));
        highRe = _mm_shuffle_ps (highRe, highRe, _MM_SHUFFLE (0, 1, 2, 3));
        highIm = _mm_shuffle_ps (highIm, highIm, _MM_SHUFFLE (0, 1, 2, 3));
        float* const high = end - 2 * (k + 3);
        _mm_storeu_ps (high, _mm_unpacklo_ps (highRe, highIm));
        _mm_storeu_ps (high + 4, _mm_unpackhi_ps (highRe, highIm));
    }
#endif
    for (; k <= count; ++k)
        packOne (re[k], im[k], cosines[k], sines[k], z + 2 * k, end - 2 * k);
}
} // namespace

void fftRealCycle (const float* re, const float* im, int count, float* cycle, int n) noexcept
{
    if (n < 8 || n > (1 << kMaxFftOrder) || (n & (n - 1)) != 0 || count < 0 || 4 * count >= n)
        return;
    int order = 0;
    while ((1 << order) < n)
        ++order;
    const auto& table = fftTables()[size_t (order)];
    const int m = n / 2;
    alignas (64) float z[1 << kMaxFftOrder];
    packHalfSpectrum (re, im, count, table.cosines.data(), table.sines.data(), z, m);
    fftInterleaved (z, cycle, m);
}

} // namespace Zarv
