// New sounds of a chosen character, or one part of the current sound renewed, levelled and named.
#pragma once

#include "randomiser/Draft.h"
#include "randomiser/Levelling.h"

#include <vector>

class ZarvProcessor;

namespace Zarv::Randomise
{
// The character a factory program stands for; programs past the known ones are Any.
Character presetCharacter (int program);

// The factory programs 1 .. programCount - 1 of the character, in ascending order; program 0
// is never offered.
std::vector<int> matchingPrograms (Character character, int programCount);

// Renews the parts named by the mask (Part bits; 63 renews the whole sound, and only then may a
// part come from a factory program of the character) on copies of the live sound, and returns the
// best levelled candidate. Character Any picks a character per candidate. A mask outside 1..63
// names no part to renew: the result is unusable and nothing is rendered.
Result generate (ZarvProcessor& live, Character character, int mask, juce::Random& random);

} // namespace Zarv::Randomise
