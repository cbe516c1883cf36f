/*
 * Builds Vary and Crossbreed candidates from a snapshot of the live patch and hands each generator
 * lambda to chooseBest, together with the levelling processor and the current program. Each call
 * of a lambda starts again from base, so candidates never carry over another candidate's changes.
 * Vary nudges every movable parameter in normalised space and smears the map with one effect.
 * Crossbreed loads a random factory program into the levelling processor, captures it as the donor
 * and copies a random subset of parts from it. Both report Character::Any.
 */
#include "randomiser/VaryCrossbreed.h"

#include "engine/processor/ZarvProcessor.h"
#include "engine/sounds/FactoryPatches.h"
#include "map/EffectCatalogue.h"
#include "randomiser/Naming.h"
#include "randomiser/OscillatorRecipe.h"
#include "randomiser/RecipeDraws.h"

namespace Zarv::Randomise
{
namespace
{
// At amount 1 a move lies in [-0.15, 0.15]. At amount 0.35 it lies in [-0.0525, 0.0525].
constexpr float kLargestMove = 0.15f;        // of the normalised range, at amount 1
constexpr int kEffectSeedRange = 1073741824; // 2^30
constexpr int kPartialMasks = kAllParts - 1; // masks 1 .. 62: at least one part, never all six

// Identifiers in fixedUnderVary, and any the live processor has no parameter for, are skipped
// before the draw. Moves are added in normalised space and clamped, so a value at 0.95 moved by
// +0.1 ends at 1.0.
void moveParameters (ZarvProcessor& live, Draft& candidate, float amount, R& random)
{
    const auto& fixed = fixedUnderVary();
    for (auto& [identifier, value] : candidate.params)
    {
        if (fixed.count (identifier) != 0)
            continue;
        auto* parameter = live.apvts.getParameter (identifier);
        if (parameter == nullptr)
            continue;
        // Drawn for every movable value, so the draws stay in step whatever the amount.
        const float move = amount * (2.0f * kLargestMove * random.u() - kLargestMove);
        if (move == 0.0f)
            continue; // no move keeps the value exactly, without a round trip through the range
        const float moved = parameter->convertTo0to1 (value) + move;
        value = parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, moved));
    }
}

void smearMap (Draft& candidate, float amount, R& random)
{
    // The effect is found by name in the catalogue. If no entry matches, the map stays as it is
    // and the seed and focus draws are not taken.
    const auto& name = varyEffects()[random.nextInt (varyEffects().size())];
    const auto& catalogue = effectCatalogue();
    for (size_t index = 0; index < catalogue.size(); ++index)
    {
        if (catalogue[index].name != name)
            continue;
        const auto seed = unsigned (random.nextInt (kEffectSeedRange));
        // The focus lies in the middle 60% of the map's width and between 30% and 90% of its
        // height. The strength is 0.2 to 0.6, scaled by amount.
        const float focusX = evenly (random, 0.2f, 0.6f) * float (kMapWidth);
        const float focusY = evenly (random, 0.3f, 0.59999996f) * float (kMapHeight);
        const float strength = evenly (random, 0.2f, 0.40000004f) * amount;
        applyEffect (candidate.map, int (index), strength, {focusX, focusY}, -1, seed, {1.0f, 1.0f, 1.0f},
                     kGeneratedMapAspect);
        return;
    }
}

void copyPart (Draft& candidate, const Draft& donor, int mask, Part part)
{
    if (!hasPart (mask, part))
        return;
    // Oscillators are copied whole through copyOscillators and the map by assignment. Every other
    // part copies its own identifiers through copyParamGroup.
    if (part == Part::Oscillators)
        copyOscillators (candidate, donor);
    else if (part == Part::Map)
        candidate.map = donor.map;
    else
        copyParamGroup (mask, part, partParamIds (part), candidate, donor);
}

} // namespace

const std::set<juce::String>& fixedUnderVary()
{
    // Looked up by exact identifier with count. The set is built once and shared.
    static const std::set<juce::String> identifiers{"volume",   "patchLevel", "mono",  "delaySync", "lfoSync",
                                                    "loopMode", "lfoShape",   "rOn",   "gOn",       "bOn",
                                                    "rThru",    "gThru",      "bThru", "rOct",      "gOct",
                                                    "bOct",     "rSemi",      "gSemi", "bSemi"};
    return identifiers;
}

const juce::StringArray& varyEffects()
{
    static const juce::StringArray names{"Glob", "Ripple", "Melt", "Blur", "Twirl", "Grain", "Smear"};
    return names;
}

Result vary (ZarvProcessor& live, float amount, juce::Random& random)
{
    auto& levelling = live.getLevellingProcessor();
    // The snapshot and the name are made once. Every candidate copies base, so its moves are
    // relative to the live sound rather than to an earlier candidate.
    const Draft base = capturePatch (live);
    const juce::String name = variedName (live.getDisplayName());
    R r{random};

    return chooseBest (levelling, live.getCurrentProgram(),
                       [&] (juce::String& candidateName, Character& character)
                       {
                           Draft candidate = base;
                           moveParameters (live, candidate, amount, r);
                           smearMap (candidate, amount, r);
                           candidateName = name;
                           character = Character::Any;
                           return candidate;
                       });
}

Result crossbreed (ZarvProcessor& live, juce::Random& random)
{
    auto& levelling = live.getLevellingProcessor();
    const Draft base = capturePatch (live);
    const juce::String currentName = live.getDisplayName();
    const auto& programs = factoryPatches();
    R r{random};

    return chooseBest (levelling, live.getCurrentProgram(),
                       [&] (juce::String& candidateName, Character& character)
                       {
                           // The levelling processor's program is switched to load the donor, so
                           // its current program differs from live's once this lambda has run.
                           const int program = r.nextInt (int (programs.size()) - 1) + 1;
                           levelling.setCurrentProgram (program);
                           const Draft donor = capturePatch (levelling);

                           Draft candidate = base;
                           const int mask = r.nextInt (kPartialMasks) + 1;
                           for (const auto part : kParts)
                               copyPart (candidate, donor, mask, part);

                           candidateName = crossbredName (currentName, programs[size_t (program)].name);
                           character = Character::Any;
                           return candidate;
                       });
}

} // namespace Zarv::Randomise
