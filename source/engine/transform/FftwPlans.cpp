#include "engine/transform/FftwPlans.h"

#include "engine/transform/Fft.h"

#include <fftw3.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace Zarv
{
namespace
{
constexpr int kMaxPoints = 1 << kMaxFftOrder;

struct Plans
{
    std::array<fftwf_plan, kMaxFftOrder + 1> byOrder{};
    std::array<fftwf_plan, kMaxFftOrder + 1> interleavedByOrder{};
    std::array<fftwf_plan, kMaxRealFftOrder + 1> realForwardByOrder{};
    std::array<fftwf_plan, kMaxRealFftOrder + 1> realInverseByOrder{};
    bool complete = true;

    // FFTW's split-array transform has the negative exponent; handing it the imaginary parts as
    // real ones and the real parts as imaginary ones, in and out, gives the positive one.
    // FFTW_ESTIMATE plans by rule rather than by timing, so every run picks the same algorithm.
    Plans()
    {
        float* buffers = fftwf_alloc_real (4 * size_t (kMaxPoints));
        if (buffers == nullptr)
        {
            complete = false;
            return;
        }
        float* re = buffers;
        float* im = buffers + kMaxPoints;
        float* outRe = buffers + 2 * kMaxPoints;
        float* outIm = buffers + 3 * kMaxPoints;
        for (int order = 1; order <= kMaxFftOrder; ++order)
        {
            fftw_iodim dimension{1 << order, 1, 1};
            byOrder[size_t (order)] =
                fftwf_plan_guru_split_dft (1, &dimension, 0, nullptr, im, re, outIm, outRe, FFTW_ESTIMATE);
            interleavedByOrder[size_t (order)] =
                fftwf_plan_dft_1d (1 << order, reinterpret_cast<fftwf_complex*> (re),
                                   reinterpret_cast<fftwf_complex*> (outRe), FFTW_BACKWARD, FFTW_ESTIMATE);
            complete = complete && byOrder[size_t (order)] != nullptr &&
                       interleavedByOrder[size_t (order)] != nullptr;
        }
        fftwf_free (buffers);
        planRealTransforms();
    }

    // Made here with the others, because the planner must never run on two threads at once. A
    // missing plan only means the analysis that asks for it works the slow way.
    void planRealTransforms()
    {
        constexpr size_t kMaxRealPoints = size_t (1) << kMaxRealFftOrder;
        float* in = fftwf_alloc_real (kMaxRealPoints + 2);
        float* out = fftwf_alloc_real (kMaxRealPoints + 2);
        if (in != nullptr && out != nullptr)
            for (int order = 1; order <= kMaxRealFftOrder; ++order)
            {
                auto* bins = reinterpret_cast<fftwf_complex*> (out);
                realForwardByOrder[size_t (order)] =
                    fftwf_plan_dft_r2c_1d (1 << order, in, bins, FFTW_ESTIMATE);
                realInverseByOrder[size_t (order)] = fftwf_plan_dft_c2r_1d (
                    1 << order, reinterpret_cast<fftwf_complex*> (in), out, FFTW_ESTIMATE);
            }
        fftwf_free (in);
        fftwf_free (out);
    }
    // The plans live as long as the process: a transform may still run while statics go.
};

const Plans& plans()
{
    static const Plans instance;
    return instance;
}

// A plan runs on other arrays only when they are aligned like the ones it was made with
// (fftwf_malloc's): FFTW tells alignments apart modulo 16 bytes. Its rules also ask for the same
// distance between the real and the imaginary array as when planning; the only distance its
// algorithms tell apart is one float (interleaved data), which separate arrays of two or more
// floats never have, so any pair of separate arrays is served by the same algorithm.
bool alignedForPlans (const float* p) noexcept
{
    return reinterpret_cast<std::uintptr_t> (p) % 16 == 0;
}

// Arrays that are not aligned for the plans go through aligned copies on the stack.
void executeStaged (fftwf_plan plan, const float* re, const float* im, float* outRe, float* outIm,
                    int order) noexcept
{
    const size_t bytes = sizeof (float) << order;
    alignas (64) float stagedRe[kMaxPoints], stagedIm[kMaxPoints];
    alignas (64) float stagedOutRe[kMaxPoints], stagedOutIm[kMaxPoints];
    const bool inputAligned = alignedForPlans (re) && alignedForPlans (im);
    const bool outputAligned = alignedForPlans (outRe) && alignedForPlans (outIm);
    if (!inputAligned)
    {
        std::memcpy (stagedRe, re, bytes);
        std::memcpy (stagedIm, im, bytes);
    }
    float* const fromRe = inputAligned ? const_cast<float*> (re) : stagedRe;
    float* const fromIm = inputAligned ? const_cast<float*> (im) : stagedIm;
    float* const toRe = outputAligned ? outRe : stagedOutRe;
    float* const toIm = outputAligned ? outIm : stagedOutIm;
    fftwf_execute_split_dft (plan, fromIm, fromRe, toIm, toRe);
    if (!outputAligned)
    {
        std::memcpy (outRe, stagedOutRe, bytes);
        std::memcpy (outIm, stagedOutIm, bytes);
    }
}
void executeInterleavedStaged (fftwf_plan plan, const float* in, float* out, int order) noexcept
{
    const size_t bytes = 2 * sizeof (float) << order;
    alignas (64) float stagedIn[2 * kMaxPoints], stagedOut[2 * kMaxPoints];
    const bool inputAligned = alignedForPlans (in);
    const bool outputAligned = alignedForPlans (out);
    if (!inputAligned)
        std::memcpy (stagedIn, in, bytes);
    auto* const from = reinterpret_cast<fftwf_complex*> (inputAligned ? const_cast<float*> (in) : stagedIn);
    auto* const to = reinterpret_cast<fftwf_complex*> (outputAligned ? out : stagedOut);
    fftwf_execute_dft (plan, from, to);
    if (!outputAligned)
        std::memcpy (out, stagedOut, bytes);
}
} // namespace

bool fftwAvailable()
{
    return plans().complete;
}

void prepareFftw()
{
    plans();
}

bool fftwTransform (const float* re, const float* im, float* outRe, float* outIm, int order) noexcept
{
    if (order < 1 || order > kMaxFftOrder)
        return false;
    const fftwf_plan plan = plans().byOrder[size_t (order)];
    if (plan == nullptr)
        return false;

    // An out-of-place complex plan leaves its input as it is (FFTW's default for this kind).
    if (alignedForPlans (re) && alignedForPlans (im) && alignedForPlans (outRe) && alignedForPlans (outIm))
        fftwf_execute_split_dft (plan, const_cast<float*> (im), const_cast<float*> (re), outIm, outRe);
    else
        executeStaged (plan, re, im, outRe, outIm, order);
    return true;
}

bool fftwInterleavedTransform (const float* in, float* out, int order) noexcept
{
    if (order < 1 || order > kMaxFftOrder)
        return false;
    const fftwf_plan plan = plans().interleavedByOrder[size_t (order)];
    if (plan == nullptr)
        return false;
    // FFTW_BACKWARD is the positive exponent; an out-of-place complex plan leaves its input as it is.
    if (alignedForPlans (in) && alignedForPlans (out))
        fftwf_execute_dft (plan, reinterpret_cast<fftwf_complex*> (const_cast<float*> (in)),
                           reinterpret_cast<fftwf_complex*> (out));
    else
        executeInterleavedStaged (plan, in, out, order);
    return true;
}

bool fftwRealForward (const float* in, float* out, int order) noexcept
{
    if (order < 1 || order > kMaxRealFftOrder || !alignedForPlans (in) || !alignedForPlans (out))
        return false;
    const fftwf_plan plan = plans().realForwardByOrder[size_t (order)];
    if (plan == nullptr)
        return false;
    // An out-of-place real-to-complex plan leaves its input as it is (FFTW's default for this kind).
    fftwf_execute_dft_r2c (plan, const_cast<float*> (in), reinterpret_cast<fftwf_complex*> (out));
    return true;
}

bool fftwRealInverse (float* in, float* out, int order) noexcept
{
    if (order < 1 || order > kMaxRealFftOrder || !alignedForPlans (in) || !alignedForPlans (out))
        return false;
    const fftwf_plan plan = plans().realInverseByOrder[size_t (order)];
    if (plan == nullptr)
        return false;
    fftwf_execute_dft_c2r (plan, reinterpret_cast<fftwf_complex*> (in), out);
    return true;
}

} // namespace Zarv
