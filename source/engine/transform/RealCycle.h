// A real cycle from the spectrum of its harmonics, through a complex transform of half its length.
#pragma once

namespace Zarv
{
// The n-point cycle y[t] = sum over k = 1..count of 2 Re (X[k] e^(+2 pi i k t / n)), with
// X[k] = re[k] + i im[k], into cycle[0..n-1]. The harmonics must lie below a quarter of the cycle
// (count < n / 4), as those of a tonal cycle do: then the cycle's even samples and its odd ones are
// two real transforms of n / 2 points whose spectra do not overlap, and one complex transform of
// n / 2 points, read as interleaved values, gives the cycle in order. Equal to the full
// transform's values within float rounding. n is a power of two, 8..2048; other sizes, or a count
// out of range, touch nothing.
void fftRealCycle (const float* re, const float* im, int count, float* cycle, int n) noexcept;

} // namespace Zarv
