// The warp effects (pixels moved around the map, mostly about the focus) and the time effects
// (pixels moved or weighted along the note).
#include "map/EffectRoutines.h"
#include "map/ValueNoise.h"

#include <algorithm>
#include <cmath>

namespace Zarv
{
namespace
{
using Point = juce::Point<float>;

// The width of one column as a fraction of the row, turning a column into a 0..1 position.
constexpr float kColumnStep = 1.0f / float (kMapWidth);

// fmod keeps the sign, so -1 counts as odd, and it works on floats past int range. A non-whole
// value such as 2.5 also counts as odd.
bool isOdd (float wholeNumber) noexcept
{
    return std::fmod (wholeNumber, 2.0f) != 0.0f;
}

//============================================================================== Warp

void twirl (EffectContext& context)
{
    const float a = context.amount;
    radialRemap (context,
                 [a] (float& dx, float& dy, float d, float radius)
                 {
                     // The turn is 5 * amount * (1 - d / radius)^2 radians: largest at d 0 and
                     // zero at the radius.
                     const float rest = 1.0f - d / radius;
                     const float angle = 5.0f * a * (rest * rest);
                     const float c = std::cos (angle);
                     const float s = std::sin (angle);
                     const float turnedX = dx * c - dy * s;
                     dy = dx * s + dy * c;
                     dx = turnedX;
                 });
}

// Scales the offset from the focus by (d / radius)^exponent.
void scaleRadially (EffectContext& context, float exponent)
{
    radialRemap (context,
                 [exponent] (float& dx, float& dy, float d, float radius)
                 {
                     // For example, with d / radius 0.25, exponent 1.6 gives k about 0.11 and
                     // exponent -0.6 gives about 2.3.
                     const float k = std::pow (d / radius, exponent);
                     dx *= k;
                     dy *= k;
                 });
}

void glob (EffectContext& context)
{
    // Glob passes a positive exponent and Pinch a negative one, each scaling with amount.
    scaleRadially (context, 1.6f * context.amount);
}

void pinch (EffectContext& context)
{
    scaleRadially (context, -0.6f * context.amount);
}

void ripple (EffectContext& context)
{
    // Time moves with the row and pitch with the column, so each sine is needed once per line.
    constexpr float kWavesDown = 4.0f;
    constexpr float kWavesAlong = 5.0f;
    const float a = context.amount;
    // Row y shifts the read position along x by up to 10 * amount, with four waves down the map.
    // Column x shifts it along y by up to 18 * amount, with five waves across.
    std::vector<float> timeShiftOfRow (kMapHeight), pitchShiftOfColumn (kMapWidth);
    for (int y = 0; y < kMapHeight; ++y)
        timeShiftOfRow[std::size_t (y)] =
            10.0f * a * std::sin (float (y) / float (kMapHeight) * kTwoPi * kWavesDown);
    for (int x = 0; x < kMapWidth; ++x)
        pitchShiftOfColumn[std::size_t (x)] =
            18.0f * a * std::sin (float (x) * kColumnStep * kTwoPi * kWavesAlong);

    remap (context, [&] (float x, float y)
           { return Point (x + timeShiftOfRow[std::size_t (y)], y + pitchShiftOfColumn[std::size_t (x)]); });
}

// A cell of the Shatter pattern: its centre in map pixels, and the offset subtracted from a
// pixel's position when sampling.
struct Shard
{
    float centreX, centreY, offsetX, offsetY;
};

std::vector<Shard> drawShards (EffectContext& context)
{
    const float a = context.amount;
    const float p = context.pixelAspect;
    const int count = roundToCount (40.0f * a) + 6;
    std::vector<Shard> shards;
    for (int i = 0; i < count; ++i)
    {
        // The draws are taken in this order, shard after shard.
        const float angle = context.nextRandom() * kTwoPi;
        // Taking the square root of the draw spreads the centres evenly over the disc's area
        // instead of bunching them at the focus.
        const float radiusFraction = std::sqrt (context.nextRandom());
        const float s = std::sin (angle);
        const float c = std::cos (angle);
        const float r = float (kMapHeight) * radiusFraction * 0.9f;
        Shard shard;
        // Dividing by pixelAspect matches shatter multiplying x distances by it. The disc of
        // centres, up to 0.9 of the map height across each way from the focus, is therefore round
        // in those units.
        shard.centreX = c * r / p + context.focus.x;
        // The x offset is drawn before the y offset; swapping these lines would change every shard
        // for the same random state.
        shard.offsetX = (context.nextRandom() - 0.5f) * a * 90.0f;
        shard.centreY = r * s + context.focus.y;
        shard.offsetY = (context.nextRandom() - 0.5f) * a * 50.0f;
        shards.push_back (shard);
    }
    return shards;
}

void shatter (EffectContext& context)
{
    constexpr float kFarAway = 1.0e9f;
    constexpr float kCrackWidth = 1.2f;
    const auto shards = drawShards (context);
    const float p = context.pixelAspect;

    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x)
        {
            float nearest = kFarAway, second = kFarAway;
            const Shard* owner = nullptr;
            for (const auto& shard : shards)
            {
                const float ex = (float (x) - shard.centreX) * p;
                const float ey = float (y) - shard.centreY;
                const float e = ex * ex + ey * ey;
                if (e < nearest)
                {
                    second = nearest;
                    nearest = e;
                    owner = &shard;
                }
                else if (e < second)
                {
                    second = e;
                }
            }

            // A pixel lies on a crack when its two nearest centres are less than kCrackWidth apart
            // in distance, e.g. at 10 and 11. The negated >= also sends a NaN difference to the
            // crack.
            const bool onCrack = !(std::sqrt (second) - std::sqrt (nearest) >= kCrackWidth);
            const float sx = owner != nullptr ? float (x) - owner->offsetX : -1.0f;
            const float sy = owner != nullptr ? float (y) - owner->offsetY : -1.0f;
            const bool visible = !onCrack && isInsideMap (sx, sy);
            for (int c = 0; c < 3; ++c)
                context.dst[MapImage::indexOf (x, y, c)] =
                    visible ? sampleBilinear (context.src, sx, sy, c) : 0.0f;
        }
}

void melt (EffectContext& context)
{
    // The noise comes from the seed itself, not from the shared random state.
    const auto noise = valueNoise (context.seed);
    // Each column drops by a share of 0.4 * height * amount. The share is read from the noise
    // along the line y 0.5, with x spanning 10 units across the width, and noise below 1 keeps the
    // drop under that bound.
    std::vector<float> drop (kMapWidth);
    for (int x = 0; x < kMapWidth; ++x)
        drop[std::size_t (x)] =
            float (kMapHeight) * context.amount * 0.4f * noise (float (x) * kColumnStep * 10.0f, 0.5f);

    remap (context,
           [&drop] (float x, float y)
           {
               const float columnDrop = drop[std::size_t (x)];
               // The full drop applies at row 0 and half of it at the bottom: a drop of 40 reads
               // 40 rows up at y 0 and about 20 rows up near the last row.
               return Point (x, y - (1.0f - (y / float (kMapHeight)) * 0.5f) * columnDrop);
           });
}

void scatter (EffectContext& context)
{
    const float a = context.amount;
    remap (context,
           [&context, a] (float x, float y)
           {
               // Two draws per pixel in remap order: horizontal first.
               const float sx = x + (context.nextRandom() - 0.5f) * a * 30.0f;
               // Each axis moves by up to 15 * amount either way.
               const float sy = y + (context.nextRandom() - 0.5f) * a * 30.0f;
               return Point (sx, sy);
           });
}

void kaleido (EffectContext& context)
{
    // Odd segments are mirrored so that neighbours meet edge to edge, and every column reads from
    // within the first segment's width. For example, with 4 segments and x at 0.3 of the width: t
    // is 1.2, k is 1 (odd), f is 0.8, and the source lies at 0.2 of the width.
    const float segments = float (roundToCount (6.0f * context.amount) + 2);
    remap (context,
           [segments] (float x, float y)
           {
               const float t = x * kColumnStep * segments;
               const float k = std::floor (t);
               float f = t - k;
               if (isOdd (k))
                   f = 1.0f - f;
               return Point (f * float (kMapWidth) / segments, y);
           });
}

// Moves the whole map by `rows` (positive reads from below, so the picture moves up).
void shiftVertically (EffectContext& context, float rows)
{
    remap (context, [rows] (float x, float y) { return Point (x, y + rows); });
}

void rise (EffectContext& context)
{
    // Rise and Fall move the map by up to a quarter of its height, in opposite directions.
    shiftVertically (context, float (kMapHeight) * context.amount * 0.25f);
}

void fall (EffectContext& context)
{
    shiftVertically (context, -(float (kMapHeight) * context.amount * 0.25f));
}

//============================================================================== Time

void smear (EffectContext& context)
{
    // g is the per-column decay that brings a peak down to 0.004 of itself after width * amount *
    // 0.7 columns; 100 columns gives g about 0.946. The max with 1 keeps amount 0 from dividing by
    // zero, leaving g at 0.004.
    const float g = std::pow (0.004f, 1.0f / std::max (1.0f, float (kMapWidth) * context.amount * 0.7f));
    for (int y = 0; y < kMapHeight; ++y)
        for (int c = 0; c < 3; ++c)
        {
            float v = 0.0f;
            for (int x = 0; x < kMapWidth; ++x)
            {
                // A peak hold running left to right: each value is the larger of the source and
                // the decayed trail.
                v = std::max (v * g, context.src[MapImage::indexOf (x, y, c)]);
                context.dst[MapImage::indexOf (x, y, c)] = v;
            }
        }
}

void echo (EffectContext& context)
{
    // Each gain is 0.55 times the one before it, so echo k has a gain of 0.55^k.
    static constexpr float kEchoGains[] = {0.55f, 0.3025f, 0.166375f, 0.09150625f, 0.0503284375f};
    // The delay grows from about 4% of the width at amount 0 to about 26% at amount 1.
    const int delay = roundToCount ((0.22f * context.amount + 0.04f) * float (kMapWidth));
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x)
            for (int c = 0; c < 3; ++c)
            {
                float v = std::max (0.0f, context.src[MapImage::indexOf (x, y, c)]);
                for (int k = 1; k <= 5; ++k)
                {
                    // A negative delay looks rightwards, so both ends of the row bound it.
                    const long source = long (x) - long (k) * long (delay);
                    // Later echoes read further out, so the first one off the row ends the loop.
                    // With a delay of 0, every echo reads x itself, and gains below 1 change
                    // nothing.
                    if (source < 0 || source >= kMapWidth)
                        break;
                    v = std::max (v, context.src[MapImage::indexOf (int (source), y, c)] * kEchoGains[k - 1]);
                }
                context.dst[MapImage::indexOf (x, y, c)] = v;
            }
}

void stretch (EffectContext& context)
{
    // Stretch reads x / factor, so at amount 1 (factor 4) the left quarter fills the row. Squeeze
    // reads x * factor, fitting the whole row into the first quarter.
    const float factor = 3.0f * context.amount + 1.0f;
    remap (context, [factor] (float x, float y) { return Point (x / factor, y); });
}

void squeeze (EffectContext& context)
{
    const float factor = 3.0f * context.amount + 1.0f;
    remap (context, [factor] (float x, float y) { return Point (x * factor, y); });
}

void repeat (EffectContext& context)
{
    // The tile width is the map width over round(6 * amount) + 2, so amount 0 gives two tiles;
    // fmod wraps each column into the first tile.
    const float tile = float (kMapWidth) / (std::round (6.0f * context.amount) + 2.0f);
    remap (context, [tile] (float x, float y) { return Point (std::fmod (x, tile), y); });
}

void chop (EffectContext& context)
{
    // Odd-numbered slices are set to 0, silencing alternate bands of columns.
    const float slices = float (roundToCount (28.0f * context.amount) + 4);
    forEachPixel (context,
                  [slices] (float* rgb, int x, int)
                  {
                      if (isOdd (std::floor (float (x) * kColumnStep * slices)))
                          rgb[0] = rgb[1] = rgb[2] = 0.0f;
                  });
}

void hold (EffectContext& context)
{
    // Written so that a NaN focus holds column 0 rather than converting an undefined value.
    const float fx = context.focus.x;
    // The focus column is clamped to the map and rounded, and every column from it to the right
    // edge copies it. Columns to its left are not written here.
    const float clamped = fx > 0.0f ? std::min (fx, kLastColumn) : 0.0f;
    const int h = int (std::round (clamped));
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = h; x < kMapWidth; ++x)
            for (int c = 0; c < 3; ++c)
                context.dst[MapImage::indexOf (x, y, c)] = context.src[MapImage::indexOf (h, y, c)];
}

void reverse (EffectContext& context)
{
    remap (context, [] (float x, float y) { return Point (kLastColumn - x, y); });
}

void fadeOut (EffectContext& context)
{
    const float exponent = 4.0f * context.amount;
    forEachPixel (context,
                  [exponent] (float* rgb, int x, int)
                  {
                      // gain is (1 - x / width)^(4 * amount): 1 at column 0, 0.0625 halfway along
                      // at amount 1, and 1 everywhere at amount 0.
                      const float gain = std::pow (1.0f - float (x) * kColumnStep, exponent);
                      for (int c = 0; c < 3; ++c)
                          rgb[c] *= gain;
                  });
}

} // namespace

const std::vector<NamedEffectRoutine>& warpAndTimeRoutines()
{
    static const std::vector<NamedEffectRoutine> routines{
        {"Twirl", twirl},     {"Glob", glob},       {"Pinch", pinch},      {"Ripple", ripple},
        {"Shatter", shatter}, {"Melt", melt},       {"Scatter", scatter},  {"Kaleido", kaleido},
        {"Rise", rise},       {"Fall", fall},       {"Smear", smear},      {"Echo", echo},
        {"Stretch", stretch}, {"Squeeze", squeeze}, {"Repeat", repeat},    {"Chop", chop},
        {"Hold", hold},       {"Reverse", reverse}, {"Fade out", fadeOut},
    };
    return routines;
}

} // namespace Zarv
