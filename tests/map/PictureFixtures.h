// Pictures of each kind a map can be loaded from, four flat quarters each, and their damaged forms.
#pragma once

#include "map/GifTestEncoder.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <iterator>
#include <ostream>
#include <vector>

namespace Zarv::PictureTest
{
using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kQuarterColours[] = {0xe02010, 0x10e020, 0x2010e0, 0xe0e0e0};

// Numbers the quarters 0 top-left, 1 top-right, 2 bottom-left and 3 bottom-right; with width 5 the
// split is at x = 2, so the right half is one column wider.
inline int quarterOf (int x, int y, int width, int height)
{
    return (x < width / 2 ? 0 : 1) + (y < height / 2 ? 0 : 2);
}

inline juce::Image quarters (int width, int height)
{
    // Every pixel is set below with alpha forced to full, so the image need not start cleared.
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y,
                              juce::Colour (0xff000000u | kQuarterColours[quarterOf (x, y, width, height)]));
    return image;
}

inline Bytes bytesOf (const juce::MemoryOutputStream& out)
{
    const auto* data = static_cast<const std::uint8_t*> (out.getData());
    return {data, data + out.getDataSize()};
}

inline Bytes pngOf (int width, int height)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (quarters (width, height), out);
    return bytesOf (out);
}

inline Bytes jpegOf (int width, int height)
{
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat format;
    // Asks for the highest quality the format offers.
    format.setQuality (1.0f);
    format.writeImageToStream (quarters (width, height), out);
    return bytesOf (out);
}

inline Bytes gifOf (int width, int height)
{
    // Each pixel's palette index is its quarter number, so with kQuarterColours as the palette in
    // order the GIF shows the same quarters as the other kinds.
    Bytes indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices.push_back (std::uint8_t (quarterOf (x, y, width, height)));
    Zarv::GifTest::Options options;
    options.literalBits = 2;
    return Zarv::GifTest::encode (indices, width, height,
                                  {std::begin (kQuarterColours), std::end (kQuarterColours)}, options);
}

inline juce::MemoryBlock blockOf (const Bytes& bytes)
{
    return {bytes.data(), bytes.size()};
}

// One way of making a picture file; name labels the test case through PrintTo, and the last two
// kKinds entries pair a file name with contents of another kind or with no extension.
struct Kind
{
    const char* name;
    const char* fileName;
    Bytes (*make) (int width, int height);
};

inline void PrintTo (const Kind& c, std::ostream* out)
{
    *out << c.name;
}

inline const Kind kKinds[] = {
    {"Png", "picture.png", pngOf},
    {"Jpeg", "picture.jpg", jpegOf},
    {"Gif", "picture.gif", gifOf},
    {"JpegNamedPng", "picture.png", jpegOf},
    {"PngWithoutExtension", "picture", pngOf},
};

// The damaged forms of a good picture: cut in its header, in half, near its end, and scrambled
// where the format notices.
inline std::vector<Bytes> damagedForms (const Bytes& good)
{
    // Assumes good has at least 60 bytes, so the 40 scrambled bytes from one third in stay inside
    // it. Each byte becomes x * 7 + 0x5b, which never equals x, since the difference 6x + 0x5b is
    // odd and so never a multiple of 256.
    auto scrambled = good;
    for (std::size_t i = good.size() / 3; i < good.size() / 3 + 40; ++i)
        scrambled[i] = std::uint8_t (scrambled[i] * 7 + 0x5b);
    return {Bytes (good.begin(), good.begin() + 20),
            Bytes (good.begin(), good.begin() + long (good.size() / 2)),
            Bytes (good.begin(), good.end() - 16), scrambled};
}

} // namespace Zarv::PictureTest
