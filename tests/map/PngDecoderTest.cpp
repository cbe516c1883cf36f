/*
 * Checks that decodePng turns PNG bytes back into an image. A map written through mapToImage
 * returns byte for byte, and partial alpha survives. Damaged, oversized, empty or null input gives
 * an invalid image. Test pictures come from JUCE's PNG writer through pngOf, and withHeaderSize
 * edits a valid file's header so that the decoder's size checks are the only thing left to reject
 * it.
 */
#include "map/PngDecoder.h"
#include "map/MapPicture.h"
#include "map/MapTestHelpers.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <vector>

namespace
{
std::vector<std::uint8_t> pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    const auto* data = static_cast<const std::uint8_t*> (out.getData());
    return {data, data + out.getDataSize()};
}

juce::Image decode (const std::vector<std::uint8_t>& bytes)
{
    return Zarv::decodePng (bytes.data(), bytes.size());
}

// Writes the value most significant byte first, the order PNG uses for its numbers.
void writeBigEndian (std::uint8_t* at, std::uint32_t value)
{
    for (int b = 0; b < 4; ++b)
        at[b] = std::uint8_t (value >> (24 - 8 * b));
}

// The same PNG with its header claiming another size (and a header checksum to match), so only
// the size check can refuse it.
std::vector<std::uint8_t> withHeaderSize (std::vector<std::uint8_t> png, std::uint32_t width,
                                          std::uint32_t height)
{
    // A PNG starts with an 8-byte signature, then the header chunk's 4-byte length and 4-byte
    // type, so the type sits at 12 and its 13 data bytes, width then height, at 16. The chunk's
    // CRC follows at 29 and covers type plus data, 17 bytes.
    constexpr std::size_t kHeaderType = 12, kHeaderData = 16, kHeaderLength = 13;
    writeBigEndian (png.data() + kHeaderData, width);
    writeBigEndian (png.data() + kHeaderData + 4, height);
    const auto crc = crc32 (0, png.data() + kHeaderType, uInt (4 + kHeaderLength));
    writeBigEndian (png.data() + kHeaderData + kHeaderLength, std::uint32_t (crc));
    return png;
}
} // namespace

TEST (PngDecoder, MapPictureComesBackByteForByte)
{
    // A map with varied bytes, so any swapped channel or shifted pixel in the round trip breaks
    // equality.
    const auto map = Zarv::MapTest::noisyMap();
    const auto picture = decode (pngOf (Zarv::mapToImage (map)));
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), Zarv::kMapWidth);
    EXPECT_EQ (picture.getHeight(), Zarv::kMapHeight);
    EXPECT_TRUE (Zarv::imageToMap (picture) == map);
}

TEST (PngDecoder, TransparencyIsKept)
{
    // Cleared on creation, so pixel (2, 1) stays fully transparent.
    juce::Image image (juce::Image::ARGB, 3, 2, true, juce::SoftwareImageType());
    image.setPixelAt (0, 0, juce::Colour (0xff102030));
    image.setPixelAt (1, 0, juce::Colour (0x80ff0000));
    const auto picture = decode (pngOf (image));
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (picture.getPixelAt (0, 0).getARGB(), 0xff102030u);
    EXPECT_EQ (picture.getPixelAt (1, 0).getAlpha(), 0x80);
    EXPECT_NEAR (picture.getPixelAt (1, 0).getRed(), 255, 5); // premultiplied storage
    EXPECT_EQ (picture.getPixelAt (2, 1).getAlpha(), 0);
}

TEST (PngDecoder, DamagedOrUnreasonablePicturesGiveNothing)
{
    const auto valid = pngOf (Zarv::mapToImage (Zarv::MapTest::noisyMap()));
    const auto cut = [&valid] (std::size_t size)
    { return std::vector<std::uint8_t> (valid.begin(), valid.begin() + std::ptrdiff_t (size)); };
    auto badCrc = valid;
    badCrc[valid.size() / 2] ^= 0x10;
    auto badHeader = valid;
    // Byte 20 is the first byte of the height.
    badHeader[20] ^= 0x01; // the header's checksum no longer matches

    // A PNG ends with the 12-byte IEND chunk, so cutting 14 bytes also drops the last two bytes of
    // the CRC of the chunk before it.
    const std::pair<const char*, std::vector<std::uint8_t>> cases[]{
        {"empty", {}},
        {"signature only", cut (8)},
        {"cut in the header", cut (20)},
        {"cut in the data", cut (valid.size() / 2)},
        {"cut in the last checksum", cut (valid.size() - 14)},
        {"a bad data checksum", badCrc},
        {"a bad header checksum", badHeader},
        {"not a PNG", std::vector<std::uint8_t> (1000, 0x42)},
        {"wider than allowed", withHeaderSize (valid, Zarv::kMaxPngSide + 1, 384)},
        {"taller than allowed", withHeaderSize (valid, 512, 100000)},
        {"zero wide", withHeaderSize (valid, 0, 384)},
        {"header larger than its data", withHeaderSize (valid, 4000, 4000)},
    };
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (decode (bytes).isValid());
    }
    // A null pointer with a nonzero size must also give an invalid image.
    EXPECT_FALSE (Zarv::decodePng (nullptr, 100).isValid());
}
