// Decoding outside sound files into bounded, finite mono samples.
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace Zarv
{
// No real sound comes near this; it keeps every sum of the analysis finite.
constexpr float kMaxSampleMagnitude = 1.0e6f;

// More channels than this are refused: no sound worth a wavetable has them, and the framework's
// readers work through every channel of a sample frame at once.
constexpr int kMaxSoundChannels = 64;

struct MonoSound
{
    std::vector<float> samples;
    double sampleRate = 0.0; // as the header states it
};

// A sample fit for analysis: non-finite values become 0, magnitudes are limited.
inline float saneSample (float x) noexcept
{
    if (!std::isfinite (x))
        return 0.0f;
    return std::clamp (x, -kMaxSampleMagnitude, kMaxSampleMagnitude);
}

// The first samples (at most maxSamples) of a file that one of the framework's basic formats
// claims by its extension, channels averaged. Read block by block, so memory stays bounded by the
// samples kept. A WAV or AIFF file gives no more samples than its bytes hold from the start of its
// samples on, whatever length its header claims. Nothing when no format reads the file, it has too
// many channels, its uncompressed samples are not 8, 16, 24 or 32 bits, or a WAV or AIFF chunk
// other than the samples claims more bytes than the file has.
std::optional<MonoSound> readMonoSound (const juce::File& file, std::int64_t maxSamples);

} // namespace Zarv
