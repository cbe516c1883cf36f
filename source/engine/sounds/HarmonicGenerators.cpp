/*
 * Computes the amplitude of harmonic n for each catalogue waveform as a pure function of n and up
 * to two float parameters, with no state shared between calls. The shaped series are built from
 * two helpers: an odd-harmonic test and an unnormalised Gaussian bump. The Gaussian gives the
 * formant, cluster, resonance and band peaks. shapeHarmonics picks one of ten classic series by
 * the truncated shape number. The noise generators set only amplitudes, since the phases come from
 * the catalogue's seeded random source, and a negative result from any generator flips that
 * harmonic's sine sign.
 */
#include "engine/sounds/HarmonicGenerators.h"

#include <cmath>
#include <cstdint>

namespace Zarv
{
namespace
{
// The waveforms were voiced with this value of pi; keep it so every table sounds the same.
constexpr double kPi = 3.14159265358979;

bool isOdd (int n)
{
    return n % 2 != 0;
}

// Gives 1 at x = 0, about 0.37 at x = ±1 and about 0.018 at x = ±2, so dividing an offset by a
// width sets how many harmonics a peak spans.
double gaussian (double x)
{
    return std::exp (-(x * x));
}

double fundamentalOnly (int n)
{
    return n == 1 ? 1.0 : 0.0;
}

double squareWave (int n)
{
    return isOdd (n) ? 1.0 / n : 0.0;
}

double triangleWave (int n)
{
    if (!isOdd (n))
        return 0.0;
    const double magnitude = 1.0 / (double (n) * n);
    // Odd harmonics alternate in sign: n = 1 gives +1, n = 3 gives −1/9 and n = 5 gives +1/25.
    return n % 4 == 1 ? magnitude : -magnitude;
}

double octavaWave (int n)
{
    if (isOdd (n))
        return 1.0 / n;
    // Even harmonics are added above the square's odd 1/n series, weighted 2.4 where n % 4 == 2
    // and 3.4 on multiples of 4: n = 2 gives 1.2, n = 3 gives 1/3 and n = 4 gives 0.85.
    return (n % 4 == 2 ? 2.4 : 3.4) / n;
}

double clusterOne (int n)
{
    // A bump of height 0.4 centred on harmonic 6 with width 1.6, tilted by 1/sqrt(n/6) toward the
    // lower harmonics, plus 0.7 on the fundamental alone.
    const double cluster = 0.4 * gaussian ((n - 6.0) / 1.6) / std::sqrt (n / 6.0);
    return cluster + (n == 1 ? 0.7 : 0.0);
}

double clusterTwo (int n)
{
    // Two bumps, at harmonic 13 (height 0.3, width 2.2) and at harmonic 21 (height 0.2, width
    // 2.5), over a fundamental of 0.5.
    const double clusters = 0.3 * gaussian ((n - 13.0) / 2.2) + 0.2 * gaussian ((n - 21.0) / 2.5);
    return clusters + (n == 1 ? 0.5 : 0.0);
}

// The classic shapes, numbered by the first parameter.
enum ClassicShape
{
    Saw = 1,
    Ramp,
    SoftRamp,
    PeakRamp,
    Square,
    Triangle,
    Peak,
    Octava,
    ClusterOne,
    ClusterTwo
};

} // namespace

double shapeHarmonics (int n, float p, float)
{
    const double harmonic = n;
    // Outside the numbered range (NaN included) the conversion to int is skipped: a lone fundamental.
    const bool numbered = p >= float (Saw) && p < float (ClusterTwo + 1);
    // The cast truncates, so any p in [5, 6) selects Square; the range test above also keeps the
    // float-to-int conversion defined for huge values.
    switch (numbered ? int (p) : 0)
    {
        case Saw:
            return 1.0 / harmonic;
        case Ramp:
            return 1.0 / std::pow (harmonic, 0.85);
        case SoftRamp:
            return 1.0 / std::pow (harmonic, 1.7);
        case PeakRamp:
            // A saw plus a bump of 0.5 centred on harmonic 7 and three harmonics wide: n = 7 gives
            // 1/7 + 0.5 ≈ 0.64.
            return 1.0 / harmonic + 0.5 * gaussian ((harmonic - 7.0) / 3.0);
        case Square:
            return squareWave (n);
        case Triangle:
            return triangleWave (n);
        case Peak:
            // sin(0.12πn) crosses zero near n ≈ 8.3, so harmonics 9 to 16 come out negative and 17
            // turns positive again; n = 1 gives about 0.37.
            return std::sin (harmonic * kPi * 0.12) / harmonic;
        case Octava:
            return octavaWave (n);
        case ClusterOne:
            return clusterOne (n);
        case ClusterTwo:
            return clusterTwo (n);
        default:
            return fundamentalOnly (n);
    }
}

double pulseHarmonics (int n, float p, float)
{
    // p = 0.5 zeroes every even harmonic, like a square, and p = 0.25 zeroes every fourth
    // harmonic.
    return std::sin (kPi * n * double (p)) / n;
}

double powerAll (int n, float p, float)
{
    // p = 0 gives a flat 1 on every harmonic, p = 1 the saw's 1/n and p = 2 gives 1/n²; n = 4 with
    // p = 0.5 gives 0.5.
    return 1.0 / std::pow (double (n), double (p));
}

double powerOdd (int n, float p, float p2)
{
    return isOdd (n) ? powerAll (n, p, p2) : 0.0;
}

double evenOnly (int n, float, float)
{
    // The fundamental is kept at full level although it is odd; other odd harmonics are zero, and
    // n = 2 gives 0.5.
    if (n == 1)
        return 1.0;
    return isOdd (n) ? 0.0 : 1.0 / n;
}

double organ (int n, float p, float)
{
    // Any positive p adds harmonics 3, 6 and 8; zero or negative p leaves only 1, 2 and 4.
    const bool full = p > 0.0f;
    switch (n)
    {
        case 1:
            return 1.0;
        case 2:
            return 0.8;
        case 4:
            return 0.6;
        case 3:
            return full ? 0.6 : 0.0;
        case 6:
        case 8:
            return full ? 0.4 : 0.0;
        default:
            return 0.0;
    }
}

double formant (int n, float p, float)
{
    const double centre = p;
    // The band widens with its centre: at p = 4 the width is 1.6 harmonics and at p = 20 it is 4,
    // always over an extra 0.5 on the fundamental.
    return gaussian ((n - centre) / (1.0 + 0.15 * centre)) + (n == 1 ? 0.5 : 0.0);
}

double resonant (int n, float p, float)
{
    // A width of 0.7 keeps the peak to about one harmonic: with p = 8, n = 8 gives 1.5 + 0.0625
    // and n = 9 about 0.19 + 0.056.
    return 1.5 * gaussian ((n - double (p)) / 0.7) + 0.5 / n;
}

double vowel (int n, float p, float p2)
{
    const double first = p;
    const double second = p2;
    const double formants =
        gaussian ((n - first) / 1.2) + 0.7 * gaussian ((n - second) / (1.5 + 0.1 * second));
    return formants + (n == 1 ? 0.5 : 0.0);
}

double whiteNoise (int, float, float)
{
    return 1.0;
}

double pinkNoise (int n, float, float)
{
    return 1.0 / std::sqrt (double (n));
}

double brownNoise (int n, float, float)
{
    return 1.0 / n;
}

double rumbleNoise (int n, float, float)
{
    return 1.0 / (double (n) * n);
}

double brightNoise (int n, float, float)
{
    // Rises as sqrt(n), scaled by 1/16 so that harmonic 256 reaches exactly 1.
    return std::sqrt (double (n)) * 0.0625;
}

// Rises over the lowest seven harmonics, then falls gently: a breathy, hollow hiss.
double breathNoise (int n, float, float)
{
    // With x = n/8, harmonics 1 to 7 rise as x² to about 0.77. Harmonic 8 gives 1, and the level
    // then falls as x^−0.5 to about 0.18 at harmonic 256.
    const double x = n * 0.125;
    return n <= 7 ? x * x : 1.0 / std::sqrt (x);
}

double bandNoise (int n, float p, float p2)
{
    // The offset is taken in octaves, so p = 3.5 centres the band near harmonic 11 (2^3.5 ≈ 11.3)
    // and p2 is its width in octaves.
    return gaussian ((std::log2 (double (n)) - p) / double (p2));
}

// A multiplicative hash spreads the kept harmonics irregularly but identically on every run.
double gritNoise (int n, float, float)
{
    constexpr std::uint32_t kGoldenRatioHash = 0x9E3779B1u;
    // Unsigned multiplication wraps modulo 2^32, so every n gives a defined hash; the bits from 13
    // up are kept, and their value mod 10 is tested against 0 to 2.
    const std::uint32_t hash = (std::uint32_t (n) * kGoldenRatioHash) >> 13;
    return hash % 10 <= 2 ? 1.0 / std::sqrt (double (n)) : 0.0;
}

} // namespace Zarv
