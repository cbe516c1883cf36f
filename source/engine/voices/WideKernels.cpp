#include "engine/voices/WideKernels.h"

#include "engine/voices/ChannelMap.h"

#include <atomic>

#ifdef ZARV_WIDE_KERNELS
#include <immintrin.h>
#endif

namespace Zarv
{
namespace
{
std::atomic<bool> wideKernelsAllowed{true};
}

void allowWideKernels (bool allowed) noexcept
{
    wideKernelsAllowed.store (allowed, std::memory_order_relaxed);
}

#ifdef ZARV_WIDE_KERNELS
namespace
{
#define ZARV_AVX2 __attribute__ ((target ("avx2")))
#define ZARV_AVX2_INLINE __attribute__ ((target ("avx2"), always_inline)) inline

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
    const __m128i indexShift = _mm_cvtsi32_si128 (64 - log2Length);
    const __m128i fractionShift = _mm_cvtsi32_si128 (log2Length);
    _mm256_store_si256 (
        reinterpret_cast<__m256i*> (index),
        lowHalves (_mm256_srl_epi64 (phases0, indexShift), _mm256_srl_epi64 (phases4, indexShift)));
    const __m256i bits =
        lowHalves (_mm256_srli_epi64 (_mm256_sll_epi64 (phases0, fractionShift), 64 - kFractionBits),
                   _mm256_srli_epi64 (_mm256_sll_epi64 (phases4, fractionShift), 64 - kFractionBits));
    fraction = _mm256_mul_ps (_mm256_cvtepi32_ps (bits), _mm256_set1_ps (kFractionScale));
}

// The values at eight indices and at the indices after them: each pair is one 64-bit load.
ZARV_AVX2_INLINE void neighbours (const float* channel, const int* index, __m256& at, __m256& after) noexcept
{
    const auto pairs = [channel] (int i, int j)
    {
        const __m128 first = _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (channel + i)));
        return _mm_loadh_pi (first, reinterpret_cast<const __m64*> (channel + j));
    };
    const __m256 low = _mm256_insertf128_ps (_mm256_castps128_ps256 (pairs (index[0], index[1])),
                                             pairs (index[4], index[5]), 1);
    const __m256 high = _mm256_insertf128_ps (_mm256_castps128_ps256 (pairs (index[2], index[3])),
                                              pairs (index[6], index[7]), 1);
    at = _mm256_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0));
    after = _mm256_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1));
}

ZARV_AVX2_INLINE void readEight (const CycleView& cycle, const int* index, __m256 fraction, __m256& l,
                                 __m256& r) noexcept
{
    __m256 l0, l1, r0, r1;
    neighbours (cycle.left, index, l0, l1);
    neighbours (cycle.right, index, r0, r1);
    l = _mm256_add_ps (l0, _mm256_mul_ps (fraction, _mm256_sub_ps (l1, l0)));
    r = _mm256_add_ps (r0, _mm256_mul_ps (fraction, _mm256_sub_ps (r1, r0)));
}

template<bool hasOld, bool hasNew>
ZARV_AVX2 int playCrossFadeOf (const CycleView& fadingOut, const CycleView& fadingIn, std::uint64_t& phase,
                               std::uint64_t step, const float* wOut, const float* wIn, float level,
                               float* mixLeft, float* mixRight, int count) noexcept
{
    __m256i phases0 = _mm256_set_epi64x (std::int64_t (phase + 3 * step), std::int64_t (phase + 2 * step),
                                         std::int64_t (phase + step), std::int64_t (phase));
    __m256i phases4 = _mm256_add_epi64 (phases0, _mm256_set1_epi64x (std::int64_t (4 * step)));
    const __m256i step8 = _mm256_set1_epi64x (std::int64_t (8 * step));
    const __m256 gain = _mm256_set1_ps (level);
    const bool sameLength = hasOld && fadingOut.log2Length == fadingIn.log2Length;
    // One stored cycle in both halves of the fade: what is read for the old one serves the new one.
    const bool sameCycle = hasOld && hasNew && fadingOut.left == fadingIn.left && sameLength;
    int i = 0;
    for (; i + 7 < count; i += 8)
    {
        __m256 outL = _mm256_setzero_ps(), outR = _mm256_setzero_ps();
        alignas (32) int oldIndex[8], newIndex[8];
        __m256 oldFraction = _mm256_setzero_ps(), newFraction = _mm256_setzero_ps();
        __m256 oldL = _mm256_setzero_ps(), oldR = _mm256_setzero_ps();
        if (hasOld)
        {
            positions (fadingOut.log2Length, phases0, phases4, oldIndex, oldFraction);
            readEight (fadingOut, oldIndex, oldFraction, oldL, oldR);
            const __m256 w = _mm256_loadu_ps (wOut + i);
            outL = _mm256_mul_ps (oldL, w);
            outR = _mm256_mul_ps (oldR, w);
        }
        if (hasNew && sameCycle)
        {
            const __m256 w = _mm256_loadu_ps (wIn + i);
            outL = _mm256_add_ps (outL, _mm256_mul_ps (oldL, w));
            outR = _mm256_add_ps (outR, _mm256_mul_ps (oldR, w));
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
            outL = _mm256_add_ps (outL, _mm256_mul_ps (l, w));
            outR = _mm256_add_ps (outR, _mm256_mul_ps (r, w));
        }
        _mm256_storeu_ps (mixLeft + i,
                          _mm256_add_ps (_mm256_loadu_ps (mixLeft + i), _mm256_mul_ps (outL, gain)));
        _mm256_storeu_ps (mixRight + i,
                          _mm256_add_ps (_mm256_loadu_ps (mixRight + i), _mm256_mul_ps (outR, gain)));
        phases0 = _mm256_add_epi64 (phases0, step8);
        phases4 = _mm256_add_epi64 (phases4, step8);
    }
    phase += std::uint64_t (i) * step;
    return i;
}
} // namespace

bool hasAvx2() noexcept
{
    static const bool supported = __builtin_cpu_supports ("avx2");
    return supported && wideKernelsAllowed.load (std::memory_order_relaxed);
}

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
