// Writing a wavetable as a mono float WAV file of 2048-sample frames with a "clm " chunk.
#pragma once

#include "engine/transform/SpectralFrame.h"

#include <juce_core/juce_core.h>

namespace Zarv
{
constexpr int kWrittenFrameSize = 2048;
constexpr int kWrittenSampleRate = 44100;

// Writes at most 256 frames, the loudest sample at 0.95; true when the file was written.
bool writeWavetableFile (const Wavetable& table, const juce::File& file);

// The file a save writes: the chosen file with the extension "wav".
juce::File wavetableSaveTarget (const juce::File& chosen);

// The status line after saving a table of the given frame count chosen as chosen.
juce::String saveStatusText (const juce::File& chosen, int frames, bool written);

} // namespace Zarv
