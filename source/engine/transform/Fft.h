// The power-of-two complex FFT (positive exponent, unscaled) and its shared tables.
// Room engine/transform: the transform, spectral frames and their conversion to and from cycles,
// the shared xorshift generator. The bottom floor of the engine: includes no other room.
#pragma once

#include <array>
#include <vector>

namespace Zarv
{
constexpr int kMaxFftOrder = 11; // sizes 2 .. 2048

struct FftTable
{
    std::vector<int> bitReverse; // n entries
    std::vector<float> cosines;  // n/2 entries, cos(2 pi j / n)
    std::vector<float> sines;    // n/2 entries, sin(2 pi j / n)
};

// Entry m serves n = 2^m (1 <= m <= 11); entry 0 is empty. Built once, then read-only.
const std::array<FftTable, kMaxFftOrder + 1>& fftTables();

// In place: X[k] = sum x[n] e^(+2 pi i k n / N). n is a power of two, 1..2048.
void fft (float* re, float* im, int n) noexcept;
// The same transform out of place: the input stays as it is and the result goes to outRe and
// outIm (n floats each, not overlapping the input), equal to fft()'s to the bit.
void fft (const float* re, const float* im, float* outRe, float* outIm, int n) noexcept;

// fft()'s transform out of place on interleaved complex values (real, imaginary, real, ...): in
// and out hold 2 n floats each and do not overlap.
void fftInterleaved (const float* in, float* out, int n) noexcept;

// fft() out of place for input that is zero in bins n/4 .. 3n/4 (a spectrum of real cycles
// with room to spare above its highest harmonic); faster, with the same values (n >= 8).
void fftQuarterBand (const float* re, const float* im, float* outRe, float* outIm, int n) noexcept;

void fft2048 (float* re, float* im) noexcept;
void fft512 (float* re, float* im) noexcept;

// Which implementation serves the transforms above. FFTW (single precision, planned once) is the
// default where the build links it; the own radix-2 loops stay as the reference whose results
// are fixed to the bit and agree with the library's to float rounding. Process-wide, so that a
// whole render can be repeated with either; switch it only while no transform runs.
enum class FftImplementation
{
    library,
    own
};

void setFftImplementation (FftImplementation implementation) noexcept;
// The implementation in use: own when asked for or when the build has no library.
FftImplementation fftImplementation() noexcept;

} // namespace Zarv
