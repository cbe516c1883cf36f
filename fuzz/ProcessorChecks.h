// What the fuzz targets that load a whole sound into a processor check after every input.
#pragma once

#include "engine/processor/ZarvProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>

namespace ZarvFuzz
{
// Every parameter finite and in its range, the program in range, every table whole and finite.
inline bool soundIsWhole (ZarvProcessor& p)
{
    bool whole = juce::isPositiveAndBelow (p.getCurrentProgram(), p.getNumPrograms());
    whole = whole && p.apvts.state.getType().toString() == "Zarv";
    for (auto* parameter : p.getParameters())
    {
        const float value = parameter->getValue();
        whole = whole && std::isfinite (value) && value >= 0.0f && value <= 1.0f;
    }
    for (std::size_t o = 0; o < 3; ++o)
    {
        const int frames = Zarv::frameCount (p.tables[o]);
        whole = whole && frames >= 1 && frames <= Zarv::kMaxFrames &&
                p.frameNoise[o].size() == std::size_t (frames);
        whole = whole && std::all_of (p.tables[o].begin(), p.tables[o].end(),
                                      [] (float v) { return std::isfinite (v); });
    }
    return whole;
}

inline bool outputIsSafe (const juce::AudioBuffer<float>& buffer)
{
    const auto safe = [] (float s) { return std::isfinite (s) && std::abs (s) <= 1.0f; };
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        if (!std::all_of (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples(),
                          safe))
            return false;
    return true;
}

// One prepared processor for a whole run, as a host or a user keeps one instance across many loads.
struct PlayingRig
{
    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 256;

    juce::ScopedJuceInitialiser_GUI framework;
    ZarvProcessor processor;
    juce::AudioBuffer<float> buffer{2, kBlock};
    juce::MidiBuffer midi;

    PlayingRig() { processor.prepareToPlay (kRate, kBlock); }

    // Plays two notes into one block; true when the sound is whole and the block safe.
    bool playsSafely()
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 67, 0.8f), kBlock / 2);
        processor.processBlock (buffer, midi);
        return soundIsWhole (processor) && outputIsSafe (buffer);
    }
};

} // namespace ZarvFuzz
