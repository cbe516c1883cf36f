// The smallest processor that can own a parameter tree, for tests of layouts and bound controls.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Zarv::Testing
{
// Every override returns a fixed answer or does nothing, so this processor plays no audio, takes
// no MIDI, has no editor, keeps one program and saves no state; tests reach the parameters through
// `state`.
class ParameterTreeHost : public juce::AudioProcessor
{
public:
    // Building the tree state with this processor as owner adds the layout's parameters to it; no
    // undo manager is given.
    explicit ParameterTreeHost (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : state (*this, nullptr, "Zarv", std::move (layout))
    {
    }

    const juce::String getName() const override { return "ParameterTreeHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Public so that tests can create attachments and read or set parameter values directly; its
    // value tree type is named Zarv.
    juce::AudioProcessorValueTreeState state;
};

} // namespace Zarv::Testing
