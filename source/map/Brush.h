// One elliptical brush dab on the colour map: six blend modes, or erasing to black.
#pragma once

#include "map/MapImage.h"

#include <array>

namespace Zarv
{
constexpr int kBlendNormal = 0;
constexpr int kBlendAdd = 1;
constexpr int kBlendLighten = 2;
constexpr int kBlendMultiply = 3;
constexpr int kBlendDarken = 4;
constexpr int kBlendDifference = 5;

// The parameters of one dab, filled by the caller for every stroke.
struct Brush
{
    std::array<float, 3> colour{1.0f, 1.0f, 1.0f}; // R, G, B in 0..1
    float radiusX = 8.0f;                          // map pixels; below 0.5 acts as 0.5
    float radiusY = 8.0f;
    float softness = 0.5f;    // full strength inside (1 - softness) * 0.98 of the radius
    float opacity = 1.0f;     // 0..1, scaled down so one dab never fully covers
    int blend = kBlendNormal; // unknown values act as Normal
    bool erase = false;       // paint black, ignoring blend
};

// Paints one dab centred at (x, y) in map pixels; touches only pixels inside the map.
void paintDab (MapImage& map, const Brush& brush, float x, float y);

} // namespace Zarv
