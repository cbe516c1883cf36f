// Reading GIF pictures from outside this process: a small reader that checks every count it is given.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace Zarv
{
// Larger sides are refused before any pixel memory is taken: the map is 512 x 384.
constexpr int kMaxGifSide = 4096;

// The first picture of GIF bytes at its own size (ARGB when it names a transparent colour, else
// RGB), or an invalid image when the bytes are not a whole, undamaged GIF: a side of 0 or above
// kMaxGifSide, no colour table, a colour index past the table, a code the compressor could not
// have written, or fewer pixels than the picture's size. The framework's reader trusts these.
juce::Image decodeGif (const void* data, std::size_t size);

} // namespace Zarv
