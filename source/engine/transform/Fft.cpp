#include "engine/transform/Fft.h"

#include "engine/transform/FftwPlans.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include <utility>

namespace Zarv
{
namespace
{
// The vector helpers are always inlined, so that the eight-lane variant compiles them with its
// own instruction set and no vector ever crosses a call (which also makes GCC's note about the
// calling convention of wide vectors moot).
#if defined(__GNUC__)
#define ZARV_ALWAYS_INLINE __attribute__ ((always_inline)) inline
#pragma GCC diagnostic ignored "-Wpsabi"
#else
#define ZARV_ALWAYS_INLINE inline
#endif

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

// One butterfly of the radix-2 loop: the high element is turned by (c, d), then added to and
// subtracted from the low one. T is a float or a vector of floats.
template<typename T>
ZARV_ALWAYS_INLINE void butterfly (T& lowRe, T& lowIm, T& highRe, T& highIm, T c, T d) noexcept
{
    const T tr = c * highRe - d * highIm;
    const T ti = d * highRe + c * highIm;
    highRe = lowRe - tr;
    highIm = lowIm - ti;
    lowRe = lowRe + tr;
    lowIm = lowIm + ti;
}

template<typename V>
ZARV_ALWAYS_INLINE V load (const float* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

template<typename V>
ZARV_ALWAYS_INLINE void store (float* p, V v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

#if defined(__GNUC__)
typedef float Float4 __attribute__ ((vector_size (16)));
#else
typedef float Float4; // one lane: the same loops, unvectorised
#endif

// The transform as the plain loop: bit-reversed reordering, then one pass per doubling.
void plainTransform (float* __restrict re, float* __restrict im, int order) noexcept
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
        const float* cosines = tables[size_t (pass)].cosines.data();
        const float* sines = tables[size_t (pass)].sines.data();
        for (int start = 0; start < n; start += 2 * half)
            for (int j = 0; j < half; ++j)
                butterfly (re[start + j], im[start + j], re[start + j + half], im[start + j + half],
                           cosines[j], sines[j]);
    }
}

// A butterfly whose twiddle is exactly 1 (cos 0, sin 0): its product is the element itself,
// so it is left out. The results are the same values (a zero may differ in sign only).
ZARV_ALWAYS_INLINE void unitButterfly (float& lowRe, float& lowIm, float& highRe, float& highIm) noexcept
{
    const float tr = highRe;
    const float ti = highIm;
    highRe = lowRe - tr;
    highIm = lowIm - ti;
    lowRe = lowRe + tr;
    lowIm = lowIm + ti;
}

// Passes 1 and 2 on one group of four elements; only one of their four butterflies has a
// twiddle other than 1.
struct FirstTwoPasses
{
    float c21, d21;

    FirstTwoPasses() noexcept
    {
        const auto& tables = fftTables();
        c21 = tables[2].cosines[1], d21 = tables[2].sines[1];
    }

    ZARV_ALWAYS_INLINE void operator() (float& r0, float& i0, float& r1, float& i1, float& r2, float& i2,
                                        float& r3, float& i3) const noexcept
    {
        unitButterfly (r0, i0, r1, i1);
        unitButterfly (r2, i2, r3, i3);
        unitButterfly (r0, i0, r2, i2);
        butterfly (r1, i1, r3, i3, c21, d21);
    }
};

// Reorders by bit reversal into the work buffers and does passes 1 and 2 on each group of four.
void gatherFirstTwoPasses (const float* __restrict re, const float* __restrict im, float* __restrict outRe,
                           float* __restrict outIm, int order) noexcept
{
    const int n = 1 << order;
    const int* reverse = fftTables()[size_t (order)].bitReverse.data();
    const FirstTwoPasses passes;
    for (int q = 0; q < n; q += 4)
    {
        float r0 = re[reverse[q]], i0 = im[reverse[q]];
        float r1 = re[reverse[q + 1]], i1 = im[reverse[q + 1]];
        float r2 = re[reverse[q + 2]], i2 = im[reverse[q + 2]];
        float r3 = re[reverse[q + 3]], i3 = im[reverse[q + 3]];
        passes (r0, i0, r1, i1, r2, i2, r3, i3);
        outRe[q] = r0, outIm[q] = i0, outRe[q + 1] = r1, outIm[q + 1] = i1;
        outRe[q + 2] = r2, outIm[q + 2] = i2, outRe[q + 3] = r3, outIm[q + 3] = i3;
    }
}

// gatherFirstTwoPasses for input whose bins n/4 .. 3n/4 are zero: in bit-reversed order these
// are the middle two of every group of four, so only the outer two are read and the first two
// passes reduce to what remains of them (the same values, a zero may differ in sign).
void gatherFirstTwoPassesQuarterBand (const float* __restrict re, const float* __restrict im,
                                      float* __restrict outRe, float* __restrict outIm, int order) noexcept
{
    const int n = 1 << order;
    const int* reverse = fftTables()[size_t (order)].bitReverse.data();
    const FirstTwoPasses passes;
    for (int q = 0; q < n; q += 4)
    {
        const float r0 = re[reverse[q]], i0 = im[reverse[q]];
        const float r3 = re[reverse[q + 3]], i3 = im[reverse[q + 3]];
        const float tr = passes.c21 * -r3 - passes.d21 * -i3;
        const float ti = passes.d21 * -r3 + passes.c21 * -i3;
        outRe[q] = r0 + r3, outIm[q] = i0 + i3;
        outRe[q + 1] = r0 + tr, outIm[q + 1] = i0 + ti;
        outRe[q + 2] = r0 - r3, outIm[q + 2] = i0 - i3;
        outRe[q + 3] = r0 - tr, outIm[q + 3] = i0 - ti;
    }
}

// The pass over blocks of 2 half, then the pass over blocks of 4 half, on each group of four
// elements j, j + half, j + 2 half, j + 3 half that the two passes combine, V's lanes at a
// time (half must be a multiple of them).
template<typename V>
ZARV_ALWAYS_INLINE void twoPasses (float* __restrict re, float* __restrict im, int n, const FftTable& first,
                                   const FftTable& second, int half) noexcept
{
    constexpr int lanes = int (sizeof (V) / sizeof (float));
    const int len = 2 * half;
    for (int start = 0; start < n; start += 2 * len)
    {
        float* r = re + start;
        float* i = im + start;
        for (int j = 0; j < half; j += lanes)
        {
            V r0 = load<V> (r + j), i0 = load<V> (i + j);
            V r1 = load<V> (r + j + half), i1 = load<V> (i + j + half);
            V r2 = load<V> (r + j + len), i2 = load<V> (i + j + len);
            V r3 = load<V> (r + j + len + half), i3 = load<V> (i + j + len + half);
            const V c = load<V> (first.cosines.data() + j), d = load<V> (first.sines.data() + j);
            butterfly (r0, i0, r1, i1, c, d);
            butterfly (r2, i2, r3, i3, c, d);
            butterfly (r0, i0, r2, i2, load<V> (second.cosines.data() + j),
                       load<V> (second.sines.data() + j));
            butterfly (r1, i1, r3, i3, load<V> (second.cosines.data() + j + half),
                       load<V> (second.sines.data() + j + half));
            store (r + j, r0), store (i + j, i0), store (r + j + half, r1), store (i + j + half, i1);
            store (r + j + len, r2), store (i + j + len, i2);
            store (r + j + len + half, r3), store (i + j + len + half, i3);
        }
    }
}

// A single pass over blocks of 2 half, V's lanes at a time.
template<typename V>
ZARV_ALWAYS_INLINE void onePass (float* __restrict re, float* __restrict im, int n, const FftTable& table,
                                 int half) noexcept
{
    constexpr int lanes = int (sizeof (V) / sizeof (float));
    for (int start = 0; start < n; start += 2 * half)
    {
        float* r = re + start;
        float* i = im + start;
        for (int j = 0; j < half; j += lanes)
        {
            V r0 = load<V> (r + j), i0 = load<V> (i + j);
            V r1 = load<V> (r + j + half), i1 = load<V> (i + j + half);
            butterfly (r0, i0, r1, i1, load<V> (table.cosines.data() + j), load<V> (table.sines.data() + j));
            store (r + j, r0), store (i + j, i0), store (r + j + half, r1), store (i + j + half, i1);
        }
    }
}

// Passes 3 .. order, two at a time, on lanes of V from the pass whose half-length fits them.
template<typename V>
ZARV_ALWAYS_INLINE void laterPasses (float* __restrict re, float* __restrict im, int order) noexcept
{
    constexpr int lanes = int (sizeof (V) / sizeof (float));
    const auto& tables = fftTables();
    const int n = 1 << order;
    int pass = 3;
    for (; pass + 1 <= order; pass += 2)
    {
        const int half = 1 << (pass - 1);
        if (half >= lanes)
            twoPasses<V> (re, im, n, tables[size_t (pass)], tables[size_t (pass + 1)], half);
        else
            twoPasses<Float4> (re, im, n, tables[size_t (pass)], tables[size_t (pass + 1)], half);
    }
    if (pass == order)
    {
        const int half = 1 << (pass - 1);
        if (half >= lanes)
            onePass<V> (re, im, n, tables[size_t (pass)], half);
        else
            onePass<Float4> (re, im, n, tables[size_t (pass)], half);
    }
}

void laterPassesPortable (float* __restrict re, float* __restrict im, int order) noexcept
{
    laterPasses<Float4> (re, im, order);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Eight lanes where the processor has them: the same operations on every element, so the
// results do not depend on which variant runs.
typedef float Float8 __attribute__ ((vector_size (32)));

__attribute__ ((target ("avx"))) void laterPassesAvx (float* __restrict re, float* __restrict im,
                                                      int order) noexcept
{
    laterPasses<Float8> (re, im, order);
}

bool hasAvx() noexcept
{
    static const bool avx = __builtin_cpu_supports ("avx");
    return avx;
}
#endif

void laterPassesBest (float* __restrict re, float* __restrict im, int order) noexcept;

// The radix-2 transform of size 2^order, computed pass by pass exactly as the plain loop of
// butterflies does (the same products and sums on every element, so the results are the same
// to the bit), but arranged for speed: the bit-reversed reordering is a gather into a scratch
// buffer that also does the first two passes, and the remaining passes go two at a time on
// vector lanes, so every element is loaded and stored once per pair of passes.
//
// A pass over blocks of length len needs the twiddles cos/sin(2 pi j / len); the table of size
// len holds exactly those values (the angle differs from the one at index j * n / len of the
// size-n table only by exact powers of two), so each pass reads its own table contiguously.
inline void transform (float* __restrict re, float* __restrict im, int order) noexcept
{
    const int n = 1 << order;
    if (order < 3)
    {
        plainTransform (re, im, order);
        return;
    }

    alignas (32) float workRe[1 << kMaxFftOrder];
    alignas (32) float workIm[1 << kMaxFftOrder];
    gatherFirstTwoPasses (re, im, workRe, workIm, order);
    laterPassesBest (workRe, workIm, order);

    std::memcpy (re, workRe, sizeof (float) * size_t (n));
    std::memcpy (im, workIm, sizeof (float) * size_t (n));
}

void laterPassesBest (float* __restrict re, float* __restrict im, int order) noexcept
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (hasAvx())
    {
        laterPassesAvx (re, im, order);
        return;
    }
#endif
    laterPassesPortable (re, im, order);
}

// The order m of n = 2^m for the sizes the transforms serve (2 .. 2048), otherwise -1.
int orderOf (int n) noexcept
{
    if (n < 2 || n > (1 << kMaxFftOrder) || (n & (n - 1)) != 0)
        return -1;
    int order = 0;
    while ((1 << order) < n)
        ++order;
    return order;
}

std::atomic<bool> ownImplementationChosen{false};

bool libraryServes() noexcept
{
    return !ownImplementationChosen.load (std::memory_order_relaxed) && fftwAvailable();
}

void ownTransformOutOfPlace (const float* re, const float* im, float* outRe, float* outIm, int order) noexcept
{
    const int n = 1 << order;
    if (order < 3)
    {
        std::memcpy (outRe, re, sizeof (float) * size_t (n));
        std::memcpy (outIm, im, sizeof (float) * size_t (n));
        plainTransform (outRe, outIm, order);
        return;
    }
    gatherFirstTwoPasses (re, im, outRe, outIm, order);
    laterPassesBest (outRe, outIm, order);
}

// In place through the library's out-of-place plan and a scratch buffer: its in-place plans are
// slower than this.
bool libraryTransformInPlace (float* re, float* im, int order) noexcept
{
    alignas (64) float workRe[1 << kMaxFftOrder];
    alignas (64) float workIm[1 << kMaxFftOrder];
    if (!fftwTransform (re, im, workRe, workIm, order))
        return false;
    std::memcpy (re, workRe, sizeof (float) << order);
    std::memcpy (im, workIm, sizeof (float) << order);
    return true;
}

void transformInPlace (float* re, float* im, int order) noexcept
{
    if (libraryServes() && libraryTransformInPlace (re, im, order))
        return;
    transform (re, im, order);
}

} // namespace

const std::array<FftTable, kMaxFftOrder + 1>& fftTables()
{
    // The library's plans are made with the tables: the engine asks for these when it is
    // prepared, so no plan is ever made on the audio thread.
    static const auto tables = []
    {
        prepareFftw();
        return makeTables();
    }();
    return tables;
}

void setFftImplementation (FftImplementation implementation) noexcept
{
    ownImplementationChosen.store (implementation == FftImplementation::own, std::memory_order_relaxed);
}

FftImplementation fftImplementation() noexcept
{
    return libraryServes() ? FftImplementation::library : FftImplementation::own;
}

void fft (const float* re, const float* im, float* outRe, float* outIm, int n) noexcept
{
    const int order = orderOf (n);
    if (order < 0)
        return;
    if (libraryServes() && fftwTransform (re, im, outRe, outIm, order))
        return;
    ownTransformOutOfPlace (re, im, outRe, outIm, order);
}

void fft (float* re, float* im, int n) noexcept
{
    // A size that is not a power of two in 2..2048 has no table; touching nothing is safer
    // than reading past one (and n = 1 is the identity anyway).
    const int order = orderOf (n);
    if (order >= 0)
        transformInPlace (re, im, order);
}

void fftInterleaved (const float* in, float* out, int n) noexcept
{
    const int order = orderOf (n);
    if (order < 0)
        return;
    if (libraryServes() && fftwInterleavedTransform (in, out, order))
        return;
    alignas (64) float re[1 << kMaxFftOrder], im[1 << kMaxFftOrder];
    alignas (64) float outRe[1 << kMaxFftOrder], outIm[1 << kMaxFftOrder];
    for (int i = 0; i < n; ++i)
    {
        re[i] = in[2 * i];
        im[i] = in[2 * i + 1];
    }
    ownTransformOutOfPlace (re, im, outRe, outIm, order);
    for (int i = 0; i < n; ++i)
    {
        out[2 * i] = outRe[i];
        out[2 * i + 1] = outIm[i];
    }
}

void fftQuarterBand (const float* re, const float* im, float* outRe, float* outIm, int n) noexcept
{
    // The library's full transform is faster than the own one's shortcut.
    const int order = orderOf (n);
    if (order < 3 || libraryServes())
    {
        fft (re, im, outRe, outIm, n);
        return;
    }
    gatherFirstTwoPassesQuarterBand (re, im, outRe, outIm, order);
    laterPassesBest (outRe, outIm, order);
}

void fft2048 (float* re, float* im) noexcept
{
    transformInPlace (re, im, 11);
}

void fft512 (float* re, float* im) noexcept
{
    transformInPlace (re, im, 9);
}

} // namespace Zarv
