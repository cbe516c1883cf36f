/*
 * Converts between the map's byte array and framework images. mapToImage copies the bytes straight
 * into an RGB image. imageToMap first draws any image, stretched, onto a black canvas, then reads
 * each pixel back through readPixel, which handles every pixel format the framework may produce
 * and undoes premultiplied alpha.
 */
#include "map/MapPicture.h"

#include <algorithm>

namespace Zarv
{
namespace
{
constexpr int kSpareColumns = 1;

struct Rgb
{
    std::uint8_t r = 0, g = 0, b = 0;
};

std::uint8_t unpremultiply (std::uint8_t channel, std::uint8_t alpha) noexcept
{
    // Framework ARGB pixels store premultiplied channels: a channel of 64 at alpha 128 gives 64 ×
    // 255 / 128 = 127. The min caps any channel stored above its alpha.
    return std::uint8_t (std::min (255, int (channel) * 255 / int (alpha)));
}

// Reads through the framework's pixel types, which know the in-memory channel order.
Rgb readPixel (const juce::Image::BitmapData& data, int x, int y) noexcept
{
    const auto* pixel = data.getPixelPointer (x, y);
    switch (data.pixelFormat)
    {
        case juce::Image::RGB:
        {
            const auto* rgb = reinterpret_cast<const juce::PixelRGB*> (pixel);
            return {rgb->getRed(), rgb->getGreen(), rgb->getBlue()};
        }
        case juce::Image::ARGB:
        {
            const auto* argb = reinterpret_cast<const juce::PixelARGB*> (pixel);
            const auto alpha = argb->getAlpha();
            if (alpha == 255)
                return {argb->getRed(), argb->getGreen(), argb->getBlue()};
            // A fully transparent pixel has no colour to recover, so it reads as black.
            if (alpha == 0)
                return {};
            return {unpremultiply (argb->getRed(), alpha), unpremultiply (argb->getGreen(), alpha),
                    unpremultiply (argb->getBlue(), alpha)};
        }
        case juce::Image::SingleChannel:
        {
            const auto value = reinterpret_cast<const juce::PixelAlpha*> (pixel)->getAlpha();
            return {value, value, value};
        }
        case juce::Image::UnknownFormat:
        default:
            return {};
    }
}

} // namespace

juce::Image mapToImage (const MapImage& map)
{
    juce::Image image (juce::Image::RGB, kMapWidth, kMapHeight, false, juce::NativeImageType());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x)
            data.setPixelColour (x, y, juce::Colour (map.at (x, y, 0), map.at (x, y, 1), map.at (x, y, 2)));
    return image;
}

MapImage imageToMap (const juce::Image& image)
{
    MapImage map;
    if (!image.isValid())
        return map;

    // Stretched to the map's size; transparent parts are composited over black. The canvas has
    // one spare column: the framework's edge table clamps a shape's right edge to just inside its
    // clip, which would leave the map's last column only 255/256 covered (darker).
    juce::Image scaled (juce::Image::RGB, kMapWidth + kSpareColumns, kMapHeight, true,
                        juce::NativeImageType());
    {
        juce::Graphics g (scaled);
        g.fillAll (juce::Colours::black);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Drawn to 512 columns only, so the spare column takes the clamped edge and is never read
        // back.
        g.drawImage (image, 0, 0, kMapWidth, kMapHeight, 0, 0, image.getWidth(), image.getHeight());
    }

    // Only the first kMapWidth columns are read, which leaves out the spare column.
    const juce::Image::BitmapData data (scaled, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < kMapHeight; ++y)
    {
        for (int x = 0; x < kMapWidth; ++x)
        {
            const auto pixel = readPixel (data, x, y);
            map.at (x, y, 0) = pixel.r;
            map.at (x, y, 1) = pixel.g;
            map.at (x, y, 2) = pixel.b;
        }
    }
    return map;
}

} // namespace Zarv
