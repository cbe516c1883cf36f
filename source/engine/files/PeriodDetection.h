// Pitch period detection and the cutting of an unpitched-or-pitched sound into 64 frames.
#pragma once

#include "engine/transform/SpectralFrame.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace Zarv
{
constexpr double kMinSampleRate = 8000.0;
constexpr double kMaxSampleRate = 192000.0;
constexpr int kCutFrames = 64;

// A rate from a file header made usable: clamped to 8 kHz .. 192 kHz, a NaN taken as 44100 Hz.
double saneSampleRate (double sampleRate) noexcept;

// The pitch period in samples of the window starting at start, or 0 when there is no clear pitch.
// The rate is made sane first, so a crafted header cannot make the search quadratic in the sound.
int detectPeriod (const std::vector<float>& sound, int start, double sampleRate);

// Any sound as 64 frames spread over it, each one detected period long where a pitch is clear.
Wavetable cutIntoFrames (const std::vector<float>& sound, double sampleRate, juce::String& description);

} // namespace Zarv
