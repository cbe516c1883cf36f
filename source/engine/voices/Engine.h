// The synthesis engine: twelve voices of three map-weighted wavetable oscillators, rendered in
// internal blocks of 128 samples.
// Room engine/voices: the engine, its voices, the resynthesis kernels and the stores the audio
// thread reads. May include engine/transform only; knows nothing of files, state or the processor.
#pragma once

#include "engine/transform/SpectralFrame.h"
#include "engine/voices/ChannelMap.h"
#include "engine/voices/ResynthesisKernels.h"
#include "engine/voices/Voice.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace Zarv
{
class Engine
{
public:
    static constexpr int kVoices = 12;
    static constexpr int kOscillators = Voice::kOscillators;
    static constexpr int kBlockSize = 128;
    static constexpr int kTableFloats = kMaxFrames * kFrameFloats; // room for 256 frames
    static constexpr int kMaxTransform = CycleSlot::kMaxLength;

    // One oscillator's parameter values in engine units.
    struct OscSettings
    {
        bool on = false;
        bool thru = true;
        bool isNoise = false; // the table is named "Noise": fixed-rate noise playback
        float pos = 3.0f / 7.0f;
        float fine = 0.0f;  // cents
        float level = 0.8f; // 0..1
        float pan = 0.0f;   // -1..1
        float noise = 0.0f; // 0..1
        float scan = 0.0f;  // -1..1
        std::int32_t oct = 0;
        std::int32_t semi = 0;
    };

    // Every parameter value the engine reads, in engine units; plain data, overwritten before each
    // render.
    struct Settings
    {
        std::array<OscSettings, kOscillators> osc{OscSettings{true}, OscSettings{}, OscSettings{}};
        float len = 2.0f; // seconds
        float loopStart = 0.3f;
        float loopEnd = 0.8f;
        float keytrack = 1.0f;
        float range = 48.0f; // dB
        float shift = 0.0f;  // octaves
        float width = 1.0f;
        std::int32_t loopMode = 0; // 0 Off, 1 Loop, 2 Ping-pong
        float atk = 0.003f;        // seconds
        float dec = 0.5f;
        float sus = 1.0f;
        float rel = 0.3f;
        float velAmt = 0.6f;
        float velBright = 0.3f;
        float glide = 0.0f; // seconds
        bool mono = false;
        float lfoRate = 5.0f; // Hz
        float lfoVib = 0.0f;  // cents
        float lfoPos = 0.0f;
        float lfoShift = 0.0f;     // octaves
        std::int32_t lfoShape = 0; // 0 Sine, 1 Triangle, 2 Random
        bool lfoSync = false;
        float scanAtk = 0.5f; // seconds
        float scanDec = 1.0f;
        float scanSus = 1.0f;
        float scanRel = 0.5f;
        float scanVel = 0.0f;
        float patchLevel = 0.0f; // dB
    };

    enum LoopMode
    {
        loopOff = 0,
        loopForward = 1,
        loopPingPong = 2
    };

    enum LfoShape
    {
        lfoSine = 0,
        lfoTriangle = 1,
        lfoRandom = 2
    };

    Engine();
    Engine (const Engine&) = delete;
    Engine& operator= (const Engine&) = delete;

    // Resets the engine for a sample rate; builds the shared transform tables, so call it off the
    // audio thread before the first render.
    void prepare (double newSampleRate);

    void noteOn (int note, float velocity) noexcept;
    void startVoice (Voice& voice, int note, float velocity) noexcept;
    void noteOff (int note) noexcept;
    void releaseAll() noexcept;
    void allNotesOff() noexcept;

    // Adds n samples to both buffers; the caller clears them. Returns false when every sample it
    // added was silence, so that the buffers are left exactly as they were.
    bool render (float* left, float* right, int n) noexcept;

    // Copies the three channel maps (R, G, B) into the engine's own store. A map of the wrong
    // size is copied as far as it goes and the rest of the engine's copy is cleared.
    void setMaps (const std::array<ChannelMap, kOscillators>& maps) noexcept;

    // Copies one oscillator's wavetable and frame noise into the fixed table store: at most 256
    // frames; less than one whole frame leaves the oscillator silent with its old noise amounts.
    void adoptTable (int oscillator, const Wavetable& table, const std::vector<float>& noise) noexcept;
    void adoptTables (const std::array<Wavetable, kOscillators>& pendingTables,
                      const std::array<std::vector<float>, kOscillators>& pendingNoise) noexcept;

    // Published once per internal block for the editor (any thread may read them).
    std::array<std::atomic<float>, kVoices> voicePos;      // -1 when idle
    std::array<std::atomic<float>, kVoices> voiceLevel;    // amplitude envelope
    std::array<std::atomic<bool>, kVoices> voiceHeld;      // gate
    std::array<std::atomic<float>, kOscillators> framePos; // newest active voice, -1 when none

    Settings settings;
    double sampleRate = 48000.0;

    // Table store, written between renders by table adoption.
    std::array<std::vector<float>, kOscillators> tables;
    std::array<int, kOscillators> frameCount{};
    std::array<std::array<float, kMaxFrames>, kOscillators> frameNoise{};

    // Map store, written by setMaps.
    std::array<ChannelMap, kOscillators> channelMaps;
    std::array<std::array<float, kChannelMapColumns>, kOscillators> columnMax{};
    // The same maps column by column (byte (row, column) at column * 192 + row), so that reading
    // down a voice's column walks through memory in order.
    std::array<std::vector<std::uint8_t>, kOscillators> columnMajorMaps;

    // Count the changes of each oscillator's table and of the maps, so stored cycles know their source.
    std::array<std::uint32_t, kOscillators> tableRevision{};
    std::uint32_t mapRevision = 0;

    std::array<float, 256> dbTable{}; // map byte to gain for lastRange
    float lastRange = -1.0f;

    std::array<Voice, kVoices> voices;
    // A stolen voice hands its sound to its fading twin, which plays it out over a few milliseconds
    // while the new note starts at once in the voice itself.
    std::array<Voice, kVoices> fadingVoices;
    std::vector<int> heldNotes; // mono mode, oldest first

private:
    // The voice's column on the map during one internal block.
    struct MapColumn
    {
        int c0;
        int c1;
        float fc;
    };

    // What the voice block hands each oscillator for one internal block.
    struct VoiceBlockValues
    {
        int blockPhase;
        float lfo;
        float scanVelocity;
        double voiceFrequency;
        RowReading rows;
        MapColumn column;
    };

    void forgetRenders() noexcept;
    void renderInternalBlock() noexcept;
    void advanceLfo (double& phase, float& value, float& target) noexcept;
    void advanceLfoPhase (double& phase, float& target) noexcept;
    static float lfoShapeValue (int shape, double phase, float value, float target) noexcept;
    void runVoiceBlock (Voice& voice) noexcept;
    void advanceScanEnvelope (Voice& voice, float dt) const noexcept;
    void updateEnvelopeRates() noexcept;
    void applyAmpEnvelope (Voice& voice) noexcept;
    void fadeOut (Voice& stolen) noexcept;
    void runFadingVoice (Voice& voice, float& gain) noexcept;
    void advanceMapPosition (Voice& voice, float dt) const noexcept;
    void publish() noexcept;
    Voice& chooseVoice() noexcept;
    void noteOnMono (int note, float velocity) noexcept;
    void noteOffMono (int note) noexcept;
    void removeHeld (int note) noexcept;

    void rebuildDbTable() noexcept;
    void readColumn (int o, const MapColumn& column, const RowReading& rows, float lowest,
                     float highest) noexcept;
    void runOscillator (Voice& voice, int o, const VoiceBlockValues& values, bool& keep) noexcept;
    void computeCycles (Voice& voice, int o, int slot, const VoiceBlockValues& values) noexcept;
    // Restores or copies a stored cycle computed from the same inputs; false when there is none.
    bool reuseTonalCycle (Voice& voice, int o, int slot, const CycleInputs& inputs) noexcept;
    void computeTonalCycle (CycleSlot& tonal, MapRows& rows, int o, const VoiceBlockValues& values,
                            float log2f, int H, int N, float wT, float halfL, float halfR) noexcept;
    void computeNoiseCycle (Voice& voice, int o, int slot, const VoiceBlockValues& values, double f, int H,
                            float wT, float halfL, float halfR) noexcept;
    void playBlock (const CycleSlot& fadingOut, const CycleSlot& fadingIn, double& phase, double frequency,
                    int blockPhase, float level) noexcept;
    float nextUniform() noexcept;
    std::uint32_t nextRandom() noexcept;

    // Spectrum work arrays, all zero between cycles: each cycle clears the bins it filled.
    std::vector<float> workRe = std::vector<float> (kMaxTransform, 0.0f);
    std::vector<float> workIm = std::vector<float> (kMaxTransform, 0.0f);
    std::array<float, 258> magnitude{};
    // Per-cycle scratch: the interpolated frame's coefficients and map gains by harmonic, the
    // map's gains down the voice's column, and the noise partials' amplitudes.
    std::array<float, kHarmonics + 1> harmonicA{};
    std::array<float, kHarmonics + 1> harmonicB{};
    std::array<float, kHarmonics + 1> harmonicGain{};
    std::array<float, kChannelMapRows> rowGain{};
    std::array<float, 1024> partialLevel{};
    // Which pair of phaseDraws each noise partial takes (a partial left out has the next kept one's).
    std::array<std::int32_t, 1024> drawIndex{};
    std::array<float, 1024> partialGain{};
    // The generator's states that give the kept noise partials their two random phases.
    std::array<std::uint32_t, 2 * 1024> phaseDraws{};
    std::array<float, kBlockSize> mixLeft{};
    std::array<float, kBlockSize> mixRight{};
    std::array<float, kBlockSize> blockLeft{};
    std::array<float, kBlockSize> blockRight{};
    // The amplitude envelope's gain and rates for the current internal block, the same for every voice.
    struct EnvelopeRates
    {
        float levelGain = 0.0f;
        float attackStep = 0.0f;
        float decayFactor = 0.0f;
        float releaseFactor = 0.0f;
    };
    EnvelopeRates envelope;
    std::array<float, kVoices> fadeGain{}; // what is left of each fading voice's fade, 1 .. 0
    int blockIndex = kBlockSize;
    bool blockIsSilent = false; // blockLeft and blockRight hold only zeros
    bool publishedIdle = false; // the display values of a silent engine are already published
    std::uint32_t voiceCounter = 0;
    std::uint32_t random = kRandomSeed;
    double lfoPhase = 0.0;
    float lfoValue = 0.0f;
    float lfoTarget = 0.0f;
    int deferredLfoShape = -1; // the shape whose value of the current phase is still to be worked out

public:
    float modWheel = 0.0f; // 0..1, written by the processor
    float bend = 0.0f;     // semitones, written by the processor

    static constexpr std::uint32_t kRandomSeed = 0x9E3779B9u;
};

} // namespace Zarv
