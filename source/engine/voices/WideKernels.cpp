/*
 * AVX2 versions of the resynthesis inner loops, compiled only when ZARV_WIDE_KERNELS is defined
 * and tagged per function so that only they use AVX2. Each one works through its data eight
 * elements at a time and returns the index where it stopped, leaving the remainder for another
 * loop that continues from that index. hasAvx2 combines a cached CPU check with the runtime switch
 * set by allowWideKernels, and the wide functions must only run while it is true. The cross-fade
 * and the noise numbering also hand back their running state, the phase and the kept count, so
 * that the remainder continues seamlessly.
 */
#include "engine/voices/WideKernels.h"

#include "engine/voices/ChannelMap.h"

#include "engine/transform/XorShift32.h"

#include <array>
#include <atomic>
#include <cstring>

#ifdef ZARV_WIDE_KERNELS
#include <immintrin.h>
#endif

namespace Zarv
{
namespace
{
// Relaxed atomic switch, on by default: any thread may flip it, and readers only need its own
// value, not ordering with other data.
std::atomic<bool> wideKernelsAllowed{true};
}

// hasAvx2 reads the switch on every call, so a change takes effect at the next check.
void allowWideKernels (bool allowed) noexcept
{
    wideKernelsAllowed.store (allowed, std::memory_order_relaxed);
}

#ifdef ZARV_WIDE_KERNELS
namespace
{
// Lets these functions use AVX2 while the rest of the build targets the baseline processor, so
// they must only be reached where hasAvx2 holds.
#define ZARV_AVX2 __attribute__ ((target ("avx2")))
// Forced inlining folds the helpers into AVX2 functions, so no helper call crosses between code
// built for different targets.
#define ZARV_AVX2_INLINE __attribute__ ((target ("avx2"), always_inline)) inline

// 24 fraction bits fit a float mantissa, so converting them to float is exact and the scaled
// fraction lies in [0, 1).
constexpr int kFractionBits = 24;
constexpr float kFractionScale = 1.0f / float (1 << kFractionBits);

// The low 32 bits of the eight 64-bit lanes of a and b, in order.
ZARV_AVX2_INLINE __m256i lowHalves (__m256i a, __m256i b) noexcept
{
    // Per 128-bit lane: a0 a1 b0 b1 | a2 a3 b2 b3; then the 64-bit pairs into order.
    const __m256 mixed =
        _mm256_shuffle_ps (_mm256_castsi256_ps (a), _mm256_castsi256_ps (b), _MM_SHUFFLE (2, 0, 2, 0));
    return _mm256_permute4x64_epi64 (_mm256_castps_si256 (mixed), _MM_SHUFFLE (3, 1, 2, 0));
}

// The indices and interpolation fractions of eight phases (0..3 in phases0, 4..7 in phases4) in a
// cycle of 2^log2Length samples.
ZARV_AVX2_INLINE void positions (int log2Length, __m256i phases0, __m256i phases4, int* index,
                                 __m256& fraction) noexcept
{
    // The index is the top log2Length bits of the phase; for example, with log2Length 11 a phase
    // of 2^63, half a cycle, gives 2^63 >> 53 = 1024.
    const __m128i indexShift = _mm_cvtsi32_si128 (64 - log2Length);
    const __m128i fractionShift = _mm_cvtsi32_si128 (log2Length);
    _mm256_store_si256 (
        reinterpret_cast<__m256i*> (index),
        lowHalves (_mm256_srl_epi64 (phases0, indexShift), _mm256_srl_epi64 (phases4, indexShift)));
    // Shifting the index bits out to the left and keeping the next 24 gives the fraction; phase
    // 2^63 + 2^52 at log2Length 11 leaves 2^63, whose top 24 bits are 2^23, so the fraction is
    // 0.5.
    const __m256i bits =
        lowHalves (_mm256_srli_epi64 (_mm256_sll_epi64 (phases0, fractionShift), 64 - kFractionBits),
                   _mm256_srli_epi64 (_mm256_sll_epi64 (phases4, fractionShift), 64 - kFractionBits));
    // The bits are below 2^24, so the signed conversion is exact.
    fraction = _mm256_mul_ps (_mm256_cvtepi32_ps (bits), _mm256_set1_ps (kFractionScale));
}

// The values at eight indices and at the indices after them: each pair is one 64-bit load.
ZARV_AVX2_INLINE void neighbours (const float* channel, const int* index, __m256& at, __m256& after) noexcept
{
    // Each call loads channel[i], channel[i+1] into the low half and channel[j], channel[j+1] into
    // the high half; the last index reads the guard sample after the cycle as its neighbour.
    const auto pairs = [channel] (int i, int j)
    {
        double pair; // two floats, which need not lie where a double may
        std::memcpy (&pair, channel + i, sizeof pair);
        const __m128 first = _mm_castpd_ps (_mm_set_sd (pair));
        return _mm_loadh_pi (first, reinterpret_cast<const __m64*> (channel + j));
    };
    // low holds the pairs of indices 0, 1 | 4, 5 and high those of 2, 3 | 6, 7, so the even and
    // odd shuffles within each 128-bit lane give samples 0..7 in order with no cross-lane permute.
    const __m256 low = _mm256_insertf128_ps (_mm256_castps128_ps256 (pairs (index[0], index[1])),
                                             pairs (index[4], index[5]), 1);
    const __m256 high = _mm256_insertf128_ps (_mm256_castps128_ps256 (pairs (index[2], index[3])),
                                              pairs (index[6], index[7]), 1);
    at = _mm256_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0));
    after = _mm256_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1));
}

// Linear interpolation per lane. When the two channels share storage the second read is skipped;
// the channel gains applied later still tell the two channels apart.
ZARV_AVX2_INLINE void readEight (const CycleView& cycle, const int* index, __m256 fraction, __m256& l,
                                 __m256& r) noexcept
{
    __m256 l0, l1;
    neighbours (cycle.left, index, l0, l1);
    l = _mm256_add_ps (l0, _mm256_mul_ps (fraction, _mm256_sub_ps (l1, l0)));
    if (cycle.right == cycle.left)
    {
        r = l;
        return;
    }
    __m256 r0, r1;
    neighbours (cycle.right, index, r0, r1);
    r = _mm256_add_ps (r0, _mm256_mul_ps (fraction, _mm256_sub_ps (r1, r0)));
}

// Eight (a, b) pairs into eight a and eight b: per 128-bit lane the shuffle gives two harmonics of
// each half, the permutation puts the pairs of harmonics in order.
ZARV_AVX2_INLINE __m256 pairsInOrder (__m256 pairs) noexcept
{
    return _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (pairs), _MM_SHUFFLE (3, 1, 2, 0)));
}

// With low = a1 b1 .. a4 b4 and high = a5 b5 .. a8 b8, the even shuffle gives a1 a2 a5 a6 | a3 a4
// a7 a8, and the 64-bit permutation reorders that to a1..a8; the odd shuffle does the same for b.
ZARV_AVX2_INLINE void split (__m256 low, __m256 high, __m256& evens, __m256& odds) noexcept
{
    evens = pairsInOrder (_mm256_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0)));
    odds = pairsInOrder (_mm256_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1)));
}

// Sums of the lanes before each lane of eight.
ZARV_AVX2_INLINE __m256i exclusivePrefix (__m256i x) noexcept
{
    // Byte shifts stay within 128-bit lanes, so two shift-add steps give inclusive sums within
    // each half. Lane 3's total is then added to the upper half, and subtracting x makes the sums
    // exclusive; for example, 1,0,1,1,0,1,1,1 gives 0,1,1,2,3,3,4,5.
    __m256i sum = _mm256_add_epi32 (x, _mm256_slli_si256 (x, 4)); // within each half of four lanes
    sum = _mm256_add_epi32 (sum, _mm256_slli_si256 (sum, 8));
    const __m256i lowHalfTotal = _mm256_permutevar8x32_epi32 (sum, _mm256_set1_epi32 (3));
    sum = _mm256_add_epi32 (sum, _mm256_blend_epi32 (_mm256_setzero_si256(), lowHalfTotal, 0xF0));
    return _mm256_sub_epi32 (sum, x);
}

// The template flags remove the branches on which cycles exist from the loop. The function handles
// count rounded down to a multiple of eight, returns how many samples it did and moves phase by
// exactly that many steps.
template<bool hasOld, bool hasNew>
ZARV_AVX2 int playCrossFadeOf (const CycleView& fadingOut, const CycleView& fadingIn, std::uint64_t& phase,
                               std::uint64_t step, const float* wOut, const float* wIn, float level,
                               float* mixLeft, float* mixRight, int count) noexcept
{
    // Lanes hold phase + j * step for j = 0..7; the 64-bit lane adds wrap modulo 2^64 just as the
    // scalar phase does.
    __m256i phases0 = _mm256_set_epi64x (std::int64_t (phase + 3 * step), std::int64_t (phase + 2 * step),
                                         std::int64_t (phase + step), std::int64_t (phase));
    __m256i phases4 = _mm256_add_epi64 (phases0, _mm256_set1_epi64x (std::int64_t (4 * step)));
    const __m256i step8 = _mm256_set1_epi64x (std::int64_t (8 * step));
    const __m256 gain = _mm256_set1_ps (level);
    const __m256 oldGainL = _mm256_set1_ps (fadingOut.gainLeft),
                 oldGainR = _mm256_set1_ps (fadingOut.gainRight);
    const __m256 newGainL = _mm256_set1_ps (fadingIn.gainLeft),
                 newGainR = _mm256_set1_ps (fadingIn.gainRight);
    // Only meaningful with an old cycle, since only then are oldIndex and oldFraction filled in
    // for the new cycle to reuse.
    const bool sameLength = hasOld && fadingOut.log2Length == fadingIn.log2Length;
    // One stored cycle in both halves of the fade: what is read for the old one serves the new one.
    const bool sameCycle = hasOld && hasNew && fadingOut.left == fadingIn.left && sameLength;
    int i = 0;
    for (; i + 7 < count; i += 8)
    {
        __m256 outL = _mm256_setzero_ps(), outR = _mm256_setzero_ps();
        // Aligned because positions stores the indices with an aligned store.
        alignas (32) int oldIndex[8], newIndex[8];
        __m256 oldFraction = _mm256_setzero_ps(), newFraction = _mm256_setzero_ps();
        __m256 oldL = _mm256_setzero_ps(), oldR = _mm256_setzero_ps();
        if (hasOld)
        {
            positions (fadingOut.log2Length, phases0, phases4, oldIndex, oldFraction);
            readEight (fadingOut, oldIndex, oldFraction, oldL, oldR);
            const __m256 w = _mm256_loadu_ps (wOut + i);
            outL = _mm256_mul_ps (oldL, _mm256_mul_ps (w, oldGainL));
            outR = _mm256_mul_ps (oldR, _mm256_mul_ps (w, oldGainR));
        }
        if (hasNew && sameCycle)
        {
            const __m256 w = _mm256_loadu_ps (wIn + i);
            outL = _mm256_add_ps (outL, _mm256_mul_ps (oldL, _mm256_mul_ps (w, newGainL)));
            outR = _mm256_add_ps (outR, _mm256_mul_ps (oldR, _mm256_mul_ps (w, newGainR)));
        }
        else if (hasNew)
        {
            // Cycles of the same length are read at the same positions.
            const int* index = oldIndex;
            __m256 fraction = oldFraction;
            if (!sameLength)
            {
                positions (fadingIn.log2Length, phases0, phases4, newIndex, newFraction);
                index = newIndex;
                fraction = newFraction;
            }
            __m256 l, r;
            readEight (fadingIn, index, fraction, l, r);
            const __m256 w = _mm256_loadu_ps (wIn + i);
            outL = _mm256_add_ps (outL, _mm256_mul_ps (l, _mm256_mul_ps (w, newGainL)));
            outR = _mm256_add_ps (outR, _mm256_mul_ps (r, _mm256_mul_ps (w, newGainR)));
        }
        // Adds to the mix instead of overwriting it, so several calls accumulate into the same
        // buffers.
        _mm256_storeu_ps (mixLeft + i,
                          _mm256_add_ps (_mm256_loadu_ps (mixLeft + i), _mm256_mul_ps (outL, gain)));
        _mm256_storeu_ps (mixRight + i,
                          _mm256_add_ps (_mm256_loadu_ps (mixRight + i), _mm256_mul_ps (outR, gain)));
        phases0 = _mm256_add_epi64 (phases0, step8);
        phases4 = _mm256_add_epi64 (phases4, step8);
    }
    // Brings the caller's phase to the first sample not yet done.
    phase += std::uint64_t (i) * step;
    return i;
}
} // namespace

// The CPU query runs once, on first use; the switch is read on every call.
bool hasAvx2() noexcept
{
    static const bool supported = __builtin_cpu_supports ("avx2");
    return supported && wideKernelsAllowed.load (std::memory_order_relaxed);
}

// The frames interleave a and b from harmonic 1, so harmonics k..k+7 are the 16 floats from 2(k -
// 1); for example, k = 9 reads from 16. Outputs are indexed from 1, and the return value is the
// first harmonic not done.
ZARV_AVX2 int interpolateFrameAvx2 (const float* A, const float* B, float t, int count, float* a, float* b,
                                    float* magnitude) noexcept
{
    const __m256 tt = _mm256_set1_ps (t);
    int k = 1;
    for (; k + 7 <= count; k += 8)
    {
        const int i = 2 * (k - 1);
        __m256 aA, bA, aB, bB;
        split (_mm256_loadu_ps (A + i), _mm256_loadu_ps (A + i + 8), aA, bA);
        split (_mm256_loadu_ps (B + i), _mm256_loadu_ps (B + i + 8), aB, bB);
        const __m256 av = _mm256_add_ps (aA, _mm256_mul_ps (tt, _mm256_sub_ps (aB, aA)));
        const __m256 bv = _mm256_add_ps (bA, _mm256_mul_ps (tt, _mm256_sub_ps (bB, bA)));
        _mm256_storeu_ps (a + k, av);
        _mm256_storeu_ps (b + k, bv);
        _mm256_storeu_ps (magnitude + k,
                          _mm256_sqrt_ps (_mm256_add_ps (_mm256_mul_ps (av, av), _mm256_mul_ps (bv, bv))));
    }
    return k;
}

// Per harmonic, bin k gains gL X + i gR X and bin n - k gains the same with both X conjugated,
// where X = (a - i b) wT g. For example, a = 1, b = 0, gL = 1 and gR = 0 put 1 in re[k] and re[n -
// k] and nothing in im, which is a cosine in the left cycle only.
ZARV_AVX2 int packStereoHarmonicsAvx2 (const float* a, const float* b, const float* gains, int count,
                                       float minGain, float wT, float gL, float gR, float* re, float* im,
                                       int n) noexcept
{
    const __m256 w = _mm256_set1_ps (wT);
    const __m256 left = _mm256_set1_ps (gL);
    const __m256 right = _mm256_set1_ps (gR);
    const __m256 threshold = _mm256_set1_ps (minGain);
    const __m256 signBit = _mm256_set1_ps (-0.0f);
    const __m256i backwards = _mm256_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0);
    int k = 1;
    for (; k + 7 <= count; k += 8)
    {
        __m256 g = _mm256_loadu_ps (gains + k);
        g = _mm256_andnot_ps (_mm256_cmp_ps (g, threshold, _CMP_LT_OQ), g); // quieter than the threshold: 0
        const __m256 ap = _mm256_mul_ps (_mm256_loadu_ps (a + k), w);
        // Flipping the sign bit negates b, giving the a - i b of the spectrum.
        const __m256 bp = _mm256_mul_ps (_mm256_xor_ps (_mm256_loadu_ps (b + k), signBit), w);
        const __m256 cL = _mm256_mul_ps (left, g);
        const __m256 cR = _mm256_mul_ps (right, g);
        const __m256 apL = _mm256_mul_ps (ap, cL), bpR = _mm256_mul_ps (bp, cR);
        const __m256 apR = _mm256_mul_ps (ap, cR), bpL = _mm256_mul_ps (bp, cL);
        _mm256_storeu_ps (re + k, _mm256_add_ps (_mm256_loadu_ps (re + k), _mm256_sub_ps (apL, bpR)));
        _mm256_storeu_ps (im + k, _mm256_add_ps (_mm256_loadu_ps (im + k), _mm256_add_ps (apR, bpL)));
        // Bins n - k - 7 .. n - k lie backwards in memory.
        float* mirrorRe = re + n - k - 7;
        float* mirrorIm = im + n - k - 7;
        _mm256_storeu_ps (mirrorRe,
                          _mm256_add_ps (_mm256_loadu_ps (mirrorRe),
                                         _mm256_permutevar8x32_ps (_mm256_add_ps (apL, bpR), backwards)));
        _mm256_storeu_ps (mirrorIm,
                          _mm256_add_ps (_mm256_loadu_ps (mirrorIm),
                                         _mm256_permutevar8x32_ps (_mm256_sub_ps (apR, bpL), backwards)));
    }
    return k;
}

// Truncation is floor for the non-negative rows. The upper row is held at the last map row, so row
// 191.0 reads row 191 twice with fraction 0. Row 37.25 gives 0.75 rowGain[37] + 0.25 rowGain[38].
ZARV_AVX2 int gainsAtRowsAvx2 (const float* rowGain, const float* rows, int count, float* gains) noexcept
{
    const __m256 one = _mm256_set1_ps (1.0f);
    const __m256i next = _mm256_set1_epi32 (1);
    const __m256i lastRow = _mm256_set1_epi32 (kChannelMapRows - 1);
    int k = 1;
    for (; k + 7 <= count; k += 8)
    {
        const __m256 row = _mm256_loadu_ps (rows + k);
        const __m256i r0 = _mm256_cvttps_epi32 (row);
        const __m256i r1 = _mm256_min_epi32 (_mm256_add_epi32 (r0, next), lastRow);
        const __m256 fr = _mm256_sub_ps (row, _mm256_cvtepi32_ps (r0));
        const __m256 g0 = _mm256_i32gather_ps (rowGain, r0, 4);
        const __m256 g1 = _mm256_i32gather_ps (rowGain, r1, 4);
        _mm256_storeu_ps (
            gains + k, _mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (one, fr), g0), _mm256_mul_ps (fr, g1)));
    }
    return k;
}

// Unlike the other kernels this one starts at partial 0, and keptCount carries the running number
// of kept partials into and out of the call. Partial k lies d = k * inverseMult harmonics up; for
// example, with inverseMult 0.25 partial 6 sits halfway between magnitude[1] and magnitude[2].
ZARV_AVX2 int noiseLevelsAvx2 (const float* magnitude, int count, float inverseMult, float amount,
                               const float* gains, float minGain, float skipped, float* level,
                               std::int32_t* drawIndex, int& keptCount) noexcept
{
    const __m256 spacing = _mm256_set1_ps (inverseMult);
    const __m256 scale = _mm256_set1_ps (amount);
    const __m256 first = _mm256_set1_ps (magnitude[1]);
    const __m256 threshold = _mm256_set1_ps (minGain);
    const __m256 skip = _mm256_set1_ps (skipped);
    const __m256i one = _mm256_set1_epi32 (1);
    // From partial 0, which never sounds, so that with eight or more partials between harmonics
    // all eight of a run lie between the same two harmonics and read them once.
    __m256i partial = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    int k = 0;
    for (; k + 7 <= count; k += 8)
    {
        const __m256 d = _mm256_mul_ps (_mm256_cvtepi32_ps (partial), spacing);
        const __m256i below = _mm256_cvttps_epi32 (d);
        const __m256 fraction = _mm256_sub_ps (d, _mm256_cvtepi32_ps (below));
        // The same float product as the lanes compute, so the test agrees with their below values.
        // With a positive spacing the products rise with k, so equal ends mean all eight share the
        // two harmonics, and two broadcasts replace two gathers.
        const int firstBelow = int (float (k) * inverseMult);
        __m256 atBelow, atAbove;
        if (firstBelow == int (float (k + 7) * inverseMult))
        {
            atBelow = _mm256_set1_ps (magnitude[firstBelow]);
            atAbove = _mm256_set1_ps (magnitude[firstBelow + 1]);
        }
        else
        {
            atBelow = _mm256_i32gather_ps (magnitude, below, 4);
            atAbove = _mm256_i32gather_ps (magnitude, _mm256_add_epi32 (below, one), 4);
        }
        const __m256 between =
            _mm256_add_ps (atBelow, _mm256_mul_ps (fraction, _mm256_sub_ps (atAbove, atBelow)));
        // Below the first harmonic the level rises linearly from 0 at partial 0 to magnitude[1] at
        // d = 1; for example, d = 0.5 gives half of magnitude[1].
        const __m256 rising = _mm256_mul_ps (first, d);
        const __m256 belowFirst = _mm256_castsi256_ps (_mm256_cmpeq_epi32 (below, _mm256_setzero_si256()));
        const __m256 v = _mm256_mul_ps (_mm256_blendv_ps (between, rising, belowFirst), scale);
        // Ordered comparison: a level that is zero, negative or NaN is not kept.
        __m256 kept = _mm256_cmp_ps (v, _mm256_setzero_ps(), _CMP_GT_OQ);
        __m256 value = v;
        if (gains != nullptr)
        {
            const __m256 g = _mm256_loadu_ps (gains + k);
            kept = _mm256_andnot_ps (_mm256_cmp_ps (g, threshold, _CMP_LT_OQ), kept);
            value = _mm256_mul_ps (v, g);
        }
        // Skipped lanes get the value skipped in place of a level.
        _mm256_storeu_ps (level + k, _mm256_blendv_ps (skip, value, kept));
        // The partials kept below each lane: the running count plus the lanes kept before it.
        const __m256i keptBefore = exclusivePrefix (_mm256_srli_epi32 (_mm256_castps_si256 (kept), 31));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (drawIndex + k),
                             _mm256_add_epi32 (keptBefore, _mm256_set1_epi32 (keptCount)));
        // The sign mask of kept has one bit per kept lane, so its popcount is this run's kept
        // partials.
        keptCount += __builtin_popcount (unsigned (_mm256_movemask_ps (kept)));
        partial = _mm256_add_epi32 (partial, _mm256_set1_epi32 (8));
    }
    return k;
}

namespace
{
// cos and sin of 2 pi u for eight 24-bit numbers u, as UnitCircle::cosSin works them out.
ZARV_AVX2_INLINE void cosSinEight (const UnitCircle& circle, __m256i bits, __m256& c, __m256& s) noexcept
{
    // The same split as UnitCircle::cosSin: the high 12 bits pick the coarse angle, the low 12 the
    // fine one, combined by the angle-sum formulas.
    const __m256i hi = _mm256_srli_epi32 (bits, UnitCircle::kBits);
    const __m256i lo = _mm256_and_si256 (bits, _mm256_set1_epi32 (UnitCircle::kSize - 1));
    const __m256 coarseCos = _mm256_i32gather_ps (circle.coarseCos.data(), hi, 4);
    const __m256 coarseSin = _mm256_i32gather_ps (circle.coarseSin.data(), hi, 4);
    const __m256 fineCos = _mm256_i32gather_ps (circle.fineCos.data(), lo, 4);
    const __m256 fineSin = _mm256_i32gather_ps (circle.fineSin.data(), lo, 4);
    c = _mm256_sub_ps (_mm256_mul_ps (coarseCos, fineCos), _mm256_mul_ps (coarseSin, fineSin));
    s = _mm256_add_ps (_mm256_mul_ps (coarseSin, fineCos), _mm256_mul_ps (coarseCos, fineSin));
}

// The gains of eight map bytes.
ZARV_AVX2_INLINE __m256 gainsOfBytes (const float* dbTable, const std::uint8_t* bytes) noexcept
{
    // Eight bytes, zero-extended to 32-bit indices, each pick one dbTable entry.
    const __m128i eight = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (bytes));
    return _mm256_i32gather_ps (dbTable, _mm256_cvtepu8_epi32 (eight), 4);
}

// Adds the lanes of add where kept is set; the other lanes keep their value to the bit.
ZARV_AVX2_INLINE void addWhereKept (float* at, __m256 add, __m256 kept) noexcept
{
    // Blending instead of adding zero keeps skipped lanes exact, whatever their computed values
    // hold, even infinities or NaN.
    const __m256 before = _mm256_loadu_ps (at);
    _mm256_storeu_ps (at, _mm256_blendv_ps (before, _mm256_add_ps (before, add), kept));
}
} // namespace

namespace
{
constexpr int kDrawLanes = 8;
constexpr int kDrawChains =
    2; // independent runs of lanes, so that one run's loads wait while the other's go on
constexpr int kLeap = kDrawLanes * kDrawChains;

// The generator's step is linear over the bits of its state, and so is a leap of many steps: a
// table per byte of the state, whose entries are xor-ed together. Lanes holding consecutive
// states thus leap to the states kLeap further on at once.
struct GeneratorLeap
{
    // byByte[b][v] is the state reached after kLeap steps from the state whose only non-zero byte
    // is byte b, equal to v; a full state's leap is the xor of its four bytes' entries.
    std::array<std::array<std::uint32_t, 256>, 4> byByte{};

    GeneratorLeap()
    {
        for (int b = 0; b < 4; ++b)
            for (std::uint32_t v = 0; v < 256; ++v)
            {
                XorShift32 generator{v << (8 * b)};
                for (int step = 0; step < kLeap; ++step)
                    generator.nextBits();
                byByte[size_t (b)][v] = generator.state;
            }
    }
};

// Built once at static initialisation: 1024 entries, each reached by kLeap steps.
const GeneratorLeap generatorLeap;

ZARV_AVX2_INLINE __m256i leap (__m256i states) noexcept
{
    const __m256i byteMask = _mm256_set1_epi32 (0xFF);
    const auto table = [] (int b)
    { return reinterpret_cast<const int*> (generatorLeap.byByte[size_t (b)].data()); };
    __m256i next = _mm256_i32gather_epi32 (table (0), _mm256_and_si256 (states, byteMask), 4);
    for (int b = 1; b < 4; ++b)
        next = _mm256_xor_si256 (
            next, _mm256_i32gather_epi32 (table (b),
                                          _mm256_and_si256 (_mm256_srli_epi32 (states, 8 * b), byteMask), 4));
    return next;
}
} // namespace

// Returns 0 below 2 kLeap = 32 draws. Otherwise it writes the first 16 states one by one, then
// leaps each run of eight by 16 states per pass, and returns how many draws are written. For
// example, count 40 writes 0..31 and returns 32, so eight draws remain.
ZARV_AVX2 int drawRandomAvx2 (std::uint32_t state, int count, std::uint32_t* draws) noexcept
{
    if (count < 2 * kLeap)
        return 0;
    XorShift32 generator{state};
    for (int i = 0; i < kLeap; ++i)
        draws[i] = generator.nextBits();
    __m256i first = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (draws));
    __m256i second = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (draws + kDrawLanes));
    int i = kLeap;
    for (; i + kLeap <= count; i += kLeap)
    {
        // The two runs do not depend on each other, so one run's gathers proceed while the other's
        // wait.
        first = leap (first);
        second = leap (second);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (draws + i), first);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (draws + i + kDrawLanes), second);
    }
    return i;
}

// Per partial, bin k gains L e^(i p1) + i R e^(i p2) and bin n - k its conjugate counterpart, with
// L, R the panned level and p1, p2 the two phases from the draws, matching the layout of
// packStereoHarmonics.
ZARV_AVX2 int addNoisePartialsAvx2 (const UnitCircle& circle, const float* level, const std::uint32_t* draws,
                                    const std::int32_t* drawIndex, int count, float skipped, float gL,
                                    float gR, float* re, float* im, int n) noexcept
{
    const __m256i low24 = _mm256_set1_epi32 (0xFFFFFF);
    const int* pairs = reinterpret_cast<const int*> (draws);
    const __m256 skip = _mm256_set1_ps (skipped);
    const __m256 left = _mm256_set1_ps (gL);
    const __m256 right = _mm256_set1_ps (gR);
    const __m256i backwards = _mm256_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0);
    int k = 1;
    for (; k + 7 <= count; k += 8)
    {
        const __m256 v = _mm256_loadu_ps (level + k);
        // Lanes whose level equals skipped are left out; the rest are added.
        const __m256 kept = _mm256_cmp_ps (v, skip, _CMP_NEQ_UQ);
        // When all eight are skipped the gathers are avoided; otherwise skipped lanes still gather
        // draws at their drawIndex, which must therefore be readable.
        if (_mm256_testz_ps (kept, kept))
            continue;
        __m256 cos1, sin1, cos2, sin2;
        const __m256i index = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (drawIndex + k));
        // With scale 8 the gather at j reads the 32-bit word at byte 8 j, which is draws[2 j];
        // from pairs + 1 it reads draws[2 j + 1]. The low 24 bits are the phase.
        cosSinEight (circle, _mm256_and_si256 (_mm256_i32gather_epi32 (pairs, index, 8), low24), cos1, sin1);
        cosSinEight (circle, _mm256_and_si256 (_mm256_i32gather_epi32 (pairs + 1, index, 8), low24), cos2,
                     sin2);
        const __m256 L = _mm256_mul_ps (v, left);
        const __m256 R = _mm256_mul_ps (v, right);
        const __m256 lCos = _mm256_mul_ps (L, cos1), rSin = _mm256_mul_ps (R, sin2);
        const __m256 lSin = _mm256_mul_ps (L, sin1), rCos = _mm256_mul_ps (R, cos2);
        addWhereKept (re + k, _mm256_sub_ps (lCos, rSin), kept);
        addWhereKept (im + k, _mm256_add_ps (lSin, rCos), kept);
        // Bins n - k - 7 .. n - k lie backwards in memory.
        const __m256 keptBackwards = _mm256_permutevar8x32_ps (kept, backwards);
        addWhereKept (re + n - k - 7, _mm256_permutevar8x32_ps (_mm256_add_ps (lCos, rSin), backwards),
                      keptBackwards);
        addWhereKept (im + n - k - 7, _mm256_permutevar8x32_ps (_mm256_sub_ps (rCos, lSin), backwards),
                      keptBackwards);
    }
    return k;
}

// Rows first..last are inclusive; the return value is the first row not done.
ZARV_AVX2 int columnGainsAvx2 (const std::uint8_t* column0, const std::uint8_t* column1, const float* dbTable,
                               float fraction, int first, int last, float* rowGain) noexcept
{
    const __m256 toRight = _mm256_set1_ps (fraction);
    const __m256 toLeft = _mm256_set1_ps (1.0f - fraction);
    int r = first;
    for (; r + 7 <= last; r += 8)
        _mm256_storeu_ps (rowGain + r,
                          _mm256_add_ps (_mm256_mul_ps (toLeft, gainsOfBytes (dbTable, column0 + r)),
                                         _mm256_mul_ps (toRight, gainsOfBytes (dbTable, column1 + r))));
    return r;
}

// Picks the specialisation for the cycles present; with neither present it returns 0 and leaves
// the phase as it is.
int playCrossFadeAvx2 (const CycleView& fadingOut, const CycleView& fadingIn, std::uint64_t& phase,
                       std::uint64_t step, const float* wOut, const float* wIn, float level, float* mixLeft,
                       float* mixRight, int count) noexcept
{
    const bool hasOld = fadingOut.left != nullptr;
    const bool hasNew = fadingIn.left != nullptr;
    if (hasOld && hasNew)
        return playCrossFadeOf<true, true> (fadingOut, fadingIn, phase, step, wOut, wIn, level, mixLeft,
                                            mixRight, count);
    if (hasOld)
        return playCrossFadeOf<true, false> (fadingOut, fadingIn, phase, step, wOut, wIn, level, mixLeft,
                                             mixRight, count);
    if (hasNew)
        return playCrossFadeOf<false, true> (fadingOut, fadingIn, phase, step, wOut, wIn, level, mixLeft,
                                             mixRight, count);
    return 0;
}
#endif

} // namespace Zarv
