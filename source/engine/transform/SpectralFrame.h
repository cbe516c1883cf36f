// How the harmonics of one cycle and an oscillator's table of such cycles are laid out in floats.
#pragma once

#include <vector>

namespace Zarv
{
constexpr int kHarmonics = 256;
constexpr int kFrameFloats = 2 * kHarmonics; // (a_k, b_k) for k = 1..256
constexpr int kMaxFrames = 256;

// 512 floats: a_k (cosine) at 2(k-1), b_k (sine) at 2(k-1)+1; no DC term.
using SpectralFrame = std::vector<float>;

// 1..256 frames back to back, frame f starting at 512 f.
using Wavetable = std::vector<float>;

inline int frameCount (const Wavetable& table) noexcept
{
    return int (table.size() / kFrameFloats);
}

} // namespace Zarv
