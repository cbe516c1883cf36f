/*
 * Fills a MapImage by sampling a colour function at the centre of each pixel and turning each
 * channel into a byte.
 */
#include "map/MapImage.h"

#include <cmath>

namespace Zarv
{
std::uint8_t toMapByte (float value) noexcept
{
    // Written so that NaN falls into the first branch: lroundf (NaN) has no defined result.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // For example, 0.5 gives 127.5, which rounds to 128.
    return static_cast<std::uint8_t> (std::lround (value * 255.0f));
}

void renderMap (MapImage& map, const MapFunction& function, float lengthSeconds)
{
    constexpr float pixelWidth = 1.0f / float (kMapWidth);
    std::uint8_t* out = map.pixels.data();

    for (int y = 0; y < kMapHeight; ++y)
    {
        // Rows are sampled at their centres with v rising upwards: row 0 gives about 0.9987 and
        // row 383 about 0.0013, so v never reaches 0 or 1.
        const float v = 1.0f - (float (y) + 0.5f) / float (kMapHeight);
        for (int x = 0; x < kMapWidth; ++x)
        {
            const float u = (float (x) + 0.5f) * pixelWidth;
            const auto colour = function (u, v, u * lengthSeconds);
            for (const float channel : colour)
                *out++ = toMapByte (channel);
        }
    }
}

} // namespace Zarv
