#include "engine/Fft.h"

#include <cmath>
#include <utility>

namespace Zarv
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;

FftTable makeTable (int order)
{
    const int n = 1 << order;
    FftTable table;
    table.bitReverse.resize (size_t (n));
    for (int i = 0; i < n; ++i)
    {
        int reversed = 0;
        for (int bit = 0; bit < order; ++bit)
            reversed |= ((i >> bit) & 1) << (order - 1 - bit);
        table.bitReverse[size_t (i)] = reversed;
    }

    table.cosines.resize (size_t (n / 2));
    table.sines.resize (size_t (n / 2));
    for (int j = 0; j < n / 2; ++j)
    {
        const double angle = kTwoPi * j / n;
        table.cosines[size_t (j)] = float (std::cos (angle));
        table.sines[size_t (j)] = float (std::sin (angle));
    }
    return table;
}

std::array<FftTable, kMaxFftOrder + 1> makeTables()
{
    std::array<FftTable, kMaxFftOrder + 1> tables;
    for (int order = 1; order <= kMaxFftOrder; ++order)
        tables[size_t (order)] = makeTable (order);
    return tables;
}

inline void butterfly (float& lowRe, float& lowIm, float& highRe, float& highIm, float c, float d) noexcept
{
    const float tr = c * highRe - d * highIm;
    const float ti = d * highRe + c * highIm;
    highRe = lowRe - tr;
    highIm = lowIm - ti;
    lowRe += tr;
    lowIm += ti;
}

void bitReversePermute (float* re, float* im, const int* reverse, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const int r = reverse[i];
        if (i < r)
        {
            std::swap (re[i], re[r]);
            std::swap (im[i], im[r]);
        }
    }
}

// The passes over blocks of 2 and of 4 touch each group of four elements on its own, so they
// run together while the group sits in registers (their inner loops are too short to pay).
void firstTwoPasses (float* re, float* im, int n, const FftTable& size2, const FftTable& size4) noexcept
{
    const float c1 = size2.cosines[0], d1 = size2.sines[0];
    const float c20 = size4.cosines[0], d20 = size4.sines[0];
    const float c21 = size4.cosines[1], d21 = size4.sines[1];
    for (int s = 0; s < n; s += 4)
    {
        float r0 = re[s], r1 = re[s + 1], r2 = re[s + 2], r3 = re[s + 3];
        float i0 = im[s], i1 = im[s + 1], i2 = im[s + 2], i3 = im[s + 3];
        butterfly (r0, i0, r1, i1, c1, d1);
        butterfly (r2, i2, r3, i3, c1, d1);
        butterfly (r0, i0, r2, i2, c20, d20);
        butterfly (r1, i1, r3, i3, c21, d21);
        re[s] = r0, re[s + 1] = r1, re[s + 2] = r2, re[s + 3] = r3;
        im[s] = i0, im[s + 1] = i1, im[s + 2] = i2, im[s + 3] = i3;
    }
}

// One pass over blocks of len = 2 * half. It needs the twiddles cos/sin(2 pi j / len); the
// table of size len holds exactly those values (the angle differs from the one at index
// j * n / len of the size-n table only by exact powers of two), so it is read contiguously and
// the inner loop vectorises.
void pass (float* __restrict re, float* __restrict im, int n, int half, const FftTable& twiddles) noexcept
{
    const float* __restrict cosines = twiddles.cosines.data();
    const float* __restrict sines = twiddles.sines.data();
    for (int start = 0; start < n; start += 2 * half)
    {
        float* __restrict lowRe = re + start;
        float* __restrict lowIm = im + start;
        float* __restrict highRe = lowRe + half;
        float* __restrict highIm = lowIm + half;
        for (int j = 0; j < half; ++j)
        {
            const float c = cosines[j];
            const float d = sines[j];
            const float xr = highRe[j];
            const float xi = highIm[j];
            const float tr = c * xr - d * xi;
            const float ti = d * xr + c * xi;
            highRe[j] = lowRe[j] - tr;
            highIm[j] = lowIm[j] - ti;
            lowRe[j] += tr;
            lowIm[j] += ti;
        }
    }
}

// The radix-2 transform of size 2^order, order >= 1.
inline void transform (float* re, float* im, int order) noexcept
{
    const auto& tables = fftTables();
    const int n = 1 << order;

    bitReversePermute (re, im, tables[size_t (order)].bitReverse.data(), n);
    if (order == 1)
    {
        pass (re, im, n, 1, tables[1]);
        return;
    }
    firstTwoPasses (re, im, n, tables[1], tables[2]);
    for (int m = 3; m <= order; ++m)
        pass (re, im, n, 1 << (m - 1), tables[size_t (m)]);
}

} // namespace

const std::array<FftTable, kMaxFftOrder + 1>& fftTables()
{
    static const auto tables = makeTables();
    return tables;
}

void fft (float* re, float* im, int n) noexcept
{
    // A size that is not a power of two in 2..2048 has no table; touching nothing is safer
    // than reading past one (and n = 1 is the identity anyway).
    if (n < 2 || n > (1 << kMaxFftOrder) || (n & (n - 1)) != 0)
        return;

    int order = 0;
    while ((1 << order) < n)
        ++order;
    transform (re, im, order);
}

void fft2048 (float* re, float* im) noexcept
{
    transform (re, im, 11);
}

void fft512 (float* re, float* im) noexcept
{
    transform (re, im, 9);
}

} // namespace Zarv
