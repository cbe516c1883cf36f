/*
 * Decodes PNG bytes through libpng's simplified interface into a framework image. The header is
 * read first, and the sides and pixel count are checked before the pixel buffer is allocated.
 * libpng is then asked for packed 8-bit RGB or RGBA, which toFrameworkImage copies in,
 * premultiplying when there is alpha. ScopedPngImage frees libpng's state on every return.
 */
#include "map/PngDecoder.h"

#include <png.h>

#include <cstdint>
#include <vector>

namespace Zarv
{
namespace
{
// Frees libpng's state on every path out.
struct ScopedPngImage
{
    png_image image{};
    // libpng's simplified interface requires the version field to be set before reading begins.
    ScopedPngImage() { image.version = PNG_IMAGE_VERSION; }
    ~ScopedPngImage() { png_image_free (&image); }
};

juce::Image toFrameworkImage (const std::vector<std::uint8_t>& pixels, int width, int height, bool hasAlpha)
{
    juce::Image picture (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false,
                         juce::SoftwareImageType());
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);
    const int channels = hasAlpha ? 4 : 3;
    for (int y = 0; y < height; ++y)
    {
        const auto* in = pixels.data() + std::size_t (y) * std::size_t (width) * std::size_t (channels);
        for (int x = 0; x < width; ++x, in += channels)
        {
            auto* pixel = data.getPixelPointer (x, y);
            if (hasAlpha)
            {
                auto* argb = reinterpret_cast<juce::PixelARGB*> (pixel);
                argb->setARGB (in[3], in[0], in[1], in[2]);
                // Framework ARGB images hold premultiplied colour, so the straight alpha from
                // libpng is converted here.
                argb->premultiply();
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*> (pixel)->setARGB (255, in[0], in[1], in[2]);
            }
        }
    }
    return picture;
}

} // namespace

juce::Image decodePng (const void* data, std::size_t size, int maxSide, std::int64_t maxPixels)
{
    if (data == nullptr || size == 0)
        return {};

    ScopedPngImage png;
    if (png_image_begin_read_from_memory (&png.image, data, size) == 0)
        return {};

    const auto width = png.image.width;
    const auto height = png.image.height;
    // The product is taken in 64 bits so that two sides up to 2^32 cannot overflow before the
    // comparison.
    if (width == 0 || height == 0 || maxSide < 1 || width > png_uint_32 (maxSide) ||
        height > png_uint_32 (maxSide) || std::int64_t (width) * std::int64_t (height) > maxPixels)
        return {};

    const bool hasAlpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Asking for this format makes libpng convert palette, grey and other layouts into 8-bit
    // channels while reading.
    png.image.format = hasAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels (PNG_IMAGE_SIZE (png.image));
    // A row stride of 0 means tightly packed rows, which matches the offsets toFrameworkImage
    // computes.
    if (png_image_finish_read (&png.image, nullptr, pixels.data(), 0, nullptr) == 0)
        return {};

    return toFrameworkImage (pixels, int (width), int (height), hasAlpha);
}

} // namespace Zarv
