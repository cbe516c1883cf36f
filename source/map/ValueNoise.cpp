/*
 * Fills a seeded 64 x 64 table of values in [0, 1) with an xorshift generator. It returns a
 * closure that samples the table with smoothstep-weighted bilinear interpolation at three scales
 * and sums them with weights 0.55, 0.3 and 0.15. Lattice indices wrap, so each octave repeats
 * every 64 cells. The closure holds the table through a shared_ptr, and the same seed always gives
 * the same table.
 */
#include "map/ValueNoise.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

namespace Zarv
{
namespace
{
constexpr int kLatticeSize = 64;
// The mask works because the size is a power of two: index & 63 is index mod 64, and negative
// indices wrap too, e.g. -3 gives 61.
constexpr int kLatticeMask = kLatticeSize - 1;
using NoiseTable = std::array<float, kLatticeSize * kLatticeSize>;

constexpr std::uint32_t kSeedMultiplier = 2654435761u; // 0x9E3779B1
// Maps the low 24 bits to [0, 1); the largest value is 16777215 / 16777216.
constexpr float kUnitFrom24Bits = 1.0f / 16777216.0f;

// Octave scales and weights; the weights add up to 1 so the result stays in [0, 1).
constexpr float kOctave2Scale = 2.1f;
constexpr float kOctave3Scale = 4.3f;
constexpr float kOctave1Weight = 0.55f;
constexpr float kOctave2Weight = 0.3f;
constexpr float kOctave3Weight = 0.15f;

std::shared_ptr<const NoiseTable> makeTable (unsigned seed)
{
    auto table = std::make_shared<NoiseTable>();
    // The + 1 keeps seed 0 from starting the xorshift at zero, where it would stay.
    std::uint32_t state = std::uint32_t (seed) * kSeedMultiplier + 1u;
    for (float& entry : *table)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        entry = float (state & 0xFFFFFFu) * kUnitFrom24Bits;
    }
    return table;
}

// Lattice column or row of an already floored coordinate, wrapped to 0..63. Coordinates too
// large for an int (or not finite) are reduced in float first, where the reduction is exact.
int latticeIndex (float floored) noexcept
{
    // Below 2^30 the float converts to int without overflow. Beyond that, fmod by 64 is exact, and
    // an infinity turns into NaN and maps to 0.
    constexpr float kIntSafe = 1073741824.0f; // 2^30
    if (std::fabs (floored) < kIntSafe)
        return static_cast<int> (floored) & kLatticeMask;
    const float reduced = std::fmod (floored, float (kLatticeSize));
    if (std::isnan (reduced))
        return 0;
    return static_cast<int> (reduced) & kLatticeMask;
}

float smoothstep (float f) noexcept
{
    // Has zero slope at 0 and 1, so the interpolation shows no creases along the lattice lines.
    return f * f * (3.0f - 2.0f * f);
}

float latticeNoise (const NoiseTable& table, float x, float y) noexcept
{
    const float floorX = std::floor (x);
    const float floorY = std::floor (y);
    const float wx = smoothstep (x - floorX);
    const float wy = smoothstep (y - floorY);

    const int i0 = latticeIndex (floorX);
    // The neighbour index wraps, so x 63.5 blends column 63 with column 0.
    const int i1 = (i0 + 1) & kLatticeMask;
    const int row0 = latticeIndex (floorY) * kLatticeSize;
    const int row1 = ((latticeIndex (floorY) + 1) & kLatticeMask) * kLatticeSize;

    const float top = table[size_t (row0 + i0)] * (1.0f - wx) + table[size_t (row0 + i1)] * wx;
    const float bottom = table[size_t (row1 + i0)] * (1.0f - wx) + table[size_t (row1 + i1)] * wx;
    return top * (1.0f - wy) + bottom * wy;
}

} // namespace

std::function<float (float x, float y)> valueNoise (unsigned seed)
{
    return [table = makeTable (seed)] (float x, float y)
    {
        return kOctave1Weight * latticeNoise (*table, x, y) +
               kOctave2Weight * latticeNoise (*table, kOctave2Scale * x, kOctave2Scale * y) +
               kOctave3Weight * latticeNoise (*table, kOctave3Scale * x, kOctave3Scale * y);
    };
}

} // namespace Zarv
