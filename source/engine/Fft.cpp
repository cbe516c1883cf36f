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

// The radix-2 transform of size 2^order. A pass over blocks of length len needs the twiddles
// cos/sin(2 pi j / len); the table of size len holds exactly those values (the angle differs
// from the one at index j * n / len of the size-n table only by exact powers of two), so each
// pass reads its own table contiguously.
inline void transform (float* __restrict re, float* __restrict im, int order) noexcept
{
    const auto& tables = fftTables();
    const int n = 1 << order;

    const int* reverse = tables[size_t (order)].bitReverse.data();
    for (int i = 0; i < n; ++i)
    {
        const int r = reverse[i];
        if (i < r)
        {
            std::swap (re[i], re[r]);
            std::swap (im[i], im[r]);
        }
    }

    for (int pass = 1; pass <= order; ++pass)
    {
        const int half = 1 << (pass - 1);
        const int len = half * 2;
        const float* __restrict cosines = tables[size_t (pass)].cosines.data();
        const float* __restrict sines = tables[size_t (pass)].sines.data();

        for (int start = 0; start < n; start += len)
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
