// The painted colour maps of the factory programs: their colour functions and map makers.
#pragma once

#include "map/MapImage.h"

#include <array>
#include <functional>

namespace Zarv
{
// Three formant bands (never below 0.25, 1 at the centre of the first or second formant) of a
// vowel that glides through the five vowels of `sequence` (indices 0..4) along the note.
float vowelMask (const int sequence[5], float u, float v);

// The three noise functions that paint the "Aurora pad" map, one per channel.
using AuroraNoise = std::array<std::function<float (float, float)>, 3>;
AuroraNoise makeAuroraNoise();

// Colour functions (u, v, seconds) -> R, G, B; values outside 0..1 are left to the renderer.
std::array<float, 3> initColour (float u, float v, float s);
std::array<float, 3> copperPluckColour (float u, float v, float s);
std::array<float, 3> glassBellColour (float u, float v, float s);
std::array<float, 3> rubberBassColour (float u, float v, float s);
std::array<float, 3> snareColour (float u, float v, float s);
std::array<float, 3> breathFluteColour (float u, float v, float s);
std::array<float, 3> talkingPadColour (float u, float v, float s);
std::array<float, 3> auroraPadColour (const AuroraNoise& noise, float u, float v, float s);
std::array<float, 3> zapColour (float u, float v, float s);
std::array<float, 3> hollowKeysColour (float u, float v, float s);
std::array<float, 3> vowelScanColour (float u, float v, float s);
std::array<float, 3> sweepPluckColour (float u, float v, float s);

// Map makers: each overwrites the whole map from its colour function; t is the map length in seconds.
void paintInitMap (MapImage& map, float t);
void paintCopperPluckMap (MapImage& map, float t);
void paintGlassBellMap (MapImage& map, float t);
void paintRubberBassMap (MapImage& map, float t);
void paintSnareMap (MapImage& map, float t);
void paintBreathFluteMap (MapImage& map, float t);
void paintTalkingPadMap (MapImage& map, float t);
void paintAuroraPadMap (MapImage& map, float t);
void paintZapMap (MapImage& map, float t);
void paintHollowKeysMap (MapImage& map, float t);
void paintVowelScanMap (MapImage& map, float t);
void paintSweepPluckMap (MapImage& map, float t);

} // namespace Zarv
