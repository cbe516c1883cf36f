/*
 * Checks the table catalogue as data and the frames built from it. As data, it must hold 73
 * entries in seven contiguous categories, with unique names at fixed indexes and each entry's kind
 * and parameters. libraryFrame(index, out) fills a spectral frame of cosine and sine pairs per
 * harmonic and returns a noise amount, and that frame is checked entry by entry: it must be
 * finite, peak at 1, be fully overwritten, keep its band limits, drawn shapes, drawbar levels,
 * pulse duties and noise slopes, and draw its phases from a seed. Indexes below the catalogue give
 * the sine, and indexes above it give Grit's amplitudes with phases of their own. LibraryFrame
 * wraps one call and reads harmonics back.
 */
#include "engine/sounds/TableCatalogue.h"

#include "engine/transform/FrameSynthesis.h"
#include "engine/transform/XorShift32.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace
{
using Zarv::kHarmonics;
using Zarv::SpectralFrame;
using Zarv::TableEntry;

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2.0 * kPi;

// Converts to size_t with no range check, so callers pass only indexes inside the catalogue.
const TableEntry& entryAt (int index)
{
    return Zarv::tableCatalogue()[size_t (index)];
}

// Builds one catalogue frame on construction and reads it back by harmonic number counted from 1.
struct LibraryFrame
{
    // Zero-filled at kFrameFloats, the size libraryFrame writes into through data().
    SpectralFrame frame = SpectralFrame (Zarv::kFrameFloats, 0.0f);
    // The noise amount libraryFrame returns; the tests below expect exactly 1 for noise entries
    // and exactly 0 otherwise.
    float noise = -1.0f;

    explicit LibraryFrame (int index) { noise = Zarv::libraryFrame (index, frame.data()); }

    // Harmonic n's cosine is at float 2(n-1) and its sine right after, e.g. harmonic 1 at floats 0
    // and 1, harmonic 2 at 2 and 3.
    float cosine (int n) const { return frame[size_t (2 * (n - 1))]; }
    float sine (int n) const { return frame[size_t (2 * (n - 1) + 1)]; }
    // Amplitude from the cosine and sine parts, worked in double so the comparisons are not
    // blurred by float rounding.
    double magnitude (int n) const { return std::hypot (double (cosine (n)), double (sine (n))); }
    // atan2 returns a phase in (-pi, pi], which is why the seeded-phase test folds its expected
    // value into that range.
    double phase (int n) const { return std::atan2 (double (sine (n)), double (cosine (n))); }

    int strongestHarmonic() const
    {
        int strongest = 1;
        // Only a strictly greater magnitude replaces the current best, so on a tie the lower
        // harmonic wins, e.g. equal peaks at 3 and 5 give 3.
        for (int n = 2; n <= kHarmonics; ++n)
            if (magnitude (n) > magnitude (strongest))
                strongest = n;
        return strongest;
    }
};

// ---------------------------------------------------------------------------------------------
// The catalogue as the menus and the randomiser see it.

struct CategoryRange
{
    const char* category;
    // first and last are both inclusive catalogue indexes.
    int first;
    int last;
};

// Ranges must follow one another with no gap and end at the catalogue size, which the next test
// checks.
constexpr CategoryRange kCategories[] = {
    {"Basic", 0, 6},
    {"Shaped sines", 7, 13},
    {"QV waves, 8 harmonics", 14, 23},
    {"QV waves, full", 24, 33},
    {"Harmonic series", 34, 44},
    {"Formants", 45, 62},
    {"Noise", 63, 72},
};

TEST (TableCatalogue, HoldsSeventyThreeEntriesInContiguousCategories)
{
    // ASSERT, so that the per-index checks below never read past a shorter catalogue.
    ASSERT_EQ (Zarv::tableCatalogue().size(), 73u);
    int expectedFirst = 0;
    for (const auto& range : kCategories)
    {
        // Each range must start right after the previous one ends, e.g. Shaped sines at 7 after
        // Basic ends at 6.
        EXPECT_EQ (range.first, expectedFirst) << range.category;
        for (int index = range.first; index <= range.last; ++index)
            EXPECT_STREQ (entryAt (index).category, range.category) << "index " << index;
        expectedFirst = range.last + 1;
    }
    // After the last range, expectedFirst is 73, which must equal kTableCatalogueSize.
    EXPECT_EQ (expectedFirst, Zarv::kTableCatalogueSize);
}

TEST (TableCatalogue, NamesAreUniqueAndSitAtTheirIndexes)
{
    struct NamedIndex
    {
        int index;
        const char* name;
    };
    // Spot checks across every category, including the first and last entries of several of them.
    constexpr NamedIndex kNames[] = {
        {0, "Sine"},
        {4, "Pulse 25%"},
        {6, "Pulse 5%"},
        {13, "Double rect. peaked"},
        {14, "QV8 Saw"},
        {23, "QV8 Cluster 2"},
        {24, "QV Saw"},
        {33, "QV Cluster 2"},
        {34, "All bright"},
        {35, "All 1/n"},
        {43, "Organ 8' 4' 2'"},
        {45, "Formant 2"},
        {57, "Resonant 32"},
        {58, "Vowel A"},
        {62, "Vowel U"},
        {63, "White noise"},
        {69, "Low band noise"},
        {72, "Grit"},
    };
    for (const auto& named : kNames)
        EXPECT_STREQ (entryAt (named.index).name, named.name) << "index " << named.index;

    // Names are copied into std::string so the set compares their text rather than pointers; its
    // size equals the catalogue's only when no two names are the same.
    std::set<std::string> names;
    for (const auto& entry : Zarv::tableCatalogue())
        names.insert (entry.name);
    EXPECT_EQ (names.size(), Zarv::tableCatalogue().size());
}

TEST (TableCatalogue, KindsMatchTheirGenerators)
{
    for (int index = 0; index < Zarv::kTableCatalogueSize; ++index)
    {
        const auto& entry = entryAt (index);
        // Index 0 and indexes 7 to 13 are drawn shapes, 63 and up are noise, and all the rest are
        // harmonic series.
        const bool drawn = index == 0 || (index >= 7 && index <= 13);
        const bool noise = index >= 63;
        const auto expectedKind = drawn   ? TableEntry::Shape
                                  : noise ? TableEntry::Noise
                                          : TableEntry::Harmonics;
        EXPECT_EQ (entry.kind, expectedKind) << entry.name;
        // Drawn shapes have a null harmonic generator, and every other kind has a non-null one.
        EXPECT_EQ (entry.harmonic == nullptr, drawn) << entry.name;
    }
    // Pinning the integer values means reordering the enum fails here.
    EXPECT_EQ (int (TableEntry::Shape), 0);
    EXPECT_EQ (int (TableEntry::Harmonics), 1);
    EXPECT_EQ (int (TableEntry::Noise), 2);
}

TEST (TableCatalogue, ParametersOfTheTwoParameterEntries)
{
    struct Parameters
    {
        int index;
        float p;
        float p2;
    };
    // Compared with exact float equality, so each catalogue value must be the same float as the
    // literal given here.
    constexpr Parameters kParameters[] = {
        {4, 0.25f, 0.0f}, {5, 0.1f, 0.0f},  {58, 7.0f, 11.0f}, {59, 4.0f, 19.0f}, {60, 2.0f, 24.0f},
        {61, 3.0f, 8.0f}, {62, 3.0f, 6.0f}, {69, 1.5f, 0.8f},  {70, 3.5f, 0.8f},  {71, 5.5f, 0.9f},
    };
    for (const auto& expected : kParameters)
    {
        EXPECT_EQ (entryAt (expected.index).p, expected.p) << entryAt (expected.index).name;
        EXPECT_EQ (entryAt (expected.index).p2, expected.p2) << entryAt (expected.index).name;
    }
}

// ---------------------------------------------------------------------------------------------
// Every entry's frame.

class EveryEntry : public ::testing::TestWithParam<int>
{
};

TEST_P (EveryEntry, GivesAFiniteFrameWhoseCyclePeaksAtOne)
{
    const LibraryFrame built (GetParam());
    // ASSERT stops at the first non-finite value, since the peak check that follows would be
    // meaningless on such a frame.
    for (const float value : built.frame)
        ASSERT_TRUE (std::isfinite (value)) << entryAt (GetParam()).name;
    // framePeak measures the cycle rebuilt from the frame, and every entry must normalise that
    // cycle to 1 within 1e-4.
    EXPECT_NEAR (Zarv::framePeak (built.frame.data()), 1.0f, 1e-4f) << entryAt (GetParam()).name;
    const float expectedNoise = entryAt (GetParam()).kind == TableEntry::Noise ? 1.0f : 0.0f;
    EXPECT_EQ (built.noise, expectedNoise) << entryAt (GetParam()).name;
}

TEST_P (EveryEntry, IsTheSameOnEveryCallAndOverwritesTheWholeFrame)
{
    // Built once, then every float is set to 123, so any slot the second libraryFrame call skipped
    // would differ from a freshly built frame.
    LibraryFrame dirty (GetParam());
    for (float& value : dirty.frame)
        value = 123.0f;
    Zarv::libraryFrame (GetParam(), dirty.frame.data());
    EXPECT_EQ (dirty.frame, LibraryFrame (GetParam()).frame) << entryAt (GetParam()).name;
}

// One case for each index from 0 to 72, named by joining the index and the entry's name, so a
// failure names the entry.
INSTANTIATE_TEST_SUITE_P (TableCatalogue, EveryEntry, ::testing::Range (0, Zarv::kTableCatalogueSize),
                          [] (const auto& info)
                          {
                              return ZarvTest::caseName (
                                  {std::to_string (info.param),
                                   Zarv::tableCatalogue()[(size_t)info.param].name});
                          });

TEST (LibraryFrame, NoiseAmountIsOneExactlyForTheNoiseEntries)
{
    // Tests the boundary index 63 rather than the kind, which cross-checks the kind test above.
    for (int index = 0; index < Zarv::kTableCatalogueSize; ++index)
        EXPECT_EQ (LibraryFrame (index).noise, index >= 63 ? 1.0f : 0.0f) << "index " << index;
}

// ---------------------------------------------------------------------------------------------
// Shapes and band limits.

TEST (LibraryFrame, SineIsASingleSineHarmonic)
{
    const LibraryFrame sine (0);
    // Amplitude 1 in the sine slot agrees with the cycle peak of 1 required of every entry.
    EXPECT_NEAR (sine.sine (1), 1.0f, 1e-5f);
    EXPECT_NEAR (sine.cosine (1), 0.0f, 1e-5f);
    for (int n = 2; n <= kHarmonics; ++n)
        EXPECT_NEAR (sine.magnitude (n), 0.0, 1e-5) << "harmonic " << n;
}

TEST (LibraryFrame, TriangleHasAlternatingOddSineHarmonics)
{
    const LibraryFrame triangle (1);
    EXPECT_GT (triangle.sine (1), 0.0f);
    EXPECT_LT (triangle.sine (3), 0.0f);
    EXPECT_GT (triangle.sine (5), 0.0f);
    EXPECT_LT (triangle.sine (7), 0.0f);
    // Triangle harmonics fall as 1/n squared with alternating sign, so harmonic 3 is -1/9 of
    // harmonic 1.
    EXPECT_NEAR (triangle.sine (3) / triangle.sine (1), -1.0f / 9.0f, 1e-6f);
    for (int n = 1; n <= kHarmonics; ++n)
    {
        // Exactly zero: there is no cosine at any harmonic, and nothing at all at even harmonics.
        EXPECT_EQ (triangle.cosine (n), 0.0f) << "harmonic " << n;
        if (n % 2 == 0)
        {
            EXPECT_EQ (triangle.sine (n), 0.0f) << "harmonic " << n;
        }
    }
}

// Expected outline of one band-limited entry's spectrum.
struct BandLimit
{
    int index;
    int top;      // highest sounding harmonic
    bool oddOnly; // even harmonics silent
};

class BandLimits : public ::testing::TestWithParam<BandLimit>
{
};

TEST_P (BandLimits, HarmonicsSoundUpToTheTopAndNoneAbove)
{
    const BandLimit limit = GetParam();
    const LibraryFrame built (limit.index);
    for (int n = 1; n <= kHarmonics; ++n)
    {
        // For example, entry 18 with top 8 and oddOnly sounds at 1, 3, 5 and 7, while 2, 4, 6, 8
        // and every harmonic above 8 must be exactly 0.
        const bool sounds = n <= limit.top && !(limit.oddOnly && n % 2 == 0);
        if (sounds)
            EXPECT_GT (built.magnitude (n), 0.0) << entryAt (limit.index).name << " harmonic " << n;
        else
            EXPECT_EQ (built.magnitude (n), 0.0) << entryAt (limit.index).name << " harmonic " << n;
    }
}

// The cases span several families: QV8 waves stop at 8, the full QV saw reaches 256, and the
// odd-only series end on odd tops such as 9, 63 and 255.
INSTANTIATE_TEST_SUITE_P (TableCatalogue, BandLimits,
                          ::testing::Values (BandLimit{14, 8, false}, BandLimit{18, 8, true},
                                             BandLimit{24, 256, false}, BandLimit{34, 64, false},
                                             BandLimit{37, 16, false}, BandLimit{38, 63, true},
                                             BandLimit{41, 9, true}, BandLimit{39, 255, true}),
                          [] (const auto& info)
                          {
                              return ZarvTest::caseName (
                                  {std::to_string (info.param.index),
                                   Zarv::tableCatalogue()[(size_t)info.param.index].name});
                          });

TEST (LibraryFrame, FlatSeriesHaveEqualHarmonics)
{
    const LibraryFrame allFlat (37);
    const LibraryFrame oddFlat (41);
    // EXPECT_FLOAT_EQ allows a few units of float rounding, so the harmonics must be equal in
    // level apart from that rounding.
    for (int n = 2; n <= 16; ++n)
        EXPECT_FLOAT_EQ (allFlat.sine (n), allFlat.sine (1)) << "harmonic " << n;
    for (int n = 3; n <= 9; n += 2)
        EXPECT_FLOAT_EQ (oddFlat.sine (n), oddFlat.sine (1)) << "harmonic " << n;
}

TEST (LibraryFrame, OrgansSoundTheirDrawbarsInProportion)
{
    struct Drawbar
    {
        int harmonic;
        float level;
    };
    // Checks each listed drawbar's level relative to harmonic 1, and requires every unlisted
    // harmonic to be exactly silent.
    const auto expectDrawbars = [] (int index, std::initializer_list<Drawbar> drawbars)
    {
        const LibraryFrame organ (index);
        std::set<int> sounding;
        for (const auto& drawbar : drawbars)
        {
            sounding.insert (drawbar.harmonic);
            EXPECT_NEAR (organ.sine (drawbar.harmonic) / organ.sine (1), drawbar.level, 1e-6f)
                << entryAt (index).name << " harmonic " << drawbar.harmonic;
        }
        for (int n = 1; n <= kHarmonics; ++n)
        {
            if (sounding.count (n) == 0)
            {
                EXPECT_EQ (organ.magnitude (n), 0.0) << entryAt (index).name << " harmonic " << n;
            }
        }
    };
    expectDrawbars (43, {{1, 1.0f}, {2, 0.8f}, {4, 0.6f}});
    // Entry 43 has only the base drawbars 1, 2 and 4, and entry 44 adds 3, 6 and 8, the same split
    // the organ generator makes between p at 0 and p at 1.
    expectDrawbars (44, {{1, 1.0f}, {2, 0.8f}, {3, 0.6f}, {4, 0.6f}, {6, 0.4f}, {8, 0.4f}});
}

// The pulse entries are real pulses: high for their duty, low for the rest of the cycle.
TEST (LibraryFrame, PulsesAreHighForTheirDuty)
{
    struct Pulse
    {
        int index;
        double duty;
    };
    for (const Pulse pulse : {Pulse{4, 0.25}, Pulse{5, 0.1}, Pulse{6, 0.05}})
    {
        const LibraryFrame built (pulse.index);
        // frameToWave512 renders one 512-sample cycle from the frame.
        const auto cycle = Zarv::frameToWave512 (built.frame.data());
        const auto [low, top] = std::minmax_element (cycle.begin(), cycle.end());
        // The threshold sits halfway between the lowest and highest samples, which splits high
        // from low even though the frame carries no DC offset.
        const float middle = (*low + *top) / 2.0f;
        int high = 0;
        for (const float sample : cycle)
            high += sample > middle ? 1 : 0;
        // For example, a 25% duty needs about 128 of the 512 samples above the threshold, with 4
        // samples of slack for the rounded edges.
        EXPECT_NEAR (high, pulse.duty * 512.0, 4.0) << entryAt (pulse.index).name;
        // The middle of the high part is at duty*256 and the middle of the low part at
        // (1+duty)*256; for 25% these are samples 64 and 320.
        EXPECT_GT (cycle[size_t (pulse.duty * 256.0)], middle) << entryAt (pulse.index).name;
        EXPECT_LT (cycle[size_t ((1.0 + pulse.duty) * 256.0)], middle) << entryAt (pulse.index).name;
    }

    // A 25% pulse has both cosine and sine at harmonic 1 but nothing at harmonic 4, because a
    // pulse's harmonic n scales with sin(pi*n*duty), which is 0 when n*duty is 1.
    const LibraryFrame quarter (4);
    EXPECT_NE (quarter.cosine (1), 0.0f);
    EXPECT_NE (quarter.sine (1), 0.0f);
    EXPECT_NEAR (quarter.cosine (4), 0.0f, 1e-6f);
    EXPECT_NEAR (quarter.sine (4), 0.0f, 1e-6f);
}

// Drawn shapes come back as the cycles that were drawn.
TEST (LibraryFrame, ShapedSinesResynthesiseToTheirDrawnCycles)
{
    struct DrawnShape
    {
        int index;
        double (*sample) (double t);
    };
    const DrawnShape kShapes[] = {
        {7, [] (double t) { return std::fabs (std::sin (kTwoPi * t)) * std::sin (kTwoPi * t); }},
        {8, [] (double t) { return std::max (0.0, std::sin (kTwoPi * t)); }},
        {9, [] (double t) { return std::pow (std::max (0.0, std::sin (kTwoPi * t)), 2.0); }},
        {10, [] (double t) { return t < 0.5 ? std::sin (2.0 * kTwoPi * t) : 0.0; }},
        {11, [] (double t)
         { return t < 0.5 ? std::fabs (std::sin (2 * kTwoPi * t)) * std::sin (2 * kTwoPi * t) : 0.0; }},
        {12, [] (double t) { return t < 0.5 ? std::fabs (std::sin (2.0 * kTwoPi * t)) : 0.0; }},
        {13, [] (double t) { return t < 0.5 ? std::pow (std::sin (2.0 * kTwoPi * t), 2.0) : 0.0; }},
    };
    for (const auto& shape : kShapes)
    {
        // Frames carry no DC term: the drawn cycle returns without its mean, peaking at 1.
        std::vector<double> drawn (512);
        // Samples at t = i/512, the same grid that frameToWave512 returns.
        for (size_t i = 0; i < drawn.size(); ++i)
            drawn[i] = shape.sample (double (i) / 512.0);
        // The mean is subtracted and the largest remaining deviation kept, so drawn/peak is the
        // zero-mean cycle scaled to peak 1 that the frame should reproduce.
        const double mean = std::accumulate (drawn.begin(), drawn.end(), 0.0) / 512.0;
        double peak = 0.0;
        for (double& sample : drawn)
            peak = std::max (peak, std::fabs (sample -= mean));

        const auto cycle = Zarv::frameToWave512 (LibraryFrame (shape.index).frame.data());
        double worst = 0.0;
        for (size_t i = 0; i < cycle.size(); ++i)
            worst = std::max (worst, std::fabs (cycle[i] - drawn[i] / peak));
        EXPECT_LT (worst, 0.02) << entryAt (shape.index).name;
    }
}

// Each family puts its energy where its name says.
TEST (LibraryFrame, StrongestHarmonicOfFormantsAndBands)
{
    struct Strongest
    {
        int index;
        int harmonic;
    };
    // Pairs of (index, harmonic with the greatest magnitude); for example, Resonant 32 at index 57
    // peaks at 32, and index 67, rising as sqrt(n), peaks at the top harmonic 256.
    constexpr Strongest kStrongest[] = {
        {47, 4}, {50, 8}, {53, 20}, {54, 4},  {57, 32}, {58, 7}, {59, 4},
        {61, 3}, {2, 1},  {69, 3},  {70, 11}, {71, 45}, {66, 1}, {67, 256},
    };
    for (const auto& expected : kStrongest)
        EXPECT_EQ (LibraryFrame (expected.index).strongestHarmonic(), expected.harmonic)
            << entryAt (expected.index).name;
}

// ---------------------------------------------------------------------------------------------
// Noise entries: fixed amplitudes, random but reproducible phases.

TEST (LibraryFrame, NoiseMagnitudesFollowTheirSlopes)
{
    struct Slope
    {
        int index;
        double (*magnitude) (int n); // relative to harmonic 1
    };
    const Slope kSlopes[] = {
        {63, [] (int) { return 1.0; }},
        {64, [] (int n) { return 1.0 / std::sqrt (double (n)); }},
        {65, [] (int n) { return 1.0 / n; }},
        {66, [] (int n) { return 1.0 / (double (n) * n); }},
        {67, [] (int n) { return std::sqrt (double (n)); }},
    };
    for (const auto& slope : kSlopes)
    {
        const LibraryFrame noise (slope.index);
        // Ratios to harmonic 1 cancel the frame's overall scale, e.g. for index 65 harmonic 10
        // must be 0.1 of harmonic 1.
        for (const int n : {2, 3, 10, 100, 256})
            EXPECT_NEAR (noise.magnitude (n) / noise.magnitude (1), slope.magnitude (n),
                         1e-5 * slope.magnitude (n) + 1e-9)
                << entryAt (slope.index).name << " harmonic " << n;
    }
}

TEST (LibraryFrame, BreathRisesOverSevenHarmonicsThenFalls)
{
    const LibraryFrame breath (68);
    // Magnitudes rise strictly from harmonic 1 up to 8 and fall strictly from 8 to the last
    // harmonic.
    for (int n = 1; n < 7; ++n)
        EXPECT_LT (breath.magnitude (n), breath.magnitude (n + 1)) << "harmonic " << n;
    EXPECT_GT (breath.magnitude (8), breath.magnitude (7));
    for (int n = 8; n < kHarmonics; ++n)
        EXPECT_GT (breath.magnitude (n), breath.magnitude (n + 1)) << "harmonic " << n;
}

TEST (LibraryFrame, GritKeepsTheHashedHarmonics)
{
    const LibraryFrame grit (72);
    int kept = 0;
    for (int n = 1; n <= kHarmonics; ++n)
    {
        // The expected set is recomputed here: multiply in 32-bit unsigned arithmetic, which
        // wraps, then drop the low 13 bits; a harmonic is kept when that hash mod 10 is 0, 1 or 2.
        const std::uint32_t hash = (std::uint32_t (n) * 0x9E3779B1u) >> 13;
        const bool expected = hash % 10 <= 2;
        EXPECT_EQ (grit.magnitude (n) > 0.0, expected) << "harmonic " << n;
        kept += expected ? 1 : 0;
    }
    // About three in ten of 256 harmonics would be near 77 kept, so the 50 to 110 bounds catch a
    // hash that keeps almost none or almost all.
    EXPECT_GT (kept, 50);
    EXPECT_LT (kept, 110);
}

// The phases follow the generator seeded from the index, one draw per harmonic.
TEST (LibraryFrame, NoisePhasesComeFromTheSeededGenerator)
{
    for (const int index : {63, 70, 72})
    {
        const LibraryFrame noise (index);
        // The seed is index*7919+17 in uint32 arithmetic, and each harmonic takes one uniform
        // draw, scaled by 2 pi and folded into (-pi, pi] to match atan2.
        Zarv::XorShift32 random{std::uint32_t (index) * 7919u + 17u};
        for (int n = 1; n <= 8; ++n)
        {
            double expected = random.nextUniform() * kTwoPi;
            if (expected > kPi)
                expected -= kTwoPi;
            // The draw above happens for every harmonic, so skipping the phase check on
            // near-silent ones keeps the sequence aligned with the frame's.
            if (noise.magnitude (n) > 1e-3)
            {
                EXPECT_NEAR (noise.phase (n), expected, 1e-4) << entryAt (index).name << " harmonic " << n;
            }
        }
    }
}

TEST (LibraryFrame, DifferentNoiseIndexesHaveDifferentPhases)
{
    const LibraryFrame white (63);
    const LibraryFrame pink (64);
    int samePhase = 0;
    for (int n = 1; n <= kHarmonics; ++n)
        samePhase += std::fabs (white.phase (n) - pink.phase (n)) < 1e-6 ? 1 : 0;
    // Fewer than 3 equal phases out of 256 tolerates chance matches but catches two entries built
    // from the same phase sequence.
    EXPECT_LT (samePhase, 3);
}

// ---------------------------------------------------------------------------------------------
// Indexes outside the catalogue.

TEST (LibraryFrame, LowIndexesGiveTheSine)
{
    // Negative indexes, including INT_MIN, clamp to entry 0 and carry no noise.
    for (const int index : {-1, -5, INT_MIN})
    {
        const LibraryFrame clamped (index);
        EXPECT_EQ (clamped.frame, LibraryFrame (0).frame) << "index " << index;
        EXPECT_EQ (clamped.noise, 0.0f) << "index " << index;
    }
}

// Above the catalogue an index gives Grit's amplitudes with phases of its own, for every index
// up to the largest int (the seed must wrap, not overflow).
TEST (LibraryFrame, HighIndexesGiveGritWithTheirOwnPhases)
{
    const LibraryFrame grit (72);
    for (const int index : {73, 100, 1000000, INT_MAX})
    {
        const LibraryFrame clamped (index);
        EXPECT_EQ (clamped.noise, 1.0f) << "index " << index;
        EXPECT_NEAR (Zarv::framePeak (clamped.frame.data()), 1.0f, 1e-4f) << "index " << index;
        // The frame differs from Grit's even though the same harmonics sound, because its phases
        // come from its own index.
        EXPECT_NE (clamped.frame, grit.frame) << "index " << index;
        for (int n = 1; n <= kHarmonics; ++n)
            EXPECT_EQ (clamped.magnitude (n) > 0.0, grit.magnitude (n) > 0.0) << "index " << index;
        // Building the same high index twice gives the same frame.
        EXPECT_EQ (clamped.frame, LibraryFrame (index).frame) << "index " << index;
    }
}

} // namespace
