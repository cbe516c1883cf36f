/*
 * Reads and writes the map as a picture file. Reading loads the file with a size cap, picks a
 * decoder from the leading bytes, then stretches the decoded picture to the map. Writing encodes
 * the map as PNG in memory first, so nothing touches the disk when encoding fails.
 */
#include "map/MapPictureFile.h"

#include "map/BoundedFileRead.h"
#include "map/GifDecoder.h"
#include "map/JpegDecoder.h"
#include "map/MapPicture.h"
#include "map/PngDecoder.h"

#include <cstring>

namespace Zarv
{
namespace
{
bool startsWith (const void* data, std::size_t size, const char* signature, std::size_t signatureSize)
{
    return size >= signatureSize && std::memcmp (data, signature, signatureSize) == 0;
}

bool isPng (const void* data, std::size_t size)
{
    return startsWith (data, size, "\x89PNG\r\n\x1a\n", 8);
}

bool isJpeg (const void* data, std::size_t size)
{
    return startsWith (data, size, "\xff\xd8\xff", 3);
}

bool isGif (const void* data, std::size_t size)
{
    return startsWith (data, size, "GIF8", 4);
}

} // namespace

juce::Image decodeMapPicture (const void* data, std::size_t size)
{
    if (data == nullptr)
        return {};
    // PNGs get the map's larger limits rather than the decoder's defaults, so large photographs
    // can still be read and scaled down.
    if (isPng (data, size))
        return decodePng (data, size, kMaxMapPictureSide, kMaxMapPicturePixels);
    if (isJpeg (data, size))
        return decodeJpeg (data, size);
    // Only four leading bytes are matched here; decodeGif checks the full signature.
    if (isGif (data, size))
        return decodeGif (data, size);
    return {};
}

std::optional<MapImage> readMapPictureFile (const juce::File& file)
{
    const auto bytes = readBoundedFile (file, kMaxMapPictureFileBytes);
    if (!bytes)
        return std::nullopt;
    const auto picture = decodeMapPicture (bytes->getData(), bytes->getSize());
    if (!picture.isValid())
        return std::nullopt;
    return imageToMap (picture);
}

bool writeMapPictureFile (const MapImage& map, const juce::File& file)
{
    juce::MemoryOutputStream png;
    if (!juce::PNGImageFormat().writeImageToStream (mapToImage (map), png))
        return false;

    // The target file is replaced only by overwriteTargetFileWithTemporary, so a failed write
    // leaves any existing file as it was.
    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (!out.openedOk() || !out.write (png.getData(), png.getDataSize()))
            return false;
        // The stream's status is checked after the flush, so an error raised by the flush is
        // caught too.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace Zarv
