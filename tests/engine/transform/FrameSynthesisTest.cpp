/*
 * Tests the synthesis side. frameToWave128 and frameToWave512 render a spectral frame as one cycle
 * of 128 or 512 samples. framePeak gives the largest absolute sample of the cycle the frame
 * describes. buildFrame fills a frame from a per-harmonic function and normalises it. Expected
 * cycles are summed directly in double by directCycle and compared sample by sample.
 * HarmonicLimits pins how many harmonics each output keeps: 63 for 128 samples, 255 for 512, and
 * all 256 for the peak.
 */
#include "engine/transform/FrameSynthesis.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// A frame holding only harmonic k, with a at 2(k−1) and b at 2(k−1)+1.
Zarv::SpectralFrame singleHarmonic (int k, float a, float b)
{
    Zarv::SpectralFrame frame (Zarv::kFrameFloats, 0.0f);
    frame[size_t (2 * (k - 1))] = a;
    frame[size_t (2 * (k - 1) + 1)] = b;
    return frame;
}

Zarv::SpectralFrame randomFrame (std::uint32_t seed)
{
    Zarv::SpectralFrame frame (Zarv::kFrameFloats);
    for (auto& v : frame)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // The low 24 bits map to [0, 1), then to [-1, 1), then to [-0.05, 0.05).
        v = (float (seed & 0xFFFFFF) / 16777216.0f * 2.0f - 1.0f) * 0.05f;
    }
    return frame;
}

// x[n] = sum over k <= harmonics of a_k cos(2 pi k n / N) + b_k sin(2 pi k n / N), in double.
std::vector<double> directCycle (const Zarv::SpectralFrame& frame, int n, int harmonics)
{
    // harmonics limits the sum so it matches the band each output length keeps.
    std::vector<double> out (size_t (n), 0.0);
    for (int t = 0; t < n; ++t)
        for (int k = 1; k <= harmonics; ++k)
        {
            // The modulo keeps the angle inside one turn, which preserves precision for large k·t.
            const double angle = 2.0 * M_PI * double ((k * t) % n) / n;
            out[size_t (t)] += frame[size_t (2 * (k - 1))] * std::cos (angle) +
                               frame[size_t (2 * (k - 1) + 1)] * std::sin (angle);
        }
    return out;
}

float peakOf (const float* samples, int n)
{
    // Starts at zero, so a cycle with no samples has a peak of zero.
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::fabs (samples[i]));
    return peak;
}

TEST (FrameSynthesis, SineFrameStartsAtZeroAndPeaksAQuarterIn)
{
    const auto frame = singleHarmonic (1, 0.0f, 1.0f);
    const auto wave128 = Zarv::frameToWave128 (frame.data());
    const auto wave512 = Zarv::frameToWave512 (frame.data());
    EXPECT_NEAR (wave128[0], 0.0f, 1e-6f);
    // A quarter cycle in: sample 32 of 128 and sample 128 of 512 reach the sine's top.
    EXPECT_NEAR (wave128[32], 1.0f, 1e-6f);
    EXPECT_NEAR (wave128[96], -1.0f, 1e-6f);
    EXPECT_NEAR (wave512[0], 0.0f, 1e-6f);
    EXPECT_NEAR (wave512[128], 1.0f, 1e-6f);
    EXPECT_NEAR (Zarv::framePeak (frame.data()), 1.0f, 1e-6f);
}

TEST (FrameSynthesis, CosineFrameStartsAtOne)
{
    const auto frame = singleHarmonic (1, 1.0f, 0.0f);
    EXPECT_NEAR (Zarv::frameToWave128 (frame.data())[0], 1.0f, 1e-6f);
    EXPECT_NEAR (Zarv::frameToWave512 (frame.data())[0], 1.0f, 1e-6f);
    EXPECT_NEAR (Zarv::frameToWave512 (frame.data())[256], -1.0f, 1e-6f);
    EXPECT_NEAR (Zarv::framePeak (frame.data()), 1.0f, 1e-6f);
}

// Random values in every harmonic check the whole transform at once, not just single bins.
TEST (FrameSynthesis, CyclesMatchTheDirectSumOfTheirHarmonics)
{
    const auto frame = randomFrame (0xBEEFu);
    const auto wave128 = Zarv::frameToWave128 (frame.data());
    const auto wave512 = Zarv::frameToWave512 (frame.data());
    // 63 and 255 harmonics: the 128 and 512 outputs drop the harmonics above these.
    const auto expected128 = directCycle (frame, 128, 63);
    const auto expected512 = directCycle (frame, 512, 255);
    for (int i = 0; i < 128; ++i)
        ASSERT_NEAR (wave128[size_t (i)], expected128[size_t (i)], 2e-5) << i;
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (wave512[size_t (i)], expected512[size_t (i)], 5e-5) << i;

    // framePeak includes harmonic 256, so its reference is a 1024-point sum of all 256 harmonics.
    const auto expected1024 = directCycle (frame, 1024, 256);
    double peak = 0.0;
    for (const double v : expected1024)
        peak = std::max (peak, std::fabs (v));
    EXPECT_NEAR (Zarv::framePeak (frame.data()), peak, 5e-5);
}

struct HarmonicLimitCase
{
    int harmonic;
    bool in128, in512, inPeak;
};

class HarmonicLimits : public testing::TestWithParam<HarmonicLimitCase>
{
};

TEST_P (HarmonicLimits, EachCycleLengthKeepsOnlyItsHarmonics)
{
    const auto& c = GetParam();
    // When kept, a unit cosine reaches 1 at sample 0, so the peak is 1. When dropped, it is 0.
    const auto frame = singleHarmonic (c.harmonic, 1.0f, 0.0f); // a cosine peaks at sample 0
    const auto expect = [] (bool included) { return included ? 1.0f : 0.0f; };
    EXPECT_NEAR (peakOf (Zarv::frameToWave128 (frame.data()).data(), 128), expect (c.in128), 1e-3f);
    EXPECT_NEAR (peakOf (Zarv::frameToWave512 (frame.data()).data(), 512), expect (c.in512), 1e-3f);
    EXPECT_NEAR (Zarv::framePeak (frame.data()), expect (c.inPeak), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P (
    Harmonics, HarmonicLimits,
    testing::Values (HarmonicLimitCase{1, true, true, true}, HarmonicLimitCase{63, true, true, true},
                     HarmonicLimitCase{64, false, true, true}, HarmonicLimitCase{255, false, true, true},
                     HarmonicLimitCase{256, false, false, true}),
    [] (const auto& info) { return "harmonic" + std::to_string (info.param.harmonic); });

TEST (FrameSynthesis, FramePeakOfSilenceIsZeroAndLeavesTheFrame)
{
    const Zarv::SpectralFrame silent (Zarv::kFrameFloats, 0.0f);
    EXPECT_EQ (Zarv::framePeak (silent.data()), 0.0f);
    // A null frame gives a peak of zero instead of being read.
    EXPECT_EQ (Zarv::framePeak (nullptr), 0.0f);

    const auto frame = randomFrame (5u);
    const auto before = frame;
    Zarv::framePeak (frame.data());
    // framePeak must leave the frame it measures unchanged.
    EXPECT_EQ (frame, before);
}

TEST (BuildFrame, CallsEachHarmonicOnceInOrderAndNormalises)
{
    std::vector<int> calls;
    const auto frame = Zarv::buildFrame (
        [&calls] (int k)
        {
            calls.push_back (k);
            return std::pair<double, double> (0.0, 3.0 / k); // a sawtooth-like series
        });

    // The function is called exactly 256 times, once for each k from 1 to 256 in order.
    ASSERT_EQ (calls.size(), 256u);
    for (int k = 1; k <= 256; ++k)
        ASSERT_EQ (calls[size_t (k - 1)], k);
    ASSERT_EQ (frame.size(), size_t (Zarv::kFrameFloats));
    EXPECT_NEAR (Zarv::framePeak (frame.data()), 1.0f, 1e-6f);
    // Normalising keeps the proportions between harmonics.
    EXPECT_NEAR (frame[1] / frame[3], 2.0f, 1e-5f);
    // frame[0] is a_1, which the function sets to zero.
    EXPECT_EQ (frame[0], 0.0f);
}

TEST (BuildFrame, ScaleOfTheFunctionDoesNotMatter)
{
    // Both components differ by a factor of 5000 between the two functions (0.01→50 and 0.002→10),
    // so normalisation must give the same frame.
    const auto small =
        Zarv::buildFrame ([] (int k) { return std::pair<double, double> (0.01 / k, 0.002 * k); });
    const auto large =
        Zarv::buildFrame ([] (int k) { return std::pair<double, double> (50.0 / k, 10.0 * k); });
    for (size_t i = 0; i < small.size(); ++i)
        ASSERT_NEAR (small[i], large[i], 1e-6f) << i;
}

TEST (BuildFrame, SilentFunctionGivesZeroFrame)
{
    const auto frame = Zarv::buildFrame ([] (int) { return std::pair<double, double> (0.0, 0.0); });
    // Normalising a silent frame must leave exact zeros, not scale them.
    EXPECT_EQ (frame, Zarv::SpectralFrame (Zarv::kFrameFloats, 0.0f));
}

} // namespace
