/*
 * Checks reading and writing map pictures as files in a temporary folder. Each picture kind in
 * kKinds supplies a file name and a maker for a four-quarter picture of a given size. The bytes
 * are written with folder.write and read back with readMapPictureFile, which gives an empty
 * optional for anything refused. Reads must stretch any size to the map and refuse damaged,
 * non-picture, missing, directory and oversized files. A written map must read back byte for byte.
 */
#include "map/MapPictureFile.h"
#include "map/MapPicture.h"
#include "map/MapTestHelpers.h"
#include "map/PictureFixtures.h"
#include "map/PngDecoder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using namespace Zarv::PictureTest;

namespace
{
class MapPictureKinds : public testing::TestWithParam<Kind>
{
protected:
    // Each test gets its own temporary folder.
    ZarvTest::TempFolder folder;
};

TEST_P (MapPictureKinds, OfAnySizeAreStretchedToTheMap)
{
    const auto& kind = GetParam();
    // Larger than, smaller than and equal to the 512 x 384 map, so scaling up, down and not at all
    // are all covered.
    for (const auto& [width, height] : {std::pair{1024, 768}, {100, 50}, {512, 384}})
    {
        SCOPED_TRACE (std::to_string (width) + " x " + std::to_string (height));
        const auto map =
            Zarv::readMapPictureFile (folder.write (kind.fileName, blockOf (kind.make (width, height))));
        ASSERT_TRUE (map.has_value());
        // The middle of each quarter, away from the seams that scaling blends.
        for (const auto& [x, y] : {std::pair{128, 96}, {384, 96}, {128, 288}, {384, 288}})
        {
            // Points are the centres of the four quarters, 128 and 384 across, 96 and 288 down.
            // The expected colour is 0xRRGGBB split into channels, within 12 steps.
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
    // Each damaged form of a 64 x 48 picture must be refused.
    for (const auto& damaged : damagedForms (kind.make (64, 48)))
        EXPECT_FALSE (Zarv::readMapPictureFile (folder.write (kind.fileName, blockOf (damaged))).has_value());
}

INSTANTIATE_TEST_SUITE_P (MapPictureFile, MapPictureKinds, testing::ValuesIn (kKinds),
                          [] (const testing::TestParamInfo<Kind>& info)
                          { return std::string (info.param.name); });

// Photographs are larger than the side a saved state's map may have; they load and are scaled.
TEST (MapPictureFile, PngsLargerThanAStatesMapLoadWithinTheirBounds)
{
    ZarvTest::TempFolder folder;
    // A 5000-pixel-wide PNG loads through the file reader, while one wider than kMaxMapPictureSide
    // does not.
    const auto wide = Zarv::readMapPictureFile (folder.write ("wide.png", blockOf (pngOf (5000, 40))));
    ASSERT_TRUE (wide.has_value());
    EXPECT_NEAR (wide->at (128, 96, 0), int (kQuarterColours[0] >> 16), 12);

    EXPECT_FALSE (Zarv::readMapPictureFile (
                      folder.write ("too-wide.png", blockOf (pngOf (Zarv::kMaxMapPictureSide + 1, 2))))
                      .has_value());
    // decodePng called with only data and size refuses the same picture, so the file reader
    // accepts wider PNGs than that call does.
    EXPECT_FALSE (Zarv::decodePng (pngOf (5000, 40).data(), pngOf (5000, 40).size()).isValid());
}

TEST (MapPictureFile, WhatIsNoPictureIsRefused)
{
    ZarvTest::TempFolder folder;
    // Text, an empty file, and a file whose bytes start with "BM" all carry a .png name; the name
    // alone must not make them readable.
    const auto text = folder.write ("notes.png", juce::MemoryBlock ("just some text", 14));
    const auto empty = folder.write ("empty.png", {});
    const auto bmp = folder.write ("old.png", juce::MemoryBlock ("BM\x36\0\0\0\0\0\0\0\x36\0\0\0", 14));
    EXPECT_FALSE (Zarv::readMapPictureFile (text));
    EXPECT_FALSE (Zarv::readMapPictureFile (empty));
    EXPECT_FALSE (Zarv::readMapPictureFile (bmp));
    // A missing file, and a directory with a picture's name, are refused too.
    EXPECT_FALSE (Zarv::readMapPictureFile (folder.file ("missing.png")));
    folder.file ("folder.png").createDirectory();
    EXPECT_FALSE (Zarv::readMapPictureFile (folder.file ("folder.png")));
}

TEST (MapPictureFile, FileBeyondTheSizeLimitIsNotRead)
{
    ZarvTest::TempFolder folder;
    // A good PNG at its start, then far more than any picture needs (sparse, so nothing is written).
    const auto file = folder.write ("huge.png", blockOf (pngOf (8, 8)));
    // Extends the file to one byte past kMaxMapPictureFileBytes after a valid 8 x 8 PNG, so size
    // is the only reason left to refuse it.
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
    // Exact equality means the written file keeps every byte.
    EXPECT_TRUE (*back == map);

    // Replaces what was there; a folder that does not exist cannot be written.
    ASSERT_TRUE (Zarv::writeMapPictureFile (Zarv::MapImage{}, file));
    // Writing over an existing file must replace it with the new map.
    EXPECT_TRUE (*Zarv::readMapPictureFile (file) == Zarv::MapImage{});
    EXPECT_FALSE (Zarv::writeMapPictureFile (map, folder.file ("no such folder/map.png")));
    // The failed write must not create the missing folder.
    EXPECT_FALSE (folder.file ("no such folder").exists());
}

} // namespace
