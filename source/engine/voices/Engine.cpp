/*
 * Runs the synthesiser's voices. Note events pick, start, glide or release voices, either
 * polyphonically or as one voice with a stack of held notes in mono mode. render() hands the
 * caller samples from fixed internal blocks and computes a new block only when the last one is
 * used up. Each block advances the shared LFO, runs every active and fading voice into the block,
 * soft-clips it past the knee and publishes positions, levels and gates through atomics. prepare()
 * must run before rendering; it reseeds the generator and resets the LFO and all render state.
 */
#include "engine/voices/Engine.h"

#include "engine/transform/Fft.h"
#include "engine/transform/XorShift32.h"
#include "engine/voices/SoftClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Zarv
{
namespace
{
constexpr int kMaxMidiNotes = 128;
constexpr float kTwoPi = 6.283185307179586f;
constexpr float kEnvelopeDecayLog = 4.6f; // e^-4.6 ~ 1 %: a decay covers 99 % of its way in its set time
// A released voice, or one sustaining at a silent level, stops once its amplitude envelope falls
// below this.
constexpr float kVoiceEndLevel = 0.0001f;
// Sustain levels below this count as silent, so a voice held there ends the way a released one
// does.
constexpr float kSilentSustain = 0.001f;
constexpr float kMinMapSeconds = 0.02f;
// How many blocks at or past the map's end a voice is counted, with no loop and keep false, before
// it stops.
constexpr int kMapEndBlocks = 3;
// A fixed factor on the patch level in every voice's amplitude gain.
constexpr float kVoiceGain = 0.24f;

// Reflects a ping-pong position back into [start, end] however far one step carried it; the
// direction flips once per reflection.
void foldIntoLoop (float& pos, float& dir, float start, float end) noexcept
{
    if (pos >= start && pos <= end)
        return;
    // Callers reach this only with start < end, so width is positive.
    const float width = end - start;
    // Example with start 0.2 and end 0.6 (width 0.4): pos 1.3 gives u = 0.3, in the forward half,
    // so pos becomes 0.5 and the direction is kept. pos 1.5 gives u = 0.5, in the backward half,
    // so pos becomes 0.5 and the direction flips.
    float u = std::fmod (pos - start, 2.0f * width);
    // fmod keeps the sign of its first argument; this brings a position below start into 0..2
    // width.
    if (u < 0.0f)
        u += 2.0f * width;
    if (u <= width)
    {
        pos = start + u;
    }
    else
    {
        pos = std::max (start, start + 2.0f * width - u);
        dir = -dir;
    }
}
} // namespace

Engine::Engine()
{
    for (int i = 0; i < kVoices; ++i)
    {
        // -1 marks a voice with no position to show, the same value publish() stores for inactive
        // voices.
        voicePos[size_t (i)].store (-1.0f);
        voiceLevel[size_t (i)].store (0.0f);
        voiceHeld[size_t (i)].store (false);
    }
    for (auto& position : framePos)
        position.store (-1.0f);
    for (auto& table : tables)
        table.assign (size_t (kTableFloats), 0.0f);
    for (auto& map : channelMaps)
        map.assign (size_t (kChannelMapBytes), 0);
    for (auto& map : columnMajorMaps)
        map.assign (size_t (kChannelMapBytes), 0);
    // Each note is held at most once, so this capacity is never outgrown.
    heldNotes.reserve (kMaxMidiNotes);
}

void Engine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // The returned tables are not used here; the call is made on the preparing thread, before any
    // render.
    fftTables();
    allNotesOff();
    // A spent block index makes the first render() call compute a fresh internal block.
    blockIndex = kBlockSize;
    voiceCounter = 0;
    // Reseeding makes each prepared run draw the same sequence of random values.
    random = kRandomSeed;
    lfoPhase = 0.0;
    lfoValue = 0.0f;
    lfoTarget = 0.0f;
    // -1 means no LFO value is waiting to be worked out from its phase.
    deferredLfoShape = -1;
    forgetRenders();
}

// Everything else a render leaves behind goes back to what a new engine holds, so that what a
// prepared engine plays depends on its settings, tables and maps alone: an offline measurement
// must give the same figures whatever was rendered before it.
void Engine::forgetRenders() noexcept
{
    for (auto& voice : voices)
        voice.reset();
    for (auto& voice : fadingVoices)
        voice.reset();
    fadeGain.fill (0.0f);

    blockLeft.fill (0.0f);
    blockRight.fill (0.0f);
    blockIsSilent = false;
    // -1 makes the next block find the range changed and rebuild its dB table.
    lastRange = -1.0f;
    envelope = {};

    std::fill (workRe.begin(), workRe.end(), 0.0f);
    std::fill (workIm.begin(), workIm.end(), 0.0f);
    magnitude.fill (0.0f);
    for (auto* scratch : {&harmonicA, &harmonicB, &harmonicGain})
        scratch->fill (0.0f);
    rowGain.fill (0.0f);
    partialLevel.fill (0.0f);
    partialGain.fill (0.0f);
    drawIndex.fill (0);
    phaseDraws.fill (0u);
    mixLeft.fill (0.0f);
    mixRight.fill (0.0f);

    // The display shows no voice until the next one starts.
    publishedIdle = false;
    for (auto& level : voiceLevel)
        level.store (0.0f);
    for (auto& held : voiceHeld)
        held.store (false);
    for (auto& position : framePos)
        position.store (-1.0f);
}

std::uint32_t Engine::nextRandom() noexcept
{
    // One xorshift step from the stored state; the new state is both kept and returned.
    XorShift32 generator{random};
    random = generator.nextBits();
    return random;
}

float Engine::nextUniform() noexcept
{
    // The low 24 bits are scaled by 2^-24, which gives 0 up to 16777215/16777216 and never 1,
    // since a float holds 24-bit integers exactly.
    return float (nextRandom() & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

//==============================================================================
void Engine::noteOn (int note, float velocity) noexcept
{
    if (settings.mono)
    {
        noteOnMono (note, velocity);
        return;
    }
    // A note struck again while still held gets a fresh voice; the old one is released and rings
    // out.
    for (auto& voice : voices)
        if (voice.active && voice.gate && voice.note == note)
            voice.release();
    auto& chosen = chooseVoice();
    // A stolen voice that is still sounding goes to fadeOut before it is restarted.
    if (chosen.active)
        fadeOut (chosen);
    startVoice (chosen, note, velocity);
}

Voice& Engine::chooseVoice() noexcept
{
    // Order of choice: any idle voice first, then the released voice with the lowest amplitude,
    // then the one with the lowest serial. A voice just released by noteOn counts as released
    // here.
    for (auto& voice : voices)
        if (!voice.active)
            return voice;

    Voice* quietest = nullptr;
    for (auto& voice : voices)
        if (!voice.gate && (quietest == nullptr || voice.ampLevel < quietest->ampLevel))
            quietest = &voice;
    if (quietest != nullptr)
        return *quietest;

    Voice* oldest = &voices[0];
    for (auto& voice : voices)
        if (voice.serial < oldest->serial)
            oldest = &voice;
    return *oldest;
}

void Engine::removeHeld (int note) noexcept
{
    heldNotes.erase (std::remove (heldNotes.begin(), heldNotes.end(), note), heldNotes.end());
}

void Engine::noteOnMono (int note, float velocity) noexcept
{
    removeHeld (note);
    if (heldNotes.size() == heldNotes.capacity()) // only notes outside 0..127 could get here
        heldNotes.erase (heldNotes.begin());
    heldNotes.push_back (note);
    // Voices left over from polyphonic play have only their amplitude envelope moved to release;
    // their gate is left as it is.
    for (int i = 1; i < kVoices; ++i)
        if (voices[size_t (i)].active)
            voices[size_t (i)].ampStage = Voice::kReleaseStage;

    auto& voice = voices[0];
    // Legato: a gated voice takes the new note without a new attack. With no glide, the pitch
    // jumps to the note at once.
    if (voice.active && voice.gate)
    {
        voice.note = note;
        voice.targetPitch = float (note);
        if (settings.glide <= 0.0f)
            voice.pitch = float (note);
        return;
    }
    // A voice that is still releasing restarts with an attack. With glide on, it sets off from the
    // pitch it had reached rather than from the new note.
    const bool wasReleasing = voice.active;
    const float previousPitch = voice.pitch;
    startVoice (voice, note, velocity);
    if (wasReleasing && settings.glide > 0.0f)
        voice.pitch = previousPitch;
}

void Engine::startVoice (Voice& voice, int note, float velocity) noexcept
{
    voice.velocity = velocity;
    voice.active = true;
    voice.gate = true;
    voice.mapPos = 0.0f;
    voice.mapDir = 1.0f;
    voice.ampLevel = 0.0f;
    voice.pitch = voice.targetPitch = float (note);
    voice.note = note;
    voice.ampStage = 0;
    voice.serial = ++voiceCounter;
    voice.endCount = 0;
    voice.scanLevel = 0.0f;
    voice.scanStage = 0;
    voice.blockPhase = 0; // even voices compute their cycles in one internal block, odd ones in the next
    // The loop finds the voice's index, so voices 0, 2, 4 ... and voices 1, 3, 5 ... start in
    // opposite phases.
    for (int i = 0; i < kVoices; ++i)
        if (&voices[size_t (i)] == &voice)
            voice.blockPhase = i % 2;
    voice.lfoPhase = 0.0;
    // Each voice draws its own random LFO target in -1..1 from the engine's generator.
    voice.lfoTarget = 2.0f * nextUniform() - 1.0f;
    // Each starting value matches its shape at phase 0. The triangle 1 - 4|0 - 0.5| is -1 and the
    // sine is 0. The random shape starts at its target, so it does not ramp in.
    voice.lfoValue = settings.lfoShape == lfoTriangle ? -1.0f
                     : settings.lfoShape == lfoRandom ? voice.lfoTarget
                                                      : 0.0f;
    voice.emptyCycles();
}

void Engine::noteOff (int note) noexcept
{
    if (settings.mono)
    {
        noteOffMono (note);
        return;
    }
    for (auto& voice : voices)
        if (voice.active && voice.gate && voice.note == note)
            voice.release();
}

void Engine::noteOffMono (int note) noexcept
{
    removeHeld (note);
    auto& voice = voices[0];
    // A voice that is idle or already released has nothing to fall back from.
    if (!voice.active || !voice.gate)
        return;
    if (heldNotes.empty())
    {
        voice.release();
        return;
    }
    // Last-note priority: fall back to the newest note still held, without a new attack.
    voice.note = heldNotes.back();
    voice.targetPitch = float (voice.note);
    if (settings.glide <= 0.0f)
        voice.pitch = voice.targetPitch;
}

void Engine::releaseAll() noexcept
{
    // Unlike allNotesOff, this lets voices sound on through their release stages.
    heldNotes.clear();
    for (auto& voice : voices)
        if (voice.active)
            voice.release();
}

void Engine::allNotesOff() noexcept
{
    heldNotes.clear();
    // Voices and fading voices stop at once, with no release, and the published positions go back
    // to -1.
    for (auto& voice : voices)
        voice.active = false;
    for (auto& voice : fadingVoices)
        voice.active = false;
    for (auto& position : voicePos)
        position.store (-1.0f);
}

//==============================================================================
bool Engine::render (float* left, float* right, int n) noexcept
{
    // Mixes into left and right rather than overwriting them and reports whether any sample was
    // added. Silent internal blocks leave the buffers untouched.
    bool added = false;
    for (int i = 0; i < n;)
    {
        if (blockIndex >= kBlockSize)
        {
            renderInternalBlock();
            blockIndex = 0;
        }
        // A host buffer may start or end inside an internal block; count takes whichever part is
        // shorter.
        const int count = std::min (n - i, kBlockSize - blockIndex);
        if (blockIsSilent)
        {
            i += count;
            blockIndex += count;
            continue;
        }
        added = true;
        const float* fromLeft = blockLeft.data() + blockIndex;
        const float* fromRight = blockRight.data() + blockIndex;
        for (int j = 0; j < count; ++j)
        {
            left[i + j] += fromLeft[j];
            right[i + j] += fromRight[j];
        }
        i += count;
        blockIndex += count;
    }
    return added;
}

void Engine::advanceLfoPhase (double& phase, float& target) noexcept
{
    // One step per internal block advances the phase by kBlockSize × lfoRate / sampleRate cycles,
    // and each wrap draws a fresh random target.
    phase += kBlockSize * double (settings.lfoRate) / sampleRate;
    if (phase >= 1.0)
    {
        phase -= 1.0;
        target = 2.0f * nextUniform() - 1.0f;
    }
}

float Engine::lfoShapeValue (int shape, double phase, float value, float target) noexcept
{
    switch (shape)
    {
        case lfoSine:
            return std::sin (kTwoPi * float (phase));
        case lfoTriangle:
            // Phase 0 gives -1, phase 0.5 gives 1, and phase 1 gives -1 again.
            return 1.0f - 4.0f * std::abs (float (phase) - 0.5f);
        case lfoRandom:
            // The random shape moves 8 % of the way to its target each block, a smoothed step
            // rather than a jump.
            return value + (target - value) * 0.08f;
        default:
            // Any other shape holds the current value.
            return value;
    }
}

void Engine::advanceLfo (double& phase, float& value, float& target) noexcept
{
    advanceLfoPhase (phase, target);
    value = lfoShapeValue (settings.lfoShape, phase, value, target);
}

void Engine::renderInternalBlock() noexcept
{
    if (settings.range != lastRange)
        rebuildDbTable();

    const auto sounds = [] (const Voice& v) { return v.active; };
    const bool anyActive = std::any_of (voices.begin(), voices.end(), sounds) ||
                           std::any_of (fadingVoices.begin(), fadingVoices.end(), sounds);
    if (!anyActive && (settings.lfoShape == lfoSine || settings.lfoShape == lfoTriangle))
    {
        // A sine or triangle value follows from the phase alone: nobody needs it while nothing
        // sounds, so it is worked out from the same phase when it is next needed.
        advanceLfoPhase (lfoPhase, lfoTarget);
        deferredLfoShape = settings.lfoShape;
    }
    else
    {
        // A value deferred while idle is first worked out from the current phase. The random shape
        // never defers, since each of its values builds on the one before.
        if (deferredLfoShape >= 0)
            lfoValue = lfoShapeValue (deferredLfoShape, lfoPhase, lfoValue, lfoTarget);
        deferredLfoShape = -1;
        advanceLfo (lfoPhase, lfoValue, lfoTarget);
    }

    if (!anyActive)
    {
        // Nothing sounds: the block stays silent, and a silent block is cleared only once.
        if (!blockIsSilent)
        {
            blockLeft.fill (0.0f);
            blockRight.fill (0.0f);
            blockIsSilent = true;
        }
        if (!publishedIdle) // idle voices change nothing that is published
        {
            publish();
            publishedIdle = true;
        }
        return;
    }
    publishedIdle = false;
    // Envelope rates follow the settings; they are rebuilt once per sounding block and shared by
    // every voice.
    updateEnvelopeRates();

    blockLeft.fill (0.0f);
    blockRight.fill (0.0f);
    blockIsSilent = false;
    // applyAmpEnvelope adds each voice into the block cleared just above.
    for (auto& voice : voices)
        if (voice.active)
            runVoiceBlock (voice);
    for (size_t i = 0; i < fadingVoices.size(); ++i)
        if (fadingVoices[i].active)
            runFadingVoice (fadingVoices[i], fadeGain[i]);

    // Four running maxima instead of one chain of comparisons; a NaN is passed over as before.
    std::array<float, 4> loudestOf{};
    for (size_t i = 0; i < size_t (kBlockSize); i += 4)
        for (size_t k = 0; k < 4; ++k)
            loudestOf[k] =
                std::max ({loudestOf[k], std::abs (blockLeft[i + k]), std::abs (blockRight[i + k])});
    const float loudest = std::max ({loudestOf[0], loudestOf[1], loudestOf[2], loudestOf[3]});
    if (!(loudest <= kSoftClipKnee)) // most blocks never reach the knee
        for (int i = 0; i < kBlockSize; ++i)
        {
            blockLeft[size_t (i)] = softClip (blockLeft[size_t (i)]);
            blockRight[size_t (i)] = softClip (blockRight[size_t (i)]);
        }
    publish();
}

void Engine::publish() noexcept
{
    // Only this thread stores them, so a value already in place need not be stored again; a
    // sequentially consistent store costs far more than the load that finds it unchanged.
    const auto update = [] (auto& published, auto value)
    {
        if (published.load (std::memory_order_relaxed) != value)
            published.store (value);
    };

    const Voice* newest = nullptr;
    // The published frame positions follow the most recently started active voice, or are -1 when
    // no voice is active.
    for (const auto& voice : voices)
        if (voice.active && (newest == nullptr || voice.serial > newest->serial))
            newest = &voice;
    for (int o = 0; o < kOscillators; ++o)
        update (framePos[size_t (o)], newest != nullptr ? newest->framePos[size_t (o)] : -1.0f);

    for (int i = 0; i < kVoices; ++i)
    {
        const auto& voice = voices[size_t (i)];
        update (voicePos[size_t (i)], voice.active ? voice.mapPos : -1.0f);
        update (voiceLevel[size_t (i)], voice.ampLevel);
        update (voiceHeld[size_t (i)], voice.gate);
    }
}

//==============================================================================
void Engine::runVoiceBlock (Voice& voice) noexcept
{
    // dt is one internal block in seconds.
    const float dt = float (kBlockSize / sampleRate);

    // Glide is a one-pole approach per block with a time constant of settings.glide seconds. When
    // glide × sampleRate equals kBlockSize, each block covers 1 - e^-1 ≈ 63 % of the remaining
    // distance.
    if (settings.glide > 0.0f)
        voice.pitch += (voice.targetPitch - voice.pitch) *
                       float (1.0 - std::exp (-kBlockSize / (double (settings.glide) * sampleRate)));
    else
        voice.pitch = voice.targetPitch;

    advanceScanEnvelope (voice, dt);

    float lfo = lfoValue;
    // With lfoSync, each voice runs its own LFO from its note start; otherwise every voice reads
    // the engine's.
    if (settings.lfoSync)
    {
        advanceLfo (voice.lfoPhase, voice.lfoValue, voice.lfoTarget);
        lfo = voice.lfoValue;
    }

    VoiceBlockValues values{};
    values.blockPhase = voice.blockPhase;
    values.lfo = lfo;
    values.scanVelocity = 1.0f - (1.0f - voice.velocity) * settings.scanVel;
    // A held note without vibrato keeps its exponent, and its frequency is not worked out again.
    const double exponent = double (lfo * settings.lfoVib / 100.0f + voice.pitch + bend - 69.0f) / 12.0;
    // Example: note 81 with no bend or LFO gives exponent 1 and 880 Hz. lfoVib is divided by 100,
    // so a value of 100 swings the pitch by one semitone at full LFO. The bitwise test works as in
    // CycleInputs::sameAs.
    if (!voice.frequencyKnown || std::memcmp (&exponent, &voice.frequencyExponent, sizeof exponent) != 0)
    {
        voice.frequencyExponent = exponent;
        voice.frequency = 440.0 * std::pow (2.0, exponent);
        voice.log2Frequency = float (std::log2 (voice.frequency));
        voice.frequencyKnown = true;
    }
    values.voiceFrequency = voice.frequency;
    // Example: mapPos 0.5 gives x = 127.5, so columns 127 and 128 with fraction 0.5. mapPos 1
    // gives column 255 for both and fraction 0.
    const float x = std::clamp (voice.mapPos, 0.0f, 1.0f) * float (kChannelMapColumns - 1);
    const int c0 = std::clamp (int (x), 0, kChannelMapColumns - 1);
    values.rows.keytrack = settings.keytrack;
    values.rows.log2Voice = voice.log2Frequency;
    // Mod wheel, shift and LFO shift move the rows together, divided by 10. A softer note adds
    // 0.25 × (1 - velocity) × velBright.
    values.rows.rowOffset = -(2.0f * modWheel + settings.shift + lfo * settings.lfoShift) / 10.0f +
                            0.25f * (1.0f - voice.velocity) * settings.velBright;
    values.column.c0 = c0;
    values.column.c1 = std::min (c0 + 1, kChannelMapColumns - 1);
    values.column.fc = x - float (c0);

    // Cleared before the oscillators run; applyAmpEnvelope then scales them into the block.
    mixLeft.fill (0.0f);
    mixRight.fill (0.0f);
    bool keep = false;
    for (int o = 0; o < kOscillators; ++o)
        runOscillator (voice, o, values, keep);
    // Flipped every block, so each voice's cycle computation keeps alternating with its
    // neighbours'.
    voice.blockPhase = 1 - voice.blockPhase;

    applyAmpEnvelope (voice);

    // A voice ends when its envelope falls below 1e-4 in release, or in stage 1 with a sustain
    // under 0.001. This is checked before the map advances.
    const bool sustainIsSilent = voice.ampStage == 1 && settings.sus < kSilentSustain;
    if ((voice.ampStage == Voice::kReleaseStage || sustainIsSilent) && voice.ampLevel < kVoiceEndLevel)
    {
        voice.active = false;
        return;
    }

    advanceMapPosition (voice, dt);
    const bool looping = voice.gate && settings.loopMode != loopOff;
    // The && chain counts a block only when the voice is at or past the map's end, not looping and
    // keep is false. endCount is reset only by startVoice.
    if (voice.mapPos >= 1.0f && !looping && !keep && ++voice.endCount >= kMapEndBlocks)
        voice.active = false;
}

void Engine::advanceScanEnvelope (Voice& voice, float dt) const noexcept
{
    // A closed gate sends any scan stage up to 2 straight to release.
    if (!voice.gate && voice.scanStage <= 2)
        voice.scanStage = Voice::kReleaseStage;
    switch (voice.scanStage)
    {
        case 0:
            // Attack rises linearly over scanAtk seconds, with a floor of 1 ms.
            voice.scanLevel += dt / std::max (settings.scanAtk, 0.001f);
            if (voice.scanLevel >= 1.0f)
            {
                voice.scanLevel = 1.0f;
                voice.scanStage = 1;
            }
            break;
        case 1:
            // Decay moves toward scanSus exponentially; after scanDec seconds, about 1 % of the
            // distance remains.
            voice.scanLevel = settings.scanSus +
                              (voice.scanLevel - settings.scanSus) *
                                  std::exp (-kEnvelopeDecayLog * dt / std::max (settings.scanDec, 0.005f));
            break;
        default:
            // Release falls toward zero by the same rule over scanRel seconds.
            voice.scanLevel *= std::exp (-kEnvelopeDecayLog * dt / std::max (settings.scanRel, 0.005f));
            break;
    }
}

void Engine::updateEnvelopeRates() noexcept
{
    const float sr = float (sampleRate);
    // Example: a patchLevel of -6 dB gives 0.501 × 0.24 ≈ 0.12.
    envelope.levelGain = std::pow (10.0f, settings.patchLevel / 20.0f) * kVoiceGain;
    // These are per-sample values. The attack reaches 1 after atk seconds, and the decay and
    // release factors leave e^-4.6 ≈ 1 % after dec or rel seconds. The floors keep every division
    // finite.
    envelope.attackStep = 1.0f / (std::max (settings.atk, 0.0005f) * sr);
    envelope.decayFactor = std::exp (-kEnvelopeDecayLog / (std::max (settings.dec, 0.001f) * sr));
    envelope.releaseFactor = std::exp (-kEnvelopeDecayLog / (std::max (settings.rel, 0.003f) * sr));
}

void Engine::applyAmpEnvelope (Voice& voice) noexcept
{
    // Example: velAmt 1 with velocity 0.5 halves the gain, while velAmt 0 ignores velocity.
    const float gain = envelope.levelGain * (1.0f - (1.0f - voice.velocity) * settings.velAmt);
    const float attackStep = envelope.attackStep;
    const float decayFactor = envelope.decayFactor;
    const float releaseFactor = envelope.releaseFactor;
    const float sustain = settings.sus;

    if (voice.ampStage == 1 && voice.ampLevel == sustain) // held at the sustain level: it stays there
    {
        for (int i = 0; i < kBlockSize; ++i)
        {
            blockLeft[size_t (i)] += mixLeft[size_t (i)] * sustain * gain;
            blockRight[size_t (i)] += mixRight[size_t (i)] * sustain * gain;
        }
        return;
    }

    // The level of every sample first (a recurrence), then the gain applied in one sweep.
    std::array<float, kBlockSize> levels;
    float level = voice.ampLevel;
    int stage = voice.ampStage;
    int i = 0;
    // An attack that reaches 1 mid-block switches to decay for the rest of the same block. One
    // that fills the block leaves i at kBlockSize, so neither loop below runs.
    for (; i < kBlockSize && stage == 0; ++i)
    {
        level += attackStep;
        if (level >= 1.0f)
        {
            level = 1.0f;
            stage = 1;
        }
        levels[size_t (i)] = level;
    }
    if (stage == 1)
        for (; i < kBlockSize; ++i)
            levels[size_t (i)] = level = sustain + (level - sustain) * decayFactor;
    else
        for (; i < kBlockSize; ++i)
            levels[size_t (i)] = level *= releaseFactor;

    for (i = 0; i < kBlockSize; ++i)
    {
        blockLeft[size_t (i)] += mixLeft[size_t (i)] * levels[size_t (i)] * gain;
        blockRight[size_t (i)] += mixRight[size_t (i)] * levels[size_t (i)] * gain;
    }
    voice.ampLevel = level;
    voice.ampStage = stage;
}

void Engine::advanceMapPosition (Voice& voice, float dt) const noexcept
{
    // mapPos runs from 0 to 1 over settings.len seconds, at least kMinMapSeconds, and runs
    // backwards while mapDir is negative.
    voice.mapPos += dt / std::max (settings.len, kMinMapSeconds) * voice.mapDir;
    if (!voice.gate)
    {
        // After release the position runs forward and is no longer looped, so the voice heads for
        // the map's end.
        voice.mapDir = 1.0f;
        return;
    }
    const float start = settings.loopStart;
    const float end = settings.loopEnd;
    // An empty or inverted loop region turns looping off.
    if (start >= end)
        return;
    if (settings.loopMode == loopForward && voice.mapPos >= end)
    {
        // Example: with start 0.2 and end 0.6, pos 0.65 wraps to 0.25.
        voice.mapPos = start + std::fmod (voice.mapPos - end, end - start);
    }
    else if (settings.loopMode == loopPingPong)
    {
        if (voice.mapDir > 0.0f && voice.mapPos >= end)
        {
            // The step reflects off the end; foldIntoLoop then handles a step long enough to pass
            // start as well.
            voice.mapPos = 2.0f * end - voice.mapPos;
            voice.mapDir = -1.0f;
            foldIntoLoop (voice.mapPos, voice.mapDir, start, end);
        }
        else if (voice.mapDir < 0.0f && voice.mapPos <= start)
        {
            voice.mapPos = 2.0f * start - voice.mapPos;
            voice.mapDir = 1.0f;
            foldIntoLoop (voice.mapPos, voice.mapDir, start, end);
        }
    }
}

} // namespace Zarv
