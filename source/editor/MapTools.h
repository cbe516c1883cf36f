// The map tool settings that the editor's controls write and the map canvas and map actions read.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace Zarv
{
// One block per editor window, starting afresh with every new window; never saved with the sound.
struct MapTools
{
    static constexpr int kBrush = 0;
    static constexpr int kLine = 1;
    static constexpr int kErase = 2;
    static constexpr int kFocus = 3;
    static constexpr int kSmudge = 4;

    static constexpr int kAllChannels = -1;

    int tool = kBrush;
    int smudgeMode = 0;                            // Oil 0, Water 1, Blur 2
    std::array<float, 3> colour{1.0f, 0.0f, 0.0f}; // brush colour R, G, B in 0..1
    float size = 26.0f;                            // brush diameter 4..140 in canvas pixels
    float softness = 0.6f;                         // 0..1
    float opacity = 0.5f;                          // 0.05..1, shown as "Strength"; also how far Smudge moves
    float amount = 0.5f;                           // 0.05..1, for the map effects
    int blend = 0;                                 // Paint, Add light, Lighten, Multiply, Darken, Difference
    int channel = kAllChannels;                    // shown and changed by effects: -1 all, 0 R, 1 G, 2 B
    juce::Point<float> focus{256.0f, 192.0f};      // centre of the focus effects, in map pixels
    unsigned int seed = 1;                         // for the next map effect; incremented after each
};

} // namespace Zarv
