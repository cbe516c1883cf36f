#include "map/Smudge.h"

#include "map/RoundedByte.h"

#include <algorithm>
#include <cmath>

namespace Zarv
{
namespace
{
// Radii below this act like it, as for the brush, so a zero radius never divides by zero.
constexpr float kMinDabRadius = 0.5f;
// The full-strength core never quite reaches the rim, as for the brush.
constexpr float kCoreFraction = 0.98f;
// Dabs centred further away than this cannot reach the map with any sensible box; refusing
// them keeps every coordinate safely inside integer range.
constexpr float kMaxCentreDistance = 1.0e6f;
// Extra pixels kept around a Water or Blur dab so pushed and averaged samples stay real.
constexpr long long kSnapshotSlack = 4;

// Share of the radius over which each mode averages its neighbourhood.
constexpr float kBlurAverageReach = 0.5f;
constexpr float kWaterAverageReach = 0.25f;
// How far, in pixels, Water wobbles its source point at full weight.
constexpr float kWaterWobble = 2.2f;

struct Footprint
{
    float x, y, rx, ry, core;

    Footprint (const SmudgeState& state, float centreX, float centreY)
        : x (centreX)
        , y (centreY)
        , rx (std::max (kMinDabRadius, state.radiusX))
        , ry (std::max (kMinDabRadius, state.radiusY))
        , core ((1.0f - state.softness) * kCoreFraction)
    {
    }

    // Smoothstep fall-off: 1 inside the core, 0 from the rim outwards.
    float weightAt (int px, int py) const
    {
        const float u = (float (px) + 0.5f - x) / rx;
        const float v = (float (py) + 0.5f - y) / ry;
        const float d = std::sqrt (u * u + v * v);
        if (d >= 1.0f)
            return 0.0f;
        if (d <= core)
            return 1.0f;
        const float g = 1.0f - (d - core) / (1.0f - core);
        return g * g * (3.0f - 2.0f * g);
    }
};

// The square of pixels a dab visits, and the part of it that lies on the map (inclusive).
struct DabBox
{
    long long left, top;
    int width, height;
    int firstX, lastX, firstY, lastY;

    DabBox (const SmudgeState& state, float x, float y)
        : left ((long long)std::floor (x) - state.boxWidth / 2)
        , top ((long long)std::floor (y) - state.boxHeight / 2)
        , width (state.boxWidth)
        , height (state.boxHeight)
        , firstX (int (std::max (0LL, left)))
        , lastX (int (std::min ((long long)kMapWidth - 1, left + width - 1)))
        , firstY (int (std::max (0LL, top)))
        , lastY (int (std::min ((long long)kMapHeight - 1, top + height - 1)))
    {
    }

    size_t entryOf (int px, int py) const
    {
        return (size_t (px - left) + size_t (width) * size_t (py - top)) * 3;
    }
};

bool centreIsUsable (float x, float y)
{
    return std::abs (x) <= kMaxCentreDistance && std::abs (y) <= kMaxCentreDistance;
}

void oilDab (SmudgeState& state, MapImage& map, const Footprint& footprint, const DabBox& box)
{
    // A load too small for the box would be read past its end: leave the map as it is.
    if (state.carried.size() < size_t (box.width) * size_t (box.height) * 3)
        return;

    const float s = state.strength;
    const float pushShare = 0.65f * s + 0.25f;
    const float pickupShare = (1.0f - s) * 0.2f + 0.02f;

    for (int py = box.firstY; py <= box.lastY; ++py)
    {
        for (int px = box.firstX; px <= box.lastX; ++px)
        {
            const float w = footprint.weightAt (px, py);
            const float push = w * pushShare;
            const float pickup = w * pickupShare;
            if (!(w > 0.0f) || !std::isfinite (push) || !std::isfinite (pickup))
                continue;

            float* load = state.carried.data() + box.entryOf (px, py);
            for (int c = 0; c < 3; ++c)
            {
                std::uint8_t& byte = map.at (px, py, c);
                const float current = byte;
                const float mixed = current + (load[c] - current) * push;
                storeRoundedByte (byte, mixed);
                load[c] += (mixed - load[c]) * pickup;
            }
        }
    }
}

// The map around a dab as it was before the dab, in floats.
struct Snapshot
{
    int left, top, width, height;
    const float* data;

    const float* pixel (int localX, int localY) const
    {
        return data + (size_t (localY) * size_t (width) + size_t (localX)) * 3;
    }

    // Mean over a strided grid of offsets up to (kx, ky); positions outside are clamped in
    // and count again, so the edge colour weighs more near the border.
    std::array<float, 3> localAverage (int px, int py, int kx, int ky) const
    {
        const int stepX = std::max (1, kx / 3);
        const int stepY = std::max (1, ky / 3);
        std::array<float, 3> sum{};
        int count = 0;
        for (int m = -ky; m <= ky; m += stepY)
        {
            const int localY = std::clamp (py + m - top, 0, height - 1);
            for (int n = -kx; n <= kx; n += stepX)
            {
                const float* p = pixel (std::clamp (px + n - left, 0, width - 1), localY);
                for (int c = 0; c < 3; ++c)
                    sum[size_t (c)] += p[c];
                ++count;
            }
        }
        for (auto& channel : sum)
            channel /= float (count);
        return sum;
    }

    std::array<float, 3> bilinear (float sx, float sy) const
    {
        if (width == 1 || height == 1)
            return {data[0], data[1], data[2]};

        // Written so that a NaN lands on 0 rather than reaching the integer conversion.
        const auto local = [] (float value, int size)
        { return value >= 0.0f ? std::min (value, float (size - 1)) : 0.0f; };
        const float lx = local (sx - float (left), width);
        const float ly = local (sy - float (top), height);
        const int x0 = std::min (int (lx), width - 2);
        const int y0 = std::min (int (ly), height - 2);
        const float fx = lx - float (x0);
        const float fy = ly - float (y0);

        std::array<float, 3> result{};
        for (int c = 0; c < 3; ++c)
        {
            const float upper = pixel (x0, y0)[c] + (pixel (x0 + 1, y0)[c] - pixel (x0, y0)[c]) * fx;
            const float lower =
                pixel (x0, y0 + 1)[c] + (pixel (x0 + 1, y0 + 1)[c] - pixel (x0, y0 + 1)[c]) * fx;
            result[size_t (c)] = upper + (lower - upper) * fy;
        }
        return result;
    }
};

// Copies the map around the box (with a margin for pushed and averaged samples) into the
// state's snapshot; false when that rectangle misses the map.
bool takeSnapshot (SmudgeState& state, const MapImage& map, const Footprint& footprint, const DabBox& box,
                   Snapshot& snapshot)
{
    const float widest = std::min (std::ceil (std::max (footprint.rx, footprint.ry)), kMaxCentreDistance);
    const long long margin = (long long)widest + kSnapshotSlack;
    const long long left = std::max (0LL, box.left - margin);
    const long long top = std::max (0LL, box.top - margin);
    const long long right = std::min ((long long)kMapWidth - 1, box.left + box.width + margin);
    const long long bottom = std::min ((long long)kMapHeight - 1, box.top + box.height + margin);
    if (right < left || bottom < top)
        return false;

    snapshot.left = int (left);
    snapshot.top = int (top);
    snapshot.width = int (right - left + 1);
    snapshot.height = int (bottom - top + 1);
    state.snapshot.resize (size_t (snapshot.width) * size_t (snapshot.height) * 3);
    float* out = state.snapshot.data();
    for (int row = snapshot.top; row <= int (bottom); ++row)
        for (int column = snapshot.left; column <= int (right); ++column)
            for (int c = 0; c < 3; ++c)
                *out++ = map.at (column, row, c);
    snapshot.data = state.snapshot.data();
    return true;
}

int averageReach (float radius, float share)
{
    return std::max (1, int (std::min (radius * share, kMaxCentreDistance)));
}

void waterOrBlurDab (SmudgeState& state, MapImage& map, const Footprint& footprint, const DabBox& box,
                     float dx, float dy)
{
    Snapshot snapshot{};
    if (!takeSnapshot (state, map, footprint, box, snapshot))
        return;

    const bool water = state.mode == kSmudgeWater;
    const float reach = water ? kWaterAverageReach : kBlurAverageReach;
    const int kx = averageReach (footprint.rx, reach);
    const int ky = averageReach (footprint.ry, reach);
    const float wobble = water ? kWaterWobble : 0.0f;

    if (!std::isfinite (dx) || !std::isfinite (dy))
        dx = dy = 0.0f;
    if (!std::isfinite (state.travelled))
        state.travelled = 0.0f;
    const float phase = state.travelled;
    state.travelled += std::hypot (dx, dy);

    const float s = state.strength;
    for (int py = box.firstY; py <= box.lastY; ++py)
    {
        for (int px = box.firstX; px <= box.lastX; ++px)
        {
            const float w = footprint.weightAt (px, py);
            if (!(w > 0.0f))
                continue;

            const auto average = snapshot.localAverage (px, py, kx, ky);
            std::array<float, 3> from{};
            float mix = 0.0f;
            if (water)
            {
                const float push = (1.4f * s + 0.6f) * w;
                mix = (0.2f * s + 0.15f) * w;
                if (!std::isfinite (push) || !std::isfinite (mix))
                    continue;
                const float sx =
                    float (px) - dx * push + std::sin (float (py) * 0.23f + phase * 0.35f) * wobble * w;
                const float sy =
                    float (py) - dy * push + std::cos (float (px) * 0.19f + phase * 0.3f) * wobble * w;
                from = snapshot.bilinear (sx, sy);
            }
            else
            {
                mix = (0.65f * s + 0.3f) * w;
                if (!std::isfinite (mix))
                    continue;
                for (int c = 0; c < 3; ++c)
                    from[size_t (c)] = map.at (px, py, c);
            }

            for (int c = 0; c < 3; ++c)
                storeRoundedByte (map.at (px, py, c),
                                  from[size_t (c)] + (average[size_t (c)] - from[size_t (c)]) * mix);
        }
    }
}

float strokeRadius (float radius)
{
    return std::isnan (radius) ? kMinSmudgeRadius : std::clamp (radius, kMinSmudgeRadius, kMaxSmudgeRadius);
}

} // namespace

void beginSmudgeStroke (SmudgeState& state, MapImage& map, float x, float y)
{
    state.radiusX = strokeRadius (state.radiusX);
    state.radiusY = strokeRadius (state.radiusY);
    state.boxWidth = 2 * int (std::ceil (state.radiusX)) + 1;
    state.boxHeight = 2 * int (std::ceil (state.radiusY)) + 1;
    state.lastPos = {x, y};
    state.travelled = 0.0f;
    state.carried.assign (size_t (state.boxWidth) * size_t (state.boxHeight) * 3, 0.0f);

    if (!centreIsUsable (x, y))
        return;

    const DabBox box (state, x, y);
    float* load = state.carried.data();
    for (int j = 0; j < box.height; ++j)
    {
        const int row = int (std::clamp (box.top + j, 0LL, (long long)kMapHeight - 1));
        for (int k = 0; k < box.width; ++k)
        {
            const int column = int (std::clamp (box.left + k, 0LL, (long long)kMapWidth - 1));
            for (int c = 0; c < 3; ++c)
                *load++ = map.at (column, row, c);
        }
    }

    if (state.mode == kSmudgeBlur)
        smudgeDab (state, map, x, y, 0.0f, 0.0f);
}

void smudgeDab (SmudgeState& state, MapImage& map, float x, float y, float dx, float dy)
{
    if (!centreIsUsable (x, y) || state.boxWidth <= 0 || state.boxHeight <= 0)
        return;

    const Footprint footprint (state, x, y);
    const DabBox box (state, x, y);

    if (state.mode == kSmudgeOil)
        oilDab (state, map, footprint, box);
    else if (state.mode == kSmudgeWater || state.mode == kSmudgeBlur)
        waterOrBlurDab (state, map, footprint, box, dx, dy);
}

} // namespace Zarv
