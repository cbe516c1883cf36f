// The engine's output saturation: unchanged up to 0.7, then a tanh knee that never exceeds 1.
#pragma once

#include <cmath>

namespace Zarv
{
constexpr float kSoftClipKnee = 0.7f;

inline float softClip (float s) noexcept
{
    constexpr float knee = kSoftClipKnee;
    constexpr float span = 0.3f;
    const float magnitude = std::abs (s);
    if (!(magnitude > knee))
        return s;
    return std::copysign (knee + span * std::tanh ((magnitude - knee) / span), s);
}

} // namespace Zarv
