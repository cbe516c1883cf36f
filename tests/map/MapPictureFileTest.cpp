#include "map/MapPictureFile.h"
#include "map/GifTestEncoder.h"
#include "map/MapPicture.h"
#include "map/MapTestHelpers.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kQuarterColours[] = {0xe02010, 0x10e020, 0x2010e0, 0xe0e0e0};

int quarterOf (int x, int y, int width, int height)
{
    return (x < width / 2 ? 0 : 1) + (y < height / 2 ? 0 : 2);
}

juce::Image quarters (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y,
                              juce::Colour (0xff000000u | kQuarterColours[quarterOf (x, y, width, height)]));
    return image;
}

Bytes bytesOf (const juce::MemoryOutputStream& out)
{
    const auto* data = static_cast<const std::uint8_t*> (out.getData());
    return {data, data + out.getDataSize()};
}

Bytes pngOf (int width, int height)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (quarters (width, height), out);
    return bytesOf (out);
}

Bytes jpegOf (int width, int height)
{
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat format;
    format.setQuality (1.0f);
    format.writeImageToStream (quarters (width, height), out);
    return bytesOf (out);
}

Bytes gifOf (int width, int height)
{
    Bytes indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices.push_back (std::uint8_t (quarterOf (x, y, width, height)));
    Zarv::GifTest::Options options;
    options.literalBits = 2;
    return Zarv::GifTest::encode (indices, width, height,
                                  {std::begin (kQuarterColours), std::end (kQuarterColours)}, options);
}

juce::MemoryBlock blockOf (const Bytes& bytes)
{
    return {bytes.data(), bytes.size()};
}

struct Kind
{
    const char* name;
    const char* fileName;
    Bytes (*make) (int width, int height);
};

void PrintTo (const Kind& c, std::ostream* out)
{
    *out << c.name;
}

const Kind kKinds[] = {
    {"Png", "picture.png", pngOf},
    {"Jpeg", "picture.jpg", jpegOf},
    {"Gif", "picture.gif", gifOf},
    {"JpegNamedPng", "picture.png", jpegOf},
    {"PngWithoutExtension", "picture", pngOf},
};

class MapPictureKinds : public testing::TestWithParam<Kind>
{
protected:
    ZarvTest::TempFolder folder;
};

TEST_P (MapPictureKinds, OfAnySizeAreStretchedToTheMap)
{
    const auto& kind = GetParam();
    for (const auto& [width, height] : {std::pair{1024, 768}, {100, 50}, {512, 384}})
    {
        SCOPED_TRACE (std::to_string (width) + " x " + std::to_string (height));
        const auto map =
            Zarv::readMapPictureFile (folder.write (kind.fileName, blockOf (kind.make (width, height))));
        ASSERT_TRUE (map.has_value());
        // The middle of each quarter, away from the seams that scaling blends.
        for (const auto& [x, y] : {std::pair{128, 96}, {384, 96}, {128, 288}, {384, 288}})
        {
            const auto expected = kQuarterColours[quarterOf (x, y, Zarv::kMapWidth, Zarv::kMapHeight)];
            EXPECT_NEAR (map->at (x, y, 0), int (expected >> 16), 12);
            EXPECT_NEAR (map->at (x, y, 1), int ((expected >> 8) & 0xff), 12);
            EXPECT_NEAR (map->at (x, y, 2), int (expected & 0xff), 12);
        }
    }
}

TEST_P (MapPictureKinds, DamagedOrTruncatedAreRefused)
{
    const auto& kind = GetParam();
    const auto good = kind.make (64, 48);
    const Bytes cutHeader (good.begin(), good.begin() + 20);
    const Bytes cutHalf (good.begin(), good.begin() + long (good.size() / 2));
    const Bytes cutEnd (good.begin(), good.end() - 16);
    auto scrambled = good;
    for (std::size_t i = good.size() / 3; i < good.size() / 3 + 40; ++i)
        scrambled[i] = std::uint8_t (scrambled[i] * 7 + 0x5b);
    for (const auto& damaged : {cutHeader, cutHalf, cutEnd, scrambled})
        EXPECT_FALSE (Zarv::readMapPictureFile (folder.write (kind.fileName, blockOf (damaged))).has_value());
}

INSTANTIATE_TEST_SUITE_P (MapPictureFile, MapPictureKinds, testing::ValuesIn (kKinds),
                          [] (const testing::TestParamInfo<Kind>& info)
                          { return std::string (info.param.name); });

TEST (MapPictureFile, WhatIsNoPictureIsRefused)
{
    ZarvTest::TempFolder folder;
    const auto text = folder.write ("notes.png", juce::MemoryBlock ("just some text", 14));
    const auto empty = folder.write ("empty.png", {});
    const auto bmp = folder.write ("old.png", juce::MemoryBlock ("BM\x36\0\0\0\0\0\0\0\x36\0\0\0", 14));
    EXPECT_FALSE (Zarv::readMapPictureFile (text));
    EXPECT_FALSE (Zarv::readMapPictureFile (empty));
    EXPECT_FALSE (Zarv::readMapPictureFile (bmp));
    EXPECT_FALSE (Zarv::readMapPictureFile (folder.file ("missing.png")));
    folder.file ("folder.png").createDirectory();
    EXPECT_FALSE (Zarv::readMapPictureFile (folder.file ("folder.png")));
}

TEST (MapPictureFile, FileBeyondTheSizeLimitIsNotRead)
{
    ZarvTest::TempFolder folder;
    // A good PNG at its start, then far more than any picture needs (sparse, so nothing is written).
    const auto file = folder.write ("huge.png", blockOf (pngOf (8, 8)));
    std::filesystem::resize_file (file.getFullPathName().toStdString(),
                                  std::uintmax_t (Zarv::kMaxMapPictureFileBytes + 1));
    EXPECT_FALSE (Zarv::readMapPictureFile (file));
}

TEST (MapPictureFile, WrittenMapReadsBackExactly)
{
    ZarvTest::TempFolder folder;
    const auto map = Zarv::MapTest::noisyMap();
    const auto file = folder.file ("map.png");
    ASSERT_TRUE (Zarv::writeMapPictureFile (map, file));
    const auto back = Zarv::readMapPictureFile (file);
    ASSERT_TRUE (back.has_value());
    EXPECT_TRUE (*back == map);

    // Replaces what was there; a folder that does not exist cannot be written.
    ASSERT_TRUE (Zarv::writeMapPictureFile (Zarv::MapImage{}, file));
    EXPECT_TRUE (*Zarv::readMapPictureFile (file) == Zarv::MapImage{});
    EXPECT_FALSE (Zarv::writeMapPictureFile (map, folder.file ("no such folder/map.png")));
    EXPECT_FALSE (folder.file ("no such folder").exists());
}

} // namespace
