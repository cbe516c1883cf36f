/*
 * Runs the per-frame inner loops of a resynthesis voice. They interpolate partials between two
 * analysis frames, map each partial's log2 pitch to a fractional row of a channel map and read an
 * interpolated gain there, and pack harmonic and noise partials into the bins of an n-point
 * spectrum. They also draw random phases and mix two stored cycles in a crossfade. Where a wide
 * AVX2 form exists and the CPU has it, it runs first and returns the index it stopped at; an SSE2
 * loop then takes four at a time from there, and a scalar loop finishes. Partial arrays are used
 * from index 1 to count inclusive.
 */
#include "engine/voices/ResynthesisKernels.h"

#include "engine/transform/XorShift32.h"
#include "engine/voices/ChannelMap.h"
#include "engine/voices/WideKernels.h"

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// Set whenever SSE2 intrinsics can be used; x64 MSVC does not define __SSE2__ but always has SSE2.
#define ZARV_SSE2 1
#endif

namespace Zarv
{
namespace
{
// A pitch y equal to this gives an absolute map position of 0.
constexpr float kLog2Of20Hz = 4.321928f; // the map's bottom row
// The map spans ten octaves, so absolute position 1 is 20 Hz times 1024, about 20.5 kHz.
constexpr float kMapOctaves = 10.0f;
// Positions 0..1 are scaled by this to a fractional row in 0..kChannelMapRows - 1.
constexpr float kTopRow = float (kChannelMapRows - 1);

// The scalar forms; the vector forms below do the same operations lane by lane, so both give
// the same results to the bit.
inline void interpolateOne (const float* A, const float* B, float t, int k, float* a, float* b,
                            float* magnitude)
{
    // A and B hold (a, b) pairs interleaved from partial 1, so partial k starts at element 2(k-1);
    // partial 3 reads elements 4 and 5.
    const int i = 2 * (k - 1);
    a[k] = A[i] + t * (B[i] - A[i]);
    b[k] = A[i + 1] + t * (B[i + 1] - A[i + 1]);
    magnitude[k] = std::sqrt (a[k] * a[k] + b[k] * b[k]);
}

// Turns a log2 frequency into a fractional map row. keytrack blends the absolute position (0 at 20
// Hz) with a position relative to the voice pitch, offset by one octave so the voice's own pitch
// lands at 0.1; rowOffset then shifts the blend. With keytrack 0 and rowOffset 0, y = kLog2Of20Hz
// + 5 (640 Hz) gives p = 0.5, the middle row.
inline float rowOf (const RowReading& reading, float y) noexcept
{
    const float absolute = (y - kLog2Of20Hz) / kMapOctaves;
    const float relative = (y - reading.log2Voice + 1.0f) / kMapOctaves;
    const float p = absolute + (relative - absolute) * reading.keytrack + reading.rowOffset;
    const float row = p * kTopRow;
    return row > 0.0f ? (row < kTopRow ? row : kTopRow) : 0.0f; // NaN reads the bottom row
}

// Interpolates between row r0 and the one above; at the top row r1 stays at r0 so nothing past the
// table is read. row must lie in 0..kTopRow, as rowOf leaves it: row 2.25 gives 0.75 of row 2 plus
// 0.25 of row 3.
inline float gainAtRow (const float* rowGain, float row) noexcept
{
    const int r0 = int (row);
    const int r1 = r0 < kChannelMapRows - 1 ? r0 + 1 : kChannelMapRows - 1;
    const float fr = row - float (r0);
    return (1.0f - fr) * rowGain[r0] + fr * rowGain[r1];
}

// Adds one partial to a spectrum carrying two real signals. Bin k gets the left spectrum plus i
// times the right, and bin n - k gets its conjugate-symmetric counterpart. The inverse transform's
// real part is then the left signal and its imaginary part the right. Negating b conjugates the
// partial's (a, b) value before the weighting by wT and the gain g.
inline void packOne (float a, float b, float g, float wT, float gL, float gR, float& lowRe, float& lowIm,
                     float& highRe, float& highIm) noexcept
{
    const float ap = a * wT;
    const float bp = -b * wT;
    const float cL = gL * g;
    const float cR = gR * g;
    lowRe += ap * cL - bp * cR;
    lowIm += ap * cR + bp * cL;
    highRe += ap * cL + bp * cR;
    highIm += ap * cR - bp * cL;
}
} // namespace

// Single-row entry to rowOf for callers outside this file.
float mapRow (const RowReading& reading, float y) noexcept
{
    return rowOf (reading, y);
}

void interpolateFrame (const float* A, const float* B, float t, int count, float* a, float* b,
                       float* magnitude) noexcept
{
    // Partials start at 1; the wide form, when it runs, returns the first partial it left undone.
    int k = 1;
#ifdef ZARV_WIDE_KERNELS
    if (hasAvx2())
        k = interpolateFrameAvx2 (A, B, t, count, a, b, magnitude);
#endif
#ifdef ZARV_SSE2
    const __m128 tt = _mm_set1_ps (t);
    // Four partials a step: eight interleaved floats are split by the shuffles into their even (a)
    // and odd (b) elements.
    for (; k + 3 <= count; k += 4)
    {
        const int i = 2 * (k - 1);
        const __m128 A0 = _mm_loadu_ps (A + i), A1 = _mm_loadu_ps (A + i + 4);
        const __m128 B0 = _mm_loadu_ps (B + i), B1 = _mm_loadu_ps (B + i + 4);
        const __m128 aA = _mm_shuffle_ps (A0, A1, _MM_SHUFFLE (2, 0, 2, 0));
        const __m128 bA = _mm_shuffle_ps (A0, A1, _MM_SHUFFLE (3, 1, 3, 1));
        const __m128 aB = _mm_shuffle_ps (B0, B1, _MM_SHUFFLE (2, 0, 2, 0));
        const __m128 bB = _mm_shuffle_ps (B0, B1, _MM_SHUFFLE (3, 1, 3, 1));
        const __m128 av = _mm_add_ps (aA, _mm_mul_ps (tt, _mm_sub_ps (aB, aA)));
        const __m128 bv = _mm_add_ps (bA, _mm_mul_ps (tt, _mm_sub_ps (bB, bA)));
        _mm_storeu_ps (a + k, av);
        _mm_storeu_ps (b + k, bv);
        _mm_storeu_ps (magnitude + k, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (av, av), _mm_mul_ps (bv, bv))));
    }
#endif
    // Finishes the up to three partials left over, or all of them without SSE2.
    for (; k <= count; ++k)
        interpolateOne (A, B, t, k, a, b, magnitude);
}

// Fills rowGain[first..last] by crossfading two map columns whose bytes index dbTable: fraction 0
// gives column0 alone, 1 gives column1 alone. Entries outside first..last are not written.
void columnGains (const std::uint8_t* column0, const std::uint8_t* column1, const float* dbTable,
                  float fraction, int first, int last, float* rowGain) noexcept
{
    int r = first;
#ifdef ZARV_WIDE_KERNELS
    if (hasAvx2())
        r = columnGainsAvx2 (column0, column1, dbTable, fraction, first, last, rowGain);
#endif
    for (; r <= last; ++r)
        rowGain[r] = (1.0f - fraction) * dbTable[column0[r]] + fraction * dbTable[column1[r]];
}

// Fills rows[1..count] with rowOf of log2Base + log2k[k], so log2k gives each partial's offset in
// octaves from the base pitch.
void mapRows (const RowReading& reading, float log2Base, const float* log2k, int count, float* rows) noexcept
{
    int k = 1;
#ifdef ZARV_SSE2
    const __m128 base = _mm_set1_ps (log2Base);
    const __m128 bottom = _mm_set1_ps (kLog2Of20Hz);
    const __m128 octaves = _mm_set1_ps (kMapOctaves);
    const __m128 voice = _mm_set1_ps (reading.log2Voice);
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 keytrack = _mm_set1_ps (reading.keytrack);
    const __m128 offset = _mm_set1_ps (reading.rowOffset);
    const __m128 top = _mm_set1_ps (kTopRow);
    for (; k + 3 <= count; k += 4)
    {
        const __m128 y = _mm_add_ps (base, _mm_loadu_ps (log2k + k));
        // True division, as in the scalar form, rather than a reciprocal multiply, so the two
        // forms agree.
        const __m128 absolute = _mm_div_ps (_mm_sub_ps (y, bottom), octaves);
        const __m128 relative = _mm_div_ps (_mm_add_ps (_mm_sub_ps (y, voice), one), octaves);
        const __m128 p = _mm_add_ps (
            _mm_add_ps (absolute, _mm_mul_ps (_mm_sub_ps (relative, absolute), keytrack)), offset);
        // max(row, 0) takes 0 for NaN, like the scalar form's comparisons.
        _mm_storeu_ps (rows + k, _mm_min_ps (_mm_max_ps (_mm_mul_ps (p, top), _mm_setzero_ps()), top));
    }
#endif
    for (; k <= count; ++k)
        rows[k] = rowOf (reading, log2Base + log2k[k]);
}

// Reads gainAtRow for every partial's row. rows must lie in 0..kTopRow, as mapRows leaves them;
// otherwise the truncated indices fall outside rowGain.
void gainsAtRows (const float* rowGain, const float* rows, int count, float* gains) noexcept
{
    int k = 1;
#ifdef ZARV_WIDE_KERNELS
    if (hasAvx2())
        k = gainsAtRowsAvx2 (rowGain, rows, count, gains);
#endif
#ifdef ZARV_SSE2
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128i lastRow = _mm_set1_epi32 (kChannelMapRows - 1);
    alignas (16) int low[4], high[4];
    for (; k + 3 <= count; k += 4)
    {
        const __m128 row = _mm_loadu_ps (rows + k);
        const __m128i r0 = _mm_cvttps_epi32 (row);
        const __m128i next = _mm_add_epi32 (r0, _mm_set1_epi32 (1));
        // Picks r0 + 1 in lanes where r0 is below the last row and the last row elsewhere, the
        // lane-wise form of gainAtRow's choice.
        const __m128i r1 = _mm_or_si128 (_mm_and_si128 (_mm_cmplt_epi32 (r0, lastRow), next),
                                         _mm_andnot_si128 (_mm_cmplt_epi32 (r0, lastRow), lastRow));
        const __m128 fr = _mm_sub_ps (row, _mm_cvtepi32_ps (r0));
        // SSE2 has no gather, so the indices go through aligned stack arrays and the table is read
        // one lane at a time.
        _mm_store_si128 (reinterpret_cast<__m128i*> (low), r0);
        _mm_store_si128 (reinterpret_cast<__m128i*> (high), r1);
        const __m128 g0 = _mm_setr_ps (rowGain[low[0]], rowGain[low[1]], rowGain[low[2]], rowGain[low[3]]);
        const __m128 g1 =
            _mm_setr_ps (rowGain[high[0]], rowGain[high[1]], rowGain[high[2]], rowGain[high[3]]);
        _mm_storeu_ps (gains + k, _mm_add_ps (_mm_mul_ps (_mm_sub_ps (one, fr), g0), _mm_mul_ps (fr, g1)));
    }
#endif
    for (; k <= count; ++k)
        gains[k] = gainAtRow (rowGain, rows[k]);
}

// Mono form of the packing: writes, rather than adds, the conjugated and weighted partial into
// re[k] and im[k] only, with gains below minGain muted.
void packHarmonics (const float* __restrict a, const float* __restrict b, const float* __restrict gains,
                    int count, float minGain, float wT, float* __restrict re, float* __restrict im) noexcept
{
    for (int k = 1; k <= count; ++k)
    {
        const float g = gains[k] < minGain ? 0.0f : gains[k];
        re[k] = a[k] * wT * g;
        im[k] = -b[k] * wT * g;
    }
}

// Adds every partial from 1 to count into bins k and n - k of re and im, as packOne does, with
// gains below minGain muted; n is the transform length.
void packStereoHarmonics (const float* a, const float* b, const float* gains, int count, float minGain,
                          float wT, float gL, float gR, float* re, float* im, int n) noexcept
{
    int k = 1;
#ifdef ZARV_WIDE_KERNELS
    if (hasAvx2())
        k = packStereoHarmonicsAvx2 (a, b, gains, count, minGain, wT, gL, gR, re, im, n);
#endif
#ifdef ZARV_SSE2
    const __m128 w = _mm_set1_ps (wT);
    const __m128 left = _mm_set1_ps (gL);
    const __m128 right = _mm_set1_ps (gR);
    const __m128 threshold = _mm_set1_ps (minGain);
    const __m128 signBit = _mm_set1_ps (-0.0f);
    for (; k + 3 <= count; k += 4)
    {
        __m128 g = _mm_loadu_ps (gains + k);
        g = _mm_andnot_ps (_mm_cmplt_ps (g, threshold), g); // quieter than the threshold: 0
        const __m128 ap = _mm_mul_ps (_mm_loadu_ps (a + k), w);
        // XOR with -0.0 flips only the sign bit, giving -b in every lane.
        const __m128 bp = _mm_mul_ps (_mm_xor_ps (_mm_loadu_ps (b + k), signBit), w);
        const __m128 cL = _mm_mul_ps (left, g);
        const __m128 cR = _mm_mul_ps (right, g);
        const __m128 apL = _mm_mul_ps (ap, cL), bpR = _mm_mul_ps (bp, cR);
        const __m128 apR = _mm_mul_ps (ap, cR), bpL = _mm_mul_ps (bp, cL);
        _mm_storeu_ps (re + k, _mm_add_ps (_mm_loadu_ps (re + k), _mm_sub_ps (apL, bpR)));
        _mm_storeu_ps (im + k, _mm_add_ps (_mm_loadu_ps (im + k), _mm_add_ps (apR, bpL)));
        // Bins n - k - 3 .. n - k lie backwards in memory.
        const __m128 highRe = _mm_add_ps (apL, bpR);
        const __m128 highIm = _mm_sub_ps (apR, bpL);
        // Lane j, partial k + j, belongs in bin n - k - j, so the four mirrored bins start at n -
        // k - 3 and the lanes are reversed before adding. For k = 1 and n = 64, bins 60..63
        // receive partials 4..1.
        float* mirrorRe = re + n - k - 3;
        float* mirrorIm = im + n - k - 3;
        _mm_storeu_ps (mirrorRe, _mm_add_ps (_mm_loadu_ps (mirrorRe),
                                             _mm_shuffle_ps (highRe, highRe, _MM_SHUFFLE (0, 1, 2, 3))));
        _mm_storeu_ps (mirrorIm, _mm_add_ps (_mm_loadu_ps (mirrorIm),
                                             _mm_shuffle_ps (highIm, highIm, _MM_SHUFFLE (0, 1, 2, 3))));
    }
#endif
    for (; k <= count; ++k)
    {
        const float g = gains[k] < minGain ? 0.0f : gains[k];
        packOne (a[k], b[k], g, wT, gL, gR, re[k], im[k], re[n - k], im[n - k]);
    }
}

// Works out a noise level per partial from magnitude read at the fractional position k *
// inverseMult, ramping from 0 below partial 1. A level that is not positive, is NaN, or whose gain
// is below minGain gets skipped; a null gains applies no gain. drawIndex[k] counts the kept
// partials before k, giving each kept partial its own pair of draws, and the return value is the
// number kept.
int noiseLevels (const float* magnitude, int count, float inverseMult, float amount, const float* gains,
                 float minGain, float skipped, float* level, std::int32_t* drawIndex) noexcept
{
    // Partial 0 never sounds; the eight-lane form works it out with the others.
    level[0] = skipped;
    drawIndex[0] = 0;
    int k = 1;
    int kept = 0;
#ifdef ZARV_WIDE_KERNELS
    if (hasAvx2())
        k = noiseLevelsAvx2 (magnitude, count, inverseMult, amount, gains, minGain, skipped, level, drawIndex,
                             kept);
#endif
    for (; k <= count; ++k)
    {
        const float d = float (k) * inverseMult; // exact: the spacing is a power of two
        const int below = int (d);
        const float fraction = d - float (below);
        // With inverseMult 0.25, k = 2 gives d = 0.5 and half of magnitude[1], and k = 6 gives d =
        // 1.5, midway between magnitude[1] and magnitude[2]. magnitude is read up to index
        // int(count * inverseMult) + 1.
        const float m = below == 0 ? magnitude[1] * d
                                   : magnitude[below] + fraction * (magnitude[below + 1] - magnitude[below]);
        const float v = m * amount;
        // A negated comparison, so NaN levels are skipped as well.
        if (!(v > 0.0f))
            level[k] = skipped;
        else if (gains != nullptr)
            level[k] = gains[k] < minGain ? skipped : v * gains[k];
        else
            level[k] = v;
        // Counted only after being stored, so the first kept partial gets index 0.
        drawIndex[k] = kept;
        kept += level[k] != skipped ? 1 : 0;
    }
    return kept;
}

// Fills four kSize tables in double precision and stores them as float. Coarse angles step by
// 2π/kSize round the whole circle. Fine angles step by 2π/kSize² up to just under one coarse step,
// so the fine table subdivides the gap between neighbouring coarse entries.
UnitCircle::UnitCircle()
{
    constexpr double twoPi = 6.283185307179586;
    for (int i = 0; i < kSize; ++i)
    {
        const double coarse = twoPi * i / kSize;
        const double fine = twoPi * i / (double (kSize) * kSize);
        coarseCos[size_t (i)] = float (std::cos (coarse));
        coarseSin[size_t (i)] = float (std::sin (coarse));
        fineCos[size_t (i)] = float (std::cos (fine));
        fineSin[size_t (i)] = float (std::sin (fine));
    }
}

// Built once at static initialisation and shared by addNoisePartials and its wide form.
const UnitCircle unitCircle;

// Fills draws[0..count) with successive XorShift32 outputs and returns the generator state to seed
// the next call; with count 0 the given state comes back.
std::uint32_t drawRandom (std::uint32_t state, int count, std::uint32_t* draws) noexcept
{
    int i = 0;
#ifdef ZARV_WIDE_KERNELS
    if (hasAvx2())
        i = drawRandomAvx2 (state, count, draws);
#endif
    // The scalar part resumes from the last draw the wide form wrote, or from state when it wrote
    // none.
    XorShift32 generator{i > 0 ? draws[i - 1] : state};
    for (; i < count; ++i)
        draws[i] = generator.nextBits();
    return generator.state;
}

// Adds each kept noise partial into bins k and n - k with packOne's two-signal packing. The left
// channel gets level times gL at one random phase and the right gets level times gR at a second
// phase. Each phase is the low 24 bits of one draw in the partial's pair. draws must hold two
// entries per partial kept by the noiseLevels call that produced level and drawIndex.
void addNoisePartials (const float* level, const std::uint32_t* draws, const std::int32_t* drawIndex,
                       int count, float skipped, float gL, float gR, float* re, float* im, int n) noexcept
{
    int k = 1;
#ifdef ZARV_WIDE_KERNELS
    if (hasAvx2())
        k = addNoisePartialsAvx2 (unitCircle, level, draws, drawIndex, count, skipped, gL, gR, re, im, n);
#endif
    for (; k <= count; ++k)
    {
        const float v = level[k];
        // Compares with the exact value noiseLevels stored for muted partials.
        if (v == skipped)
            continue;
        float cos1, sin1, cos2, sin2;
        const std::uint32_t* pair = draws + 2 * drawIndex[k];
        unitCircle.cosSin (pair[0] & 0xFFFFFFu, cos1, sin1);
        unitCircle.cosSin (pair[1] & 0xFFFFFFu, cos2, sin2);
        const float L = v * gL;
        const float R = v * gR;
        re[k] += L * cos1 - R * sin2;
        im[k] += L * sin1 + R * cos2;
        re[n - k] += L * cos1 + R * sin2;
        im[n - k] += R * cos2 - L * sin1;
    }
}

namespace
{
// Phase bits below the index are cut to 24, the float significand width, so the fraction converts
// exactly; kFractionScale maps them into 0..1.
constexpr int kFractionBits = 24;
constexpr float kFractionScale = 1.0f / float (1 << kFractionBits);

// The cycle's left and right values at a phase, interpolated linearly between the index that
// the phase's top bits give and the next one.
inline void readOne (const CycleView& cycle, std::uint64_t phase, float& l, float& r) noexcept
{
    // The top log2Length bits of the 64-bit phase pick the sample: with log2Length 11 the index is
    // phase >> 53, and the fraction comes from the next 24 bits. index + 1 is read too, so each
    // channel holds 2^log2Length + 1 samples.
    const auto index = size_t (phase >> (64 - cycle.log2Length));
    const auto fraction =
        float (std::uint32_t ((phase << cycle.log2Length) >> (64 - kFractionBits))) * kFractionScale;
    l = cycle.left[index] + fraction * (cycle.left[index + 1] - cycle.left[index]);
    // Equal pointers mark a mono cycle, whose left reading is reused for the right.
    r = cycle.right == cycle.left
            ? l
            : cycle.right[index] + fraction * (cycle.right[index + 1] - cycle.right[index]);
}

#ifdef ZARV_SSE2
// The low 32 bits of the four 64-bit lanes of a and b, in order.
inline __m128i lowHalves (__m128i a, __m128i b) noexcept
{
    // Each shuffle packs dwords 0 and 2 of its input, the low halves of its two 64-bit lanes, into
    // its bottom 64 bits; the unpack joins the two.
    return _mm_unpacklo_epi64 (_mm_shuffle_epi32 (a, _MM_SHUFFLE (2, 0, 2, 0)),
                               _mm_shuffle_epi32 (b, _MM_SHUFFLE (2, 0, 2, 0)));
}

// The values at the four indices and at the indices after them: each pair is one 64-bit load.
inline void neighbours (const float* channel, const int* index, __m128& at, __m128& after) noexcept
{
    // Loads channel[i] and channel[i + 1] together into the low two lanes.
    const auto pair = [channel] (int i)
    { return _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (channel + i)); };
    const __m128 first = _mm_movelh_ps (pair (index[0]), pair (index[1]));
    const __m128 second = _mm_movelh_ps (pair (index[2]), pair (index[3]));
    // first and second hold (value, next) pairs for indices 0-1 and 2-3; even lanes give the
    // values at the indices, odd lanes the values after.
    at = _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0));
    after = _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1));
}

// The indices and interpolation fractions of four phases, held in two pairs of 64-bit lanes,
// in a cycle of 2^log2Length samples (as readOne computes them).
inline void positions (int log2Length, __m128i phases01, __m128i phases23, int* index,
                       __m128& fraction) noexcept
{
    // The variable 64-bit shifts take their count from the low 64 bits of a register.
    const __m128i indexShift = _mm_cvtsi32_si128 (64 - log2Length);
    const __m128i fractionShift = _mm_cvtsi32_si128 (log2Length);
    _mm_store_si128 (reinterpret_cast<__m128i*> (index),
                     lowHalves (_mm_srl_epi64 (phases01, indexShift), _mm_srl_epi64 (phases23, indexShift)));
    // Shifting left by log2Length drops the index bits and shifting right by 40 keeps the next 24,
    // small enough for an exact signed 32-bit conversion.
    const __m128i bits =
        lowHalves (_mm_srli_epi64 (_mm_sll_epi64 (phases01, fractionShift), 64 - kFractionBits),
                   _mm_srli_epi64 (_mm_sll_epi64 (phases23, fractionShift), 64 - kFractionBits));
    fraction = _mm_mul_ps (_mm_cvtepi32_ps (bits), _mm_set1_ps (kFractionScale));
}

// readOne at four positions.
inline void readFour (const CycleView& cycle, const int* index, __m128 fraction, __m128& l,
                      __m128& r) noexcept
{
    __m128 l0, l1;
    neighbours (cycle.left, index, l0, l1);
    l = _mm_add_ps (l0, _mm_mul_ps (fraction, _mm_sub_ps (l1, l0)));
    if (cycle.right == cycle.left)
    {
        r = l;
        return;
    }
    __m128 r0, r1;
    neighbours (cycle.right, index, r0, r1);
    r = _mm_add_ps (r0, _mm_mul_ps (fraction, _mm_sub_ps (r1, r0)));
}
#endif

// Mixes count samples of a crossfade into mixLeft and mixRight. Each sample reads both cycles at
// the same 64-bit phase and weights each reading by wOut[i] or wIn[i] and that cycle's channel
// gains. The sum is scaled by level and added to the mix. Phase spans one cycle over its full
// 64-bit range, so cycles of different lengths stay in step. The template flags remove reads of an
// absent cycle, and phase is left count steps further on.
template<bool hasOld, bool hasNew>
void playCrossFadeOf (const CycleView& fadingOut, const CycleView& fadingIn, std::uint64_t& phase,
                      std::uint64_t step, const float* wOut, const float* wIn, float level, float* mixLeft,
                      float* mixRight, int count) noexcept
{
    int i = 0;
#ifdef ZARV_SSE2
    // Lane order is phase, phase + step in one register and phase + 2 step, phase + 3 step in the
    // other.
    __m128i phases01 = _mm_set_epi64x (std::int64_t (phase + step), std::int64_t (phase));
    __m128i phases23 = _mm_set_epi64x (std::int64_t (phase + 3 * step), std::int64_t (phase + 2 * step));
    const __m128i step4 = _mm_set1_epi64x (std::int64_t (4 * step));
    const __m128 gain = _mm_set1_ps (level);
    const __m128 oldGainL = _mm_set1_ps (fadingOut.gainLeft), oldGainR = _mm_set1_ps (fadingOut.gainRight);
    const __m128 newGainL = _mm_set1_ps (fadingIn.gainLeft), newGainR = _mm_set1_ps (fadingIn.gainRight);
    // Equal lengths give equal indices and fractions, so positions runs only once for both cycles.
    const bool sameLength = hasOld && fadingOut.log2Length == fadingIn.log2Length;
    // One stored cycle in both halves of the fade: what is read for the old one serves the new one.
    const bool sameCycle = hasOld && hasNew && fadingOut.left == fadingIn.left && sameLength;
    // Four samples a step; i + 3 < count keeps every lane inside the buffers.
    for (; i + 3 < count; i += 4)
    {
        __m128 outL = _mm_setzero_ps(), outR = _mm_setzero_ps();
        alignas (16) int oldIndex[4], newIndex[4];
        __m128 oldFraction = _mm_setzero_ps(), newFraction = _mm_setzero_ps();
        __m128 oldL = _mm_setzero_ps(), oldR = _mm_setzero_ps();
        if (hasOld)
        {
            positions (fadingOut.log2Length, phases01, phases23, oldIndex, oldFraction);
            readFour (fadingOut, oldIndex, oldFraction, oldL, oldR);
            const __m128 w = _mm_loadu_ps (wOut + i);
            outL = _mm_mul_ps (oldL, _mm_mul_ps (w, oldGainL));
            outR = _mm_mul_ps (oldR, _mm_mul_ps (w, oldGainR));
        }
        if (hasNew && sameCycle)
        {
            const __m128 w = _mm_loadu_ps (wIn + i);
            outL = _mm_add_ps (outL, _mm_mul_ps (oldL, _mm_mul_ps (w, newGainL)));
            outR = _mm_add_ps (outR, _mm_mul_ps (oldR, _mm_mul_ps (w, newGainR)));
        }
        else if (hasNew)
        {
            // Cycles of the same length are read at the same positions.
            const int* index = oldIndex;
            __m128 fraction = oldFraction;
            if (!sameLength)
            {
                positions (fadingIn.log2Length, phases01, phases23, newIndex, newFraction);
                index = newIndex;
                fraction = newFraction;
            }
            __m128 l, r;
            readFour (fadingIn, index, fraction, l, r);
            const __m128 w = _mm_loadu_ps (wIn + i);
            outL = _mm_add_ps (outL, _mm_mul_ps (l, _mm_mul_ps (w, newGainL)));
            outR = _mm_add_ps (outR, _mm_mul_ps (r, _mm_mul_ps (w, newGainR)));
        }
        // level multiplies after the sum, in the same order as the scalar tail, so both paths give
        // the same results.
        _mm_storeu_ps (mixLeft + i, _mm_add_ps (_mm_loadu_ps (mixLeft + i), _mm_mul_ps (outL, gain)));
        _mm_storeu_ps (mixRight + i, _mm_add_ps (_mm_loadu_ps (mixRight + i), _mm_mul_ps (outR, gain)));
        phases01 = _mm_add_epi64 (phases01, step4);
        phases23 = _mm_add_epi64 (phases23, step4);
    }
    // Moves the caller's phase past the samples done four at a time; 64-bit wraparound matches the
    // lane sums.
    phase += std::uint64_t (i) * step;
#endif
    // Handles the up to three samples left, or all of them without SSE2, advancing phase once per
    // sample.
    for (; i < count; ++i)
    {
        float outL = 0.0f, outR = 0.0f;
        if (hasOld)
        {
            float l, r;
            readOne (fadingOut, phase, l, r);
            outL = l * (wOut[i] * fadingOut.gainLeft);
            outR = r * (wOut[i] * fadingOut.gainRight);
        }
        if (hasNew)
        {
            float l, r;
            readOne (fadingIn, phase, l, r);
            outL += l * (wIn[i] * fadingIn.gainLeft);
            outR += r * (wIn[i] * fadingIn.gainRight);
        }
        mixLeft[i] += outL * level;
        mixRight[i] += outR * level;
        phase += step;
    }
}
} // namespace

// A cycle whose left pointer is null counts as absent and the matching template instance runs;
// with neither present nothing is added to the mix.
void playCrossFade (const CycleView& fadingOut, const CycleView& fadingIn, std::uint64_t& phase,
                    std::uint64_t step, const float* wOut, const float* wIn, float level, float* mixLeft,
                    float* mixRight, int count) noexcept
{
#ifdef ZARV_WIDE_KERNELS
    if (hasAvx2())
    {
        // The wide form mixes a leading run and reports how many samples it did; the buffers and
        // count move past them so the narrower forms finish the rest.
        const int done =
            playCrossFadeAvx2 (fadingOut, fadingIn, phase, step, wOut, wIn, level, mixLeft, mixRight, count);
        wOut += done;
        wIn += done;
        mixLeft += done;
        mixRight += done;
        count -= done;
    }
#endif
    const bool hasOld = fadingOut.left != nullptr;
    const bool hasNew = fadingIn.left != nullptr;
    if (hasOld && hasNew)
        playCrossFadeOf<true, true> (fadingOut, fadingIn, phase, step, wOut, wIn, level, mixLeft, mixRight,
                                     count);
    else if (hasOld)
        playCrossFadeOf<true, false> (fadingOut, fadingIn, phase, step, wOut, wIn, level, mixLeft, mixRight,
                                      count);
    else if (hasNew)
        playCrossFadeOf<false, true> (fadingOut, fadingIn, phase, step, wOut, wIn, level, mixLeft, mixRight,
                                      count);
}

} // namespace Zarv
