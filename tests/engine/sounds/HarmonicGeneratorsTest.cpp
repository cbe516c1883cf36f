/*
 * Checks the harmonic generator functions, each called as generator(n, p, p2) with harmonic number
 * n and returning that harmonic's amplitude as a double. A table pairs each generator and its
 * arguments with a value worked out independently here, and one loop compares every row to within
 * 1e-12. Further tests pin shapeHarmonics for shape numbers outside its numbered cases, and the
 * organ generator's split between base and upper harmonics by its p argument.
 */
#include "engine/sounds/HarmonicGenerators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Zarv::HarmonicGenerator;

// One table row: a label printed on failure, the generator, the three arguments it is called with,
// and the value it must return.
struct GeneratorValue
{
    const char* what;
    HarmonicGenerator generator;
    int n;
    float p;
    float p2;
    // Computed in double with the standard maths functions, so the 1e-12 tolerance only absorbs
    // rounding differences.
    double expected;
};

// One telling value per shape number and generator, so a swapped case or slope shows.
const GeneratorValue kValues[] = {
    {"saw", Zarv::shapeHarmonics, 4, 1.0f, 0.0f, 0.25},
    {"ramp", Zarv::shapeHarmonics, 4, 2.0f, 0.0f, std::pow (4.0, -0.85)},
    {"soft ramp", Zarv::shapeHarmonics, 4, 3.0f, 0.0f, std::pow (4.0, -1.7)},
    {"peak ramp at its bump", Zarv::shapeHarmonics, 7, 4.0f, 0.0f, 1.0 / 7.0 + 0.5},
    {"square, odd", Zarv::shapeHarmonics, 3, 5.0f, 0.0f, 1.0 / 3.0},
    {"square, even", Zarv::shapeHarmonics, 2, 5.0f, 0.0f, 0.0},
    {"square from a truncated 5.9", Zarv::shapeHarmonics, 3, 5.9f, 0.0f, 1.0 / 3.0},
    {"triangle, n mod 4 = 1", Zarv::shapeHarmonics, 5, 6.0f, 0.0f, 1.0 / 25.0},
    {"triangle, n mod 4 = 3", Zarv::shapeHarmonics, 3, 6.0f, 0.0f, -1.0 / 9.0},
    {"peak", Zarv::shapeHarmonics, 2, 7.0f, 0.0f, std::sin (2.0 * 3.14159265358979 * 0.12) / 2.0},
    {"octava, n mod 4 = 2", Zarv::shapeHarmonics, 2, 8.0f, 0.0f, 1.2},
    {"octava, n mod 4 = 0", Zarv::shapeHarmonics, 4, 8.0f, 0.0f, 0.85},
    {"cluster 1 at its centre", Zarv::shapeHarmonics, 6, 9.0f, 0.0f, 0.4},
    {"cluster 1 fundamental", Zarv::shapeHarmonics, 1, 9.0f, 0.0f,
     0.7 + 0.4 * std::exp (-std::pow (5.0 / 1.6, 2.0)) / std::sqrt (1.0 / 6.0)},
    {"cluster 2 at its first centre", Zarv::shapeHarmonics, 13, 10.0f, 0.0f,
     0.3 + 0.2 * std::exp (-std::pow (8.0 / 2.5, 2.0))},
    {"pulse", Zarv::pulseHarmonics, 1, 0.5f, 0.0f, 1.0},
    {"power all", Zarv::powerAll, 4, 0.5f, 0.0f, 0.5},
    {"power odd, even harmonic", Zarv::powerOdd, 4, 0.5f, 0.0f, 0.0},
    {"power odd, odd harmonic", Zarv::powerOdd, 9, 0.5f, 0.0f, 1.0 / 3.0},
    {"even only, fundamental", Zarv::evenOnly, 1, 0.0f, 0.0f, 1.0},
    {"even only, odd", Zarv::evenOnly, 3, 0.0f, 0.0f, 0.0},
    {"even only, even", Zarv::evenOnly, 4, 0.0f, 0.0f, 0.25},
    {"formant at its centre", Zarv::formant, 8, 8.0f, 0.0f, 1.0},
    {"formant fundamental", Zarv::formant, 1, 20.0f, 0.0f, 0.5 + std::exp (-std::pow (19.0 / 4.0, 2.0))},
    {"resonant at its peak", Zarv::resonant, 16, 16.0f, 0.0f, 1.5 + 0.5 / 16.0},
    {"vowel second formant", Zarv::vowel, 11, 7.0f, 11.0f, std::exp (-std::pow (4.0 / 1.2, 2.0)) + 0.7},
    {"white", Zarv::whiteNoise, 200, 0.0f, 0.0f, 1.0},
    {"pink", Zarv::pinkNoise, 16, 0.0f, 0.0f, 0.25},
    {"brown", Zarv::brownNoise, 16, 0.0f, 0.0f, 1.0 / 16.0},
    {"rumble", Zarv::rumbleNoise, 4, 0.0f, 0.0f, 1.0 / 16.0},
    {"bright", Zarv::brightNoise, 256, 0.0f, 0.0f, 1.0},
    {"breath, rising", Zarv::breathNoise, 7, 0.0f, 0.0f, 49.0 / 64.0},
    {"breath, falling", Zarv::breathNoise, 8, 0.0f, 0.0f, 1.0},
    {"breath, far", Zarv::breathNoise, 32, 0.0f, 0.0f, 0.5},
    {"band at its centre", Zarv::bandNoise, 8, 3.0f, 0.8f, 1.0},
    {"band one width away", Zarv::bandNoise, 16, 3.0f, 1.0f, std::exp (-1.0)},
};

TEST (HarmonicGenerators, GiveTheirDocumentedValues)
{
    // Each row is labelled by its what string, so a failure names the exact shape or slope that
    // went wrong.
    for (const auto& value : kValues)
        EXPECT_NEAR (value.generator (value.n, value.p, value.p2), value.expected, 1e-12) << value.what;
}

TEST (HarmonicGenerators, UnnumberedShapesAreALoneFundamental)
{
    // Shapes below 1 or above 10, values such as 0.9 whose integer part is 0, huge magnitudes, NaN
    // and infinity must all fall through to the default case.
    for (const float shape :
         {0.0f, -3.0f, 0.9f, 11.0f, 1e10f, -1e10f, std::numeric_limits<float>::quiet_NaN(),
          std::numeric_limits<float>::infinity()})
    {
        // Exact equality: the default case must give exactly 1 for the fundamental and exactly 0
        // for every higher harmonic.
        EXPECT_EQ (Zarv::shapeHarmonics (1, shape, 0.0f), 1.0) << shape;
        // A sample of higher harmonics, reaching the top harmonic 256.
        for (const int n : {2, 3, 7, 256})
            EXPECT_EQ (Zarv::shapeHarmonics (n, shape, 0.0f), 0.0) << shape << " harmonic " << n;
    }
}

TEST (HarmonicGenerators, OrganAddsItsUpperDrawbarsOnlyWhenFull)
{
    for (int n = 1; n <= 256; ++n)
    {
        // With p at 0, only harmonics 1, 2 and 4 sound; with p at 1, harmonics 3, 6 and 8 join
        // them, and every other harmonic up to 256 stays exactly 0 in both.
        const double plain = Zarv::organ (n, 0.0f, 0.0f);
        const double full = Zarv::organ (n, 1.0f, 0.0f);
        const bool base = n == 1 || n == 2 || n == 4;
        const bool upper = n == 3 || n == 6 || n == 8;
        // Only zero versus non-zero is checked here, not the level each drawbar gives.
        EXPECT_EQ (plain != 0.0, base) << "harmonic " << n;
        EXPECT_EQ (full != 0.0, base || upper) << "harmonic " << n;
    }
}

} // namespace
