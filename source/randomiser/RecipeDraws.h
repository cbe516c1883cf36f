// The two spreads every recipe draws its values with: even and exponential.
#pragma once

#include "randomiser/Draft.h"

#include <array>
#include <cmath>

namespace Zarv::Randomise
{
// start + span x u: spread evenly from start to start + span.
inline float evenly (R& random, float start, float span)
{
    return start + span * random.u();
}

// start x factor^u: spread exponentially from start to start x factor.
inline float exponentially (R& random, float start, float factor)
{
    return start * std::pow (factor, random.u());
}

// Plus or minus by one fair draw.
inline float randomSign (R& random)
{
    return random.nextBool() ? 1.0f : -1.0f;
}

constexpr int kResolvedCharacterCount = 7; // Pluck .. Evolving

// The row of a per-character table (Pluck .. Evolving, in that order) for a character; Any and
// anything else read the last row, Evolving's.
template<typename T>
const T& ofCharacter (const std::array<T, kResolvedCharacterCount>& table, Character character)
{
    const int index = int (character) - 1;
    return table[size_t (index >= 0 && index < kResolvedCharacterCount ? index
                                                                       : kResolvedCharacterCount - 1)];
}

// Slow sounds that share many recipe choices.
inline bool isPadLike (Character character)
{
    return character == Character::Pad || character == Character::Evolving;
}

} // namespace Zarv::Randomise
