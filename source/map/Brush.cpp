#include "map/Brush.h"

#include "map/RoundedByte.h"

#include <algorithm>
#include <cmath>

namespace Zarv
{
namespace
{
// The smallest radius keeps even a tiny brush covering the pixel under its centre.
constexpr float kMinBrushRadius = 0.5f;
// One dab moves a pixel only part of the way, so repeated dabs build up paint smoothly;
// Add brightens quickly, so it gets a gentler share.
constexpr float kDabStrength = 0.6f;
constexpr float kAddDabStrength = 0.35f;
// The full-strength core never quite reaches the rim, so even a hard brush is anti-aliased.
constexpr float kCoreFraction = 0.98f;

float blendTarget (int blend, float target, float current)
{
    switch (blend)
    {
        case kBlendAdd:
            return std::min (target + current, 255.0f);
        case kBlendLighten:
            return std::max (target, current);
        case kBlendMultiply:
            return target * current / 255.0f;
        case kBlendDarken:
            return std::min (target, current);
        case kBlendDifference:
            return std::abs (current - target);
        default:
            return target;
    }
}

// Inclusive span of rows or columns the dab may touch, cut to 0..last; empty when first > last.
struct Span
{
    int first, last;
};

Span dabSpan (float centre, float radius, int last)
{
    const float low = std::max (0.0f, std::floor (centre - radius));
    const float high = std::min (float (last), std::ceil (centre + radius));
    if (!(low <= high))
        return {1, 0};
    return {int (low), int (high)};
}

} // namespace

void paintDab (MapImage& map, const Brush& brush, float x, float y)
{
    if (!std::isfinite (x) || !std::isfinite (y))
        return;

    const float rx = std::max (kMinBrushRadius, brush.radiusX);
    const float ry = std::max (kMinBrushRadius, brush.radiusY);
    const bool add = brush.blend == kBlendAdd && !brush.erase;
    const float strength = brush.opacity * (add ? kAddDabStrength : kDabStrength);

    std::array<float, 3> target{};
    if (!brush.erase)
        for (int c = 0; c < 3; ++c)
            target[size_t (c)] = brush.colour[size_t (c)] * 255.0f;

    const Span rows = dabSpan (y, ry, kMapHeight - 1);
    const Span columns = dabSpan (x, rx, kMapWidth - 1);
    const float core = (1.0f - brush.softness) * kCoreFraction;

    for (int i = rows.first; i <= rows.last; ++i)
    {
        for (int j = columns.first; j <= columns.last; ++j)
        {
            const float u = (float (j) + 0.5f - x) / rx;
            const float v = (float (i) + 0.5f - y) / ry;
            const float d = std::sqrt (u * u + v * v);
            if (d >= 1.0f)
                continue;
            const float weight = d <= core ? strength : (1.0f - (d - core) / (1.0f - core)) * strength;
            if (!std::isfinite (weight))
                continue;

            for (int c = 0; c < 3; ++c)
            {
                std::uint8_t& byte = map.at (j, i, c);
                const float current = byte;
                const float wanted =
                    brush.erase ? 0.0f : blendTarget (brush.blend, target[size_t (c)], current);
                storeRoundedByte (byte, current + (wanted - current) * weight);
            }
        }
    }
}

} // namespace Zarv
