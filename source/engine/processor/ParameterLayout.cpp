/*
 * Builds the instrument's parameter layout: ten parameters for each of the three oscillators, then
 * the map and envelope, playing and LFO, and effect and level globals, each appended through
 * addFloat, addBool or addChoice with the same version hint. Float parameters show their values
 * and read typed text through ValueText. Typed text is parsed and, once the parameter exists,
 * settled so that the value the host stores shows the typed text again. createLayout calls the
 * groups in a fixed order, and that order is the one hosts list.
 */
#include "engine/processor/ParameterLayout.h"

#include <cmath>
#include <memory>

namespace Zarv
{
namespace
{
// Passed in every ParameterID that this file creates.
constexpr int kVersionHint = 1;

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using Range = juce::NormalisableRange<float>;

void addOscillator (Layout& layout, int oscillator)
{
    const auto id = [oscillator] (const char* suffix) { return paramId (oscillator, suffix); };
    // Indexes the literal by oscillator, so oscillator 1 gives the name prefix "Osc G ".
    const auto name = "Osc " + juce::String::charToString ("RGB"[oscillator]) + " ";
    const bool isFirst = oscillator == 0; // a new sound starts with oscillator R alone

    addBool (layout, id ("On"), name + "On", isFirst);
    addFloat (layout, id ("Pos"), name + "Position", Range (0.0f, 1.0f), ValueText::percent, {}, 3.0f / 7.0f);
    addFloat (layout, id ("Oct"), name + "Octave", Range (-3.0f, 3.0f, 1.0f), ValueText::signedInteger, {},
              0.0f);
    addFloat (layout, id ("Semi"), name + "Semitone", Range (-12.0f, 12.0f, 1.0f), ValueText::signedInteger,
              {}, 0.0f);
    // Has no interval, so fine tuning is continuous even though its text shows whole cents with
    // the "ct" label.
    addFloat (layout, id ("Fine"), name + "Fine", Range (-50.0f, 50.0f), ValueText::signedInteger, "ct",
              0.0f);
    addFloat (layout, id ("Level"), name + "Level", Range (0.0f, 1.0f), ValueText::percent, {}, 0.8f);
    addFloat (layout, id ("Pan"), name + "Pan", Range (-1.0f, 1.0f), ValueText::pan, {}, 0.0f);
    addFloat (layout, id ("Noise"), name + "Noise", Range (0.0f, 1.0f), ValueText::percent, {}, 0.0f);
    addFloat (layout, id ("Scan"), name + "Scan", Range (-1.0f, 1.0f), ValueText::scan, {}, 0.0f);
    addBool (layout, id ("Thru"), name + "Through map", true);
}

// Skewed ranges put a chosen centre value at the middle of the control's travel.
void addMapAndEnvelopes (Layout& layout)
{
    // With skew s, the middle of the travel maps to start + (end - start) x 0.5^(1/s): here 0.05 +
    // 11.95 x 0.1213, which is about 1.5 s.
    addFloat (layout, "len", "Map length", Range (0.05f, 12.0f, 0.0f, 0.32863542f), ValueText::time, {},
              2.0f);
    // Choice parameters start at index 0, so the loop is "Off" by default.
    addChoice (layout, "loopMode", "Loop", {"Off", "Loop", "Ping-pong"});
    addFloat (layout, "loopStart", "Loop start", Range (0.0f, 1.0f), ValueText::percent, {}, 0.3f);
    addFloat (layout, "loopEnd", "Loop end", Range (0.0f, 1.0f), ValueText::percent, {}, 0.8f);
    addFloat (layout, "keytrack", "Key track", Range (0.0f, 1.0f), ValueText::percent, {}, 1.0f);
    addFloat (layout, "range", "Range", Range (24.0f, 72.0f, 1.0f), ValueText::decibels, {}, 48.0f);
    addFloat (layout, "shift", "Shift", Range (-3.0f, 3.0f), ValueText::signedOctaves, {}, 0.0f);
    addFloat (layout, "width", "Width", Range (0.0f, 1.0f), ValueText::percent, {}, 1.0f);
    addFloat (layout, "atk", "Attack", Range (0.001f, 4.0f, 0.0f, 0.21069242f), ValueText::time, {}, 0.003f);
    addFloat (layout, "dec", "Decay", Range (0.005f, 8.0f, 0.0f, 0.26679927f), ValueText::time, {}, 0.5f);
    addFloat (layout, "sus", "Sustain", Range (0.0f, 1.0f), ValueText::percent, {}, 1.0f);
    addFloat (layout, "rel", "Release", Range (0.005f, 8.0f, 0.0f, 0.26679927f), ValueText::time, {}, 0.3f);
    addFloat (layout, "scanAtk", "Scan attack", Range (0.001f, 8.0f, 0.0f, 0.23119469f), ValueText::time, {},
              0.5f);
    addFloat (layout, "scanDec", "Scan decay", Range (0.005f, 8.0f, 0.0f, 0.3002939f), ValueText::time, {},
              1.0f);
    addFloat (layout, "scanSus", "Scan sustain", Range (0.0f, 1.0f), ValueText::percent, {}, 1.0f);
    addFloat (layout, "scanRel", "Scan release", Range (0.005f, 8.0f, 0.0f, 0.3002939f), ValueText::time, {},
              0.5f);
    addFloat (layout, "scanVel", "Velocity to scan", Range (0.0f, 1.0f), ValueText::percent, {}, 0.0f);
}

void addPlayingAndLfo (Layout& layout)
{
    addBool (layout, "lfoSync", "LFO key sync", false);
    addBool (layout, "mono", "Mono", false);
    addFloat (layout, "glide", "Glide", Range (0.0f, 1.0f, 0.0f, 0.36536813f), ValueText::time, {}, 0.0f);
    addFloat (layout, "velAmt", "Velocity to level", Range (0.0f, 1.0f), ValueText::percent, {}, 0.6f);
    addFloat (layout, "velBright", "Velocity to brightness", Range (0.0f, 1.0f), ValueText::percent, {},
              0.3f);
    addFloat (layout, "lfoRate", "LFO rate", Range (0.05f, 15.0f, 0.0f, 0.34029818f), ValueText::hertz, {},
              5.0f);
    addChoice (layout, "lfoShape", "LFO shape", {"Sine", "Triangle", "Random"});
    addFloat (layout, "lfoVib", "LFO vibrato", Range (0.0f, 50.0f), ValueText::cents, {}, 0.0f);
    addFloat (layout, "lfoPos", "LFO to position", Range (0.0f, 1.0f), ValueText::percent, {}, 0.0f);
    addFloat (layout, "lfoShift", "LFO to shift", Range (0.0f, 2.0f), ValueText::octaves, {}, 0.0f);
}

void addEffectsAndLevels (Layout& layout)
{
    addFloat (layout, "delayMix", "Delay", Range (0.0f, 1.0f), ValueText::percent, {}, 0.0f);
    addFloat (layout, "delayTime", "Delay time", Range (0.0f, 1.0f), ValueText::delayTime, {}, 0.55f);
    addBool (layout, "delaySync", "Delay sync", false);
    // Moves in quarter-beat steps from a quarter beat to two beats, and starts at three quarters
    // of a beat.
    addFloat (layout, "delayBeats", "Delay beats", Range (0.25f, 2.0f, 0.25f), ValueText::beats, {}, 0.75f);
    // The top of the range, 0.9, is the most feedback that can be set.
    addFloat (layout, "delayFb", "Delay feedback", Range (0.0f, 0.9f), ValueText::percent, {}, 0.35f);
    addFloat (layout, "reverbMix", "Reverb", Range (0.0f, 1.0f), ValueText::percent, {}, 0.15f);
    addFloat (layout, "reverbSize", "Reverb size", Range (0.0f, 1.0f), ValueText::percent, {}, 0.45f);
    addFloat (layout, "patchLevel", "Patch level", Range (-24.0f, 24.0f, 0.1f), ValueText::decibelsTenths, {},
              0.0f);
    addFloat (layout, "volume", "Volume", Range (-24.0f, 6.0f, 0.1f), ValueText::decibelsTenths, {}, 0.0f);
}

// A typed value reaches the host as a 0..1 position and comes back through the range's skew,
// which can move it by a rounding step; at the edge between two texts ("1.00 s" and "1000 ms",
// "L1" and "C") that would show something other than what was typed. Step the position until
// the value that comes back shows the typed text, or give up and keep the value as read.
float settledOnText (const juce::AudioParameterFloat& parameter, ValueText text, float value)
{
    constexpr int kMaxSteps = 16;
    const auto wanted = valueToText (text, value);
    const auto position = parameter.convertTo0to1 (value);

    // Walks outward from the read position one float at a time in both directions, so the nearest
    // candidates are tried first and up before down. At step 0 both candidates are the same
    // position.
    float up = position, down = position;
    for (int step = 0; step < kMaxSteps; ++step)
    {
        for (const float candidate : {up, down})
        {
            const auto settled = parameter.convertFrom0to1 (candidate);
            // Round-trips the candidate's value once more, because that is the value the host will
            // store and show.
            if (valueToText (text, parameter.convertFrom0to1 (parameter.convertTo0to1 (settled))) == wanted)
                return settled;
        }
        up = std::nextafter (up, 1.0f);
        down = std::nextafter (down, 0.0f);
    }
    // After 16 steps each way without a match, the parsed value is kept unchanged.
    return value;
}

} // namespace

// Only a debug assertion guards the oscillator index.
juce::String paramId (int oscillator, const juce::String& suffix)
{
    jassert (oscillator >= 0 && oscillator < kOscillatorCount);
    // Uses lowercase letters, unlike the display names, so oscillator 2's suffix "On" becomes
    // "bOn".
    return juce::String::charToString ("rgb"[oscillator]) + suffix;
}

void addFloat (Layout& layout, const juce::String& id, const juce::String& name, Range range, ValueText text,
               const juce::String& label, float defaultValue)
{
    // Reading text needs the parameter (unreadable text leaves its value alone, and a read value
    // is settled through its range), which exists only after its attributes are made.
    auto self = std::make_shared<const juce::AudioParameterFloat*> (nullptr);
    const auto attributes =
        juce::AudioParameterFloatAttributes()
            .withLabel (label)
            .withStringFromValueFunction ([text] (float value, int) { return valueToText (text, value); })
            .withValueFromStringFunction (
                [text, self, defaultValue] (const juce::String& typed)
                {
                    // The shared pointer lets the copied lambda see the address that is stored
                    // after the parameter is constructed.
                    const auto* parameter = *self;
                    const auto value = textToValue (text, typed);
                    // Until that address is stored, readable text is taken as it is and unreadable
                    // text gives the default.
                    if (parameter == nullptr)
                        return value.value_or (defaultValue);
                    // Readable text is settled through the range. Unreadable text keeps the
                    // parameter's current value.
                    return value ? settledOnText (*parameter, text, *value) : parameter->get();
                });

    auto parameter = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{id, kVersionHint}, name,
                                                                  range, defaultValue, attributes);
    *self = parameter.get();
    layout.add (std::move (parameter));
}

void addBool (Layout& layout, const juce::String& id, const juce::String& name, bool defaultValue)
{
    layout.add (
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID{id, kVersionHint}, name, defaultValue));
}

void addChoice (Layout& layout, const juce::String& id, const juce::String& name,
                const juce::StringArray& choices)
{
    // Every choice parameter defaults to its first entry.
    layout.add (
        std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{id, kVersionHint}, name, choices, 0));
}

// Adds 3 x 10 oscillator parameters, then 17 map and envelope parameters, 10 playing and LFO
// parameters and 9 effect and level parameters: 66 in all, matching kParameterCount.
Layout createLayout()
{
    Layout layout;
    // The oscillators come first and in R, G, B order, so every oscillator parameter precedes
    // every global one.
    for (int oscillator = 0; oscillator < kOscillatorCount; ++oscillator)
        addOscillator (layout, oscillator);
    addMapAndEnvelopes (layout);
    addPlayingAndLfo (layout);
    addEffectsAndLevels (layout);
    return layout;
}

} // namespace Zarv
