// Small fixtures shared by the map effect tests: test maps and a call by effect name.
#pragma once

#include "map/EffectCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Zarv::EffectTest
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kSquareAspect = 4.0f / 3.0f; // a view of the map's own shape: one pixel is square
const juce::Point<float> kCentre{256.0f, 192.0f};
constexpr std::array<float, 3> kWhite{1.0f, 1.0f, 1.0f};

// Varied content in every channel, so that moves and channel mix-ups show.
inline MapImage busyMap()
{
    MapImage map;
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x)
            for (int c = 0; c < 3; ++c)
                map.at (x, y, c) = std::uint8_t ((x * 7 + y * 13 + c * 101 + (x * y) % 17) & 255);
    return map;
}

inline MapImage uniformMap (std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    MapImage map;
    for (std::size_t k = 0; k < map.pixels.size(); k += 3)
    {
        map.pixels[k] = r;
        map.pixels[k + 1] = g;
        map.pixels[k + 2] = b;
    }
    return map;
}

inline int effectIndex (const juce::String& name)
{
    const auto& catalogue = effectCatalogue();
    for (std::size_t i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].name == name)
            return int (i);
    ADD_FAILURE() << "no effect named " << name;
    return -1;
}

struct Call
{
    float amount = 0.0f;
    juce::Point<float> focus = kCentre;
    int channel = -1;
    unsigned int seed = 1;
    std::array<float, 3> colour = kWhite;
    float aspect = kSquareAspect;
};

inline MapImage applied (MapImage map, const juce::String& name, const Call& call = {})
{
    applyEffect (map, effectIndex (name), call.amount, call.focus, call.channel, call.seed, call.colour,
                 call.aspect);
    return map;
}

inline MapImage applied (const MapImage& map, const juce::String& name, float amount)
{
    Call call;
    call.amount = amount;
    return applied (map, name, call);
}

// Every column from `first` to `last` of every row is black in channel c (or all channels).
inline bool columnsAreBlack (const MapImage& map, int first, int last, int channel = -1)
{
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = first; x <= last; ++x)
            for (int c = 0; c < 3; ++c)
                if ((channel < 0 || channel == c) && map.at (x, y, c) != 0)
                    return false;
    return true;
}

inline bool rowsAreBlack (const MapImage& map, int first, int last)
{
    for (int y = first; y <= last; ++y)
        for (int x = 0; x < kMapWidth; ++x)
            for (int c = 0; c < 3; ++c)
                if (map.at (x, y, c) != 0)
                    return false;
    return true;
}

} // namespace Zarv::EffectTest
