// The plug-in processor: the owner of all sound state and the framework's entry point.
#pragma once

#include "engine/DelayLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

class ZarvProcessor : public juce::AudioProcessor
{
public:
    ZarvProcessor();
    ~ZarvProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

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

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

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
    // Each processes n samples of the two arrays in place.
    void applyDelay (float* left, float* right, int n) noexcept;
    void applyReverb (float* left, float* right, int n) noexcept;
    void applyLimiter (float* left, float* right, int n) noexcept;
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
    Zarv::DelayLine reverbPreDelay;
    std::array<Zarv::DelayLine, 8> reverbLines;
    std::array<float, 8> reverbBaseLength{};
    std::array<float, 8> reverbLowpass{};
    std::array<float, 8> reverbPhase{};

    std::array<std::vector<float>, 2> limiterDelay;
    std::vector<float> limiterPeaks;
    int limiterLength = 0; // the look-ahead in samples, also the processor's latency
    int limiterIndex = 0;
    float limiterGain = 1.0f;
    float limiterAttack = 0.0f;
    float limiterRelease = 0.0f;
    // ---- end of delay, reverb and output limiter ----

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarvProcessor)
};
