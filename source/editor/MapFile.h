// The processor's colour map saved as a picture and replaced by one.
#pragma once

#include "engine/processor/ZarvProcessor.h"

namespace Zarv
{
constexpr const char* kMapFileExtension = "png";

// Writes the processor's map to exactly this file as PNG; true when the file was written.
bool saveMapFile (ZarvProcessor& processor, const juce::File& file);

// The file's picture, stretched, becomes the map as one undo step, and the audio thread gets it;
// true then. A file that is not a whole PNG, JPEG or GIF changes nothing and pushes no undo step.
bool loadMapFile (ZarvProcessor& processor, const juce::File& file);

} // namespace Zarv
