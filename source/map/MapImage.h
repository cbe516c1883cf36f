// The colour map: 512 x 384 RGB bytes that weight the harmonics of oscillators R, G and B.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Zarv
{
constexpr int kMapWidth = 512;
constexpr int kMapHeight = 384;
constexpr std::size_t kMapBytes = std::size_t (kMapWidth) * kMapHeight * 3;

// Row-major, row 0 at the top (highest pitch), column 0 at the start of the note;
// pixel (x, y) has its R, G, B bytes at (y * 512 + x) * 3 + c.
struct MapImage
{
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t> (kMapBytes, 0);

    static constexpr std::size_t indexOf (int x, int y, int channel) noexcept
    {
        return (std::size_t (y) * kMapWidth + std::size_t (x)) * 3 + std::size_t (channel);
    }

    std::uint8_t& at (int x, int y, int channel) { return pixels[indexOf (x, y, channel)]; }
    std::uint8_t at (int x, int y, int channel) const { return pixels[indexOf (x, y, channel)]; }

    bool operator== (const MapImage& other) const { return pixels == other.pixels; }
    bool operator!= (const MapImage& other) const { return pixels != other.pixels; }
};

// A colour function (u, v, seconds) -> R, G, B in 0..1: u = position along the note,
// v = height (0 at the bottom), seconds = u * map length.
using MapFunction = std::function<std::array<float, 3> (float u, float v, float seconds)>;

// Clamps a 0..1 value to a map byte, rounding half away from zero; NaN gives 0.
std::uint8_t toMapByte (float value) noexcept;

// Overwrites every pixel from the colour function, rows top to bottom, columns left to right.
void renderMap (MapImage& map, const MapFunction& function, float lengthSeconds);

} // namespace Zarv
