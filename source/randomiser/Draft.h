// A sound held outside any processor, the parts of it the randomiser renews, and its random source.
#pragma once

#include "engine/transform/SpectralFrame.h"
#include "map/MapImage.h"

#include <juce_core/juce_core.h>

#include <array>
#include <map>
#include <vector>

class ZarvProcessor;

namespace Zarv::Randomise
{
// The kind of sound the randomiser aims at; the order is the character box's order.
enum class Character : int
{
    Any = 0,
    Pluck,
    Pad,
    Bass,
    Bell,
    Percussion,
    Lead,
    Evolving
};

constexpr int kCharacterCount = 8;

// The shown name: "Any", "Pluck", "Pad", "Bass", "Bell", "Percussion", "Lead" or "Evolving".
juce::String characterName (Character character);

// The parts of a sound that can be renewed, copied or kept, as bits of a mask.
enum class Part : int
{
    Oscillators = 1,
    Map = 2,
    SpectralControls = 4,
    Envelopes = 8,
    Modulation = 16,
    Effects = 32
};

constexpr int kPartCount = 6;
constexpr int kAllParts = 63; // renew everything
// The parts in bit order, which is also the menu's order.
constexpr std::array<Part, kPartCount> kParts{Part::Oscillators, Part::Map,        Part::SpectralControls,
                                              Part::Envelopes,   Part::Modulation, Part::Effects};

constexpr int bitOf (Part part) noexcept
{
    return int (part);
}

constexpr bool hasPart (int mask, Part part) noexcept
{
    return (mask & bitOf (part)) != 0;
}

// The menu text: "Oscillators", "Map", "Spectral controls", "Envelopes", "Modulation" or "Effects".
juce::String partName (Part part);

// The parameter identifiers that belong to the part, in their fixed order; the map has none.
// "patchLevel" and "volume" belong to no part.
const std::vector<juce::String>& partParamIds (Part part);

// The ten parameter suffixes of one oscillator, in order: "On", "Pos", ... "Thru".
const std::vector<juce::String>& oscillatorParamSuffixes();

// A complete copy of one sound: every parameter in real units, the map, the three wavetables with
// their names and per-frame noise amounts. A plain value: copy it, change it, drop it.
struct Draft
{
    // Iterated in ascending identifier order; random moves that walk it rely on that order.
    std::map<juce::String, float> params;
    MapImage map;
    std::array<Wavetable, 3> tables;
    std::array<juce::String, 3> tableNames;
    std::array<std::vector<float>, 3> frameNoise;

    // The value of paramId (oscillator, suffix); an absent entry is created as 0.
    float& oscParam (int oscillator, const juce::String& suffix);

    bool operator== (const Draft& other) const;
    bool operator!= (const Draft& other) const { return !(*this == other); }
};

// The random source every recipe draws from: a thin view of the caller's generator.
struct R
{
    juce::Random& random;

    float u() { return random.nextFloat(); }  // [0, 1)
    float range (float x) { return x * u(); } // [0, x)
    bool chance (float p) { return u() < p; } // true with probability p
    int nextInt (int n) { return random.nextInt (n); }
    bool nextBool() { return random.nextBool(); }
};

} // namespace Zarv::Randomise

namespace Zarv
{
// A draft of the processor's current sound. Brings the processor's own noise lists to the frame
// counts of their tables first (zeros appended, extra entries dropped).
Randomise::Draft capturePatch (ZarvProcessor& processor);

// Makes the processor sound like the draft and hands the map and tables to its audio side.
// "volume" is never applied; identifiers the processor lacks are skipped; values pass through each
// parameter's range, so they are clamped and snapped as the parameter does.
void applyPatch (ZarvProcessor& processor, const Randomise::Draft& draft);

// Sets each listed parameter of the destination to the source's value. An identifier missing from
// the source is a programming error and throws std::out_of_range.
void copyParams (Randomise::Draft& destination, const Randomise::Draft& source,
                 const std::vector<juce::String>& identifiers);

// copyParams, but only when the part's bit is set in the mask.
void copyParamGroup (int mask, Randomise::Part part, const std::vector<juce::String>& identifiers,
                     Randomise::Draft& destination, const Randomise::Draft& source);

} // namespace Zarv
