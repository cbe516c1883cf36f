#include "engine/sounds/FactoryMaps.h"

#include "map/ValueNoise.h"

#include <algorithm>
#include <cmath>

namespace Zarv
{
namespace
{
// Map heights of pitches: Y(f) = log2(f / 20) / 10 for f in Hz, H(h) = (log2 h + 1) / 10 for
// harmonic h; written as the single-precision values they round to.
constexpr float kHeightHarmonic1_5 = 0.15849625f;
constexpr float kHeightHarmonic2 = 0.2f;
constexpr float kHeightHarmonic3_5 = 0.2807355f;
constexpr float kHeightHarmonic6 = 0.35849625f;
constexpr float kHeightHarmonic100 = 0.7643856f;
constexpr float kHeight70Hz = 0.1807355f;
constexpr float kHeight450Hz = 0.4491853f;

constexpr float kVowelFloor = 0.25f;
constexpr float kFormantWidth = 0.02f;
constexpr float kFormantWeights[3] = {1.0f, 0.75f, 0.55f};

// F1, F2, F3 in Hz of the five vowels the "Vocal" sound also uses.
constexpr float kVowelFormants[5][3] = {
    {730.0f, 1090.0f, 2440.0f}, {530.0f, 1840.0f, 2480.0f}, {270.0f, 2290.0f, 3010.0f},
    {570.0f, 840.0f, 2410.0f},  {300.0f, 870.0f, 2240.0f},
};

constexpr unsigned kAuroraSeeds[3] = {3, 11, 23};

float smooth (float x)
{
    if (x < 0.0f)
        return 0.0f;
    if (x > 1.0f)
        return 1.0f;
    return x * x * (3.0f - 2.0f * x);
}

// 0 below a, 1 above a + w.
float rise (float x, float a, float w)
{
    return smooth ((x - a) / w);
}

// 1 below a, 0 above a + w.
float fall (float x, float a, float w)
{
    return 1.0f - rise (x, a, w);
}

float harmonicHeight (float harmonic)
{
    return (std::log2 (harmonic) + 1.0f) / 10.0f;
}

float frequencyHeight (float hertz)
{
    return std::log2 (hertz / 20.0f) / 10.0f;
}

// A bell curve of the distance to `centre`, 1 at the centre, e^-1 at `width` away.
float ridge (float v, float centre, float width)
{
    const float d = (v - centre) / width;
    return std::exp (-(d * d));
}

// Lowest vowel index 0, highest 4: a stray index never reads outside the formant table.
int vowelIndex (int index)
{
    return std::clamp (index, 0, 4);
}

} // namespace

float vowelMask (const int sequence[5], float u, float v)
{
    // Outside the note (or NaN) the glide holds its first or last vowel.
    const float position = u > 0.0f ? std::min (u, 1.0f) : 0.0f;
    const float x = 4.0f * position;
    const int segment = std::min (static_cast<int> (x), 3);
    const float f = x - static_cast<float> (segment);
    const auto& from = kVowelFormants[vowelIndex (sequence[segment])];
    const auto& to = kVowelFormants[vowelIndex (sequence[segment + 1])];

    float mask = kVowelFloor;
    for (int k = 0; k < 3; ++k)
    {
        const float formant = (to[k] - from[k]) * f + from[k];
        mask += kFormantWeights[k] * ridge (v, frequencyHeight (formant), kFormantWidth);
    }
    return std::min (mask, 1.0f);
}

AuroraNoise makeAuroraNoise()
{
    return {valueNoise (kAuroraSeeds[0]), valueNoise (kAuroraSeeds[1]), valueNoise (kAuroraSeeds[2])};
}

std::array<float, 3> initColour (float, float v, float)
{
    const float level = fall (v, 0.5f, 0.3f);
    return {level, level, level};
}

// Two low-passes whose cut-off harmonic falls quickly towards the fundamental while they fade.
std::array<float, 3> copperPluckColour (float, float v, float s)
{
    const auto lowpass = [v, s] (float harmonics, float sweepTime, float fadeTime)
    {
        const float cut = harmonicHeight (harmonics * std::exp (-s / sweepTime) + 1.5f);
        return fall (v, cut - 0.02f, (cut + 0.04f) - (cut - 0.02f)) * std::exp (-s / fadeTime);
    };
    return {lowpass (40.0f, 0.12f, 0.9f), lowpass (20.0f, 0.35f, 1.4f), 0.0f};
}

// One bright band, fading in blue first, then green, then red.
std::array<float, 3> glassBellColour (float, float v, float s)
{
    const float level = fall (v, 0.45f, 0.15000004f);
    return {level * std::exp (-0.25f * s), level * std::exp (-s / 1.8f), level * std::exp (-s / 0.8f)};
}

// A resonant low-pass closing fast onto the lowest harmonics, over a steady low band in green.
std::array<float, 3> rubberBassColour (float, float v, float s)
{
    const float cut = harmonicHeight (14.0f * std::exp (-s / 0.09f) + 2.0f);
    const float red =
        0.25f * ridge (v, cut, 0.012f) + 0.85f * fall (v, cut - 0.015f, (0.02f + cut) - (cut - 0.015f));
    const float green = 0.9f * fall (v, 0.23849623f, 0.049999997f);
    return {red, green, 0.0f};
}

// A short body between 70 and 450 Hz in red; the noise band above 700 Hz in blue.
std::array<float, 3> snareColour (float, float v, float s)
{
    if (v > kHeight70Hz && v < kHeight450Hz)
        return {std::exp (-s / 0.07f), 0.0f, 0.0f};

    const float band = rise (v, 0.5129283f, 0.10995358f) * fall (v, 0.88137805f, 0.083007574f);
    return {0.0f, 0.0f, 0.95f * band * std::exp (-s / 0.11f)};
}

// A few low harmonics with a slow tremble in red; breath noise in blue, loud in the first 80 ms.
std::array<float, 3> breathFluteColour (float, float v, float s)
{
    const bool burst = s < 0.08f;

    float red = 0.0f;
    if (v < kHeightHarmonic3_5)
        red = 0.93f + 0.07f * std::sin (s * 6.2831855f * 0.7f);
    else if (v < kHeightHarmonic6)
        red = 0.5f;

    float blue;
    if (v < kHeightHarmonic2)
    {
        blue = burst ? 0.9f : 0.45f;
    }
    else
    {
        const float c = (v - kHeightHarmonic2) / 0.45849627f;
        const float burstLevel = (burst && v < kHeightHarmonic100) ? 0.9f : 0.0f;
        blue = c > 1.0f ? burstLevel : std::max (0.62f - 0.25f * c, burstLevel);
    }
    return {red, 0.0f, blue};
}

// Green glides through the vowels three steps ahead of red.
std::array<float, 3> talkingPadColour (float u, float v, float)
{
    static constexpr int redVowels[5] = {0, 1, 2, 3, 4};
    static constexpr int greenVowels[5] = {3, 4, 0, 1, 2};
    return {vowelMask (redVowels, u, v), vowelMask (greenVowels, u, v), 0.0f};
}

// Slowly drifting noise clouds in a mid band; red and green keep a floor at the bottom.
std::array<float, 3> auroraPadColour (const AuroraNoise& noise, float u, float v, float)
{
    const float band = fall (v, kHeightHarmonic6, 0.27369654f);
    const float low = v < kHeightHarmonic1_5 ? 0.7f : 0.0f;
    std::array<float, 3> cloud{};
    for (int i = 0; i < 3; ++i)
        cloud[size_t (i)] =
            rise (noise[size_t (i)](float (i) * 7.0f + u * 6.0f, 9.0f * v), 0.35f, 0.4f) * band;
    return {std::max (cloud[0], low), std::max (cloud[1], low), cloud[2]};
}

// A line rising six octaves in 0.35 s (red) crossing one falling five octaves in 0.4 s (green),
// over a red thump below harmonic 1.5.
std::array<float, 3> zapColour (float, float v, float s)
{
    const float up = 1.5f * std::pow (2.0f, (6.0f * s) / 0.35f);
    const float down = 64.0f * std::pow (2.0f, (-5.0f * s) / 0.4f);
    const float fade = std::exp (-s / 0.3f);
    const float thump = v < kHeightHarmonic1_5 ? 0.5f * std::exp (-s / 0.1f) : 0.0f;
    return {std::max (thump, fade * ridge (v, harmonicHeight (up), 0.03f)),
            fade * ridge (v, harmonicHeight (down), 0.03f), 0.0f};
}

// Odd harmonics in red; even ones in green, which swell in over the note.
std::array<float, 3> hollowKeysColour (float, float v, float s)
{
    const float harmonic = std::pow (2.0f, 10.0f * v - 1.0f);
    const float c = std::sin (harmonic * 3.1415927f * 0.5f);
    const float odd = c * c;
    const float level = fall (v, 0.4321928f, 0.25849622f) * (0.15f * std::sin (3.0f * s) + 0.85f);
    return {odd * level, (1.0f - odd) * (1.0f - std::exp (-s / 1.2f)) * level, 0.0f};
}

std::array<float, 3> vowelScanColour (float, float v, float)
{
    return {fall (v, 0.45849627f, 0.24150372f), fall (v, 0.25849622f, 0.14150378f), 0.0f};
}

std::array<float, 3> sweepPluckColour (float, float v, float s)
{
    const float level = fall (v, 0.5584962f, 0.19999999f) * std::exp (-s / 1.2f);
    return {level, level, 0.0f};
}

void paintInitMap (MapImage& map, float t)
{
    renderMap (map, initColour, t);
}
void paintCopperPluckMap (MapImage& map, float t)
{
    renderMap (map, copperPluckColour, t);
}
void paintGlassBellMap (MapImage& map, float t)
{
    renderMap (map, glassBellColour, t);
}
void paintRubberBassMap (MapImage& map, float t)
{
    renderMap (map, rubberBassColour, t);
}
void paintSnareMap (MapImage& map, float t)
{
    renderMap (map, snareColour, t);
}
void paintBreathFluteMap (MapImage& map, float t)
{
    renderMap (map, breathFluteColour, t);
}
void paintTalkingPadMap (MapImage& map, float t)
{
    renderMap (map, talkingPadColour, t);
}

void paintAuroraPadMap (MapImage& map, float t)
{
    const AuroraNoise noise = makeAuroraNoise();
    renderMap (
        map, [&noise] (float u, float v, float s) { return auroraPadColour (noise, u, v, s); }, t);
}

void paintZapMap (MapImage& map, float t)
{
    renderMap (map, zapColour, t);
}
void paintHollowKeysMap (MapImage& map, float t)
{
    renderMap (map, hollowKeysColour, t);
}
void paintVowelScanMap (MapImage& map, float t)
{
    renderMap (map, vowelScanColour, t);
}
void paintSweepPluckMap (MapImage& map, float t)
{
    renderMap (map, sweepPluckColour, t);
}

} // namespace Zarv
