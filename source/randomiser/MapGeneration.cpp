/*
 * Builds a generated colour map for a candidate sound. Each of the three colour channels gets a
 * brightness function of position along the note, height and time, chosen by a per-character
 * recipe from randomly drawn values. Recipes place pitches through PitchRows, which follows the
 * candidate's keytrack, and most add a MapFloor band under the shape so the channel keeps some low
 * brightness. genMap makes the three channel functions and renders them over the candidate's
 * length into a fresh image, then may distort that image with catalogue effects. Every value comes
 * from the one random source passed down through each call.
 */
#include "randomiser/MapGeneration.h"

#include "map/EffectCatalogue.h"
#include "map/ValueNoise.h"
#include "randomiser/RecipeDraws.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace Zarv::Randomise
{
namespace
{
constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
constexpr float kAbsoluteBaseHz = 260.0f; // ratio 1 of an absolute placement: about middle C
// The map's height scale: height 0 is 20 Hz and each 0.1 of height is one octave, so height 1.0 is
// 20 Hz × 2^10, about 20 kHz.
constexpr float kMapLowestHz = 20.0f;
constexpr float kMapOctaves = 10.0f;
// Ratio where every floor ends: height (log2 1.5 + 1) / 10 ≈ 0.16 in relative placement, and log2
// (19.5) / 10 ≈ 0.43 in absolute placement.
constexpr float kFloorRatio = 1.5f;
// Gaussian width of a pitch sweep's line: 0.035 away from its centre the line is at e^-1, about
// 0.37.
constexpr float kSweepLineWidth = 0.035f;
// How far above the threshold the noise must rise for a cloud to reach full brightness.
constexpr float kNoiseCloudSoftness = 0.35f;
// Half-widths of the smooth cut-off and band edges, in map height, where 0.1 is one octave.
constexpr float kLowpassEdge = 0.06f;
constexpr float kCutEdge = 0.05f;
constexpr float kBandLowEdge = 0.02f;
constexpr float kBandHighEdge = 0.03f;
constexpr float kEndlessDecay = 100.0f; // seconds: longer than any map, so no fade to speak of

// The effects a generated map may get, by character group, in the order they are drawn from.
const std::array<const char*, 12> kSlowMapEffects{"Twirl", "Glob",  "Ripple",  "Melt",    "Smear",   "Blur",
                                                  "Glow",  "Grain", "Sparkle", "Kaleido", "Scatter", "Echo"};
const std::array<const char*, 6> kShortMapEffects{"Blur", "Glow", "Thicken", "Grain", "Ripple", "Sparkle"};
constexpr float kSlowEffectChance = 0.7f;
constexpr float kSecondSlowEffectChance = 0.4f;
constexpr float kShortEffectChance = 0.35f;
constexpr float kAllChannelsChance = 0.6f;
constexpr int kEffectSeedRange = 1073741824; // 2^30

// Clamped cubic ease: 0 for e ≤ 0, 1 for e ≥ 1 and 0.5 at e = 0.5, with flat ends so that edges
// have no kink.
float smoothstep (float e)
{
    e = juce::jlimit (0.0f, 1.0f, e);
    return e * e * (3.0f - 2.0f * e);
}

// 1 below a, 0 above b, a smooth step down between.
float fall (float v, float a, float b)
{
    return 1.0f - smoothstep ((v - a) / (b - a));
}

// The mirror of fall: 0 below a, 1 above b.
float rise (float v, float a, float b)
{
    return 1.0f - fall (v, a, b);
}

// The low band that every channel gets, at the height of ratio 1.5 in the channel's placement.
MapFloor drawFloor (PitchRows rows, R& random)
{
    const float value = evenly (random, 0.4f, 0.49999997f);
    return {value, rows.rowOf (kFloorRatio)};
}

// A band whose lower edge is set in absolute pitch whatever the placement: drums sit where they
// sit, not where the played note is.
ChannelFunction makeDecayingBand (R& random)
{
    const float lowHz = exponentially (random, 60.0f, 33.333332f);
    // Puts the drawn frequency on the same 20 Hz, ten-octave scale that absolute rowOf uses, e.g.
    // 80 Hz gives log2 (4) / 10 = 0.2; the band's width is added in the same units.
    const float low = std::log2 (lowHz / kMapLowestHz) / kMapOctaves;
    const float high = low + evenly (random, 0.08f, 0.32f);
    const float decay = exponentially (random, 0.03f, 6.6666669f);
    return decayingBand (low, high, decay);
}

// A line that glides from ratio start to ratio end over duration seconds, with the floor under it
// fading at its own rate.
ChannelFunction makePitchSweep (float duration, MapFloor floor, PitchRows rows, R& random)
{
    const float start = exponentially (random, 1.5f, 32.0f);
    const float end = exponentially (random, 1.5f, 32.0f);
    const float floorDecay = evenly (random, 0.2f, 1.3f);
    return pitchSweep (duration, rows.absolute, start, end, floor, floorDecay);
}

// Three shapes: a lowpass whose cut falls from a high ratio to a low one while the whole channel
// fades, else a harmonic comb, else a short pitch sweep; each later branch is reached only when
// the earlier chance test fails.
ChannelFunction pluckRecipe (MapFloor floor, PitchRows rows, R& random)
{
    if (random.chance (0.7f))
    {
        const float decay = exponentially (random, 0.6f, 5.0f);
        const float timeConstant = exponentially (random, 0.05f, 10.0f);
        // Both cut-offs go through rowOf, so with keytrack on they follow the played note and with
        // it off they sit at fixed pitches.
        const float finalCut = rows.rowOf (exponentially (random, 1.5f, 2.6666667f));
        const float initialCut = rows.rowOf (exponentially (random, 12.0f, 8.0f));
        return sweepingLowpass (finalCut, initialCut, timeConstant, 0.04f, decay);
    }
    if (random.chance (0.6f))
        return makeHarmonicComb (floor, rows, random);
    const float duration = evenly (random, 0.15f, 0.45f);
    return makePitchSweep (duration, floor, rows, random);
}

ChannelFunction padRecipe (MapFloor floor, PitchRows rows, R& random)
{
    // Picks lines, a noise cloud or a comb; case 0 draws its line count and wobble depth before
    // makeWobblyLines draws the lines themselves.
    switch (random.nextInt (3))
    {
        case 0:
        {
            const int count = random.nextInt (3) + 1;
            const float depth = random.range (0.06f);
            return makeWobblyLines (count, depth, floor, rows, random);
        }
        case 1:
            return makeNoiseCloud (floor, rows, random);
        default:
            return makeHarmonicComb (floor, rows, random);
    }
}

// Mostly a lowpass that closes from a high ratio towards the fundamental and never fades
// (kEndlessDecay); otherwise a single line that stays straight because its depth is 0.
ChannelFunction bassRecipe (MapFloor floor, PitchRows rows, R& random)
{
    if (random.chance (0.8f))
    {
        const float timeConstant = exponentially (random, 0.04f, 7.5000005f);
        const float finalCut = rows.rowOf (exponentially (random, 1.5f, 2.0f));
        const float initialCut = rows.rowOf (exponentially (random, 6.0f, 6.6666665f));
        return sweepingLowpass (finalCut, initialCut, timeConstant, 0.03f, kEndlessDecay);
    }
    return makeWobblyLines (1, 0.0f, floor, rows, random);
}

// Bells ignore the floor: a fixed lowpass that fades as a whole, which lets genMap's time scaling
// make the upper channels ring shorter.
ChannelFunction bellRecipe (PitchRows rows, R& random)
{
    const float cut = rows.rowOf (exponentially (random, 16.0f, 6.0f));
    const float decay = exponentially (random, 0.8f, 5.0f);
    return decayingLowpass (cut, decay);
}

ChannelFunction percussionRecipe (PitchRows rows, R& random)
{
    // With keytrack off, the decaying band is always used. Past this test rows.absolute is false,
    // so the PitchRows{false} below places cuts exactly as rows would.
    if (rows.absolute || random.chance (0.5f))
        return makeDecayingBand (random);

    const float decay = exponentially (random, 0.08f, 5.0f);
    const float timeConstant = exponentially (random, 0.02f, 6.0f);
    const float finalCut = PitchRows{false}.rowOf (exponentially (random, 1.5f, 4.0f));
    const float initialCut = PitchRows{false}.rowOf (exponentially (random, 16.0f, 8.0f));
    return sweepingLowpass (finalCut, initialCut, timeConstant, 0.03f, decay);
}

// A non-fading lowpass sweep, else two wobbling lines, else a comb; each fallback is reached only
// when the chance before it fails.
ChannelFunction leadRecipe (MapFloor floor, PitchRows rows, R& random)
{
    if (random.chance (0.5f))
    {
        const float timeConstant = exponentially (random, 0.1f, 8.0f);
        const float finalCut = rows.rowOf (exponentially (random, 4.0f, 4.0f));
        const float initialCut = rows.rowOf (exponentially (random, 12.0f, 5.3333335f));
        return sweepingLowpass (finalCut, initialCut, timeConstant, 0.05f, kEndlessDecay);
    }
    if (random.chance (0.5f))
    {
        const float depth = random.range (0.04f);
        return makeWobblyLines (2, depth, floor, rows, random);
    }
    return makeHarmonicComb (floor, rows, random);
}

// Evolving sounds: several wobbling lines, a cloud, a comb, or a pitch sweep whose duration is
// scaled from the candidate's length.
ChannelFunction evolvingRecipe (MapFloor floor, PitchRows rows, float length, R& random)
{
    switch (random.nextInt (4))
    {
        case 0:
        {
            const int count = random.nextInt (2) + 2;
            const float depth = evenly (random, 0.02f, 0.08f);
            return makeWobblyLines (count, depth, floor, rows, random);
        }
        case 1:
            return makeNoiseCloud (floor, rows, random);
        case 2:
            return makeHarmonicComb (floor, rows, random);
        default:
            return makePitchSweep (length * evenly (random, 0.5f, 0.5f), floor, rows, random);
    }
}

// Linear search of the effect catalogue by name; returns the index of the first match, or -1 when
// no entry matches.
int effectIndexOf (const char* name)
{
    const auto& catalogue = effectCatalogue();
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].name == name)
            return int (i);
    return -1;
}

// A catalogue effect at a random place, strength and channel; a name the catalogue lacks is
// skipped before anything is drawn for it.
void applyRandomEffect (MapImage& map, const char* name, R& random)
{
    const int index = effectIndexOf (name);
    if (index < 0)
        return;
    // Seed, channel, focus and strength are drawn in this order; the focus is given as fractions
    // scaled by kMapWidth and kMapHeight.
    const auto seed = unsigned (random.nextInt (kEffectSeedRange));
    // -1 is passed when the all-channels chance holds; otherwise a single channel number is drawn.
    const int channel = random.chance (kAllChannelsChance) ? -1 : random.nextInt (3);
    const float focusX = evenly (random, 0.2f, 0.6f) * float (kMapWidth);
    const float focusY = evenly (random, 0.3f, 0.59999996f) * float (kMapHeight);
    const float amount = evenly (random, 0.25f, 0.45f);
    applyEffect (map, index, amount, {focusX, focusY}, channel, seed, {1.0f, 1.0f, 1.0f},
                 kGeneratedMapAspect);
}

// Pad and Evolving maps may get one or two effects from the slow list, and every other character
// at most one from the short list. The two slow picks are drawn independently, so the same effect
// can be applied twice.
void applyMapEffects (MapImage& map, Character character, R& random)
{
    if (character == Character::Pad || character == Character::Evolving)
    {
        if (!random.chance (kSlowEffectChance))
            return;
        const int number = random.chance (kSecondSlowEffectChance) ? 2 : 1;
        for (int i = 0; i < number; ++i)
            applyRandomEffect (map, kSlowMapEffects[size_t (random.nextInt (int (kSlowMapEffects.size())))],
                               random);
        return;
    }
    if (random.chance (kShortEffectChance))
        applyRandomEffect (map, kShortMapEffects[size_t (random.nextInt (int (kShortMapEffects.size())))],
                           random);
}

} // namespace

// Height of a ratio. Absolute: ratio 1 is 260 Hz, at height log2 (13) / 10 ≈ 0.37. Relative:
// harmonic 1 sits at 0.1 and each doubling adds 0.1, so ratio 16 lands at 0.5.
float PitchRows::rowOf (float ratio) const
{
    if (absolute)
        return std::log2 (ratio * kAbsoluteBaseHz / kMapLowestHz) / kMapOctaves;
    return (std::log2 (ratio) + 1.0f) / kMapOctaves;
}

ChannelFunction decayingLowpass (float cut, float decay)
{
    // Full below cut and fading to 0 across ±0.06 around it, the whole multiplied by an
    // exponential fade with decay seconds as its time constant.
    return [=] (float, float v, float t)
    { return std::exp (-t / decay) * fall (v, cut - kLowpassEdge, cut + kLowpassEdge); };
}

ChannelFunction decayingBand (float low, float high, float decay)
{
    // Bright between low and high, where rise gates the lower edge and fall the upper one, each
    // with its own edge width, times an exponential fade.
    return [=] (float, float v, float t)
    {
        return std::exp (-t / decay) * rise (v, low - kBandLowEdge, low + kBandLowEdge) *
               fall (v, high - kBandHighEdge, high + kBandHighEdge);
    };
}

ChannelFunction sweepingLowpass (float finalCut, float initialCut, float timeConstant, float width,
                                 float decay)
{
    return [=] (float, float v, float t)
    {
        // The cut is initialCut at t = 0 and moves towards finalCut by exp (-t / timeConstant);
        // after three time constants about 95% of the distance is covered.
        const float cut = finalCut + (initialCut - finalCut) * std::exp (-t / timeConstant);
        // The edge is lopsided: full up to half a width below the cut and dark from one full width
        // above it.
        return std::exp (-t / decay) * fall (v, cut - 0.5f * width, cut + width);
    };
}

ChannelFunction wobblyLines (MapFloor floor, std::vector<WobblyLine> lines, float depth)
{
    return [floor, lines = std::move (lines), depth] (float x, float v, float)
    {
        // Starts from the floor and keeps the brightest of it and each line, so overlapping lines
        // never add up past the largest gain.
        float brightness = floor.below (v);
        for (const auto& line : lines)
        {
            const float centre =
                line.offset + line.slope * x + depth * std::sin (kTwoPi * line.rate * x + line.phase);
            // Gaussian across the line: one width away from the centre the brightness is gain ×
            // e^-1.
            const float d = (v - centre) / line.width;
            brightness = std::max (brightness, line.gain * std::exp (-d * d));
        }
        return brightness;
    };
}

ChannelFunction noiseCloud (MapFloor floor, float threshold, std::function<float (float, float)> noise,
                            float scaleX, float scaleV, float cut)
{
    return [=, noise = std::move (noise)] (float x, float v, float)
    {
        const float n = noise (x * scaleX, v * scaleV);
        // Dark below threshold and full at threshold + 0.35, e.g. threshold 0.4 with n = 0.575
        // gives smoothstep (0.5) = 0.5; the result is then cut off above cut.
        const float cloud =
            smoothstep ((n - threshold) / kNoiseCloudSoftness) * fall (v, cut - kCutEdge, cut + kCutEdge);
        return std::max (cloud, floor.below (v));
    };
}

ChannelFunction harmonicComb (float spacing, float drift, MapFloor floor, float cut)
{
    return [=] (float x, float v, float)
    {
        // The harmonic number that a key-tracked reading puts at this height.
        const float harmonic = std::exp2 (kMapOctaves * v - 1.0f);
        // sin² is 0 where harmonic / spacing + x * drift is a whole number and 1 halfway between.
        // With spacing 2 and no drift, harmonic 1 is bright and harmonic 2 dark; drift slides the
        // teeth along x.
        const float s = std::sin (juce::MathConstants<float>::pi * (harmonic / spacing + x * drift));
        const float comb = s * s * fall (v, cut - kCutEdge, cut + kCutEdge);
        return std::max (comb, floor.below (v));
    };
}

ChannelFunction pitchSweep (float duration, bool absolute, float start, float end, MapFloor floor,
                            float floorDecay)
{
    const PitchRows rows{absolute};
    return [=] (float, float v, float t)
    {
        // Exponential glide: t = 0 gives start, and t ≥ duration holds at end; e.g. start 2, end 8
        // and duration 0.4 s give 2 × 4^0.5 = 4 at t = 0.2 s.
        const float pitch = start * std::pow (end / start, std::min (t / duration, 1.0f));
        const float d = (v - rows.rowOf (pitch)) / kSweepLineWidth;
        const float line = std::exp (-d * d);
        // The floor under the line fades with floorDecay, while the line itself never fades.
        return std::max (line, floor.below (v) * std::exp (-t / floorDecay));
    };
}

ChannelFunction timeScaled (ChannelFunction function, float factor)
{
    // Reads time t as t × factor: with factor 2, the result at 1 s is what the original gives at 2
    // s, so any decay runs twice as fast.
    return [function = std::move (function), factor] (float x, float v, float t)
    { return function (x, v, t * factor); };
}

MapFunction combineChannels (ChannelFunction red, ChannelFunction green, ChannelFunction blue)
{
    return [red = std::move (red), green = std::move (green), blue = std::move (blue)] (float x, float v,
                                                                                        float t) {
        // All three channels are read at the same point, in red, green, blue order.
        return std::array<float, 3>{red (x, v, t), green (x, v, t), blue (x, v, t)};
    };
}

ChannelFunction makeWobblyLines (int count, float depth, MapFloor floor, PitchRows rows, R& random)
{
    // Each line draws its offset, slope, width, gain, phase and rate, in that order.
    std::vector<WobblyLine> lines;
    for (int i = 0; i < count; ++i)
    {
        WobblyLine line;
        line.offset = rows.rowOf (exponentially (random, 1.5f, 16.0f));
        line.slope = evenly (random, -0.12f, 0.24f);
        line.width = evenly (random, 0.015f, 0.035f);
        line.gain = evenly (random, 0.6f, 0.39999998f);
        line.phase = random.range (6.28f);
        line.rate = float (random.nextInt (3) + 1);
        lines.push_back (line);
    }
    return wobblyLines (floor, std::move (lines), depth);
}

ChannelFunction makeNoiseCloud (MapFloor floor, PitchRows rows, R& random)
{
    // The noise pattern's seed is itself drawn here, so the cloud is set by the random source like
    // every other value.
    auto noise = valueNoise (unsigned (random.nextInt (100000)));
    const float scaleX = evenly (random, 3.0f, 6.0f);
    const float scaleV = evenly (random, 5.0f, 7.0f);
    const float threshold = evenly (random, 0.3f, 0.19999999f);
    const float cut = rows.rowOf (exponentially (random, 6.0f, 8.0f));
    return noiseCloud (floor, threshold, std::move (noise), scaleX, scaleV, cut);
}

ChannelFunction makeHarmonicComb (MapFloor floor, PitchRows rows, R& random)
{
    // 2 fills two of the four slots, so two of the four indices give spacing 2.
    constexpr std::array<float, 4> kSpacings{2.0f, 2.0f, 3.0f, 4.0f};
    const float spacing = kSpacings[size_t (random.nextInt (int (kSpacings.size())))];
    // When the chance fails, drift stays 0 and the teeth run straight along the note.
    const float drift = random.chance (0.5f) ? evenly (random, 0.1f, 0.5f) : 0.0f;
    const float cut = rows.rowOf (exponentially (random, 8.0f, 8.0f));
    return harmonicComb (spacing, drift, floor, cut);
}

ChannelFunction recipe (Character character, const Draft& candidate, R& random)
{
    // A keytrack below 0.5 gives absolute placement.
    const auto rows = PitchRows::forKeytrack (candidate.params.at ("keytrack"));
    // The floor is drawn before the switch for every character, including Bell and Percussion,
    // whose recipes do not use it.
    const auto floor = drawFloor (rows, random);

    switch (character)
    {
        case Character::Pluck:
            return pluckRecipe (floor, rows, random);
        case Character::Pad:
            return padRecipe (floor, rows, random);
        case Character::Bass:
            return bassRecipe (floor, rows, random);
        case Character::Bell:
            return bellRecipe (rows, random);
        case Character::Percussion:
            return percussionRecipe (rows, random);
        case Character::Lead:
            return leadRecipe (floor, rows, random);
        default:
            // Evolving and any other value land here; only this branch reads "len".
            return evolvingRecipe (floor, rows, candidate.params.at ("len"), random);
    }
}

void genMap (Draft& candidate, Character character, R& random)
{
    // Three separate recipe calls, each drawing its own floor and shape, so the channels can
    // differ.
    auto red = recipe (character, candidate, random);
    auto green = recipe (character, candidate, random);
    auto blue = recipe (character, candidate, random);

    // Bells: the upper oscillators die away faster than the fundamental's.
    if (character == Character::Bell)
    {
        // Red keeps its own time; green and blue get their own time factors, and blue's drawn
        // value is counted twice.
        green = timeScaled (std::move (green), 1.0f + 1.0f * evenly (random, 0.5f, 1.0f));
        blue = timeScaled (std::move (blue), 1.0f + 2.0f * evenly (random, 0.5f, 1.0f));
    }

    // The map is reset before rendering, and effects run only after renderMap, so they work on the
    // rendered image.
    candidate.map = MapImage{};
    renderMap (candidate.map, combineChannels (std::move (red), std::move (green), std::move (blue)),
               candidate.params.at ("len"));
    applyMapEffects (candidate.map, character, random);
}

} // namespace Zarv::Randomise
