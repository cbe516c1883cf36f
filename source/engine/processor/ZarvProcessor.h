// The plug-in processor: the owner of all sound state and the framework's entry point.
// Room engine/processor: the processor, its state tree, effects, parameter layout, value texts and
// keyboard bridge. The top floor of the engine: may include every other room and map/.
#pragma once

#include "engine/processor/DelayLine.h"
#include "engine/processor/KeyboardBridge.h"
#include "engine/processor/ReverbNetwork.h"
#include "engine/processor/SoundSnapshot.h"
#include "engine/transform/SpectralFrame.h"
#include "engine/voices/ChannelMap.h"
#include "engine/voices/Engine.h"
#include "map/MapImage.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class ZarvProcessor : public juce::AudioProcessor, private juce::AsyncUpdater
{
public:
    // Made and freed on the message thread, or on another while the message thread is held between
    // two callbacks: its async update and its parameter tree's timer run there, the timer from the
    // middle of the tree's constructor on.
    ZarvProcessor();
    ~ZarvProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // True when the last setStateInformation refused its bytes and left the sound as it was, so
    // a wrapper can tell its host the truth; any thread.
    bool lastStateWasRefused() const noexcept { return stateRefused.load(); }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Message-thread operations of the editor, programs, patches and the randomiser.
    void updateChannelMaps();
    void updateTables();
    void pushMapUndo();
    void setPatchName (const juce::String& name);
    juce::String getDisplayName() const;
    float getRawValue (const juce::String& identifier) const; // any thread
    ZarvProcessor& getLevellingProcessor();

    // The whole sound as one tree, and back (StateTree.cpp). A host may call createStateTree and
    // applyStateTree on a thread of its own; applyPatchTree is for the message thread.
    juce::ValueTree createStateTree();
    void applyStateTree (const juce::ValueTree& tree);
    void applyPatchTree (const juce::ValueTree& tree, const juce::String& name); // keeps "volume"

    // Several changes of the sound on the message thread that a host saving on another thread sees
    // together or not at all: the copy that such saves read is refreshed once, when the outermost
    // of these ends.
    class ScopedSoundChange
    {
    public:
        explicit ScopedSoundChange (ZarvProcessor& owner);
        ~ScopedSoundChange();
        ScopedSoundChange (const ScopedSoundChange&) = delete;
        ScopedSoundChange& operator= (const ScopedSoundChange&) = delete;

    private:
        ZarvProcessor& processor;
    };

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;
    juce::MidiKeyboardState keyboardState;
    // The audio thread reaches the on-screen keyboard only through this bridge, never its lock.
    Zarv::KeyboardBridge keyboardBridge{keyboardState};
    std::atomic<float> pitchBend{0.0f};
    std::atomic<float> modWheel{0.0f};

    Zarv::Engine engine;
    Zarv::Engine::Settings settings{};

    // The sound: written and read on the message thread only; other threads read `snapshot`.
    Zarv::MapImage map;
    std::deque<Zarv::MapImage> mapUndo;
    std::deque<Zarv::MapImage> mapRedo;
    std::deque<juce::ValueTree> patchBack;
    std::deque<juce::ValueTree> patchForward;
    std::unique_ptr<ZarvProcessor> levellingProcessor;

    std::array<Zarv::Wavetable, 3> tables;
    std::array<juce::String, 3> tableNames;
    std::array<std::vector<float>, 3> frameNoise;
    int mapRevision = 0;

    juce::SpinLock tableLock;
    std::array<Zarv::ChannelMap, 3> channelMaps;
    std::array<Zarv::Wavetable, 3> pendingTables;
    std::array<std::vector<float>, 3> pendingNoise;
    std::atomic<bool> mapsDirty{false};
    std::atomic<bool> tablesDirty{false};
    std::atomic<bool> patchChanged{false};
    std::atomic<bool> stateRefused{false}; // written by setStateInformation only
    std::array<std::atomic<bool>, 3> isNoise{};

    int currentProgram = 0; // message thread; getCurrentProgram answers any thread
    juce::String patchName; // message thread; changed through setPatchName

    std::atomic<int> allNotesOffRequests{0};
    std::atomic<int> wheelRequestSeq{0};
    std::array<std::atomic<float>, 2> wheelRequest{};

    static constexpr int kMaxMapUndo = 40;

    // ---- Delay, reverb and output limiter (ProcessorEffects.cpp); audio thread and preparation only ----
public:
    // The delay and reverb settings, refreshed from the parameters at the start of every block.
    struct FxSettings
    {
        bool delayOn = false;
        bool delaySync = false;
        bool pingPong = true;
        float delayTime = 0.0f; // 0 .. 1, mapped to 10 ms .. 2 s
        float delayBeats = 1.0f;
        float delayFb = 0.0f;
        float tone = 0.6f;
        float delayMix = 0.0f;
        bool reverbOn = false;
        float reverbSize = 0.0f;
        float damping = 0.4f;
        float preDelay = 0.1f;
        float reverbMix = 0.0f;
    };

    // Sizes and clears every effect buffer for the sample rate; allocates, so never while processing.
    void prepareEffects (double sampleRate);
    // Silences the delay and reverb tails and the limiter without resizing anything.
    void clearEffects() noexcept;
    // Each processes n samples of the two arrays in place. inputSilent says the arrays are known to
    // hold only zeros, which spares a sleeping stage the look; the delay and the reverb return
    // whether their output is known to hold only zeros.
    bool applyDelay (float* left, float* right, int n, bool inputSilent = false) noexcept;
    bool applyReverb (float* left, float* right, int n, bool inputSilent = false) noexcept;
    void applyLimiter (float* left, float* right, int n, bool inputSilent = false) noexcept;
    // Takes a tempo reported by the host; a non-finite or non-positive one is ignored.
    void updateTempo (double beatsPerMinute) noexcept;

private:
    friend struct EffectsTestAccess; // lets the effect tests set the settings and inspect the lines

    FxSettings fx;
    double tempo = 120.0;

    double delaySampleRate = 48000.0;
    std::array<Zarv::DelayLine, 2> delayLines;
    float delaySmoothed = 0.0f; // current delay in samples; 0 until the first block sets it
    std::array<float, 2> delayLowpass{};

    double reverbSampleRate = 48000.0;
    Zarv::ReverbState reverb; // pre-delay, lines, damping filters and modulation phases
    std::array<float, 8> reverbBaseLength{};
    std::array<float, 8> reverbIncrement{}; // each modulation phase's step per sample

    std::array<std::vector<float>, 2> limiterDelay;
    std::vector<float> limiterPeaks;
    int limiterLength = 0; // the look-ahead in samples, also the processor's latency
    int limiterIndex = 0;
    float limiterGain = 1.0f;
    float limiterAttack = 0.0f;
    float limiterRelease = 0.0f;

    // The window's largest peak, by blocks of limiterLength samples: a window covers the end of the
    // previous block and the start of the current one, so its largest peak is the larger of the
    // previous block's largest from the window's start on and the current block's largest so far.
    // Each sample costs two comparisons, whatever the music.
    std::vector<float> limiterSuffixPeak; // previous block: the largest peak from each position to its end
    float limiterBlockPeak = 0.0f;        // current block: the largest peak so far
    int limiterBlockPhase = 0;            // the next sample's position in the current block
    bool limiterWindowValid = false;      // the plain path leaves it stale; it is rebuilt from the peaks
    std::int64_t limiterClock = 0;        // samples through the limiter since the last clearing
    std::int64_t limiterLastLoud = 0;     // time of the last peak above the threshold
    std::int64_t limiterLastSound = 0;    // time of the last sample that was not exactly zero

    // Delay and reverb rest once their input and everything inside them have stayed below the quiet
    // level for longer than their longest line: they are then emptied and skipped until sound comes.
    int delayQuietSamples = 0;
    bool delayAsleep = true;
    int reverbQuietSamples = 0;
    bool reverbAsleep = true;

    void limitLoud (float* left, float* right, int n) noexcept;
    // The limiter's steps for n samples: the gain after each peak, then the delay with the gains applied.
    void followPeaks (const float* peaks, float* gains, int n) noexcept;
    void delayAndApplyGains (float* left, float* right, const float* gains, int n) noexcept;
    // Takes the last limiterLength peaks, oldest first from slot oldest, as the previous block.
    void startLimiterBlock (int oldest) noexcept;
    void sleepReverbIfQuiet (float inputPeak, float writtenPeak, int n) noexcept;
    // ---- end of delay, reverb and output limiter ----

private:
    //==============================================================================
    // A parameter's live value with the default that stands in for a value that is not a number.
    struct ParamSource
    {
        std::atomic<float>* value = nullptr;
        float fallback = 0.0f;
        float read() const noexcept;
    };

    void resolveParameters();
    void readParameters();
    void adoptTables();
    void handleMidiMessage (const juce::MidiMessage& message);
    void releaseSustainedNotes();
    // Every voice released (or, immediately, stopped) and the pedal's held notes forgotten.
    void endAllNotes (bool immediately);
    // Hands the LV2 client's buffer back at the prepared length (see processBlock).
    void keepClientBufferAtPreparedLength (juce::AudioBuffer<float>& buffer, int n) noexcept;

    // ---- The sound between threads (SoundHandOver.cpp) ----
    // The map, tables, names, noise lists, program and patch name are the message thread's alone:
    // the editor reads them there without a lock. A host may save or restore on a thread of its
    // own, so a save there reads `snapshot`, a copy of one moment refreshed on the message thread
    // after every change, and a restore there hands its sound to the audio thread and to
    // `snapshot` at once and to the members through the message thread, never waiting for it.
    // `snapshotLock` guards the snapshot; the audio thread never takes it.
    enum SnapshotPart
    {
        mapPart = 1,
        tablesPart = 2,
        namePart = 4
    };
    static bool onMessageThread();
    void applyProgramParameters (int index);
    Zarv::SoundParts makeProgramSound (int index);
    // Replaces the sound's parts on the message thread, or hands them over from any other thread.
    void replaceSound (Zarv::SoundParts&& parts);
    void installSound (Zarv::SoundParts&& parts);
    void handOverSound (Zarv::SoundParts&& parts);
    void installHandedOverSound(); // message thread
    void handleAsyncUpdate() override;
    void refreshSnapshot (int parts); // message thread
    Zarv::SoundSnapshot readSnapshot();
    void publishChannelMaps (const Zarv::MapImage& source);
    void publishTables (const std::array<Zarv::Wavetable, 3>& source,
                        const std::array<juce::String, 3>& names,
                        const std::array<std::vector<float>, 3>& noise);

    std::mutex snapshotLock;
    Zarv::SoundSnapshot snapshot;
    bool handOverPending = false; // `snapshot` holds a sound the members have yet to take
    int soundChangeDepth = 0;     // message thread
    int staleSnapshotParts = 0;   // message thread

    std::unordered_map<juce::String, ParamSource> rawParams;
    // The read-out's sources in the order it reads them, resolved once so the audio thread
    // never builds identifier strings.
    struct OscSources
    {
        ParamSource on, thru, pos, oct, semi, fine, level, pan, noise, scan;
    };
    std::array<OscSources, 3> oscSources;
    ParamSource srcLen, srcLoopMode, srcLoopStart, srcLoopEnd, srcKeytrack, srcRange, srcShift, srcWidth,
        srcAtk, srcDec, srcSus, srcRel, srcMono, srcGlide, srcVelAmt, srcVelBright, srcLfoRate, srcLfoShape,
        srcLfoVib, srcLfoPos, srcLfoShift, srcPatchLevel, srcScanAtk, srcScanDec, srcScanSus, srcScanRel,
        srcScanVel, srcLfoSync, srcDelayMix, srcDelayTime, srcDelaySync, srcDelayBeats, srcDelayFb,
        srcReverbMix, srcReverbSize, srcVolume;

    // The noise mode travels with its table: published with the pending tables under the lock.
    std::array<bool, 3> pendingIsNoise{};
    std::array<bool, 3> adoptedIsNoise{}; // audio thread

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> volumeGain;
    std::vector<float> scratch;
    std::array<std::vector<float>, 2> handBack; // one prepared block per output channel
    int preparedBlock = 0;
    std::array<bool, 128> sustained{};
    bool pedalDown = false;
    bool prepared = false;
    int lastWheelSeq = 0;
    int lastAllNotesOff = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarvProcessor)
};
