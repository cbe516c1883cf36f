// Reading JPEG pictures from outside this process without letting damaged data bring it down.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace Zarv
{
// The largest side of a decoded picture: the map is 512 x 384. Larger pictures, such as camera
// photos, are decoded at a half, a quarter or an eighth of their size, which libjpeg does cheaply.
constexpr int kMaxJpegSide = 4096;
// Larger declared sides are refused from the header, before any pixel memory is taken.
constexpr int kMaxJpegDeclaredSide = 8 * kMaxJpegSide;

// The RGB picture of JPEG bytes (scaled down by a power of two up to an eighth until no side is
// above kMaxJpegSide), or an invalid image when the bytes are not a whole, undamaged JPEG
// (libjpeg's corrupt-data warnings count as damage), a side is 0 or above kMaxJpegDeclaredSide,
// or the colour space cannot become RGB. libjpeg's errors jump back here instead of ending the
// process, as the framework's reader lets them do on a header cut short.
juce::Image decodeJpeg (const void* data, std::size_t size);

} // namespace Zarv
