/*
 * Checks the wavetables that makeTable builds from each built-in sound name: their size and frame
 * count, peak normalisation, that no two names share a table, the fallback for unknown names, and
 * the spectra of chosen frames. A table is a flat float array of frames, kFrameFloats each, and
 * the helpers read harmonic k of a frame as a cosine at 2(k-1) and a sine at 2(k-1)+1. Most checks
 * compare against harmonic 1 as a ratio, so they hold whatever overall scale normalisation
 * applies, while the pinned values for Digital and Noise fix the results of their seeded draws.
 */
#include "engine/sounds/BuiltInSounds.h"

#include "engine/transform/FrameSynthesis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Zarv::Wavetable;

const float* frameOf (const Wavetable& table, int frame)
{
    // Frame f starts f * kFrameFloats floats in.
    return table.data() + frame * Zarv::kFrameFloats;
}

float cosineOf (const Wavetable& table, int frame, int k)
{
    // Harmonics are counted from 1; the cosine is the even slot of each pair.
    return frameOf (table, frame)[2 * (k - 1)];
}

float sineOf (const Wavetable& table, int frame, int k)
{
    return frameOf (table, frame)[2 * (k - 1) + 1];
}

float magnitudeOf (const Wavetable& table, int frame, int k)
{
    // Amplitude of harmonic k from its cosine and sine parts.
    return std::hypot (cosineOf (table, frame, k), sineOf (table, frame, k));
}

int strongestHarmonic (const Wavetable& table, int frame)
{
    // Ties keep the lower harmonic, because only a strictly larger magnitude replaces the current
    // best.
    int strongest = 1;
    for (int k = 2; k <= Zarv::kHarmonics; ++k)
        if (magnitudeOf (table, frame, k) > magnitudeOf (table, frame, strongest))
            strongest = k;
    return strongest;
}

// The harmonics of a frame with a non-zero coefficient.
std::vector<int> soundingHarmonics (const Wavetable& table, int frame)
{
    // The comparison with zero is exact, so even a tiny rounding residue counts as sounding.
    std::vector<int> sounding;
    for (int k = 1; k <= Zarv::kHarmonics; ++k)
        if (magnitudeOf (table, frame, k) != 0.0f)
            sounding.push_back (k);
    return sounding;
}

bool sameFrame (const Wavetable& table, int a, int b)
{
    // Compares every float of two frames exactly.
    return std::equal (frameOf (table, a), frameOf (table, a) + Zarv::kFrameFloats, frameOf (table, b));
}

} // namespace

TEST (BuiltInSounds, EverySoundHasEightFramesAndTonalFramesPeakAtOne)
{
    // Nine names, each giving a table of 8 frames. Noise is skipped in the peak check because it
    // is scaled to an RMS level instead.
    ASSERT_EQ (Zarv::builtInSoundNames().size(), 9);
    for (const auto& name : Zarv::builtInSoundNames())
    {
        const auto table = Zarv::makeTable (name);
        ASSERT_EQ (table.size(), size_t (8 * Zarv::kFrameFloats)) << name;
        ASSERT_EQ (Zarv::frameCount (table), Zarv::kBuiltInFrames) << name;
        if (name == "Noise")
            continue;
        for (int frame = 0; frame < Zarv::kBuiltInFrames; ++frame)
            EXPECT_NEAR (Zarv::framePeak (frameOf (table, frame)), 1.0f, 1.0e-5f)
                << name << " frame " << frame;
    }
}

TEST (BuiltInSounds, EveryNameGivesItsOwnSound)
{
    const auto& names = Zarv::builtInSoundNames();
    // Every pair of names is compared, so no two share a table.
    for (int i = 0; i < names.size(); ++i)
        for (int j = i + 1; j < names.size(); ++j)
            EXPECT_NE (Zarv::makeTable (names[i]), Zarv::makeTable (names[j]))
                << names[i] << " vs " << names[j];
}

// Matching is exact and case-sensitive: lower-case "classic", a trailing space and "NOISE" all
// give Classic.
TEST (BuiltInSounds, UnknownNamesFallBackToClassic)
{
    const auto classic = Zarv::makeTable ("Classic");
    for (const char* name : {"", "classic", "Custom", "Organ ", "NOISE", "blank"})
        EXPECT_EQ (Zarv::makeTable (name), classic) << '"' << name << '"';
}

TEST (BuiltInSounds, ClassicRunsThroughTheBasicWaves)
{
    const auto table = Zarv::makeTable ("Classic");

    EXPECT_EQ (soundingHarmonics (table, 0), std::vector<int>{1}); // sine

    // Triangle: odd harmonics at 1/k^2 with alternating signs.
    EXPECT_NEAR (sineOf (table, 1, 3) / sineOf (table, 1, 1), -1.0f / 9.0f, 1.0e-6f);
    EXPECT_NEAR (sineOf (table, 1, 5) / sineOf (table, 1, 1), 1.0f / 25.0f, 1.0e-6f);
    EXPECT_EQ (sineOf (table, 1, 2), 0.0f);

    // Frame 2 mixes 0.4 of a saw with 0.6 of a triangle: harmonic 1 totals 0.4 + 0.6 = 1, and
    // harmonic 3 gets 0.4 · 1/3 from the saw and 0.6 · (-1/9) from the triangle.
    EXPECT_NEAR (sineOf (table, 2, 3) / sineOf (table, 2, 1), (0.4f / 3.0f - 0.6f / 9.0f), 1.0e-6f);
    EXPECT_NEAR (sineOf (table, 3, 7) / sineOf (table, 3, 1), 1.0f / 7.0f, 1.0e-6f); // saw
    EXPECT_NEAR (sineOf (table, 4, 2) / sineOf (table, 4, 1), 0.25f, 1.0e-6f);       // half square, half saw
    // Harmonic 2 comes only from the saw's 1/2, halved to 0.25, while both halves give harmonic 3
    // a third of harmonic 1, so the mix keeps 1/3.
    EXPECT_NEAR (sineOf (table, 4, 3) / sineOf (table, 4, 1), 1.0f / 3.0f, 1.0e-6f);
    EXPECT_EQ (sineOf (table, 5, 4), 0.0f); // square
    EXPECT_NEAR (sineOf (table, 5, 5) / sineOf (table, 5, 1), 0.2f, 1.0e-6f);

    // Pulses: a quarter-width pulse lacks every fourth harmonic; both have cosine terms.
    EXPECT_NEAR (magnitudeOf (table, 6, 4), 0.0f, 1.0e-6f);
    // Equal cosine and sine on harmonic 1 put its phase at 45 degrees.
    EXPECT_NEAR (cosineOf (table, 6, 1), sineOf (table, 6, 1), 1.0e-6f);
    // The second pulse has no harmonic 10, and its positive cosine on harmonic 1 shows it is not a
    // pure sine series either.
    EXPECT_NEAR (magnitudeOf (table, 7, 10), 0.0f, 1.0e-6f);
    EXPECT_GT (cosineOf (table, 7, 1), 0.0f);
}

TEST (BuiltInSounds, OrganDrawbars)
{
    const auto table = Zarv::makeTable ("Organ");
    // Frame 0 is the fundamental alone; frame 6 pulls out every drawbar equally, and harmonic 7 is
    // silent in all eight frames.
    EXPECT_EQ (soundingHarmonics (table, 0), std::vector<int>{1});

    const std::vector<int> allDrawbars{1, 2, 3, 4, 5, 6, 8};
    EXPECT_EQ (soundingHarmonics (table, 6), allDrawbars);
    for (int k : allDrawbars)
        EXPECT_FLOAT_EQ (sineOf (table, 6, k), sineOf (table, 6, 1)) << k;

    for (int frame = 0; frame < Zarv::kBuiltInFrames; ++frame)
        EXPECT_EQ (magnitudeOf (table, frame, 7), 0.0f) << frame;

    // Frame 7: settings 4, 8, 6, 8 on harmonics 1, 3, 5, 8 are -12, 0, -6 and 0 dB.
    EXPECT_EQ (soundingHarmonics (table, 7), (std::vector<int>{1, 3, 5, 8}));
    EXPECT_NEAR (sineOf (table, 7, 1) / sineOf (table, 7, 3), std::pow (10.0f, -12.0f / 20.0f), 1.0e-6f);
    EXPECT_NEAR (sineOf (table, 7, 5) / sineOf (table, 7, 8), std::pow (10.0f, -6.0f / 20.0f), 1.0e-6f);
}

TEST (BuiltInSounds, VocalMovesFromTheFirstVowelToTheLast)
{
    const auto table = Zarv::makeTable ("Vocal");
    // Harmonics of 130 Hz: the strongest sits nearest the first formant (730 Hz, then 300 Hz).
    EXPECT_EQ (strongestHarmonic (table, 0), 6);
    EXPECT_EQ (strongestHarmonic (table, 7), 2);
    // Harmonic 4 of frame 3 has no cosine part, so the next check reads its whole level from the
    // sine.
    EXPECT_EQ (cosineOf (table, 3, 4), 0.0f);
    // Between vowels the formants glide: frames 3 and 5 lie 5/7 and 6/7 of the way to the next.
    EXPECT_NEAR (sineOf (table, 3, 4) / sineOf (table, 3, 1), 0.6946915f, 1.0e-5f);
    EXPECT_NEAR (sineOf (table, 5, 17) / sineOf (table, 5, 1), 0.3902728f, 1.0e-5f);
}

TEST (BuiltInSounds, SweepBandClimbsAnOctavePerFrame)
{
    const auto table = Zarv::makeTable ("Sweep");
    // The strongest harmonic doubles each frame: 1 in frame 0, then 2, 4, and so on up to 128 in
    // frame 7.
    for (int frame = 0; frame < Zarv::kBuiltInFrames; ++frame)
        EXPECT_EQ (strongestHarmonic (table, frame), 1 << frame) << frame;
    EXPECT_GT (sineOf (table, 7, 1), 0.0f); // the faint sawtooth beneath
}

TEST (BuiltInSounds, HollowTradesOddHarmonicsForEven)
{
    const auto table = Zarv::makeTable ("Hollow");
    // Frame 0 has only odd harmonics, with harmonic 3 at a third of harmonic 1 as in a square; by
    // frame 7 harmonic 2 stands at 0.5 against 0.15 for harmonic 1.
    EXPECT_EQ (sineOf (table, 0, 2), 0.0f);
    EXPECT_NEAR (sineOf (table, 0, 3) / sineOf (table, 0, 1), 1.0f / 3.0f, 1.0e-6f);
    EXPECT_NEAR (sineOf (table, 7, 2) / sineOf (table, 7, 1), 0.5f / 0.15f, 1.0e-5f);
}

TEST (BuiltInSounds, StackDoublesItsHarmonicsEachFrame)
{
    const auto table = Zarv::makeTable ("Stack");
    // Frame f sounds harmonics 1 to 2^f: frame 0 only the fundamental, frame 3 harmonics 1–8,
    // frame 7 all 128 of harmonics 1–128, with harmonic 100 at a tenth of harmonic 1.
    EXPECT_EQ (soundingHarmonics (table, 0), std::vector<int>{1});
    EXPECT_EQ (soundingHarmonics (table, 3), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ (soundingHarmonics (table, 7).back(), 128);
    EXPECT_EQ (soundingHarmonics (table, 7).size(), 128u);
    EXPECT_NEAR (sineOf (table, 7, 100) / sineOf (table, 7, 1), 0.1f, 1.0e-6f);
}

TEST (BuiltInSounds, DigitalIsRepeatableAndDiffersFromFrameToFrame)
{
    const auto table = Zarv::makeTable ("Digital");
    // A second build must match the first exactly, so the scatter is repeatable.
    EXPECT_EQ (Zarv::makeTable ("Digital"), table);
    for (int frame = 0; frame < Zarv::kBuiltInFrames; ++frame)
    {
        // Every frame keeps the fundamental, stays at or below harmonic 64 and holds between 3 and
        // 29 harmonics, and no frame equals the one before it.
        const auto sounding = soundingHarmonics (table, frame);
        EXPECT_EQ (sounding.front(), 1);
        EXPECT_LE (sounding.back(), 64) << frame;
        EXPECT_GT (sounding.size(), 2u) << frame;
        EXPECT_LT (sounding.size(), 30u) << frame; // a sparse scatter, about one harmonic in six
        if (frame > 0)
        {
            EXPECT_FALSE (sameFrame (table, frame, frame - 1)) << frame;
        }
    }

    // Stored sounds are rebuilt from their names, so the generator's draws are pinned.
    EXPECT_EQ (soundingHarmonics (table, 0), (std::vector<int>{1, 3, 6, 9, 17, 24, 30, 32, 33, 42, 53}));
    EXPECT_EQ (soundingHarmonics (table, 1),
               (std::vector<int>{1, 7, 9, 15, 20, 22, 23, 26, 27, 29, 35, 38, 48, 49, 56, 62, 64}));
    EXPECT_NEAR (sineOf (table, 0, 3) / sineOf (table, 0, 1), 0.586710f / 0.5f, 1.0e-5f);
    EXPECT_NEAR (sineOf (table, 1, 9) / sineOf (table, 1, 1), 0.397154f / 0.5f, 1.0e-5f);
}

TEST (BuiltInSounds, NoiseIsOneRandomPhaseFrameAtAFixedLevel)
{
    const auto table = Zarv::makeTable ("Noise");
    // All eight frames are copies of frame 0.
    for (int frame = 1; frame < Zarv::kBuiltInFrames; ++frame)
        EXPECT_TRUE (sameFrame (table, frame, 0)) << frame;

    // Magnitudes fall as 1/sqrt(k) and are scaled so the cycle's RMS is 0.3 (not peak-normalised).
    const float first = magnitudeOf (table, 0, 1);
    double power = 0.0;
    int negativeCosines = 0;
    for (int k = 1; k <= Zarv::kHarmonics; ++k)
    {
        EXPECT_NEAR (magnitudeOf (table, 0, k) * std::sqrt (float (k)), first, 1.0e-5f) << k;
        // A sinusoid's mean square is half its squared amplitude, so summing these and taking the
        // root gives the cycle's RMS.
        power += 0.5 * std::pow (magnitudeOf (table, 0, k), 2.0);
        negativeCosines += cosineOf (table, 0, k) < 0.0f ? 1 : 0;
    }
    EXPECT_NEAR (std::sqrt (power), 0.3, 1.0e-6);
    // The random phases spread the cosine signs, so neither positive nor negative dominates.
    EXPECT_GT (negativeCosines, 90);
    EXPECT_LT (negativeCosines, 166);
    // A peak more than 0.05 from 1 shows that no peak normalisation was applied.
    EXPECT_GT (std::abs (Zarv::framePeak (frameOf (table, 0)) - 1.0f), 0.05f);
    EXPECT_EQ (Zarv::makeTable ("Noise"), table);
    EXPECT_NEAR (cosineOf (table, 0, 1), 0.6127222f * 0.1714377f, 1.0e-6f); // the first pinned phase
    EXPECT_NEAR (sineOf (table, 0, 1), 0.7902984f * 0.1714377f, 1.0e-6f);
}

TEST (BuiltInSounds, BlankIsEightSines)
{
    // Every frame sounds harmonic 1 alone, and frame 4's sine has amplitude 1.
    const auto table = Zarv::makeTable ("Blank");
    for (int frame = 0; frame < Zarv::kBuiltInFrames; ++frame)
        EXPECT_EQ (soundingHarmonics (table, frame), std::vector<int>{1});
    EXPECT_NEAR (sineOf (table, 4, 1), 1.0f, 1.0e-6f);
}
