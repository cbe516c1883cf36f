// The transform on FFTW (single precision): one plan per size, made once, executed anywhere.
#pragma once

namespace Zarv
{
// True when every plan could be made.
bool fftwAvailable();

// Makes every plan on first use. The planner allocates and is not thread-safe, so this runs
// once, under the guard of a static local, before any audio is rendered.
void prepareFftw();

// fft()'s transform out of place on FFTW, for n = 2^order (1 <= order <= 11): positive exponent,
// unscaled, the input left as it is. Allocates nothing and waits for nothing. Returns false,
// touching nothing, when no plan serves the size.
bool fftwTransform (const float* re, const float* im, float* outRe, float* outIm, int order) noexcept;

// The same transform on interleaved complex values (real, imaginary, real, ...), out of place:
// in and out hold 2^(order + 1) floats each. Returns false, touching nothing, when no plan serves.
bool fftwInterleavedTransform (const float* in, float* out, int order) noexcept;

// Longer transforms of real signals, for analysis off the audio thread: sizes 2 .. 16384.
constexpr int kMaxRealFftOrder = 14;

// The forward transform (negative exponent, unscaled) of 2^order real values into 2^(order - 1) + 1
// interleaved complex bins (2^order + 2 floats), out of place, the input left as it is. Both arrays
// must be aligned to 16 bytes, as operator new aligns them. Returns false, touching nothing, when
// no plan serves the size or an array is not aligned.
bool fftwRealForward (const float* in, float* out, int order) noexcept;

// Its inverse (positive exponent, unscaled): 2^(order - 1) + 1 bins back to 2^order real values.
// The input is overwritten. Alignment and result as for fftwRealForward.
bool fftwRealInverse (float* in, float* out, int order) noexcept;

} // namespace Zarv
