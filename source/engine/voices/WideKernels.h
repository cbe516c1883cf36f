// Eight-lane forms of the resynthesis kernels for processors with AVX2, chosen at run time; they do
// the same operations on every element as the four-lane forms, so the results are the same to the bit.
#pragma once

#include "engine/voices/ResynthesisKernels.h"

#include <cstdint>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ZARV_WIDE_KERNELS 1
#endif

namespace Zarv
{
// Lets the kernels use the eight-lane forms where the processor has them (the default), or keeps
// them to the four-lane forms, so that both can be checked against each other on one machine.
void allowWideKernels (bool allowed) noexcept;

#ifdef ZARV_WIDE_KERNELS
// True when the processor has AVX2 and the eight-lane forms are allowed.
bool hasAvx2() noexcept;

// Each does the leading multiple of eight of its work and returns how far it got; the caller
// does the rest.
int gainsAtRowsAvx2 (const float* rowGain, const float* rows, int count, float* gains) noexcept;
int playCrossFadeAvx2 (const CycleView& fadingOut, const CycleView& fadingIn, std::uint64_t& phase,
                       std::uint64_t step, const float* wOut, const float* wIn, float level, float* mixLeft,
                       float* mixRight, int count) noexcept;
#endif

} // namespace Zarv
