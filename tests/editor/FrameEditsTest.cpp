// Hand edits of frames and tables: strip cells, strokes, Smooth, Sine, Copy to all and Morph.
#include "editor/FrameEdits.h"

#include "engine/transform/FrameSynthesis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace Zarv;

// A table whose frame f has harmonic f + 1 at level 1 (in sine phase) and harmonic 1 at 0.25.
Wavetable steppedTable (int frames)
{
    Wavetable table (size_t (frames * kFrameFloats), 0.0f);
    for (int f = 0; f < frames; ++f)
    {
        table[size_t (f * kFrameFloats + 1)] = 0.25f;
        table[size_t (f * kFrameFloats + 2 * f + 1)] += 1.0f;
    }
    return table;
}

float harmonicLevel (const float* frame, int k)
{
    return std::hypot (frame[2 * (k - 1)], frame[2 * (k - 1) + 1]);
}

TEST (StripCells, SpreadFromFirstToLastFrame)
{
    const int expected[] = {0, 9, 18, 27, 36, 45, 54, 63};
    for (int i = 0; i < kStripCells; ++i)
        EXPECT_EQ (stripFrame (i, kStripCells, 64), expected[i]) << "cell " << i;
    EXPECT_EQ (highlightedStripCell (20, kStripCells, 64), 2);
    EXPECT_EQ (highlightedStripCell (3, kStripCells, 8), 3);
    EXPECT_EQ (stripFrame (0, 1, 1), 0);
    EXPECT_EQ (highlightedStripCell (0, 1, 1), 0);
}

TEST (WaveformStroke, ClickSetsOneSampleBeforeTheCycleIsAnalysedBack)
{
    auto table = steppedTable (4);
    float* frame = table.data() + 2 * kFrameFloats;
    const auto before = frameToWave512 (frame);
    float peak = 0.0f;
    for (const float s : before)
        peak = std::max (peak, std::fabs (s));

    // v = 0.08 sits one peak above the centre line; u = 0.5 is sample 256 (255.5 rounds to even).
    drawWaveformStroke (frame, 0.5f, 0.08f, 0.5f, 0.08f);
    const auto after = frameToWave512 (frame);
    const int hit = 256;
    const float delta = peak - before[hit];
    // The analysis drops the constant and the Nyquist parts of the changed sample.
    for (int n = 0; n < 512; ++n)
    {
        const float nyquist = ((n - hit) % 2 == 0) ? 1.0f : -1.0f;
        const float expected =
            before[size_t (n)] + delta * ((n == hit ? 1.0f : 0.0f) - (1.0f + nyquist) / 512.0f);
        ASSERT_NEAR (after[size_t (n)], expected, 2e-4f) << "sample " << n;
    }
    EXPECT_EQ (frame[kFrameFloats - 2], 0.0f);
    EXPECT_EQ (frame[kFrameFloats - 1], 0.0f);
}

TEST (WaveformStroke, DragSetsEverySampleBetweenItsEnds)
{
    Wavetable table (kFrameFloats, 0.0f);
    // From sample 0 to 511 along the centre line: a flat cycle.
    table[1] = 1.0f;
    drawWaveformStroke (table.data(), 0.0f, 0.5f, 1.0f, 0.5f);
    for (const float s : frameToWave512 (table.data()))
        ASSERT_NEAR (s, 0.0f, 1e-5f);
}

TEST (HarmonicsStroke, SetsLevelsRelativeToTheLoudestAndKeepsPhases)
{
    Wavetable table (kFrameFloats, 0.0f);
    table[0] = 0.6f; // harmonic 1: magnitude 1, the loudest
    table[1] = 0.8f;
    table[4] = 0.3f; // harmonic 3: magnitude 0.5, phase (0.6, 0.8)
    table[5] = 0.4f;

    // Bar 3 (u in 2/48 .. 3/48) at the height that means level 0.5.
    const float v = 1.0f - 0.02f - 0.5f * 0.95f;
    drawHarmonicsStroke (table.data(), 2.5f / 48.0f, v, 2.5f / 48.0f, v);
    EXPECT_NEAR (table[4], 0.5f * 0.6f, 1e-5f);
    EXPECT_NEAR (table[5], 0.5f * 0.8f, 1e-5f);

    // A silent harmonic becomes a sine; the stroke from bar 5 to bar 7 sets 5, 6 and 7.
    drawHarmonicsStroke (table.data(), 4.5f / 48.0f, v, 6.5f / 48.0f, v);
    for (int k = 5; k <= 7; ++k)
    {
        EXPECT_EQ (table[size_t (2 * (k - 1))], 0.0f) << k;
        EXPECT_NEAR (table[size_t (2 * (k - 1) + 1)], 0.5f, 1e-5f) << k;
    }
    EXPECT_EQ (harmonicLevel (table.data(), 4), 0.0f);
    EXPECT_EQ (harmonicLevel (table.data(), 8), 0.0f);
    // The right edge lies past the last bar and sets nothing.
    const auto untouched = table;
    drawHarmonicsStroke (table.data(), 1.0f, v, 1.0f, v);
    EXPECT_EQ (table, untouched);
}

TEST (Smooth, KeepsTheFundamentalAndSoftensTheTop)
{
    Wavetable table (kFrameFloats, 1.0f);
    smoothFrame (table.data());
    EXPECT_EQ (table[0], 1.0f);
    EXPECT_EQ (table[1], 1.0f);
    EXPECT_NEAR (table[2 * 12], 0.6065307f, 1e-6f);
    EXPECT_NEAR (table[2 * 24 + 1], 0.1353353f, 1e-6f);
    smoothFrame (table.data());
    EXPECT_EQ (table[1], 1.0f);
    EXPECT_NEAR (table[2 * 12], 0.6065307f * 0.6065307f, 1e-6f);
}

TEST (Sine, LeavesOneSineCycle)
{
    auto table = steppedTable (1);
    sineFrame (table.data());
    Wavetable sine (kFrameFloats, 0.0f);
    sine[1] = 1.0f;
    EXPECT_EQ (table, sine);
}

TEST (CopyToAll, CopiesFrameAndNoiseAmount)
{
    auto table = steppedTable (5);
    std::vector<float> noise{0.0f, 0.3f}; // shorter than the table: sized first
    copyFrameToAll (table, noise, 1);
    ASSERT_EQ (noise.size(), 5u);
    for (int f = 0; f < 5; ++f)
    {
        EXPECT_TRUE (std::equal (table.begin() + f * kFrameFloats, table.begin() + (f + 1) * kFrameFloats,
                                 steppedTable (5).begin() + kFrameFloats))
            << "frame " << f;
        EXPECT_EQ (noise[size_t (f)], 0.3f);
    }
}

TEST (Morph, BlendsTheFramesBetweenAndTheirNoise)
{
    const auto original = steppedTable (8);
    auto table = original;
    std::vector<float> noise (8, 0.0f);
    noise[7] = 0.7f;
    ASSERT_TRUE (morphToLast (table, noise, 0));
    for (int j = 1; j < 7; ++j)
    {
        const float t = float (j) / 7.0f;
        const float* frame = table.data() + j * kFrameFloats;
        EXPECT_NEAR (frame[1], 0.25f + (1.0f - t), 1e-6f) << j; // harmonic 1 of frame 0 fades out
        EXPECT_NEAR (frame[2 * 7 + 1], t, 1e-6f) << j;          // harmonic 8 of the last fades in
        EXPECT_NEAR (harmonicLevel (frame, j + 1), 0.0f, 1e-6f) << j;
        EXPECT_NEAR (noise[size_t (j)], 0.7f * t, 1e-6f) << j;
    }
    EXPECT_TRUE (std::equal (table.begin(), table.begin() + kFrameFloats, original.begin()));
    EXPECT_TRUE (std::equal (table.end() - kFrameFloats, table.end(), original.end() - kFrameFloats));
}

TEST (Morph, DoesNothingWithNoFrameBetween)
{
    auto table = steppedTable (8);
    std::vector<float> noise;
    EXPECT_FALSE (morphToLast (table, noise, 6));
    EXPECT_FALSE (morphToLast (table, noise, 7));
    EXPECT_EQ (table, steppedTable (8));
    EXPECT_EQ (noise, std::vector<float> (8, 0.0f));
}

} // namespace
