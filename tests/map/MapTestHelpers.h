// Small map fixtures and comparisons shared by the painting tests.
#pragma once

#include "map/MapImage.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Zarv::MapTest
{
using Rgb = std::array<int, 3>;

struct Pixel
{
    int x, y;
    bool operator== (const Pixel& other) const { return x == other.x && y == other.y; }
};

// Writes colour[i % 3] into each byte, so it relies on the pixel bytes running three per pixel in
// channel order.
inline Zarv::MapImage filledMap (Rgb colour)
{
    Zarv::MapImage map;
    for (size_t i = 0; i < map.pixels.size(); ++i)
        map.pixels[i] = std::uint8_t (colour[i % 3]);
    return map;
}

// A map with a different colour on every pixel, so any stray write shows.
inline Zarv::MapImage noisyMap()
{
    Zarv::MapImage map;
    // A fixed seed and the xorshift steps 13, 17 and 5 make the same map on every run; each byte
    // takes the top eight bits of the state.
    std::uint32_t state = 12345;
    for (auto& byte : map.pixels)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = std::uint8_t (state >> 24);
    }
    return map;
}

inline Rgb pixelAt (const Zarv::MapImage& map, int x, int y)
{
    return {map.at (x, y, 0), map.at (x, y, 1), map.at (x, y, 2)};
}

inline std::vector<Pixel> changedPixels (const Zarv::MapImage& before, const Zarv::MapImage& after)
{
    std::vector<Pixel> changed;
    for (int y = 0; y < Zarv::kMapHeight; ++y)
        for (int x = 0; x < Zarv::kMapWidth; ++x)
            if (pixelAt (before, x, y) != pixelAt (after, x, y))
                changed.push_back ({x, y});
    return changed;
}

// Tests the pixel's centre, half a unit in from its corner, with a strict bound: pixel (105, 100)
// against x 100.5 and rx 5 gives u = 1, so it counts as outside.
inline bool insideEllipse (Pixel p, float x, float y, float rx, float ry)
{
    const float u = (float (p.x) + 0.5f - x) / rx;
    const float v = (float (p.y) + 0.5f - y) / ry;
    return u * u + v * v < 1.0f;
}

} // namespace Zarv::MapTest
