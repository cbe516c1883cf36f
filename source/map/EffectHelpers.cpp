/*
 * Implements the shared effect machinery: the context takes a float copy of the map, effects read
 * src and write dst, and the dispatcher later turns dst back into bytes with effectByte. The box
 * blur runs three rounds of separable moving averages built on prefix sums, so its cost does not
 * grow with the radius. Dilate and erode scan a precomputed list of disk offsets for every value,
 * so their cost grows with the disk's area. Random draws come from a per-call xorshift state
 * derived from the call's seed.
 */
#include "map/EffectHelpers.h"

#include <algorithm>

namespace Zarv
{
namespace
{
// The map's own shape, 512 / 384, as a single-precision value.
constexpr float kMapAspect = 1.3333334f;

// Far beyond any count an effect needs (shards, dots, slices, radii) yet safe to convert.
constexpr float kCountLimit = 1048576.0f;

// The random state of one effect call; the multiplier and increment exceed int, so this is
// unsigned 32-bit arithmetic throughout.
std::uint32_t randomStateFor (unsigned int seed) noexcept
{
    // Unsigned arithmetic wraps modulo 2^32, so every seed maps to a defined state and equal seeds
    // give equal sequences.
    return std::uint32_t (seed) * 747796405u + 2891336453u;
}

std::vector<float> toFloats (const MapImage& map)
{
    // Each byte 0..255 converts to a float exactly, keeping the same interleaved layout.
    return std::vector<float> (map.pixels.begin(), map.pixels.end());
}

float clampToCountRange (float value) noexcept
{
    // value == value is false only for NaN, which std::clamp would pass through unchanged;
    // infinities clamp to ±kCountLimit, which fits in int.
    if (!(value == value))
        return 0.0f;
    return std::clamp (value, -kCountLimit, kCountLimit);
}

// One moving-average pass along `count` samples `stride` apart, window radius `radius`, cut at
// both ends. `prefix` is scratch space of count + 1 entries.
void averageLine (const float* in, float* out, int count, std::size_t stride, int radius,
                  std::vector<double>& prefix)
{
    // Prefix sums in double make each window sum the difference of two entries, so a pass costs
    // one step per sample whatever the radius.
    prefix[0] = 0.0;
    for (int i = 0; i < count; ++i)
        prefix[std::size_t (i) + 1] = prefix[std::size_t (i)] + double (in[std::size_t (i) * stride]);

    for (int i = 0; i < count; ++i)
    {
        // Near the ends the window shrinks and the divisor shrinks with it: with radius 2, sample
        // 0 averages samples 0 to 2, which is three values, not five.
        const int low = std::max (0, i - radius);
        const int high = std::min (count - 1, i + radius);
        const double sum = prefix[std::size_t (high) + 1] - prefix[std::size_t (low)];
        out[std::size_t (i) * stride] = float (sum / double (high - low + 1));
    }
}

void horizontalPass (const std::vector<float>& in, std::vector<float>& out, int radius,
                     std::vector<double>& prefix)
{
    for (int y = 0; y < kMapHeight; ++y)
        for (int c = 0; c < 3; ++c)
        {
            const std::size_t start = MapImage::indexOf (0, y, c);
            // Stride 3 steps to the same channel of the next pixel along the row.
            averageLine (in.data() + start, out.data() + start, kMapWidth, 3, radius, prefix);
        }
}

// Runs down all columns at once, row by row, so that memory is read in order.
void verticalPass (const std::vector<float>& in, std::vector<float>& out, int radius,
                   std::vector<double>& columnPrefix)
{
    constexpr std::size_t kRowValues = std::size_t (kMapWidth) * 3;
    // columnPrefix holds kMapHeight + 1 rows of prefix sums, one per value of a map row. Its first
    // row is zero, so a window starting at row 0 subtracts nothing.
    std::fill (columnPrefix.begin(), columnPrefix.begin() + std::ptrdiff_t (kRowValues), 0.0);
    for (std::size_t y = 0; y < std::size_t (kMapHeight); ++y)
        for (std::size_t k = 0; k < kRowValues; ++k)
            columnPrefix[(y + 1) * kRowValues + k] =
                columnPrefix[y * kRowValues + k] + double (in[y * kRowValues + k]);

    for (int y = 0; y < kMapHeight; ++y)
    {
        // With radius 3, row 0 averages rows 0 to 3 (count 4), while a row far from both edges
        // averages seven.
        const std::size_t low = std::size_t (std::max (0, y - radius));
        const std::size_t high = std::size_t (std::min (kMapHeight - 1, y + radius));
        const double count = double (high - low + 1);
        for (std::size_t k = 0; k < kRowValues; ++k)
            out[std::size_t (y) * kRowValues + k] = float (
                (columnPrefix[(high + 1) * kRowValues + k] - columnPrefix[low * kRowValues + k]) / count);
    }
}

// Offsets (dx, dy) with dx² + dy² <= radius², rows outer.
std::vector<juce::Point<int>> diskOffsets (int radius)
{
    std::vector<juce::Point<int>> offsets;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= radius * radius)
                offsets.emplace_back (dx, dy);
    return offsets;
}

template<typename Pick>
void diskExtreme (EffectContext& context, int radius, float start, Pick pick)
{
    // A disk this wide already covers the whole map from any pixel.
    constexpr int kWholeMapRadius = kMapWidth + kMapHeight;
    // The clamp keeps the offset list bounded for huge radii and keeps radius * radius inside int;
    // a negative radius becomes 0, which is the centre only.
    const auto offsets = diskOffsets (std::clamp (radius, 0, kWholeMapRadius));

    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x)
            for (int c = 0; c < 3; ++c)
            {
                float extreme = start;
                for (const auto& offset : offsets)
                {
                    const int sx = x + offset.x;
                    const int sy = y + offset.y;
                    // Offsets that land outside the map are skipped rather than read as black; the
                    // centre offset is always inside, so every result comes from a real src value.
                    if (sx >= 0 && sx < kMapWidth && sy >= 0 && sy < kMapHeight)
                        extreme = pick (extreme, context.src[MapImage::indexOf (sx, sy, c)]);
                }
                context.dst[MapImage::indexOf (x, y, c)] = extreme;
            }
}

} // namespace

// dst is copied from src in the initialiser list. This works only because src is declared before
// dst in EffectContext; reordering those members would copy src before it is constructed.
EffectContext::EffectContext (const MapImage& map, float amountToUse, juce::Point<float> focusPoint,
                              unsigned int seedToUse, const std::array<float, 3>& colourToUse,
                              float viewAspect)
    : src (toFloats (map))
    , dst (src)
    , amount (amountToUse)
    , focus (focusPoint)
    , pixelAspect (pixelAspectFor (viewAspect))
    , seed (seedToUse)
    , colour (colourToUse)
    , randomState (randomStateFor (seedToUse))
{
}

float EffectContext::nextRandom() noexcept
{
    // A zero state would stay zero forever, while a nonzero state never becomes zero under these
    // shifts and xors.
    randomState ^= randomState << 13;
    randomState ^= randomState >> 17;
    randomState ^= randomState << 5;
    // The low 24 bits scaled by 2^-24 are exact in float; the largest, 16777215, gives just under
    // 1.
    return float (randomState & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

float pixelAspectFor (float viewAspect) noexcept
{
    const bool usable = std::isfinite (viewAspect) && viewAspect > 0.0f;
    // The generated-map aspect 828 / 772 ≈ 1.0725 gives about 0.804, so one map pixel looks about
    // 0.8 times as wide as it is tall.
    return (usable ? viewAspect : 1.0f) / kMapAspect;
}

int roundToCount (float value) noexcept
{
    // std::round rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int (std::round (clampToCountRange (value)));
}

int truncateToCount (float value) noexcept
{
    return int (clampToCountRange (value));
}

std::uint8_t effectByte (float value) noexcept
{
    // Written as !(value > 0) so that NaN, zero and negatives all give 0.
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    return std::uint8_t (std::lround (value));
}

namespace
{
struct BilinearCell
{
    std::size_t topLeft;
    float fx, fy;
};

// Expects a point inside the map, as isInsideMap checks, so int() truncation equals floor. At sx =
// 511, x0 is 510 and fx is 1, so only column 511 carries weight.
BilinearCell bilinearCell (float sx, float sy) noexcept
{
    // The last column and row are read as the far corner of the cell before them.
    const int x0 = std::min (int (sx), kMapWidth - 2);
    const int y0 = std::min (int (sy), kMapHeight - 2);
    return {MapImage::indexOf (x0, y0, 0), sx - float (x0), sy - float (y0)};
}

float interpolate (const float* topLeft, const BilinearCell& cell) noexcept
{
    // kRight steps one pixel right in the same channel, and kDown steps one row down.
    constexpr std::size_t kRight = 3;
    constexpr std::size_t kDown = std::size_t (kMapWidth) * 3;
    return (topLeft[0] * (1.0f - cell.fx) + topLeft[kRight] * cell.fx) * (1.0f - cell.fy) +
           (topLeft[kDown] * (1.0f - cell.fx) + topLeft[kDown + kRight] * cell.fx) * cell.fy;
}

} // namespace

float sampleBilinear (const std::vector<float>& image, float sx, float sy, int channel) noexcept
{
    const BilinearCell cell = bilinearCell (sx, sy);
    return interpolate (&image[cell.topLeft + std::size_t (channel)], cell);
}

void sampleBilinearPixel (const std::vector<float>& image, float sx, float sy, float* rgb) noexcept
{
    const BilinearCell cell = bilinearCell (sx, sy);
    for (std::size_t c = 0; c < 3; ++c)
        rgb[c] = interpolate (&image[cell.topLeft + c], cell);
}

// q = 17 gives radius 10. result starts as the input so the first pass reads it; scratch and both
// prefix buffers are allocated once and reused by all six passes.
std::vector<float> boxBlur (const std::vector<float>& image, float q)
{
    // Windows wider than the map average whole lines already.
    const int radius = std::clamp (roundToCount (q / 1.7f), 1, kMapWidth);
    std::vector<float> result (image);
    std::vector<float> scratch (image.size());
    std::vector<double> rowPrefix (std::size_t (kMapWidth) + 1);
    std::vector<double> columnPrefix ((std::size_t (kMapHeight) + 1) * std::size_t (kMapWidth) * 3);

    // Three box passes in a row approximate a Gaussian blur.
    for (int round = 0; round < 3; ++round)
    {
        horizontalPass (result, scratch, radius, rowPrefix);
        verticalPass (scratch, result, radius, columnPrefix);
    }
    return result;
}

// Amount 0 gives 1 and amount 1 gives 5; amount -1 gives round(-4) + 1 = -3, which is raised to 1.
int morphologyRadius (float amount) noexcept
{
    // At least the pixel and its four neighbours, also for negative amounts.
    return std::max (1, roundToCount (4.0f * amount) + 1);
}

void dilate (EffectContext& context, int radius)
{
    // Dilate starts from 0 and erode from 255, the smallest and largest byte values, so the first
    // in-map sample always replaces the start value.
    diskExtreme (context, radius, 0.0f, [] (float a, float b) { return std::max (a, b); });
}

void erode (EffectContext& context, int radius)
{
    diskExtreme (context, radius, 255.0f, [] (float a, float b) { return std::min (a, b); });
}

} // namespace Zarv
