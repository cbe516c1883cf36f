/*
 * Checks how the first oscillator of one engine turns a wavetable frame into a played cycle. The
 * fixture loads the engine, strikes a note and renders one sample, after which the voice's
 * fading-in tonal and noise slots hold freshly computed cycles. Each test reads harmonic
 * amplitudes or samples from those slots, or the voice's frequencies and phases, and compares them
 * with values worked out by hand from the saw table, the maps and the settings. Some tests render
 * further 128-sample blocks to follow what happens a block later or after a setting changes.
 */
#include "engine/voices/Engine.h"
#include "support/EngineTestTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Zarv;
using namespace Zarv::Testing;

namespace
{
// One engine with oscillator R alone, its tables and maps loaded; the first internal block
// computes voice 0's first cycles into the slot that fades in.
struct OscillatorFixture
{
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();

    // Defaults are 48 kHz, a two-frame saw table and every map cell at 255; tests that need other
    // maps replace them with setMaps after construction.
    explicit OscillatorFixture (double sampleRate = 48000.0, const Wavetable& table = sawTable (2),
                                std::uint8_t mapValue = 255)
    {
        loadEngine (*engine, sampleRate, table, mapValue);
        engine->settings.osc[0].pos = 0.0f; // frame 0 alone
    }

    Engine::OscSettings& osc() { return engine->settings.osc[0]; }

    void play (int note, float velocity = 1.0f)
    {
        engine->noteOn (note, velocity);
        // One sample is enough, because the first internal block computes the voice's cycles;
        // later reads then see them without a full block of output.
        renderSamples (*engine, 1);
    }

    const Voice& voice() const { return engine->voices[0]; }
    // Index 1 - currentSlot picks the other of the two slots, the one a new cycle is written to;
    // with currentSlot 0 this reads slot 1, and noise() uses the same index.
    const CycleSlot& tonal() const { return voice().tonalSlots[0][size_t (1 - voice().currentSlot[0])]; }
    const CycleSlot& noise() const { return voice().noiseSlots[0][size_t (1 - voice().currentSlot[0])]; }

    double harmonic (const CycleSlot& slot, int k, bool left = true) const
    {
        // Measures harmonic k over exactly one cycle of slot.length samples of the chosen channel;
        // left false reads the right channel.
        return harmonicAmplitude (playedChannel (slot, left), slot.length, k);
    }
};

bool isSilent (const CycleSlot& slot)
{
    const auto left = playedChannel (slot, true), right = playedChannel (slot, false);
    // The <= also checks the extra sample at index length; a zero-length slot checks only sample
    // 0.
    for (int i = 0; i <= slot.length; ++i)
        if (left[size_t (i)] != 0.0f || right[size_t (i)] != 0.0f)
            return false;
    return true;
}
} // namespace

TEST (Resynthesis, HarmonicCountAndTransformSizeFollowTheFrequency)
{
    struct Case
    {
        double sampleRate;
        int note;
        int length;
        int highestHarmonic;
    };
    // Each row gives the expected transform length and the highest harmonic expected to sound for
    // that rate and note.
    const Case cases[] = {{44100.0, 69, 256, 47}, {44100.0, 21, 2048, 256}, {48000.0, 117, 32, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, note " << c.note);
        OscillatorFixture fixture (c.sampleRate);
        fixture.osc().thru = false;
        fixture.play (c.note);
        const auto& slot = fixture.tonal();
        ASSERT_EQ (slot.length, c.length);
        // The slot stores one extra sample at index length, equal to sample 0.
        EXPECT_EQ (slot.left[size_t (c.length)], slot.left[0]) << "guard sample";
        // Frame 0 of the saw table has b_k = 1/k; centred pan gives unity gain on both sides.
        EXPECT_NEAR (fixture.harmonic (slot, 1), 1.0, 1e-4);
        // Harmonic k of the saw frame is 1/k, e.g. 47 gives about 0.0213, checked on both
        // channels.
        EXPECT_NEAR (fixture.harmonic (slot, c.highestHarmonic), 1.0 / c.highestHarmonic, 1e-4);
        EXPECT_NEAR (fixture.harmonic (slot, c.highestHarmonic, false), 1.0 / c.highestHarmonic, 1e-4);
        // The check one harmonic higher runs only when highestHarmonic is below kHarmonics.
        if (c.highestHarmonic < kHarmonics)
        {
            EXPECT_LT (fixture.harmonic (slot, c.highestHarmonic + 1), 1e-6);
        }
    }
}

TEST (Resynthesis, SineCoefficientPlaysASineStartingAtZero)
{
    // Only coefficient 1 is set, so a sine must start at 0 and reach 1 a quarter of the way
    // through, which rules out a cosine.
    Wavetable sine (kFrameFloats, 0.0f);
    sine[1] = 1.0f;
    OscillatorFixture fixture (48000.0, sine);
    fixture.play (60);
    const auto& slot = fixture.tonal();
    const auto left = playedChannel (slot, true), right = playedChannel (slot, false);
    EXPECT_NEAR (left[0], 0.0f, 1e-6f);
    EXPECT_NEAR (left[size_t (slot.length / 4)], 1.0f, 1e-5f);
    EXPECT_NEAR (right[size_t (slot.length / 4)], 1.0f, 1e-5f);
}

TEST (Resynthesis, PanLawAndWidth)
{
    struct Case
    {
        float pan, width, left, right;
    };
    // Centre gives 1 on both sides and full pan gives sqrt(2) ≈ 1.414 and 0, so the squared gains
    // always sum to 2; width 0 brings pan -1 back to the centre values.
    const Case cases[] = {{0.0f, 1.0f, 1.0f, 1.0f},
                          {-1.0f, 1.0f, std::sqrt (2.0f), 0.0f},
                          {1.0f, 1.0f, 0.0f, std::sqrt (2.0f)},
                          {-1.0f, 0.0f, 1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "pan " << c.pan << " width " << c.width);
        OscillatorFixture fixture;
        fixture.osc().pan = c.pan;
        fixture.engine->settings.width = c.width;
        fixture.play (60);
        EXPECT_NEAR (fixture.harmonic (fixture.tonal(), 1, true), c.left, 1e-4);
        EXPECT_NEAR (fixture.harmonic (fixture.tonal(), 1, false), c.right, 1e-4);
    }
}

TEST (Resynthesis, KeyTrackedFundamentalReadsRow19Point1OnEveryNote)
{
    for (const int note : {36, 60, 84})
    {
        SCOPED_TRACE (note);
        auto maps = uniformMaps (0);
        // Every map cell starts at 0; only row 19 of map 0 is lit.
        for (int c = 0; c < kChannelMapColumns; ++c)
            maps[0][size_t (19 * kChannelMapColumns + c)] = 255; // row 20 stays dark
        OscillatorFixture fixture;
        fixture.engine->setMaps (maps);
        fixture.play (note);
        // Row 19.1 blends 0.9 of row 19 at gain 1 with 0.1 of row 20 at gain 0, giving 0.9 on
        // every note, so the fundamental's row does not move with the key.
        EXPECT_NEAR (fixture.harmonic (fixture.tonal(), 1), 0.9, 1e-3) << "row 19.1: 0.9 of row 19";
        EXPECT_LT (fixture.harmonic (fixture.tonal(), 2), 1e-6);
    }
}

TEST (Resynthesis, WithoutKeyTrackRowsSpanTenOctavesFrom20Hz)
{
    struct Case
    {
        double frequency;
        int litRow;
    };
    // Row 0 is 20 Hz and row 191 is 20480 Hz = 20 × 2^10, ten octaves across the map.
    const Case cases[] = {{20.0, 0}, {20480.0, 191}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frequency);
        auto maps = uniformMaps (0);
        for (int col = 0; col < kChannelMapColumns; ++col)
            maps[0][size_t (c.litRow * kChannelMapColumns + col)] = 255;
        OscillatorFixture fixture;
        fixture.engine->setMaps (maps);
        fixture.engine->settings.keytrack = 0.0f;
        // Bend in semitones from 440 Hz moves note 69 onto the test frequency; for 20 Hz that is
        // 12·log2(20/440) ≈ -53.5.
        fixture.engine->bend = float (12.0 * std::log2 (c.frequency / 440.0)); // with note 69
        fixture.play (69);
        // Only the lit row passes the fundamental, at gain 1, while harmonic 2 falls outside it
        // and must be silent.
        EXPECT_NEAR (fixture.harmonic (fixture.tonal(), 1), 1.0, 1e-3);
        EXPECT_LT (fixture.harmonic (fixture.tonal(), 2), 1e-6);
    }
}

TEST (Resynthesis, NoiseTablePlaysFixedRateNoiseOnEveryKey)
{
    for (const int note : {30, 90})
    {
        OscillatorFixture fixture;
        fixture.osc().isNoise = true;
        fixture.play (note);
        // Both frequencies are exact and the same for notes 30 and 90, so a noise table does not
        // follow the key.
        EXPECT_EQ (fixture.voice().tonalFreq[0], 86.1328125);
        EXPECT_EQ (fixture.voice().noiseFreq[0], 21.533203125);
        EXPECT_GT (fixture.tonal().length, 0);
        EXPECT_TRUE (isSilent (fixture.tonal())) << "a noise table has no tonal part";
        EXPECT_EQ (fixture.noise().length, 2048);
        EXPECT_FALSE (isSilent (fixture.noise()));
    }
}

TEST (Resynthesis, NoiseAmountSplitsTonalAndNoiseParts)
{
    struct Case
    {
        float noiseSetting;
        float frameNoise;
        bool tonalSounds;
        bool hasNoise;
    };
    // Full strength from either source of noise empties the tonal part; half the setting with a
    // noise-free frame keeps both parts.
    const Case cases[] = {{0.0f, 0.0f, true, false},
                          {1.0f, 0.0f, false, true},
                          {0.0f, 1.0f, false, true},
                          {0.5f, 0.0f, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.noiseSetting << " / " << c.frameNoise);
        OscillatorFixture fixture;
        // Replaces the table with a two-frame saw, passing frameNoise in both entries of the noise
        // pair.
        fixture.engine->adoptTable (0, sawTable (2), {c.frameNoise, c.frameNoise});
        fixture.osc().noise = c.noiseSetting;
        fixture.play (48);
        EXPECT_EQ (!isSilent (fixture.tonal()), c.tonalSounds);
        // A zero-length noise slot counts as no noise without being read.
        EXPECT_EQ (fixture.noise().length > 0 && !isSilent (fixture.noise()), c.hasNoise);
    }
}

TEST (Resynthesis, NoisePartialsAreSpacedAtMost40HzApart)
{
    struct Case
    {
        int note;
        double spacing;
    };
    // 130.8 Hz / 4, 32.7 Hz / 1, 440 Hz / 16
    const Case cases[] = {{48, 440.0 * std::pow (2.0, -21.0 / 12.0) / 4},
                          {24, 440.0 * std::pow (2.0, -45.0 / 12.0)},
                          {69, 440.0 / 16}};
    for (const auto& c : cases)
    {
        OscillatorFixture fixture;
        fixture.osc().noise = 1.0f;
        fixture.play (c.note);
        EXPECT_NEAR (fixture.voice().noiseFreq[0], c.spacing, 1e-6 * c.spacing) << c.note;
    }
}

TEST (Resynthesis, OneFrameTableIgnoresPositionScanAndLfo)
{
    const auto cycleFor = [] (const Wavetable& table, float pos, float scan, float lfoPos)
    {
        OscillatorFixture fixture (48000.0, table);
        fixture.osc().pos = pos;
        fixture.osc().scan = scan;
        fixture.engine->settings.lfoPos = lfoPos;
        fixture.engine->settings.lfoShape = Engine::lfoRandom;
        fixture.play (60);
        return playedChannel (fixture.tonal(), true);
    };
    const auto oneFrame = sawTable (1);
    // With one frame, position, scan and a random LFO on position must leave every sample
    // unchanged.
    EXPECT_EQ (cycleFor (oneFrame, 0.0f, 0.0f, 0.0f), cycleFor (oneFrame, 1.0f, -1.0f, 1.0f));
    const auto twoFrames = sawTable (2);
    // The two-frame control shows that position does change the cycle, so the equality above is
    // not trivially true.
    EXPECT_NE (cycleFor (twoFrames, 0.0f, 0.0f, 0.0f), cycleFor (twoFrames, 1.0f, 0.0f, 0.0f));
}

TEST (Resynthesis, FramePositionInterpolatesNeighbouringFrames)
{
    OscillatorFixture fixture (48000.0, sawTable (3)); // frame f has b_1 = f + 1
    fixture.osc().pos = 0.75f;                         // x = 1.5 between frames 1 and 2
    fixture.play (60);
    EXPECT_EQ (fixture.voice().framePos[0], 0.75f);
    // Frames 1 and 2 are blended halfway: 2 + 0.5 × (3 − 2) = 2.5.
    EXPECT_NEAR (fixture.harmonic (fixture.tonal(), 1), 2.5, 1e-4);
    renderSamples (*fixture.engine, 1);
    // After one more render, the engine's shared framePos reports the same position.
    EXPECT_EQ (fixture.engine->framePos[0].load(), 0.75f);
}

TEST (Resynthesis, OddVoicesComputeOneBlockLater)
{
    OscillatorFixture fixture;
    fixture.engine->noteOn (60, 1.0f);
    fixture.engine->noteOn (64, 1.0f);
    // During one full 128-sample block, voice 0 computes its cycle and voice 1 does not.
    renderSamples (*fixture.engine, 128);
    const auto& odd = fixture.engine->voices[1];
    EXPECT_GT (fixture.tonal().length, 0);
    EXPECT_EQ (odd.tonalSlots[0][0].length + odd.tonalSlots[0][1].length, 0);
    renderSamples (*fixture.engine, 128);
    // After the second block, voice 1's fading-in slot holds a cycle.
    EXPECT_GT (odd.tonalSlots[0][size_t (1 - odd.currentSlot[0])].length, 0);
}

TEST (Resynthesis, PhaseStaysInsideTheCycleAtAnyFrequency)
{
    OscillatorFixture fixture;
    fixture.osc().oct = 3;
    fixture.osc().noise = 0.5f;
    // Mono makes the second noteOn reuse the same voice.
    fixture.engine->settings.mono = true;
    fixture.engine->noteOn (60, 1.0f);
    renderSamples (*fixture.engine, 4 * 128);
    fixture.engine->noteOn (127, 1.0f); // legato: 100 kHz, above the sample rate
    std::vector<float> left (128), right (128);
    for (int block = 0; block < 20; ++block)
    {
        fixture.engine->render (left.data(), right.data(), 128);
        const auto& voice = fixture.voice();
        // Every block must keep the frequency at or above the sample rate, both phases in [0, 1)
        // and every sample finite within ±1, even though each step covers more than a whole cycle.
        ASSERT_GE (voice.tonalFreq[0], 48000.0);
        ASSERT_GE (voice.tonalPhase[0], 0.0);
        ASSERT_LT (voice.tonalPhase[0], 1.0);
        ASSERT_GE (voice.noisePhase[0], 0.0);
        ASSERT_LT (voice.noisePhase[0], 1.0);
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE (std::isfinite (left[i]) && std::abs (left[i]) <= 1.0f);
    }
}

TEST (Resynthesis, SilentOscillatorFadesOutAndStopsComputing)
{
    OscillatorFixture fixture;
    fixture.play (60);
    renderSamples (*fixture.engine, 3 * 128);
    // After the note has sounded for a few blocks, level 0 plus four more blocks must end the fade
    // and stop the oscillator computing cycles.
    fixture.osc().level = 0.0f;
    renderSamples (*fixture.engine, 4 * 128);
    const auto& voice = fixture.voice();
    // Both slots back at length 0 means no cycle is held for this oscillator.
    EXPECT_EQ (voice.tonalSlots[0][0].length + voice.tonalSlots[0][1].length, 0);
}
