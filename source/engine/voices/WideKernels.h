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

// Each does the leading multiple of eight of its work and returns how far it got (the index it
// stopped at); the caller does the rest.
int interpolateFrameAvx2 (const float* frameA, const float* frameB, float t, int count, float* a, float* b,
                          float* magnitude) noexcept;
int packStereoHarmonicsAvx2 (const float* a, const float* b, const float* gains, int count, float minGain,
                             float wT, float gL, float gR, float* re, float* im, int n) noexcept;
int columnGainsAvx2 (const std::uint8_t* column0, const std::uint8_t* column1, const float* dbTable,
                     float fraction, int first, int last, float* rowGain) noexcept;
int gainsAtRowsAvx2 (const float* rowGain, const float* rows, int count, float* gains) noexcept;
int noiseLevelsAvx2 (const float* magnitude, int count, float inverseMult, float amount, const float* gains,
                     float minGain, float skipped, float* level, std::int32_t* drawIndex, int& kept) noexcept;
int drawRandomAvx2 (std::uint32_t state, int count, std::uint32_t* draws) noexcept;
int addNoisePartialsAvx2 (const UnitCircle& circle, const float* level, const std::uint32_t* draws,
                          const std::int32_t* drawIndex, int count, float skipped, float gL, float gR,
                          float* re, float* im, int n) noexcept;
int playCrossFadeAvx2 (const CycleView& fadingOut, const CycleView& fadingIn, std::uint64_t& phase,
                       std::uint64_t step, const float* wOut, const float* wIn, float level, float* mixLeft,
                       float* mixRight, int count) noexcept;
#endif

} // namespace Zarv
