// Fuzz target: arbitrary bytes restored as plug-in state into one processor, which must then play.
#include "engine/processor/ZarvProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

// One processor for the whole run, as a host keeps one instance across many restores.
struct Rig
{
    juce::ScopedJuceInitialiser_GUI framework;
    ZarvProcessor processor;
    juce::AudioBuffer<float> buffer{2, kBlock};
    juce::MidiBuffer midi;

    Rig() { processor.prepareToPlay (kRate, kBlock); }
};

// What every restore must leave, whatever the bytes were.
bool soundIsWhole (ZarvProcessor& p)
{
    bool whole = juce::isPositiveAndBelow (p.getCurrentProgram(), p.getNumPrograms());
    whole = whole && p.apvts.state.getType().toString() == "Zarv";
    for (auto* parameter : p.getParameters())
        whole = whole && std::isfinite (parameter->getValue());
    for (std::size_t o = 0; o < 3; ++o)
    {
        const int frames = Zarv::frameCount (p.tables[o]);
        whole = whole && frames >= 1 && frames <= Zarv::kMaxFrames &&
                p.frameNoise[o].size() == std::size_t (frames);
        for (const float v : p.tables[o])
            whole = whole && std::isfinite (v);
    }
    return whole;
}

bool outputIsSafe (const juce::AudioBuffer<float>& buffer)
{
    const auto safe = [] (float s) { return std::isfinite (s) && std::abs (s) <= 1.0f; };
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        if (!std::all_of (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples(),
                          safe))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Rig rig;
    auto& p = rig.processor;
    p.setStateInformation (data, int (std::min (size, std::size_t (INT_MAX))));

    rig.midi.clear();
    rig.midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    rig.midi.addEvent (juce::MidiMessage::noteOn (1, 67, 0.8f), kBlock / 2);
    p.processBlock (rig.buffer, rig.midi);

    if (!soundIsWhole (p) || !outputIsSafe (rig.buffer))
        std::abort();
    return 0;
}
