// Names of randomiser results: made-up names of new sounds and names derived from the current one.
#pragma once

#include "randomiser/Draft.h"

#include <juce_core/juce_core.h>

namespace Zarv::Randomise
{
// The twenty colour words that open a new sound's name.
const juce::StringArray& colourWords();

// The nouns that close a new sound's name of the character ("sound" for Any).
juce::StringArray nounsOf (Character character);

// A colour word and a noun of the character, e.g. "Amber pluck"; draws the noun first.
juce::String makeName (Character character, R& random);

// The current name followed by " (new <part>)" for the highest part bit of the mask, e.g.
// "Copper pluck (new map)". The mask must name at least one part and nothing else (1 to 63).
juce::String renewedPartName (const juce::String& currentName, int mask);

// The current name before its first " (", followed by " (varied)".
juce::String variedName (const juce::String& currentName);

// The current name's first word and the program name's words after its first one (the whole
// program name when it is a single word): "Amber pluck" with "Glass bell" gives "Amber bell".
juce::String crossbredName (const juce::String& currentName, const juce::String& programName);

} // namespace Zarv::Randomise
