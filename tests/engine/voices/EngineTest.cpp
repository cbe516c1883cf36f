/*
 * Exercises Engine end to end. It covers construction defaults, the fixed internal block grid of
 * render, soft clipping, voice allocation and stealing, mono legato and glide, envelope endings,
 * LFO key sync, map position under each loop mode, output bounds, bit-exact repeatability and an
 * allocation-free audio path. makeEngine loads a two-frame saw table through loadEngine.
 * renderBlocks renders whole multiples of kBlockSize samples. Tests mix noteOn, noteOff and
 * settings changes between render calls, then read voice fields and the atomic values the engine
 * publishes: voicePos, voiceLevel, voiceHeld and framePos.
 */
#include "engine/voices/Engine.h"
#include "engine/voices/SoftClip.h"
#include "support/AllocationCounter.h"
#include "support/EngineTestTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Zarv;
using namespace Zarv::Testing;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = Engine::kBlockSize;

// mapValue is passed on to loadEngine and defaults to 255.
std::unique_ptr<Engine> makeEngine (std::uint8_t mapValue = 255)
{
    auto engine = std::make_unique<Engine>();
    loadEngine (*engine, kRate, sawTable (2), mapValue);
    return engine;
}

void renderBlocks (Engine& engine, int blocks)
{
    renderSamples (engine, blocks * kBlock);
}

bool allSlotsEmpty (const Voice& voice)
{
    // True only when both slots of every oscillator are empty, both tonal and noise, so no sound
    // from an earlier note remains.
    for (int o = 0; o < Voice::kOscillators; ++o)
        for (int s = 0; s < 2; ++s)
            if (voice.tonalSlots[size_t (o)][size_t (s)].length != 0 ||
                voice.noiseSlots[size_t (o)][size_t (s)].length != 0)
                return false;
    return true;
}
} // namespace

//==============================================================================
TEST (EngineConstruction, StartsIdleAndPublishesIdleValues)
{
    Engine engine;
    EXPECT_DOUBLE_EQ (engine.sampleRate, 48000.0);
    EXPECT_EQ (engine.lastRange, -1.0f);
    for (int i = 0; i < Engine::kVoices; ++i)
    {
        EXPECT_FALSE (engine.voices[size_t (i)].active);
        EXPECT_EQ (engine.voicePos[size_t (i)].load(), -1.0f);
        EXPECT_EQ (engine.voiceLevel[size_t (i)].load(), 0.0f);
        EXPECT_FALSE (engine.voiceHeld[size_t (i)].load());
    }
    for (auto& position : engine.framePos)
        EXPECT_EQ (position.load(), -1.0f);
    for (const auto& voice : engine.voices)
        for (const auto& slots : voice.tonalSlots)
            EXPECT_EQ (slots[0].left.size(), size_t (CycleSlot::kMaxLength + 1));
}

TEST (EngineRender, InternalBlocksStartEvery128SamplesWhateverTheCallSize)
{
    auto engine = makeEngine();
    renderSamples (*engine, 1); // computes the first internal block at once
    engine->noteOn (60, 1.0f);
    // These 127 one-sample calls finish the first internal block, so the note is still pending.
    for (int i = 1; i < kBlock; ++i)
        renderSamples (*engine, 1);
    EXPECT_FALSE (engine->voiceHeld[0].load()) << "a note waits for the next internal block";
    EXPECT_EQ (engine->voices[0].mapPos, 0.0f);

    // The 129th sample starts the second internal block, where the note is taken and its values
    // are published.
    renderSamples (*engine, 1);
    EXPECT_TRUE (engine->voiceHeld[0].load());
    EXPECT_GT (engine->voicePos[0].load(), 0.0f);
    EXPECT_GT (engine->voiceLevel[0].load(), 0.0f);
}

TEST (EngineRender, AddsToWhatTheBuffersHold)
{
    Engine engine;
    engine.prepare (kRate);
    std::vector<float> left (300, 0.25f), right (300, -0.5f);
    // With no notes, render adds silence, so the buffers keep their contents. 300 samples also
    // cover a partial internal block.
    engine.render (left.data(), right.data(), 300);
    for (size_t i = 0; i < left.size(); ++i)
    {
        EXPECT_EQ (left[i], 0.25f);
        EXPECT_EQ (right[i], -0.5f);
    }
}

TEST (EngineSoftClip, KneeAndLimit)
{
    struct Case
    {
        float in, expected;
    };
    // Above 0.7 the curve is 0.7 + 0.3·tanh((|x| − 0.7)/0.3). For x = 2 the argument is 1.3/0.3 =
    // 13/3.
    const float clippedTwo = 0.7f + 0.3f * std::tanh (13.0f / 3.0f);
    const Case cases[] = {
        {0.5f, 0.5f}, {-0.7f, -0.7f}, {2.0f, clippedTwo}, {-2.0f, -clippedTwo}, {1000.0f, 1.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR (softClip (c.in), c.expected, 1e-6f) << c.in;
    EXPECT_NEAR (clippedTwo, 0.99990f, 1e-5f);
}

//==============================================================================
TEST (EngineVoices, PolyStealsQuietestReleasedVoiceThenOldest)
{
    auto engine = makeEngine();
    for (auto& osc : engine->settings.osc)
    {
        osc.on = true;
        osc.noise = 0.5f; // fills the noise slots as well
    }
    // Note 40 + i lands in voice i, as the expectations below rely on.
    for (int i = 0; i < Engine::kVoices; ++i)
        engine->noteOn (40 + i, 1.0f);
    renderBlocks (*engine, 4);

    // Voice 5 is released first, so by the next noteOn it has faded furthest.
    engine->noteOff (45);
    renderBlocks (*engine, 2);
    engine->noteOff (47); // released later, so louder than voice 5
    renderBlocks (*engine, 1);

    // The quietest released voice is taken first, and then the other released voice.
    engine->noteOn (80, 1.0f);
    EXPECT_EQ (engine->voices[5].note, 80);
    engine->noteOn (81, 1.0f);
    EXPECT_EQ (engine->voices[7].note, 81);

    const auto& oldest = engine->voices[0];
    ASSERT_FALSE (allSlotsEmpty (oldest));
    for (int o = 0; o < Voice::kOscillators; ++o)
        ASSERT_GT (oldest.noiseSlots[size_t (o)][size_t (1 - oldest.currentSlot[size_t (o)])].length, 0);
    engine->noteOn (82, 1.0f); // every gate is on: the oldest voice is taken
    EXPECT_EQ (oldest.note, 82);
    // Stealing empties every slot and resets both phases of each oscillator.
    EXPECT_TRUE (allSlotsEmpty (oldest)) << "nothing of the stolen note may sound in the new one";
    for (int o = 0; o < Voice::kOscillators; ++o)
    {
        EXPECT_EQ (oldest.tonalPhase[size_t (o)], 0.0);
        EXPECT_EQ (oldest.noisePhase[size_t (o)], 0.0);
    }
}

namespace
{
// The largest change between neighbouring samples of either channel in [from, to).
float largestStep (const std::vector<float>& left, const std::vector<float>& right, size_t from, size_t to)
{
    float step = 0.0f;
    // Starting at index 1 or later keeps i − 1 inside the buffer.
    for (size_t i = std::max<size_t> (from, 1); i < to; ++i)
        step = std::max ({step, std::abs (left[i] - left[i - 1]), std::abs (right[i] - right[i - 1])});
    return step;
}

struct StealCase
{
    const char* name;
    int firstNote;
    int stealingNote;
};

class EngineSteal : public ::testing::TestWithParam<StealCase>
{
};
} // namespace

// Twelve held notes, then a thirteenth: the oldest voice gives way without a step larger than the
// music's own, and the new note still takes the oldest voice at once.
TEST_P (EngineSteal, StolenVoiceFadesOutWithoutAStep)
{
    const auto& c = GetParam();
    // Pure sines: the music moves smoothly, so a voice cut off between two samples stands out.
    Wavetable sine (size_t (kFrameFloats), 0.0f);
    // Only b_1 is set: a one-frame table holding a pure sine.
    sine[1] = 1.0f;
    auto engine = std::make_unique<Engine>();
    loadEngine (*engine, kRate, sine);
    engine->settings.atk = 0.05f; // the new note's own attack stays smooth
    // 24000 samples is 0.5 s at 48 kHz, and 9600 samples is 0.2 s.
    const int held = 24000, after = 9600;
    std::vector<float> left (size_t (held + after), 0.0f), right (size_t (held + after), 0.0f);
    for (int v = 0; v < Engine::kVoices; ++v)
        engine->noteOn (c.firstNote + v, 1.0f);
    engine->render (left.data(), right.data(), held);
    engine->noteOn (c.stealingNote, 1.0f);
    // The stealing note takes voice 0 at once, while the old note fades out during the next
    // render.
    EXPECT_EQ (engine->voices[0].note, c.stealingNote);
    engine->render (left.data() + held, right.data() + held, after);

    // The music's own steps: the chord before, and the chord with the new note once it has risen.
    const float music = std::max (largestStep (left, right, size_t (held - 9600), size_t (held)),
                                  largestStep (left, right, size_t (held + 4800), size_t (held + after)));
    // 480 samples is the first 10 ms after the steal, where a hard cut would show.
    const float steal = largestStep (left, right, size_t (held), size_t (held + 480));
    EXPECT_GT (music, 0.0f);
    // The steal may exceed the music's own largest step by at most 10 percent.
    EXPECT_LE (steal, 1.1f * music) << "music " << music << ", steal " << steal;
}

INSTANTIATE_TEST_SUITE_P (Engine, EngineSteal,
                          ::testing::Values (StealCase{"lowChordHighNote", 36, 84},
                                             StealCase{"midChordMidNote", 48, 60},
                                             StealCase{"highChordLowNote", 72, 40}),
                          [] (const ::testing::TestParamInfo<StealCase>& info)
                          { return std::string (info.param.name); });

TEST (EngineVoices, RepeatedPolyNoteReleasesTheOldVoice)
{
    auto engine = makeEngine();
    engine->noteOn (60, 1.0f);
    renderBlocks (*engine, 2);
    // A repeated note does not reuse its voice. The old voice is released and the next voice
    // starts.
    engine->noteOn (60, 0.5f);
    EXPECT_FALSE (engine->voices[0].gate);
    EXPECT_EQ (engine->voices[0].ampStage, Voice::kReleaseStage);
    EXPECT_TRUE (engine->voices[1].active);
    EXPECT_TRUE (engine->voices[1].gate);
    EXPECT_EQ (engine->voices[1].note, 60);
    EXPECT_EQ (engine->voices[1].blockPhase, 1) << "odd voices compute in the other internal block";
}

TEST (EngineVoices, MonoLegatoReturnsToTheHeldNoteWithoutRetrigger)
{
    auto engine = makeEngine();
    engine->settings.mono = true;
    auto& voice = engine->voices[0];
    engine->noteOn (60, 1.0f);
    renderBlocks (*engine, 10);
    // serial identifies the envelope run, so an unchanged serial shows that no retrigger happened.
    const auto serial = voice.serial;

    engine->noteOn (64, 1.0f);
    EXPECT_EQ (voice.note, 64);
    EXPECT_EQ (voice.pitch, 64.0f);
    renderBlocks (*engine, 1);
    // Releasing the top note falls back to the note still held, keeping the gate on.
    engine->noteOff (64);
    EXPECT_EQ (voice.note, 60);
    EXPECT_EQ (voice.pitch, 60.0f);
    EXPECT_TRUE (voice.gate);
    EXPECT_EQ (voice.serial, serial) << "legato keeps the envelope going";
    EXPECT_EQ (voice.ampStage, 1);

    engine->noteOff (60);
    EXPECT_FALSE (voice.gate);
    // Releasing the last held note empties heldNotes and closes the gate.
    EXPECT_TRUE (engine->heldNotes.empty());
}

TEST (EngineVoices, MonoGlidesOnLegatoAndFromAReleasingPitch)
{
    auto engine = makeEngine();
    engine->settings.mono = true;
    engine->settings.glide = 0.1f;
    auto& voice = engine->voices[0];
    engine->noteOn (60, 1.0f);
    renderBlocks (*engine, 2);
    // With glide on, the pitch starts where it was, and only the target moves.
    engine->noteOn (72, 1.0f);
    EXPECT_EQ (voice.pitch, 60.0f);
    EXPECT_EQ (voice.targetPitch, 72.0f);
    renderBlocks (*engine, 1);
    EXPECT_GT (voice.pitch, 60.0f);
    EXPECT_LT (voice.pitch, 72.0f);

    engine->noteOff (72);
    engine->noteOff (60);
    renderBlocks (*engine, 2);
    ASSERT_TRUE (voice.active);
    const float releasingPitch = voice.pitch;
    const auto serial = voice.serial;
    // A voice still in release is restarted with a new serial, but it glides from the pitch it had
    // reached.
    engine->noteOn (48, 1.0f);
    EXPECT_GT (voice.serial, serial) << "a releasing voice is restarted";
    EXPECT_EQ (voice.pitch, releasingPitch);
    EXPECT_EQ (voice.targetPitch, 48.0f);

    engine->settings.glide = 0.0f;
    engine->noteOff (48);
    // With glide at zero, the pitch jumps straight to the new note.
    engine->noteOn (50, 1.0f);
    EXPECT_EQ (voice.pitch, 50.0f);
}

TEST (EngineVoices, MonoReleasesTheOtherVoicesStageOnly)
{
    auto engine = makeEngine();
    engine->noteOn (50, 1.0f);
    engine->noteOn (52, 1.0f);
    renderBlocks (*engine, 1);
    // Switching to mono while two poly voices are held releases only the amp stage of voice 1. Its
    // gate stays on.
    engine->settings.mono = true;
    engine->noteOn (60, 1.0f);
    EXPECT_EQ (engine->voices[1].ampStage, Voice::kReleaseStage);
    EXPECT_TRUE (engine->voices[1].gate);
    EXPECT_EQ (engine->voices[0].note, 60) << "voice 0 was held: legato";
}

TEST (EngineVoices, AllNotesOffStopsAtOnceReleaseAllFades)
{
    auto engine = makeEngine();
    engine->noteOn (60, 1.0f);
    engine->noteOn (64, 1.0f);
    renderBlocks (*engine, 4);
    // releaseAll closes the gates but lets the voices fade out.
    engine->releaseAll();
    EXPECT_TRUE (engine->voices[0].active);
    EXPECT_FALSE (engine->voices[0].gate);
    // kRate / kBlock is 375 blocks, which is one second.
    renderBlocks (*engine, int (kRate / kBlock)); // one second, release 0.3 s
    EXPECT_FALSE (engine->voices[0].active);

    engine->noteOn (60, 1.0f);
    renderBlocks (*engine, 4);
    // allNotesOff ends voices immediately and resets the published position to -1.
    engine->allNotesOff();
    EXPECT_FALSE (engine->voices[0].active);
    EXPECT_EQ (engine->voicePos[0].load(), -1.0f);
}

TEST (EngineVoices, ZeroSustainEndsAHeldVoice)
{
    auto engine = makeEngine();
    engine->settings.dec = 0.05f;
    engine->settings.sus = 0.0f;
    engine->noteOn (60, 1.0f);
    // 375 / 2 = 187 blocks, about 0.5 s. That is long after a 0.05 s decay down to zero sustain
    // ends the voice even though the gate is still on.
    renderBlocks (*engine, int (kRate / kBlock) / 2);
    EXPECT_FALSE (engine->voices[0].active);
    EXPECT_TRUE (engine->voices[0].gate);
}

TEST (EngineVoices, KeySyncedLfoStartsWithTheVoice)
{
    struct Case
    {
        int shape;
        bool startsAtTarget;
        float start;
    };
    const Case cases[] = {
        {Engine::lfoSine, false, 0.0f}, {Engine::lfoTriangle, false, -1.0f}, {Engine::lfoRandom, true, 0.0f}};
    for (const auto& c : cases)
    {
        auto engine = makeEngine();
        engine->settings.lfoSync = true;
        engine->settings.lfoShape = c.shape;
        engine->noteOn (60, 1.0f);
        const auto& voice = engine->voices[0];
        // The sine starts at 0 and the triangle at -1. The random shape starts at its own target,
        // so it does not jump.
        EXPECT_EQ (voice.lfoValue, c.startsAtTarget ? voice.lfoTarget : c.start);
        renderBlocks (*engine, 10);
        engine->noteOn (62, 1.0f);
        renderBlocks (*engine, 5);
        // The LFO phase advances 5 × 128/48000 ≈ 0.0133 per block. Voice 0 has run 15 blocks and
        // voice 1 has run 5 since its own note.
        const double perBlock = kBlock * 5.0 / kRate;
        EXPECT_NEAR (engine->voices[0].lfoPhase, 15 * perBlock, 1e-9);
        EXPECT_NEAR (engine->voices[1].lfoPhase, 5 * perBlock, 1e-9);
    }
}

//==============================================================================
TEST (EngineMapPosition, HeldNoteStaysInsideTheLoopAndRunsOnAfterRelease)
{
    struct Case
    {
        int mode;
        float loopStart, loopEnd;
        bool staysInLoop;
    };
    // A reversed loop (start after end) and an empty loop (start equal to end) do not hold the
    // position.
    const Case cases[] = {{Engine::loopOff, 0.3f, 0.8f, false},
                          {Engine::loopForward, 0.3f, 0.8f, true},
                          {Engine::loopPingPong, 0.3f, 0.8f, true},
                          {Engine::loopForward, 0.8f, 0.3f, false},
                          {Engine::loopPingPong, 0.5f, 0.5f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " " << c.loopStart << ".." << c.loopEnd);
        auto engine = makeEngine();
        engine->settings.len = 0.5f;
        // A long release keeps the voice alive for the post-release check.
        engine->settings.rel = 8.0f;
        engine->settings.loopMode = c.mode;
        engine->settings.loopStart = c.loopStart;
        engine->settings.loopEnd = c.loopEnd;
        engine->noteOn (60, 1.0f);
        float highest = 0.0f;
        // 1000 blocks is about 2.67 s, far past the 0.5 s length, so an unlooped position passes
        // 1.
        for (int block = 0; block < 1000; ++block)
        {
            renderBlocks (*engine, 1);
            highest = std::max (highest, engine->voicePos[0].load());
        }
        ASSERT_TRUE (engine->voices[0].active) << "the map ends in sound, so the voice goes on";
        if (c.staysInLoop)
        {
            EXPECT_LE (highest, c.loopEnd);
            EXPECT_GE (engine->voices[0].mapPos, c.loopStart);
        }
        else
        {
            EXPECT_GT (highest, 1.0f);
        }

        engine->noteOff (60);
        renderBlocks (*engine, 200);
        // After release the loop no longer applies, and the position moves forward past 1.
        EXPECT_GT (engine->voices[0].mapPos, 1.0f) << "a released voice runs on to the map's end";
        EXPECT_EQ (engine->voices[0].mapDir, 1.0f);
    }
}

TEST (EngineMapPosition, PingPongFoldsStepsWiderThanTheLoop)
{
    auto engine = makeEngine();
    engine->settings.len = 0.02f; // 0.133 per internal block against a loop 0.01 wide
    engine->settings.loopMode = Engine::loopPingPong;
    engine->settings.loopStart = 0.5f;
    engine->settings.loopEnd = 0.51f;
    engine->noteOn (60, 1.0f);
    renderBlocks (*engine, 4); // reaches the loop
    // Each step is wider than the loop, so a single reflection would overshoot. The position must
    // stay folded inside.
    for (int block = 0; block < 500; ++block)
    {
        renderBlocks (*engine, 1);
        const float pos = engine->voices[0].mapPos;
        ASSERT_GE (pos, 0.5f) << "block " << block;
        ASSERT_LE (pos, 0.51f) << "block " << block;
    }
}

TEST (EngineMapPosition, PingPongReflectsAtTheLoopEnd)
{
    auto engine = makeEngine();
    engine->settings.len = 1.0f;
    engine->settings.loopMode = Engine::loopPingPong;
    engine->settings.loopStart = 0.2f;
    engine->settings.loopEnd = 0.3f;
    engine->noteOn (60, 1.0f);
    auto& voice = engine->voices[0];
    // Runs until the first reflection turns mapDir negative.
    while (voice.mapDir > 0.0f)
        renderBlocks (*engine, 1);
    // With length 1 s, one block advances the position by 128/48000 ≈ 0.00267, so the reflection
    // happens within one step below 0.3.
    const float step = float (kBlock / kRate);
    EXPECT_GT (voice.mapPos, 0.3f - step);
    EXPECT_LE (voice.mapPos, 0.3f);
}

TEST (EngineMapPosition, ShortLengthsAreTreatedAsTwentyMilliseconds)
{
    auto shortest = makeEngine();
    auto floor = makeEngine();
    shortest->settings.len = 0.001f;
    floor->settings.len = 0.02f;
    shortest->noteOn (60, 1.0f);
    floor->noteOn (60, 1.0f);
    renderBlocks (*shortest, 3);
    renderBlocks (*floor, 3);
    EXPECT_EQ (shortest->voices[0].mapPos, floor->voices[0].mapPos);
    // 3 × 128/48000/0.02 = 0.4, the same value the shortest length reaches.
    EXPECT_NEAR (floor->voices[0].mapPos, 3.0 * kBlock / kRate / 0.02, 1e-5);
}

TEST (EngineMapPosition, VoiceEndsThreeBlocksAfterASilentLastColumn)
{
    struct Case
    {
        std::uint8_t lastColumn; // red channel's last column
        std::uint8_t greenLast;  // last column of an oscillator that does not play
        bool thru;
        bool ends;
    };
    // Column values 0 to 3 count as silent and 4 as sound. Without thru the voice runs on. A loud
    // last column on oscillator 1, which does not play, does not keep the voice alive.
    const Case cases[] = {
        {0, 255, true, true}, {3, 0, true, true}, {4, 0, true, false}, {0, 0, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << int (c.lastColumn) << " thru " << c.thru);
        auto engine = makeEngine();
        auto maps = uniformMaps (255);
        for (int r = 0; r < kChannelMapRows; ++r)
        {
            maps[0][size_t (r * kChannelMapColumns + 255)] = 0;
            maps[1][size_t (r * kChannelMapColumns + 255)] = c.greenLast;
            maps[2][size_t (r * kChannelMapColumns + 255)] = 0;
        }
        // Only row 100 of the red map's last column carries the value under test. Every other row
        // is 0.
        maps[0][size_t (100 * kChannelMapColumns + 255)] = c.lastColumn;
        engine->setMaps (maps);
        engine->settings.len = 0.05f; // 0.0533 per block: position passes 1 in block 19
        engine->settings.osc[0].thru = c.thru;
        engine->noteOn (60, 1.0f);
        renderBlocks (*engine, 20);
        EXPECT_TRUE (engine->voices[0].active);
        // The position passes 1 in block 19, so by the end of block 21 a silent end has stopped
        // the voice.
        renderBlocks (*engine, 1);
        EXPECT_EQ (engine->voices[0].active, !c.ends);
        renderBlocks (*engine, 100);
        EXPECT_EQ (engine->voices[0].active, !c.ends);
    }
}

//==============================================================================
TEST (EngineOutput, LoudestPatchStaysFiniteAndWithinOne)
{
    auto engine = makeEngine();
    engine->settings.patchLevel = 24.0f;
    engine->settings.lfoShape = Engine::lfoRandom;
    engine->settings.lfoVib = 50.0f;
    engine->settings.lfoShift = 2.0f;
    engine->settings.lfoPos = 1.0f;
    for (int o = 0; o < 3; ++o)
    {
        engine->settings.osc[size_t (o)].on = true;
        engine->settings.osc[size_t (o)].level = 1.0f;
        // Oscillator noise is 0, 0.5 and 1, and pan is -1, 0 and 1, so every noise level and both
        // channel sides are covered.
        engine->settings.osc[size_t (o)].noise = 0.5f * float (o);
        engine->settings.osc[size_t (o)].pan = float (o - 1);
    }
    for (int i = 0; i < Engine::kVoices; ++i)
        engine->noteOn (24 + 8 * i, 1.0f);

    std::vector<float> left (48000, 0.0f), right (48000, 0.0f);
    engine->render (left.data(), right.data(), int (left.size()));
    float loudest = 0.0f;
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << i;
        loudest = std::max ({loudest, std::abs (left[i]), std::abs (right[i])});
    }
    // Above 0.7 shows that the signal reached the soft clip's knee, so the bound below tests the
    // clip itself.
    EXPECT_GT (loudest, 0.7f) << "the soft clip was reached";
    EXPECT_LE (loudest, 1.0f);
}

TEST (EngineOutput, SameInputGivesTheSameOutputBitForBit)
{
    const auto play = [] (Engine& engine)
    {
        engine.settings.lfoSync = true;
        engine.settings.lfoShape = Engine::lfoRandom;
        engine.settings.lfoVib = 20.0f;
        engine.settings.osc[1].on = true;
        engine.settings.osc[1].noise = 0.7f;
        engine.settings.osc[2].on = true;
        engine.settings.osc[2].isNoise = true;
        std::vector<float> out;
        std::vector<float> left (1000), right (1000);
        for (int chunk = 0; chunk < 30; ++chunk)
        {
            // A note starts every fifth chunk, and some are released later, so voices start and
            // end during the run.
            if (chunk % 5 == 0)
                engine.noteOn (40 + chunk, 0.8f);
            if (chunk % 7 == 6)
                engine.noteOff (40 + chunk - 6);
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            engine.render (left.data(), right.data(), 1000);
            out.insert (out.end(), left.begin(), left.end());
            out.insert (out.end(), right.begin(), right.end());
        }
        return out;
    };
    auto first = makeEngine();
    auto second = makeEngine();
    const auto a = play (*first);
    const auto b = play (*second);
    ASSERT_EQ (a.size(), b.size());
    // memcmp compares bits, so even differences like −0 against +0 or NaN payloads fail.
    EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (float)), 0);

    // prepare restarts the engine's state, including random LFO and noise, so the same input
    // repeats the first run.
    first->prepare (kRate); // a fresh start repeats the same sound
    const auto again = play (*first);
    EXPECT_EQ (std::memcmp (a.data(), again.data(), a.size() * sizeof (float)), 0);
}

TEST (EngineOutput, AudioPathAllocatesNothing)
{
    auto engine = makeEngine();
    // Tables of 300, 1 and 8 frames, with noise lists of 300, 0 and 1 entries, cover the capped,
    // single and short cases.
    const std::array<Wavetable, 3> tables{sawTable (300), sawTable (1), sawTable (8)};
    const std::array<std::vector<float>, 3> noise{std::vector<float> (300, 0.5f), {}, {0.2f}};
    const auto maps = uniformMaps (128);
    for (auto& osc : engine->settings.osc)
    {
        osc.on = true;
        osc.noise = 0.3f;
    }
    std::vector<float> left (4096), right (4096);

    // Allocations are counted from here, so setMaps and adoptTables must not allocate either.
    AllocationScope scope;
    engine->setMaps (maps);
    engine->adoptTables (tables, noise);
    for (int i = 0; i < 20; ++i) // more notes than voices: starting, stealing and ending
    {
        engine->noteOn (30 + 3 * i, 0.7f);
        engine->render (left.data(), right.data(), 1000);
        if (i % 3 == 0)
            engine->noteOff (30 + 3 * i);
    }
    engine->settings.mono = true;
    // 128 held mono notes show that the held-note list does not grow on the heap.
    for (int note = 0; note < 128; ++note)
        engine->noteOn (note, 1.0f);
    engine->render (left.data(), right.data(), 4096);
    for (int note = 0; note < 128; ++note)
        engine->noteOff (note);
    engine->releaseAll();
    engine->render (left.data(), right.data(), 4096);
    engine->allNotesOff();
    engine->render (left.data(), right.data(), 4096);
    // Starting, stealing, releasing and stopping voices must all run without a single allocation.
    EXPECT_EQ (scope.count(), 0u);
}
