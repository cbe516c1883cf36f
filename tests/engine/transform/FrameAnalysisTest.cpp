/*
 * Tests two things. analyseCycle turns one cycle of samples into a spectral frame of kFrameFloats
 * floats, holding a cosine and a sine amplitude for each harmonic. analyseFrames picks evenly
 * spaced whole cycles from a longer sound and stacks their frames into a Wavetable. Helpers build
 * cycles whose spectrum is known: pure sinusoids, square waves, noise and cycles marked by their
 * phase. The accessors a and b then read harmonic k back from the frame. The cases mark
 * power-of-two lengths from 32 to 1024 as analysed directly, and shorter, longer or other lengths
 * as resampled to 2048 points with wrap-around. A round trip through FrameSynthesis checks that
 * analysis undoes synthesis.
 */
#include "engine/transform/FrameAnalysis.h"

#include "engine/transform/FrameSynthesis.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// Returns a reference to the cosine amplitude of harmonic k, counted from 1, so k = 1 reads index
// 0 and k = 256 reads index 510.
float& a (std::vector<float>& frame, int k)
{
    return frame[size_t (2 * (k - 1))];
}
// Returns a reference to the sine amplitude of harmonic k, stored right after its cosine, so k = 1
// reads index 1 and k = 256 reads index 511.
float& b (std::vector<float>& frame, int k)
{
    return frame[size_t (2 * (k - 1) + 1)];
}

std::vector<float> analyse (const std::vector<float>& cycle)
{
    // Any entry analyseCycle leaves unwritten stays at -7, so the silent cases, which compare the
    // whole frame with zeros, would fail.
    std::vector<float> frame (Zarv::kFrameFloats, -7.0f); // stale content must be overwritten
    Zarv::analyseCycle (cycle.data(), int (cycle.size()), frame.data());
    return frame;
}

// Builds n samples of cosine·cos + sine·sin at the given harmonic, so the spectrum is known before
// analysis.
std::vector<float> cycleOf (int n, double cosine, double sine, int harmonic = 1)
{
    std::vector<float> cycle (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
    {
        // Reducing harmonic·i modulo n keeps the angle inside one turn. For example, n = 64,
        // harmonic 3 and i = 30 give 90 % 64 = 26, which is the same point on the circle.
        const double angle = 2.0 * M_PI * double ((harmonic * i) % n) / n;
        cycle[size_t (i)] = float (cosine * std::cos (angle) + sine * std::sin (angle));
    }
    return cycle;
}

// The first n/2 samples are +1 and the rest are -1. For n = 100 that is samples 0..49 high and
// 50..99 low, so the cycle carries many harmonics.
std::vector<float> squareCycle (int n)
{
    std::vector<float> cycle (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        cycle[size_t (i)] = i < n / 2 ? 1.0f : -1.0f;
    return cycle;
}

float magnitude (std::vector<float>& frame, int k)
{
    // Uses the hypotenuse of the pair, so the check does not depend on the harmonic's phase.
    return std::hypot (a (frame, k), b (frame, k));
}

struct PureCase
{
    int length;
    double cosine, sine;
    // Looser tolerances are set for lengths that are resampled, such as 100 and 3000.
    float tolerance; // resampled cycles carry interpolation error
};

class PureCycle : public testing::TestWithParam<PureCase>
{
};

// The first harmonic comes back scaled by 1/hypot(cosine, sine). For {64, -2, 2} the scale is 2√2,
// so a_1 ≈ -0.7071 and b_1 ≈ 0.7071.
TEST_P (PureCycle, GivesTheFirstHarmonicNormalised)
{
    const auto& c = GetParam();
    auto frame = analyse (cycleOf (c.length, c.cosine, c.sine));
    const double scale = std::hypot (c.cosine, c.sine);
    EXPECT_NEAR (a (frame, 1), c.cosine / scale, c.tolerance);
    EXPECT_NEAR (b (frame, 1), c.sine / scale, c.tolerance);
    // A pure first harmonic must leave every other harmonic, 2 up to 256, near zero.
    for (int k = 2; k <= 256; ++k)
        ASSERT_NEAR (magnitude (frame, k), 0.0f, c.tolerance) << "harmonic " << k;
}

INSTANTIATE_TEST_SUITE_P (Cycles, PureCycle,
                          testing::Values (PureCase{2048, 0.0, 1.0, 1e-5f}, // sine stays b_1 = 1
                                           PureCase{2048, 1.0, 0.0, 1e-5f}, // cosine gives a_1 = 1
                                           PureCase{1024, 0.0, 0.3, 1e-5f}, // normalised up
                                           PureCase{64, -2.0, 2.0, 1e-5f}, PureCase{32, 0.5, 0.0, 1e-5f},
                                           PureCase{100, 0.0, 1.0, 1e-3f}, // resampled
                                           PureCase{3000, 0.7, -0.7, 1e-4f}),
                          [] (const auto& info)
                          {
                              // Names each case from its length and its two amplitudes.
                              return ZarvTest::caseName ({std::to_string (info.param.length) + "samples",
                                                          "cos" + ZarvTest::numberName (info.param.cosine),
                                                          "sin" + ZarvTest::numberName (info.param.sine)});
                          });

struct BandCase
{
    int length;
    int probeHarmonic; // a harmonic that must carry some of the square wave
    // Used as the bound for the exact-zero check below, not for a tolerance.
    int lastHarmonic;  // every harmonic above this one is exactly zero
};

class HarmonicRange : public testing::TestWithParam<BandCase>
{
};

TEST_P (HarmonicRange, SquareWaveFillsExactlyTheHarmonicsItCan)
{
    const auto& c = GetParam();
    // The square wave spreads energy into high harmonics, which shows how far up the analysis
    // fills the frame.
    auto frame = analyse (squareCycle (c.length));
    EXPECT_GT (magnitude (frame, 1), 0.5f);
    // Shows that the band reaches at least up to the probe harmonic.
    EXPECT_GT (magnitude (frame, c.probeHarmonic), 1e-4f);
    // Uses exact equality, so harmonics beyond the analysed band must be written as true zeros,
    // not as small leftovers.
    for (int k = c.lastHarmonic + 1; k <= 256; ++k)
    {
        EXPECT_EQ (a (frame, k), 0.0f) << k;
        EXPECT_EQ (b (frame, k), 0.0f) << k;
    }
}

// A resampled cycle shows harmonics beyond half its own length (the interpolation's images),
// a cycle analysed directly cannot.
INSTANTIATE_TEST_SUITE_P (Lengths, HarmonicRange,
                          testing::Values (BandCase{32, 15, 15},     // direct: harmonics 1..15
                                           BandCase{512, 255, 255},  // direct: harmonic 256 stays zero
                                           BandCase{1024, 255, 256}, // direct: all 256
                                           BandCase{16, 9, 256},     // too short: resampled to 2048
                                           BandCase{100, 51, 256},   // not a power of two: resampled
                                           BandCase{4096, 255, 256}  // too long: resampled
                                           ),
                          [] (const auto& info) { return std::to_string (info.param.length) + "samples"; });

TEST (AnalyseCycle, ResamplingPassesThroughTheSamples)
{
    // 4096 points resample to every second one exactly (t = 0 at every output point).
    std::vector<float> longCycle (4096);
    // A xorshift generator with a fixed seed, so every run analyses the same noise.
    std::uint32_t s = 77u;
    for (auto& v : longCycle)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // The low 16 bits are scaled to [0, 1) and shifted to [-0.5, 0.5).
        v = float (s & 0xFFFF) / 65536.0f - 0.5f;
    }
    std::vector<float> everySecond (2048);
    for (size_t i = 0; i < everySecond.size(); ++i)
        everySecond[i] = longCycle[2 * i];
    // Compares whole frames for equality. Resampling 4096 points onto 2048 must land exactly on
    // the even samples, with no interpolation error.
    EXPECT_EQ (analyse (longCycle), analyse (everySecond));
}

TEST (AnalyseCycle, ResamplingWrapsAroundBothEndsOfTheCycle)
{
    // Rotating a 100-sample cycle by 25 samples rotates its 2048-point resampling by exactly 512
    // points, so every harmonic keeps its magnitude; interpolating without wrapping would not.
    auto cycle = squareCycle (100);
    // These two samples break the square wave's symmetry near both ends of the cycle, so the
    // wrap-around interpolation affects the result.
    cycle[3] = 0.2f;
    cycle[98] = -0.4f;
    std::vector<float> rotated (cycle.size());
    for (size_t i = 0; i < cycle.size(); ++i)
        rotated[i] = cycle[(i + 25) % cycle.size()];

    auto original = analyse (cycle);
    // A rotation only changes phases, so the magnitudes compared below must agree.
    auto shifted = analyse (rotated);
    for (int k = 1; k <= 256; ++k)
        ASSERT_NEAR (magnitude (original, k), magnitude (shifted, k), 2e-5f) << "harmonic " << k;
}

TEST (AnalyseCycle, OneSampleCycleIsSilent)
{
    // A cycle of one sample holds no harmonic, so the frame must be all zeros.
    const std::vector<float> single{0.8f};
    EXPECT_EQ (analyse (single), std::vector<float> (Zarv::kFrameFloats, 0.0f));
}

TEST (AnalyseCycle, AllZeroCycleGivesAllZeroFrame)
{
    // Covers both direct lengths (2048, 512) and resampled lengths (100, 16). A silent cycle must
    // not be turned into noise by normalisation.
    for (const int n : {2048, 512, 100, 16})
        EXPECT_EQ (analyse (std::vector<float> (size_t (n), 0.0f)),
                   std::vector<float> (Zarv::kFrameFloats, 0.0f))
            << n;
}

TEST (AnalyseCycle, RoundTripsASynthesisedCycle)
{
    auto frame = Zarv::buildFrame (
        [] (int k)
        {
            // Harmonic 256 is left at zero because a 512-sample cycle from frameToWave512 cannot
            // carry it, so the analysis could not return it.
            return k < 256 ? std::pair<double, double> (0.3 / k, std::sin (double (k)) / k)
                           : std::pair<double, double>{};
        });
    // 512 samples is a length that is analysed directly, so the round trip does not go through
    // resampling.
    const auto wave = Zarv::frameToWave512 (frame.data());
    auto back = analyse (std::vector<float> (wave.begin(), wave.end()));
    // Every float must come back, which shows that analysis normalises the same way buildFrame
    // does.
    for (size_t i = 0; i < frame.size(); ++i)
        ASSERT_NEAR (back[i], frame[i], 1e-5f) << i;
}

// A sound whose cycle j has the phase j * kPhaseStep, so each frame tells which cycle it came from.
constexpr double kPhaseStep = 0.003;
// Each marked cycle spans 64 samples, and this is also the cycle length given to analyseFrames.
constexpr int kCycleLength = 64;

// Cycle j is cos(j·step)·cos + sin(j·step)·sin, so after normalisation its a_1 and b_1 are the
// cosine and sine of j·step. extraSamples appends a partial cycle filled with 0.9.
std::vector<float> phaseMarkedSound (int cycles, int extraSamples = 0)
{
    std::vector<float> sound;
    for (int j = 0; j < cycles; ++j)
    {
        // With 1000 cycles the largest phase is 999 × 0.003 = 2.997, which stays below π, so atan2
        // reads it back without wrapping.
        const auto cycle = cycleOf (kCycleLength, std::cos (j * kPhaseStep), std::sin (j * kPhaseStep));
        sound.insert (sound.end(), cycle.begin(), cycle.end());
    }
    sound.insert (sound.end(), size_t (extraSamples), 0.9f);
    return sound;
}

int cycleOfFrame (const Zarv::Wavetable& table, int frame)
{
    // Frames lie one after another in the table, kFrameFloats floats each.
    const float* f = table.data() + size_t (frame) * Zarv::kFrameFloats;
    // f[0] and f[1] are a_1 and b_1, so atan2 gives the phase, and dividing by the step recovers
    // j. For example, cycle 392 has phase 1.176 and reads back as 392.
    return int (std::lround (std::atan2 (f[1], f[0]) / kPhaseStep));
}

struct SelectionCase
{
    int cycles;
    int extraSamples; // a partial cycle at the end is ignored
};

class FrameSelection : public testing::TestWithParam<SelectionCase>
{
};

TEST_P (FrameSelection, SpreadsEvenlyFromTheFirstToTheLastCycle)
{
    const auto& c = GetParam();
    const auto table = Zarv::analyseFrames (phaseMarkedSound (c.cycles, c.extraSamples), kCycleLength);
    // analyseFrames keeps at most 256 frames, and never more frames than there are whole cycles.
    const int frames = std::min (c.cycles, 256);
    ASSERT_EQ (table.size(), size_t (frames) * Zarv::kFrameFloats);
    ASSERT_EQ (Zarv::frameCount (table), frames);

    for (int i = 0; i < frames; ++i)
    {
        const int expected =
            frames == 1 ? 0 : int (std::nearbyint (double (i) * (c.cycles - 1) / (frames - 1)));
        ASSERT_EQ (cycleOfFrame (table, i), expected) << "frame " << i;
    }
    // Shows that the selection always ends on the last whole cycle, never on the trailing partial
    // one.
    EXPECT_EQ (cycleOfFrame (table, frames - 1), c.cycles - 1);
}

INSTANTIATE_TEST_SUITE_P (Sounds, FrameSelection,
                          testing::Values (SelectionCase{1, 0}, SelectionCase{1, 63}, SelectionCase{2, 0},
                                           SelectionCase{7, 10}, SelectionCase{256, 0}, SelectionCase{257, 0},
                                           SelectionCase{1000, 5}),
                          [] (const auto& info)
                          {
                              return ZarvTest::caseName ({std::to_string (info.param.cycles) + "cycles",
                                                          "plus" + std::to_string (info.param.extraSamples)});
                          });

TEST (AnalyseFrames, ThousandCyclesTakeCyclesRoundedFromI999Over255)
{
    const auto table = Zarv::analyseFrames (phaseMarkedSound (1000), kCycleLength);
    ASSERT_EQ (Zarv::frameCount (table), 256);
    const struct
    {
        int frame, cycle;
    } expected[] = {{0, 0}, {1, 4}, {2, 8}, {100, 392}, {128, 501}, {254, 995}, {255, 999}};
    for (const auto& e : expected)
        EXPECT_EQ (cycleOfFrame (table, e.frame), e.cycle) << "frame " << e.frame;
}

TEST (AnalyseFrames, SoundShorterThanOneCycleGivesAnEmptyTable)
{
    // 63 samples cannot hold one 64-sample cycle.
    EXPECT_TRUE (Zarv::analyseFrames (std::vector<float> (63, 0.5f), 64).empty());
    EXPECT_TRUE (Zarv::analyseFrames ({}, 64).empty());
    // A cycle length of zero yields no frames rather than dividing by it.
    EXPECT_TRUE (Zarv::analyseFrames (std::vector<float> (100, 0.5f), 0).empty());
}

} // namespace
