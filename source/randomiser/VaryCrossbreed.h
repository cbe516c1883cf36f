// Moving from the current sound: small or large random moves (Vary) and parts of a factory
// program mixed in (Crossbreed), levelled like new sounds.
#pragma once

#include "randomiser/Draft.h"
#include "randomiser/Levelling.h"

#include <set>

class ZarvProcessor;

namespace Zarv::Randomise
{
// The identifiers Vary never moves: switches, whole steps of tuning and the levels.
const std::set<juce::String>& fixedUnderVary();

// The effects Vary smears the map with, in the order they are drawn from.
const juce::StringArray& varyEffects();

// Moves every other parameter by up to 0.15 x amount of its normalised range and applies one
// of the effects at amount-scaled strength; the tables stay as they are. The editor passes 0.35
// for a little and 1 for a lot.
Result vary (ZarvProcessor& live, float amount, juce::Random& random);

// Copies one to five of the six parts (never all) from a random factory program other than
// program 0 into the live sound.
Result crossbreed (ZarvProcessor& live, juce::Random& random);

} // namespace Zarv::Randomise
