// The instrument's automatable parameters: identifiers, names, ranges, defaults and texts.
#pragma once

#include "engine/processor/ValueText.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Zarv
{
// Hosts store parameters by identifier and list them in layout order: never rename or reorder.
constexpr int kParameterCount = 66;
constexpr int kOscillatorCount = 3;

// The oscillator's letter "r", "g" or "b" followed by the suffix: paramId (1, "Pos") is "gPos".
juce::String paramId (int oscillator, const juce::String& suffix);

// Each appends one parameter (version hint 1); floats show and read their values as `text` says.
void addFloat (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
               const juce::String& name, juce::NormalisableRange<float> range, ValueText text,
               const juce::String& label, float defaultValue);
void addBool (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
              const juce::String& name, bool defaultValue);
void addChoice (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                const juce::String& name, const juce::StringArray& choices);

// All parameters: ten per oscillator (R, G, B), then the global ones.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

} // namespace Zarv
