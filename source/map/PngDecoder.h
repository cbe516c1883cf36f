// Reading PNG pictures from outside this process without letting damaged data bring it down.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>

namespace Zarv
{
// Larger sides are refused before anything is allocated: the map a state stores is 512 x 384.
constexpr int kMaxPngSide = 4096;

// The picture of PNG bytes (RGB, or ARGB when the file has transparency), or an invalid image when
// the bytes are not a whole, undamaged PNG, a side is 0 or above maxSide, or the picture holds more
// than maxPixels. Decodes through libpng's error-safe simplified interface; the framework's reader
// crashes on damaged files.
juce::Image decodePng (const void* data, std::size_t size, int maxSide = kMaxPngSide,
                       std::int64_t maxPixels = std::int64_t (kMaxPngSide) * kMaxPngSide);

} // namespace Zarv
