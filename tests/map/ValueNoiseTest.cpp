/*
 * Checks the library's value noise against an independent model built in this file. The model
 * fills a 64 by 64 lattice with a xorshift sequence seeded from the seed, interpolates each cell
 * with smoothstep weights, and sums three octaves. The first test compares exact floats at fixed
 * points for several seeds. The others check the first table entry, wrap-around at negative
 * coordinates, seeding and copies, range and continuity, an all-zero state, and huge or non-finite
 * input.
 */
#include "map/ValueNoise.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// An independent model of the noise: the same lattice, wrapped with a positive modulo.
struct ReferenceNoise
{
    std::array<float, 4096> table{};

    explicit ReferenceNoise (unsigned seed)
    {
        // Unsigned arithmetic wraps modulo 2^32; seed 0 gives state 1.
        std::uint32_t s = std::uint32_t (seed) * 0x9E3779B1u + 1u;
        for (auto& entry : table)
        {
            // The state advances before each entry is written, so entry 0 already comes from one
            // xorshift step.
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            // The low 24 bits divided by 2^24 give values in [0, 1): the largest is 16777215 /
            // 16777216.
            entry = float (s & 0xFFFFFFu) / 16777216.0f;
        }
    }

    float at (long column, long row) const
    {
        // Adding 64 after the first modulo keeps negative indices in range: column -1 gives -1 %
        // 64 = -1, then 63.
        const long c = ((column % 64) + 64) % 64;
        const long r = ((row % 64) + 64) % 64;
        return table[std::size_t (r * 64 + c)];
    }

    float octave (float x, float y) const
    {
        // Floor rather than truncation, so -0.5 falls in cell -1 with fraction 0.5 instead of cell
        // 0.
        const long i = long (std::floor (x));
        const long j = long (std::floor (y));
        const float fx = x - std::floor (x);
        const float fy = y - std::floor (y);
        // The smoothstep weight 3f² - 2f³ has zero slope at whole coordinates, so values join
        // smoothly across cells; f = 0.5 gives 0.5.
        const float wx = fx * fx * (3.0f - 2.0f * fx);
        const float wy = fy * fy * (3.0f - 2.0f * fy);
        const float top = at (i, j) * (1.0f - wx) + at (i + 1, j) * wx;
        const float bottom = at (i, j + 1) * (1.0f - wx) + at (i + 1, j + 1) * wx;
        return top * (1.0f - wy) + bottom * wy;
    }

    float operator() (float x, float y) const
    {
        // The octave weights sum to 1, so the result stays within the [0, 1) range of the table.
        return 0.55f * octave (x, y) + 0.3f * octave (2.1f * x, 2.1f * y) +
               0.15f * octave (4.3f * x, 4.3f * y);
    }
};

struct Point
{
    float x, y;
};

// Points at and past 64 and below 0 exercise the wrap; the last point's coordinates exceed the int
// range.
constexpr Point kPoints[] = {
    {0.0f, 0.0f},   {0.25f, 0.75f},    {10.3f, 5.9f},     {63.5f, 0.0f},
    {64.0f, 0.0f},  {64.25f, 0.75f},   {127.9f, 200.1f},  {-0.5f, 0.0f},
    {-1.0f, -1.0f}, {-0.25f, -63.75f}, {-64.5f, 12.0f},   {-1000.7f, 333.3f},
    {5.0f, 0.5f},   {0.5f, 64.5f},     {3.0e9f, -5.0e9f}, // beyond the range of int
};

TEST (ValueNoise, MatchesTheWrappedLatticeModelEverywhere)
{
    for (const unsigned seed : {0u, 1u, 12345u, 0xFFFFFFFFu})
    {
        const auto noise = Zarv::valueNoise (seed);
        const ReferenceNoise reference (seed);
        for (const auto& p : kPoints)
            EXPECT_EQ (noise (p.x, p.y), reference (p.x, p.y))
                << "seed " << seed << " at " << p.x << ", " << p.y;
    }
}

TEST (ValueNoise, FirstTableValueComesFromTheFirstAdvancedState)
{
    // Seed 0: state 1, one xorshift step gives 0x42021. At the origin every octave reads entry 0.
    const float entry0 = float (0x42021) / 16777216.0f;
    EXPECT_FLOAT_EQ (Zarv::valueNoise (0u) (0.0f, 0.0f), entry0);
}

TEST (ValueNoise, NegativeCoordinatesWrapToTheLastColumn)
{
    const ReferenceNoise reference (7u);
    // Halfway between column 63 and column 0 of row 0 in the first octave.
    EXPECT_FLOAT_EQ (reference.octave (-0.5f, 0.0f), 0.5f * reference.table[63] + 0.5f * reference.table[0]);
    const auto noise = Zarv::valueNoise (7u);
    EXPECT_EQ (noise (-0.5f, 0.0f), reference (-0.5f, 0.0f));
}

TEST (ValueNoise, SameSeedSameFunctionAndCopiesShareTheTable)
{
    const auto a = Zarv::valueNoise (99u);
    const auto b = Zarv::valueNoise (99u);
    const auto other = Zarv::valueNoise (100u);
    auto copy = a;
    bool anyDifferent = false;
    for (const auto& p : kPoints)
    {
        EXPECT_EQ (a (p.x, p.y), b (p.x, p.y));
        EXPECT_EQ (copy (p.x, p.y), a (p.x, p.y));
        anyDifferent = anyDifferent || other (p.x, p.y) != a (p.x, p.y);
    }
    EXPECT_TRUE (anyDifferent);
}

TEST (ValueNoise, StaysInTheUnitRangeAndIsContinuous)
{
    const auto noise = Zarv::valueNoise (4242u);
    for (int i = -400; i < 400; ++i)
    {
        const float x = float (i) * 0.173f;
        const float y = float (i) * -0.091f + 3.0f;
        const float value = noise (x, y);
        ASSERT_GE (value, 0.0f);
        ASSERT_LT (value, 1.0f);
        // A step of 1e-3 may change the value by at most 0.05.
        ASSERT_NEAR (noise (x + 1e-3f, y), value, 0.05f);
    }
}

TEST (ValueNoise, SeedWithZeroStartingStateGivesZeroEverywhere)
{
    // 4050964655 * 0x9E3779B1 + 1 is 0 modulo 2^32, and xorshift keeps 0 at 0.
    const auto noise = Zarv::valueNoise (4050964655u);
    for (const auto& p : kPoints)
        EXPECT_EQ (noise (p.x, p.y), 0.0f);
}

TEST (ValueNoise, HugeAndNonFiniteCoordinatesAreSafe)
{
    const auto noise = Zarv::valueNoise (3u);
    for (const float x : {3.0e9f, -3.0e9f, 1.0e30f, std::numeric_limits<float>::max()})
    {
        const float value = noise (x, 1.5f);
        // A coordinate this large may give NaN; any finite result must stay in the unit range.
        EXPECT_TRUE (std::isnan (value) || (value >= 0.0f && value < 1.0f)) << x;
    }
    EXPECT_TRUE (std::isnan (noise (std::numeric_limits<float>::quiet_NaN(), 0.0f)));
    EXPECT_TRUE (std::isnan (noise (std::numeric_limits<float>::infinity(), 0.0f)));
}

} // namespace
