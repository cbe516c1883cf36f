// The shape effects (brightness and outlines within each channel), the colour effects (shapes
// moved between the channels, that is between the oscillators) and the whole-map effects.
#include "map/EffectRoutines.h"

#include <algorithm>
#include <cmath>

namespace Zarv
{
namespace
{
// The full channel value; the routines scale their 0..1 maths (levels, thresholds, the glow blend,
// the fill colour) up to it.
constexpr float kFull = 255.0f;

// Sets every value of `dst` from `src` and the blurred `blurred` at the same place.
template<typename Combine>
void combineWithBlur (EffectContext& context, const std::vector<float>& blurred, Combine combine)
{
    // Walks dst by flat index, so src and blurred must be at least as long. combine gets the
    // source value and the blurred value from the same place.
    for (std::size_t k = 0; k < context.dst.size(); ++k)
        context.dst[k] = combine (context.src[k], blurred[k]);
}

//============================================================================== Shape

void blur (EffectContext& context)
{
    // The size passed to boxBlur grows from 1 at amount 0 to 11 at amount 1.
    context.dst = boxBlur (context.src, 10.0f * context.amount + 1.0f);
}

// Unsharp mask: each value moves away from a small blur of itself by 2.5 times amount times the
// difference. For example v 100, b 80 and amount 1 give 100 + 20 * 2.5 = 150, and nothing in this
// lambda clamps it.
void sharpen (EffectContext& context)
{
    const float a = context.amount;
    combineWithBlur (context, boxBlur (context.src, 3.0f),
                     [a] (float v, float b) { return v + (v - b) * 2.5f * a; });
}

// A screen-like lift toward kFull, driven by a wide blur of size 6 to 16. A blurred value of 0
// leaves v unchanged. At amount 1 a blurred value of 170 makes max(0, 255 - 255) zero, so the
// result is kFull whatever v was.
void glow (EffectContext& context)
{
    const float a = context.amount;
    combineWithBlur (context, boxBlur (context.src, 10.0f * a + 6.0f),
                     [a] (float v, float b)
                     { return kFull - std::max (0.0f, kFull - 1.5f * a * b) * (kFull - v) / kFull; });
}

// Takes the Sobel gradient of each channel on its own and crossfades it with the source by amount.
// The loops skip the outer ring of pixels so every 3 x 3 read stays on the map, and that ring is
// not written here.
void edges (EffectContext& context)
{
    const float a = context.amount;
    for (int y = 1; y < kMapHeight - 1; ++y)
        for (int x = 1; x < kMapWidth - 1; ++x)
            for (int c = 0; c < 3; ++c)
            {
                const auto s = [&] (int i, int j) { return context.src[MapImage::indexOf (i, j, c)]; };
                // gx is the right column minus the left column and gy (below) the lower row minus
                // the upper row, each with its middle entry counted twice.
                const float gx = s (x + 1, y - 1) + 2.0f * s (x + 1, y) + s (x + 1, y + 1) -
                                 s (x - 1, y - 1) - 2.0f * s (x - 1, y) - s (x - 1, y + 1);
                const float gy = s (x - 1, y + 1) + 2.0f * s (x, y + 1) + s (x + 1, y + 1) -
                                 s (x - 1, y - 1) - 2.0f * s (x, y - 1) - s (x + 1, y - 1);
                // The magnitude is capped at kFull before mixing: amount 0.5, source 100 and a
                // magnitude of 400 give 50 + 127.5 = 177.5.
                context.dst[MapImage::indexOf (x, y, c)] =
                    (1.0f - a) * s (x, y) + std::min (std::hypot (gx, gy), kFull) * a;
            }
}

void thicken (EffectContext& context)
{
    dilate (context, morphologyRadius (context.amount));
}

void thin (EffectContext& context)
{
    erode (context, morphologyRadius (context.amount));
}

void posterise (EffectContext& context)
{
    // Two levels at least: one level would divide by zero.
    const int levels = std::max (2, roundToCount ((1.0f - context.amount) * 6.0f) + 2);
    // steps is the number of gaps between levels, and each channel snaps to the nearest evenly
    // spaced level from 0 to kFull. For example, with 3 levels, 100 / 255 * 2 = 0.78 rounds to 1,
    // giving 127.5.
    const float steps = float (levels - 1);
    forEachPixel (context,
                  [steps] (float* rgb, int, int)
                  {
                      for (int c = 0; c < 3; ++c)
                          rgb[c] = std::round (rgb[c] / kFull * steps) / steps * kFull;
                  });
}

void threshold (EffectContext& context)
{
    // Values equal to the level go up, so at amount 0 every channel that is not negative becomes
    // kFull.
    const float level = kFull * context.amount;
    forEachPixel (context,
                  [level] (float* rgb, int, int)
                  {
                      for (int c = 0; c < 3; ++c)
                          rgb[c] = rgb[c] >= level ? kFull : 0.0f;
                  });
}

void invert (EffectContext& context)
{
    // Crossfades v with kFull - v: amount 1 inverts fully, and amount 0.5 puts every value at
    // 127.5.
    const float a = context.amount;
    forEachPixel (context,
                  [a] (float* rgb, int, int)
                  {
                      for (int c = 0; c < 3; ++c)
                          rgb[c] = rgb[c] + (kFull - 2.0f * rgb[c]) * a;
                  });
}

void grain (EffectContext& context)
{
    const float a = context.amount;
    forEachPixel (context,
                  [&context, a] (float* rgb, int, int)
                  {
                      // One draw per pixel, in runner order.
                      const float g = 1.0f - context.nextRandom() * a;
                      // One factor serves all three channels, so grain darkens without tinting.
                      // For draws in 0..1 the factor lies between 1 - amount and 1.
                      for (int c = 0; c < 3; ++c)
                          rgb[c] *= g;
                  });
}

void sparkle (EffectContext& context)
{
    constexpr int kDotReach = 3;
    // Each dot takes four draws in this order (column, row, channel, width), so the count and the
    // order fix the picture for a given random state.
    const int count = truncateToCount (900.0f * context.amount);
    for (int dot = 0; dot < count; ++dot)
    {
        const int px = int (context.nextRandom() * float (kMapWidth));
        const int py = int (context.nextRandom() * float (kMapHeight));
        // The min keeps the channel at 2 even if the scaled draw reaches 3.
        const int channel = std::min (int (context.nextRandom() * 3.0f), 2);
        const float sigma = context.nextRandom() * 2.5f + 1.0f;

        for (int dy = -kDotReach; dy <= kDotReach; ++dy)
            for (int dx = -kDotReach; dx <= kDotReach; ++dx)
            {
                const int x = px + dx;
                const int y = py + dy;
                if (x < 0 || x >= kMapWidth || y < 0 || y >= kMapHeight)
                    continue;
                // A Gaussian of width sigma, 255 at the centre; with sigma 1, a pixel 3 away gets
                // exp(-9) * 255, about 0.03. Taking the max keeps overlapping dots from adding up.
                const float value = std::exp (-float (dx * dx + dy * dy) / (sigma * sigma)) * kFull;
                float& target = context.dst[MapImage::indexOf (x, y, channel)];
                target = std::max (target, value);
            }
    }
}

void fadeHighs (EffectContext& context)
{
    const float exponent = 2.0f * context.amount;
    forEachPixel (context,
                  [exponent] (float* rgb, int, int y)
                  {
                      // gain is (y / height)^(2 * amount). Row 0 goes to 0 for any amount above 0,
                      // the middle row keeps 0.25 at amount 1, and amount 0 gives pow(..., 0) = 1
                      // everywhere.
                      const float gain = std::pow (float (y) / float (kMapHeight), exponent);
                      for (int c = 0; c < 3; ++c)
                          rgb[c] *= gain;
                  });
}

//============================================================================== Colour

void rotate (EffectContext& context)
{
    // std::rotate with rgb + 2 as the new first element turns (r, g, b) into (b, r, g).
    forEachPixel (context, [] (float* rgb, int, int) { std::rotate (rgb, rgb + 2, rgb + 3); });
}

void swapRedBlue (EffectContext& context)
{
    forEachPixel (context, [] (float* rgb, int, int) { std::swap (rgb[0], rgb[2]); });
}

void split (EffectContext& context)
{
    constexpr int kRed = 0, kBlue = 2;
    // Red reads from shift pixels to the right and blue from shift pixels to the left, up to 40 at
    // amount 1. Samples off the map give 0, and green is not written here.
    const float shift = 40.0f * context.amount;
    const auto sampleRow = [&context] (float sx, int y, int channel)
    { return isInsideMap (sx, float (y)) ? sampleBilinear (context.src, sx, float (y), channel) : 0.0f; };

    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x)
        {
            context.dst[MapImage::indexOf (x, y, kRed)] = sampleRow (float (x) + shift, y, kRed);
            context.dst[MapImage::indexOf (x, y, kBlue)] = sampleRow (float (x) - shift, y, kBlue);
        }
}

// Sets each channel to `move (value, mean of the pixel's three channels)`.
template<typename Move>
void moveAroundMean (EffectContext& context, Move move)
{
    forEachPixel (context,
                  [move] (float* rgb, int, int)
                  {
                      // The mean is taken before the loop overwrites any channel, so all three
                      // move around the same original mean.
                      const float mean = (rgb[0] + rgb[1] + rgb[2]) / 3.0f;
                      for (int c = 0; c < 3; ++c)
                          rgb[c] = move (rgb[c], mean);
                  });
}

void unify (EffectContext& context)
{
    const float a = context.amount;
    moveAroundMean (context, [a] (float v, float mean) { return v + (mean - v) * a; });
}

void separate (EffectContext& context)
{
    const float a = context.amount;
    // Pushes the channels away from the mean by 1.5 * amount: (200, 100, 0) at amount 1 becomes
    // (350, 100, -150), with no clamp here.
    moveAroundMean (context, [a] (float v, float mean) { return v + 1.5f * a * (v - mean); });
}

//============================================================================== Map

void fill (EffectContext& context)
{
    // The colour components are scaled by kFull, so a component of 1 gives the full channel value.
    const auto colour = context.colour;
    forEachPixel (context,
                  [colour] (float* rgb, int, int)
                  {
                      for (int c = 0; c < 3; ++c)
                          rgb[c] = colour[std::size_t (c)] * kFull;
                  });
}

void clear (EffectContext& context)
{
    std::fill (context.dst.begin(), context.dst.end(), 0.0f);
}

} // namespace

// The list is built once, on the first call, as a function-local static whose initialisation C++
// makes thread-safe. The returned reference stays valid for the program's life.
const std::vector<NamedEffectRoutine>& shapeColourAndMapRoutines()
{
    static const std::vector<NamedEffectRoutine> routines{
        {"Blur", blur},           {"Sharpen", sharpen},      {"Glow", glow},
        {"Edges", edges},         {"Thicken", thicken},      {"Thin", thin},
        {"Posterise", posterise}, {"Threshold", threshold},  {"Invert", invert},
        {"Grain", grain},         {"Sparkle", sparkle},      {"Fade highs", fadeHighs},
        {"Rotate", rotate},       {"Swap R/B", swapRedBlue}, {"Split", split},
        {"Unify", unify},         {"Separate", separate},    {"Fill", fill},
        {"Clear", clear},
    };
    return routines;
}

} // namespace Zarv
