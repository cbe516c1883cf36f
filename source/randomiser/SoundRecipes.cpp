/*
 * Draws the non-oscillator half of a new sound for a character: map parameters, the amplitude and
 * scan envelopes, modulation and effects, each written into the candidate's params under its
 * string identifier. Per-character tables are read through ofCharacter, so Any falls to Evolving's
 * row, while other choices branch on the character directly. Every value comes from the one R in
 * the order the statements run. Moving a draw, or making one conditional, therefore shifts every
 * later value that the same seed produces.
 */
#include "randomiser/SoundRecipes.h"

#include "randomiser/RecipeDraws.h"

#include <array>
#include <cmath>

namespace Zarv::Randomise
{
namespace
{
// start + span x u; a span of 0 is a fixed value and draws nothing.
struct Spread
{
    float start = 0.0f;
    float span = 0.0f;

    // A span of 0 returns start without touching random. Pluck's scanAtk {0.001, 0} is always
    // 0.001, and the scanDec draw after it takes the same random value as it would without that
    // field.
    float draw (R& random) const { return span == 0.0f ? start : evenly (random, start, span); }
};

struct EnvelopeRecipe
{
    // One spread per envelope stage, for the amplitude envelope and then the scan envelope.
    // randomiseEnvelopes draws them in this declaration order.
    Spread atk, dec, sus, rel, scanAtk, scanDec, scanSus, scanRel;
};

constexpr float kQuickestAttack = 0.001f;

// Rows run Pluck to Evolving to match ofCharacter. Each pair is {start, span}, so Pad's attack
// {0.3, 1.7} falls between 0.3 and 2.0. Rows with a span of 0 are fixed, such as Bell's scanSus
// and Percussion's sus, both exactly 0.
const EnvelopeRecipe& envelopeRecipeOf (Character character)
{
    // clang-format off
    static const std::array<EnvelopeRecipe, kResolvedCharacterCount> recipes{{
        // Pluck
        {{kQuickestAttack, 0.009f}, {0.3f, 1.2f}, {0.0f, 0.3f}, {0.2f, 0.6f},
         {kQuickestAttack, 0.0f}, {0.2f, 0.8f}, {0.0f, 0.3f}, {0.2f, 0.40000004f}},
        // Pad
        {{0.3f, 1.7f}, {1.0f, 2.0f}, {0.7f, 0.3f}, {1.0f, 3.0f},
         {0.5f, 2.5f}, {1.0f, 4.0f}, {0.3f, 0.7f}, {1.0f, 2.0f}},
        // Bass
        {{kQuickestAttack, 0.009f}, {0.2f, 0.6f}, {0.4f, 0.6f}, {0.05f, 0.15f},
         {kQuickestAttack, 0.0f}, {0.05f, 0.35f}, {0.0f, 0.3f}, {0.05f, 0.25f}},
        // Bell
        {{kQuickestAttack, 0.0039999997f}, {1.5f, 3.5f}, {0.0f, 0.15f}, {1.0f, 2.0f},
         {kQuickestAttack, 0.0f}, {0.5f, 2.5f}, {0.0f, 0.0f}, {0.5f, 1.5f}},
        // Percussion
        {{kQuickestAttack, 0.0019999999f}, {0.1f, 0.4f}, {0.0f, 0.0f}, {0.05f, 0.25f},
         {kQuickestAttack, 0.0f}, {0.05f, 0.25f}, {0.0f, 0.0f}, {0.05f, 0.25f}},
        // Lead
        {{0.005f, 0.074999996f}, {0.3f, 1.2f}, {0.6f, 0.39999998f}, {0.1f, 0.4f},
         {0.01f, 0.49f}, {0.3f, 1.7f}, {0.3f, 0.7f}, {0.2f, 0.8f}},
        // Evolving
        {{0.5f, 2.5f}, {2.0f, 4.0f}, {0.6f, 0.39999998f}, {1.5f, 3.5f},
         {1.0f, 5.0f}, {2.0f, 6.0f}, {0.2f, 0.8f}, {1.0f, 3.0f}}}};
    // clang-format on
    return ofCharacter (recipes, character);
}

// Map length in seconds and loop mode (0 off, 1 loop, 2 ping-pong).
std::pair<float, float> drawLengthAndLoop (Character character, R& random)
{
    constexpr float kOff = 0.0f, kLoop = 1.0f, kPingPong = 2.0f;
    // default covers Evolving and also Any. For Pad: half are ping-pong, and of the rest 60% loop,
    // giving 0.5 ping-pong, 0.3 loop and 0.2 off. For Evolving: 0.2 off, 0.8 x 0.6 = 0.48
    // ping-pong and 0.32 loop.
    switch (character)
    {
        case Character::Pluck:
            return {evenly (random, 0.8f, 2.2f), kOff};
        case Character::Pad:
        {
            const float length = evenly (random, 3.0f, 7.0f);
            if (random.chance (0.5f))
                return {length, kPingPong};
            return {length, random.u() < 0.6f ? kLoop : kOff};
        }
        case Character::Bass:
            return {evenly (random, 0.5f, 1.0f), kOff};
        case Character::Bell:
            return {evenly (random, 3.0f, 5.0f), kOff};
        case Character::Percussion:
            return {evenly (random, 0.3f, 0.7f), kOff};
        case Character::Lead:
        {
            const float length = evenly (random, 1.0f, 3.0f);
            return {length, random.chance (0.5f) ? kPingPong : kOff};
        }
        default:
        {
            const float length = evenly (random, 4.0f, 8.0f);
            if (!random.chance (0.8f))
                return {length, kOff};
            return {length, random.chance (0.6f) ? kPingPong : kLoop};
        }
    }
}

float drawKeytrack (Character character, R& random)
{
    // Percussion is zero half the time, otherwise whatever random.range (0.4f) gives. For Pad, the
    // 20% zero check takes a draw before the general path. In the general path 80% track fully at
    // 1.0, and the rest fall between 0.5 and 1.0.
    if (character == Character::Percussion)
        return random.chance (0.5f) ? 0.0f : random.range (0.4f);
    if (character == Character::Pad && random.chance (0.2f))
        return 0.0f;
    return random.chance (0.8f) ? 1.0f : evenly (random, 0.5f, 0.5f);
}

float drawLfoPosition (Character character, R& random)
{
    // These checks fall through in order. An Evolving sound that misses its 70% still gets the
    // general 15% chance, so its odds of a nonzero position are 0.7 + 0.3 x 0.15 = 0.745.
    if (character == Character::Evolving && random.chance (0.7f))
        return evenly (random, 0.1f, 0.4f);
    if (character == Character::Pad && random.chance (0.4f))
        return evenly (random, 0.05f, 0.25f);
    return random.chance (0.15f) ? evenly (random, 0.03f, 0.120000005f) : 0.0f;
}

float drawVibrato (Character character, R& random)
{
    // Lead gets 5 to 15 with 60% odds, and Pad or Evolving get 2 to 6 with 20% odds. Every other
    // character returns 0 without drawing.
    if (character == Character::Lead)
        return random.chance (0.6f) ? evenly (random, 5.0f, 10.0f) : 0.0f;
    if (isPadLike (character))
        return random.chance (0.2f) ? evenly (random, 2.0f, 4.0f) : 0.0f;
    return 0.0f;
}

Spread reverbMixOf (Character character)
{
    // Every row has a nonzero span, so reverbMix always takes a draw.
    static const std::array<Spread, kResolvedCharacterCount> mixes{{{0.1f, 0.25f},        // Pluck
                                                                    {0.25f, 0.3f},        // Pad
                                                                    {0.0f, 0.1f},         // Bass
                                                                    {0.25f, 0.25f},       // Bell
                                                                    {0.05f, 0.25f},       // Percussion
                                                                    {0.15f, 0.19999999f}, // Lead
                                                                    {0.3f, 0.3f}}};       // Evolving
    return ofCharacter (mixes, character);
}

} // namespace

void randomiseMapParams (Draft& candidate, Character character, R& random)
{
    auto& p = candidate.params;
    const auto [length, loopMode] = drawLengthAndLoop (character, random);
    p["len"] = length;
    p["loopMode"] = loopMode;
    // The largest loopStart is 0.05 + 0.4 = 0.45, below the smallest loopEnd of 0.6, so the loop
    // start always lies before its end.
    p["loopStart"] = evenly (random, 0.05f, 0.39999998f);
    p["loopEnd"] = evenly (random, 0.6f, 0.38f);
    p["keytrack"] = drawKeytrack (character, random);
    // A value from 36 to 60 is rounded to a whole number.
    p["range"] = std::round (evenly (random, 36.0f, 24.0f));
    // 70% are exactly 0. The rest fall between -0.4 and 0.4.
    p["shift"] = random.chance (0.7f) ? 0.0f : evenly (random, -0.4f, 0.8f);
    p["width"] = evenly (random, 0.6f, 0.39999998f);
}

void randomiseEnvelopes (Draft& candidate, Character character, R& random)
{
    auto& p = candidate.params;
    const auto& recipe = envelopeRecipeOf (character);
    p["atk"] = recipe.atk.draw (random);
    p["dec"] = recipe.dec.draw (random);
    p["sus"] = recipe.sus.draw (random);
    p["rel"] = recipe.rel.draw (random);
    p["scanAtk"] = recipe.scanAtk.draw (random);
    p["scanDec"] = recipe.scanDec.draw (random);
    p["scanSus"] = recipe.scanSus.draw (random);
    p["scanRel"] = recipe.scanRel.draw (random);
    p["scanVel"] = random.chance (0.5f) ? evenly (random, 0.1f, 0.59999996f) : 0.0f;
}

void randomiseModulation (Draft& candidate, Character character, R& random)
{
    auto& p = candidate.params;
    // Only Bass and Lead can be mono. For the others the && skips the chance draw, and glide is 0
    // without a draw.
    const bool monoAllowed = character == Character::Bass || character == Character::Lead;
    const bool mono = monoAllowed && random.chance (0.5f);
    p["mono"] = mono ? 1.0f : 0.0f;
    p["glide"] = mono ? evenly (random, 0.02f, 0.13000001f) : 0.0f;
    p["velAmt"] = evenly (random, 0.3f, 0.59999996f);
    p["velBright"] = evenly (random, 0.1f, 0.5f);
    p["lfoShape"] = float (random.nextInt (3));
    // Pad-like sounds spread exponentially from 0.05 to 0.05 x 20 = 1.0, while the others spread
    // evenly from 4.5 to 6.5.
    p["lfoRate"] = isPadLike (character) ? exponentially (random, 0.05f, 20.0f) : evenly (random, 4.5f, 2.0f);
    // lfoShape is drawn first and the closing check may overwrite it. The shape draw is still
    // taken, so later values stay in step.
    p["lfoVib"] = drawVibrato (character, random);
    p["lfoPos"] = drawLfoPosition (character, random);
    const bool shiftAllowed = isPadLike (character) || character == Character::Lead;
    p["lfoShift"] = shiftAllowed && random.chance (0.2f) ? evenly (random, 0.05f, 0.35f) : 0.0f;
    p["lfoSync"] = random.chance (0.3f) ? 1.0f : 0.0f;

    // Vibrato on a short or plain sound wants a smooth wobble, not a stepped one.
    if (!isPadLike (character) && p["lfoVib"] > 0.0f)
        p["lfoShape"] = 0.0f;
}

void randomiseEffects (Draft& candidate, Character character, R& random)
{
    auto& p = candidate.params;
    p["reverbMix"] = reverbMixOf (character).draw (random);
    p["reverbSize"] = evenly (random, 0.3f, 0.5f);

    float delayMix = 0.0f;
    // Bass never gets delay and takes no chance draw for it. Bell and Percussion get 25% odds, the
    // others 40%, with a mix of 0.1 to 0.3.
    if (character != Character::Bass)
    {
        const float delayChance =
            character == Character::Bell || character == Character::Percussion ? 0.25f : 0.4f;
        if (random.chance (delayChance))
            delayMix = evenly (random, 0.1f, 0.20000002f);
    }
    p["delayMix"] = delayMix;
    // The time, feedback, sync and beat values are drawn even when delayMix stays 0.
    p["delayTime"] = evenly (random, 0.5f, 0.3f);
    p["delayFb"] = evenly (random, 0.2f, 0.3f);
    p["delaySync"] = random.chance (0.5f) ? 1.0f : 0.0f;
    constexpr std::array<float, 3> kDelayBeats{0.5f, 0.75f, 1.0f};
    p["delayBeats"] = kDelayBeats[size_t (random.nextInt (int (kDelayBeats.size())))];
}

} // namespace Zarv::Randomise
