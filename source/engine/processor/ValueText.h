// How parameter values are shown to the user, and how a typed text is read back into a value.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Zarv
{
// One entry per way of showing a value; each parameter of the layout uses one of them.
enum class ValueText
{
    time,           // "3 ms" below one second, "2.00 s" from one second up
    delayTime,      // a 0..1 delay position shown as its time, like `time`
    percent,        // "43%"
    decibels,       // "48 dB"
    decibelsTenths, // "-24.0 dB"
    hertz,          // "5.00 Hz"
    cents,          // "12 ct"
    octaves,        // "1.25 oct"
    signedOctaves,  // "+1.50 oct", "-0.50 oct"
    beats,          // "0.75 beat"
    signedInteger,  // "+3", "0", "-2"
    pan,            // "L50", "C", "R100"
    scan,           // "Inv 25%", "40%"
};

// Delay positions 0..1 cover 10 ms to 2 s on a logarithmic scale.
float delaySecondsForPosition (float position);
float delayPositionForSeconds (double seconds);

// The text shown for a value in real units.
juce::String valueToText (ValueText kind, float value);

// Reads a typed text back into real units, so that typing a shown text sets the value it shows.
// The unit or prefix may be left out (then the number counts in the unit the text shows; times
// count in seconds) and letter case does not matter. Nothing when no value can be read.
std::optional<float> textToValue (ValueText kind, const juce::String& text);

} // namespace Zarv
