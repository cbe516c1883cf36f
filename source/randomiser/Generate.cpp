/*
 * Builds randomised candidate sounds and hands them to chooseBest for levelling and selection.
 * generate snapshots the live sound into a Generation that every candidate shares. Each
 * buildCandidate call copies that base, resolves Any to a concrete character, renews the masked
 * parts through renewParts and names the result. On a whole-sound renewal, FactoryDonor may
 * replace a part with one captured from a matching factory program played on the levelling
 * processor.
 */
#include "randomiser/Generate.h"

#include "engine/processor/ZarvProcessor.h"
#include "engine/sounds/FactoryPatches.h"
#include "randomiser/MapGeneration.h"
#include "randomiser/Naming.h"
#include "randomiser/OscillatorRecipe.h"
#include "randomiser/RecipeDraws.h"
#include "randomiser/SoundRecipes.h"

#include <array>

namespace Zarv::Randomise
{
namespace
{
// Per part and per candidate, the chance that a full renewal takes the part from a factory program
// instead of a recipe.
constexpr float kSpectralReuseChance = 0.3f;
constexpr float kOscillatorReuseChance = 0.25f;
constexpr float kMapReuseChance = 0.2f;
constexpr float kEnvelopeReuseChance = 0.25f;

// Everything one click's candidates share.
struct Generation
{
    ZarvProcessor& levelling;
    Draft base;
    juce::String currentName;
    Character requested;
    int mask;
    int programCount;
    R random;
};

// Parts of the whole-sound renewal may come from a factory program of the character: the program
// is played on the levelling processor and captured there.
struct FactoryDonor
{
    Generation& generation;
    std::vector<int> programs;

    // Reuse needs the full mask and at least one matching program.
    bool allowed() const { return generation.mask == kAllParts && !programs.empty(); }

    // allowed() is tested first, so no random number is drawn when reuse is barred.
    bool takes (float chance) const { return allowed() && generation.random.chance (chance); }

    Draft pick() const
    {
        const int program = programs[size_t (generation.random.nextInt (int (programs.size())))];
        // Changes the levelling processor's program. Each pick draws afresh, so different parts
        // may come from different programs.
        generation.levelling.setCurrentProgram (program);
        return capturePatch (generation.levelling);
    }
};

void renewParts (Generation& generation, Draft& candidate, Character character)
{
    auto& random = generation.random;
    const int mask = generation.mask;
    // Uses the resolved character, so even a request for Any can reuse factory parts.
    const FactoryDonor donor{generation, matchingPrograms (character, generation.programCount)};

    if (hasPart (mask, Part::SpectralControls))
    {
        if (donor.takes (kSpectralReuseChance))
            copyParams (candidate, donor.pick(), partParamIds (Part::SpectralControls));
        else
            randomiseMapParams (candidate, character, random);
    }
    if (hasPart (mask, Part::Oscillators))
    {
        if (donor.takes (kOscillatorReuseChance))
            copyOscillators (candidate, donor.pick());
        else
            randomiseOscillators (candidate, character, random);
    }
    // After the spectral controls: the map follows the candidate's own "keytrack" and "len".
    if (hasPart (mask, Part::Map))
    {
        if (donor.takes (kMapReuseChance))
            candidate.map = donor.pick().map;
        else
            genMap (candidate, character, random);
    }
    if (hasPart (mask, Part::Envelopes))
    {
        if (donor.takes (kEnvelopeReuseChance))
            copyParams (candidate, donor.pick(), partParamIds (Part::Envelopes));
        else
            randomiseEnvelopes (candidate, character, random);
    }
    // Modulation and effects are never reused; they always come from recipes.
    if (hasPart (mask, Part::Modulation))
        randomiseModulation (candidate, character, random);
    if (hasPart (mask, Part::Effects))
        randomiseEffects (candidate, character, random);
}

Draft buildCandidate (Generation& generation, juce::String& name, Character& character)
{
    character = generation.requested;
    if (character == Character::Any)
        character = Character (generation.random.nextInt (kResolvedCharacterCount) + 1);

    // Starts from the captured live sound, so parts outside the mask keep their live values.
    Draft candidate = generation.base;
    renewParts (generation, candidate, character);

    // Only a whole new sound gets a fresh name; a partial renewal derives its name from the
    // current one and the mask.
    name = generation.mask == kAllParts ? makeName (character, generation.random)
                                        : renewedPartName (generation.currentName, generation.mask);
    return candidate;
}

} // namespace

Character presetCharacter (int program)
{
    static constexpr std::array<Character, 12> kProgramCharacters{
        Character::Lead,       Character::Pluck, Character::Bell,     Character::Bass,
        Character::Percussion, Character::Lead,  Character::Pad,      Character::Evolving,
        Character::Percussion, Character::Pluck, Character::Evolving, Character::Pluck};
    return juce::isPositiveAndBelow (program, int (kProgramCharacters.size()))
               ? kProgramCharacters[size_t (program)]
               : Character::Any;
}

std::vector<int> matchingPrograms (Character character, int programCount)
{
    std::vector<int> programs;
    // With at least twelve programs, for example, Pluck yields 1, 9 and 11; Any yields none.
    for (int program = 1; program < programCount; ++program)
        if (character != Character::Any && presetCharacter (program) == character)
            programs.push_back (program);
    return programs;
}

Result generate (ZarvProcessor& live, Character character, int mask, juce::Random& random)
{
    // A mask with no part, or with bits past the last part, would renew nothing and could not be
    // named: refuse it before anything is captured or rendered.
    if (mask < 1 || mask > kAllParts)
        return {};

    auto& levelling = live.getLevellingProcessor();
    Generation generation{
        levelling, capturePatch (live), live.getDisplayName(), character, mask, int (factoryPatches().size()),
        R{random}};

    // The live program goes into the result's state, whatever program donors left on the levelling
    // processor.
    return chooseBest (levelling, live.getCurrentProgram(),
                       [&generation] (juce::String& name, Character& resolved)
                       { return buildCandidate (generation, name, resolved); });
}

} // namespace Zarv::Randomise
