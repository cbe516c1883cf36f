// The reverb's per-sample work: eight modulated, damped lines mixed by a Hadamard matrix and fed back.
#pragma once

#include "engine/processor/DelayLine.h"

#include <array>

namespace Zarv
{
// The state the reverb carries from sample to sample.
struct ReverbState
{
    DelayLine preDelay;
    std::array<DelayLine, 8> lines;
    std::array<float, 8> lowpass{}; // one damping filter per line
    std::array<float, 8> phase{};   // modulation phases in [0, 1)
};

// What one block of the reverb works with, derived from the settings once per block.
struct ReverbBlock
{
    std::array<float, 8> length{};    // current line lengths in samples
    std::array<float, 8> gain{};      // feedback gain per line
    std::array<float, 8> increment{}; // modulation phase step per sample
    float damping = 0.0f;
    float preDelay = 1.0f; // samples
    float wet = 0.0f;
    float dry = 1.0f;
};

// Runs n samples of left and right through the reverb in place and returns the largest magnitude
// written into any of the eight lines.
float runReverbNetwork (ReverbState& state, const ReverbBlock& block, float* left, float* right,
                        int n) noexcept;

// Lets the network work eight samples at a time where the processor has AVX (the default), or keeps
// it to four, so that both forms can be checked on one machine. They differ only in float rounding.
void allowWideReverb (bool allowed) noexcept;

} // namespace Zarv
