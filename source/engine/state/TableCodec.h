// The compact forms of a wavetable and its frame noise inside a saved sound.
// Room engine/state: the codecs of a saved sound and the checks of outside bytes before the
// framework parses them. May include engine/transform only.
#pragma once

#include "engine/transform/SpectralFrame.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace Zarv
{
// One "q16" frame: its peak as a float, then 512 int16 values scaled to that peak.
constexpr std::size_t kQ16FrameBytes = 4 + 2 * kFrameFloats;
constexpr std::size_t kMaxQ16InflatedBytes = std::size_t (kMaxFrames) * kQ16FrameBytes;
// The zlib stream of the largest table with room for its framing (stored blocks add 5 bytes each).
constexpr std::size_t kMaxQ16CompressedBytes = kMaxQ16InflatedBytes + 4096;
// The legacy form: the raw table as little-endian float32.
constexpr std::size_t kLegacyFrameBytes = 4 * std::size_t (kFrameFloats);
constexpr std::size_t kMaxLegacyBytes = std::size_t (kMaxFrames) * kLegacyFrameBytes;
constexpr std::size_t kMaxNoiseBytes = std::size_t (kMaxFrames);

// The zlib stream (level 9) of at most 256 whole frames. A value that is not a number counts as 0,
// so the int16 conversion only ever sees values within the peak.
juce::MemoryBlock encodeTableQ16 (const Wavetable& table);

// The table of a zlib stream of 1 .. 256 frames (bytes past the last whole frame ignored); nothing
// when the stream is corrupt, truncated or inflates to more than 256 frames, or a peak is not finite.
std::optional<Wavetable> decodeTableQ16 (const juce::MemoryBlock& compressed);

// The table of the legacy raw form: 1 .. 256 whole frames of finite floats, else nothing.
std::optional<Wavetable> decodeLegacyTable (const juce::MemoryBlock& bytes);

// One byte per frame: the amount clamped to 0 .. 1 times 255, halves to even; NaN counts as 0.
juce::MemoryBlock encodeFrameNoise (const std::vector<float>& amounts);
std::vector<float> decodeFrameNoise (const juce::MemoryBlock& bytes);

} // namespace Zarv
