// Machinery shared by the map effects: float working copies, random draws, remaps with bilinear
// sampling, box blur, disk dilate and erode, and the per-pixel runner.
#pragma once

#include "map/MapImage.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Zarv
{
constexpr float kLastColumn = float (kMapWidth - 1);
constexpr float kLastRow = float (kMapHeight - 1);
constexpr float kTwoPi = 6.2831855f;

// Everything one effect call works on. Effects read `src` and write `dst` (both 0..255 floats in
// the map's layout); values of `dst` an effect does not write keep the map's own.
struct EffectContext
{
    std::vector<float> src;
    std::vector<float> dst;
    float amount = 0.0f;
    juce::Point<float> focus;
    // How much wider than tall one map pixel looks on screen.
    float pixelAspect = 1.0f;
    unsigned int seed = 0;
    std::array<float, 3> colour{};
    std::uint32_t randomState = 0;

    EffectContext (const MapImage& map, float amount, juce::Point<float> focus, unsigned int seed,
                   const std::array<float, 3>& colour, float viewAspect);

    // One xorshift step; a uniform value in [0, 1) with 24-bit resolution.
    float nextRandom() noexcept;
};

// The pixel aspect for a view of the given width over height; a view aspect that is not a
// positive finite number counts as 1.
float pixelAspectFor (float viewAspect) noexcept;

// Rounds half away from zero to an int; NaN gives 0 and values far beyond any useful count
// saturate, so a wild amount cannot overflow the conversion.
int roundToCount (float value) noexcept;
// The same, truncating towards zero.
int truncateToCount (float value) noexcept;

// The map byte for a working value: clamped to 0..255, rounded half away from zero; NaN gives 0.
std::uint8_t effectByte (float value) noexcept;

// True only for a point within the map's pixel centres; a NaN coordinate is never inside.
inline bool isInsideMap (float sx, float sy) noexcept
{
    return sx >= 0.0f && sx <= kLastColumn && sy >= 0.0f && sy <= kLastRow;
}

// Bilinear sample of one channel at a point inside the map; at exactly the last column or row
// that edge pixel is read with weight 1.
float sampleBilinear (const std::vector<float>& image, float sx, float sy, int channel) noexcept;

// The same for all three channels of the point at once.
void sampleBilinearPixel (const std::vector<float>& image, float sx, float sy, float* rgb) noexcept;

// Sets every pixel of `dst` to `src` sampled where `sourceOf (x, y)` points, black outside the
// map. Called rows outer, columns inner: effects that draw random numbers inside rely on it.
template<typename SourceOf>
void remap (EffectContext& context, SourceOf&& sourceOf)
{
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x)
        {
            const juce::Point<float> source = sourceOf (float (x), float (y));
            float* rgb = &context.dst[MapImage::indexOf (x, y, 0)];
            if (isInsideMap (source.x, source.y))
                sampleBilinearPixel (context.src, source.x, source.y, rgb);
            else
                rgb[0] = rgb[1] = rgb[2] = 0.0f;
        }
}

// The radius of the round effects around the focus.
inline float radialRadius (float amount) noexcept
{
    return (0.35f * amount + 0.25f) * float (kMapHeight);
}

// A remap around the focus: within the radius, `bend (dx, dy, d, radius)` changes the on-screen
// offset (dx, dy) of length d from the focus; the focus itself and everything outside the radius
// stay where they are.
template<typename Bend>
void radialRemap (EffectContext& context, Bend&& bend)
{
    const float radius = radialRadius (context.amount);
    const float p = context.pixelAspect;
    const juce::Point<float> focus = context.focus;
    remap (context,
           [&] (float x, float y)
           {
               float dx = (x - focus.x) * p;
               float dy = y - focus.y;
               const float d = std::hypot (dx, dy);
               // Written so that a NaN distance leaves the pixel where it is.
               if (!(d > 0.0f && d < radius))
                   return juce::Point<float> (x, y);
               bend (dx, dy, d, radius);
               return juce::Point<float> (dx / p + focus.x, focus.y + dy);
           });
}

// Calls `operation (float* rgb, int x, int y)` on each pixel of `dst`, rows outer, columns inner.
template<typename Operation>
void forEachPixel (EffectContext& context, Operation&& operation)
{
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x)
            operation (&context.dst[MapImage::indexOf (x, y, 0)], x, y);
}

// Three rounds of horizontal then vertical moving averages of radius max(1, round(q / 1.7)),
// each window cut to the map. Returns a new buffer.
std::vector<float> boxBlur (const std::vector<float>& image, float q);

// The disk radius of Thicken and Thin for an amount: 1 for small amounts, 5 at amount 1.
int morphologyRadius (float amount) noexcept;

// Every value of `dst` becomes the largest (dilate) or smallest (erode) `src` value of its channel
// within the disk of the given radius, cut to the map.
void dilate (EffectContext& context, int radius);
void erode (EffectContext& context, int radius);

} // namespace Zarv
