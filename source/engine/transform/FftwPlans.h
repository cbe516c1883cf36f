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

} // namespace Zarv
