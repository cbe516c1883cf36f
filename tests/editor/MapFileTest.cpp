#include "editor/MapFile.h"
#include "map/MapTestHelpers.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
juce::MemoryBlock pictureBytes (juce::ImageFileFormat& format, int width, int height)
{
    juce::Image picture (juce::Image::RGB, width, height, true);
    picture.clear (picture.getBounds(), juce::Colour (0xff4080c0));
    juce::MemoryOutputStream out;
    format.writeImageToStream (picture, out);
    return out.getMemoryBlock();
}

class MapFileTest : public testing::Test
{
protected:
    ZarvTest::TempFolder folder;
    ZarvProcessor processor;
    Zarv::MapImage before;

    void SetUp() override
    {
        processor.map = Zarv::MapTest::noisyMap();
        processor.mapUndo.clear();
        before = processor.map;
    }
};

TEST_F (MapFileTest, LoadedPictureIsOneUndoStep)
{
    juce::JPEGImageFormat jpeg;
    const auto file = folder.write ("photo.png", pictureBytes (jpeg, 1024, 768)); // a JPEG named .png
    const int revision = processor.mapRevision;
    ASSERT_TRUE (Zarv::loadMapFile (processor, file));
    EXPECT_NEAR (processor.map.at (300, 200, 2), 0xc0, 8);
    ASSERT_EQ (processor.mapUndo.size(), 1u);
    EXPECT_TRUE (processor.mapUndo.back() == before);
    EXPECT_NE (processor.mapRevision, revision); // the audio thread is handed the new map
}

TEST_F (MapFileTest, DamagedPicturesChangeNothing)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    const auto good = pictureBytes (png, 100, 50);
    const auto goodJpeg = pictureBytes (jpeg, 100, 50);
    const juce::File files[] = {
        folder.write ("cut.png", juce::MemoryBlock (good.getData(), good.getSize() / 2)),
        folder.write ("cut.jpg", juce::MemoryBlock (goodJpeg.getData(), 30)),
        folder.write ("cut.gif", juce::MemoryBlock ("GIF89a\x10\0\x10\0\x80", 11)),
        folder.write ("words.png", juce::MemoryBlock ("a picture, surely", 17)),
        folder.file ("missing.png"),
    };
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_FALSE (Zarv::loadMapFile (processor, file));
        EXPECT_TRUE (processor.map == before);
        EXPECT_TRUE (processor.mapUndo.empty());
    }
}

TEST_F (MapFileTest, SavedMapLoadsBackExactly)
{
    const auto file = folder.file ("Glass bell map.png");
    ASSERT_TRUE (Zarv::saveMapFile (processor, file));
    processor.map = Zarv::MapImage{};
    ASSERT_TRUE (Zarv::loadMapFile (processor, file));
    EXPECT_TRUE (processor.map == before);
    EXPECT_FALSE (Zarv::saveMapFile (processor, folder.file ("no such folder/map.png")));
}

} // namespace
