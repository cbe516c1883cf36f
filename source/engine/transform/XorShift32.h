// The small seeded random generator behind the engine's reproducible sounds and waveforms.
#pragma once

#include <cstdint>

namespace Zarv
{
// 32-bit xorshift (13, 17, 5). A given seed always yields the same sequence on every machine;
// a zero state stays zero, so seeds are chosen to avoid it.
struct XorShift32
{
    std::uint32_t state;

    std::uint32_t nextBits() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // A uniform value in [0, 1) from the low 24 bits of the next state.
    double nextUniform() noexcept
    {
        constexpr double kTwoToMinus24 = 1.0 / 16777216.0;
        return double (nextBits() & 0xFFFFFFu) * kTwoToMinus24;
    }
};

} // namespace Zarv
