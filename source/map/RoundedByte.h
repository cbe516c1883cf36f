// Storing a computed colour value back into a map byte, as every painting operation does.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Zarv
{
// Clamps a 0..255 value and rounds it half away from zero into the byte. A NaN leaves the
// byte as it was, so a bad parameter can never blacken or whiten a pixel by accident.
inline void storeRoundedByte (std::uint8_t& byte, float value) noexcept
{
    if (std::isnan (value))
        return;
    byte = static_cast<std::uint8_t> (std::lround (std::clamp (value, 0.0f, 255.0f)));
}

} // namespace Zarv
