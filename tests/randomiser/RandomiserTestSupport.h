// Shared pieces of the randomiser tests: a captured sound to build on and the seven characters.
#pragma once

#include "engine/processor/ZarvProcessor.h"
#include "randomiser/Draft.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace Zarv::RandomiserTest
{
using Randomise::Character;

constexpr std::array<Character, 7> kResolvedCharacters{
    Character::Pluck,      Character::Pad,  Character::Bass,    Character::Bell,
    Character::Percussion, Character::Lead, Character::Evolving};

// A new processor's sound, captured once: every identifier present, as a real candidate has.
inline const Randomise::Draft& newSound()
{
    static const Randomise::Draft draft = []
    {
        ZarvProcessor processor;
        return capturePatch (processor);
    }();
    return draft;
}

// The i-th of a run of test seeds. The framework's generator starts nearly alike from small
// neighbouring seeds (their first draws are all small), so runs of seeds are spread out.
inline juce::int64 seedOf (int i)
{
    // Unsigned, so the product wraps instead of overflowing.
    return juce::int64 (std::uint64_t (i) * 0x9E3779B97F4A7C15ull);
}

// The sound a state tree holds: the tree installed on a fresh processor and captured.
inline Randomise::Draft draftOf (const juce::ValueTree& state)
{
    ZarvProcessor processor;
    processor.applyStateTree (state);
    return capturePatch (processor);
}

// A draft as it comes back from a state tree, whose stored tables are rounded.
inline Randomise::Draft throughState (const Randomise::Draft& draft)
{
    ZarvProcessor processor;
    applyPatch (processor, draft);
    return draftOf (processor.createStateTree());
}

// Names parameterised cases after their character.
struct CharacterName
{
    std::string operator() (const testing::TestParamInfo<Character>& info) const
    {
        return Randomise::characterName (info.param).toStdString();
    }
};

} // namespace Zarv::RandomiserTest
