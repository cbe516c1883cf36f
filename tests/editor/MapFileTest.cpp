/*
 * Checks loading and saving the processor's map picture through loadMapFile and saveMapFile. The
 * parameterized suite runs every picture kind in kKinds from the same start: a noisy map with an
 * empty undo stack. A good picture must replace the map, push exactly one undo step and change
 * mapRevision. Every damaged form must leave the map and the undo stack as they were. Plain tests
 * cover a save-and-reload round trip, a save into a missing folder, and loads of missing or
 * non-picture files.
 */
#include "editor/MapFile.h"
#include "map/MapTestHelpers.h"
#include "map/PictureFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zarv::PictureTest;

namespace
{
class MapFileKinds : public testing::TestWithParam<Kind>
{
protected:
    ZarvTest::TempFolder folder;
    ZarvProcessor processor;
    Zarv::MapImage before;

    void SetUp() override
    {
        // Undo is cleared after the map is set so each test counts undo steps from zero; before is
        // the snapshot every check compares against.
        processor.map = Zarv::MapTest::noisyMap();
        processor.mapUndo.clear();
        before = processor.map;
    }
};

TEST_P (MapFileKinds, LoadedPictureIsOneUndoStepAndReachesTheAudioThread)
{
    const auto& kind = GetParam();
    const auto file = folder.write (kind.fileName, blockOf (kind.make (100, 50)));
    const int revision = processor.mapRevision;
    ASSERT_TRUE (Zarv::loadMapFile (processor, file));
    // Only channel 0 at one pixel is checked, and it may be up to 12 away from 0xe0 rather than
    // exact.
    EXPECT_NEAR (processor.map.at (128, 96, 0), 0xe0, 12);
    ASSERT_EQ (processor.mapUndo.size(), 1u);
    // The single undo step must hold the map as it was before loading, not the loaded one.
    EXPECT_TRUE (processor.mapUndo.back() == before);
    EXPECT_NE (processor.mapRevision, revision); // the channel maps were handed over
}

TEST_P (MapFileKinds, DamagedPicturesChangeNothingAndPushNoUndoStep)
{
    const auto& kind = GetParam();
    for (const auto& damaged : damagedForms (kind.make (64, 48)))
    {
        EXPECT_FALSE (Zarv::loadMapFile (processor, folder.write (kind.fileName, blockOf (damaged))));
        EXPECT_TRUE (processor.map == before);
        EXPECT_TRUE (processor.mapUndo.empty());
    }
}

INSTANTIATE_TEST_SUITE_P (MapFile, MapFileKinds, testing::ValuesIn (kKinds),
                          [] (const testing::TestParamInfo<Kind>& info)
                          { return std::string (info.param.name); });

TEST (MapFile, SavedMapLoadsBackExactly)
{
    ZarvTest::TempFolder folder;
    ZarvProcessor processor;
    processor.map = Zarv::MapTest::noisyMap();
    const auto saved = processor.map;
    const auto file = folder.file ("Glass bell map.png");
    ASSERT_TRUE (Zarv::saveMapFile (processor, file));
    // The map is emptied first, so the equality below can only hold if the load restored it.
    processor.map = Zarv::MapImage{};
    ASSERT_TRUE (Zarv::loadMapFile (processor, file));
    EXPECT_TRUE (processor.map == saved);
    EXPECT_FALSE (Zarv::saveMapFile (processor, folder.file ("no such folder/map.png")));
}

TEST (MapFile, MissingFileOrTextChangesNothing)
{
    ZarvTest::TempFolder folder;
    ZarvProcessor processor;
    processor.mapUndo.clear();
    const auto before = processor.map;
    EXPECT_FALSE (Zarv::loadMapFile (processor, folder.file ("missing.png")));
    EXPECT_FALSE (
        Zarv::loadMapFile (processor, folder.write ("words.png", juce::MemoryBlock ("a picture", 9))));
    EXPECT_TRUE (processor.map == before);
    EXPECT_TRUE (processor.mapUndo.empty());
}

} // namespace
