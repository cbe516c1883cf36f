// The engine's output saturation: unchanged up to 0.7, then a tanh knee that never exceeds 1.
#pragma once

#include <cmath>

namespace Zarv
{
inline float softClip (float s) noexcept
{
    constexpr float knee = 0.7f;
    constexpr float span = 0.3f;
    const float magnitude = std::abs (s);
    if (! (magnitude > knee))
        return s;
    return std::copysign (knee + span * std::tanh ((magnitude - knee) / span), s);
}

} // namespace Zarv
