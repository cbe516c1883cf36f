// Reading PNG pictures from outside this process without letting damaged data bring it down.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace Zarv
{
// Larger sides are refused before anything is allocated: the map is 512 x 384.
constexpr int kMaxPngSide = 4096;

// The picture of PNG bytes (RGB, or ARGB when the file has transparency), or an invalid image when
// the bytes are not a whole, undamaged PNG or a side is 0 or above kMaxPngSide. Decodes through
// libpng's error-safe simplified interface; the framework's reader crashes on damaged files.
juce::Image decodePng (const void* data, std::size_t size);

} // namespace Zarv
