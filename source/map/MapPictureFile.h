// The colour map as a picture file: any PNG, JPEG or GIF read in, the map written out as PNG.
#pragma once

#include "map/MapImage.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Zarv
{
// A picture of the largest side the decoders take is far smaller; anything larger is not one.
constexpr std::int64_t kMaxMapPictureFileBytes = 64 * 1024 * 1024;

// Pictures chosen as maps may be photographs: PNGs up to these bounds are read whole and scaled.
constexpr int kMaxMapPictureSide = 16384;
constexpr std::int64_t kMaxMapPicturePixels = 40 * 1000 * 1000;

// The picture in the bytes, its format recognised by content (PNG, JPEG or GIF), or an invalid
// image for any other, damaged or truncated content.
juce::Image decodeMapPicture (const void* data, std::size_t size);

// The file's picture stretched to the map, or nothing when the file is missing, a folder, too
// large, unreadable, or not a whole PNG, JPEG or GIF.
std::optional<MapImage> readMapPictureFile (const juce::File& file);

// Writes the map to exactly this file as PNG, through a temporary file beside it that replaces it
// only when complete; true when the file was written.
bool writeMapPictureFile (const MapImage& map, const juce::File& file);

} // namespace Zarv
