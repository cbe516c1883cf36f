/*
 * Runs the editor's patch and map file actions against a temporary folder. Writing a patch adds
 * the .zarv extension and names the patch after the file. A file the adjusted name would replace
 * is kept, and any refusal or failure changes the status text. Reading a patch restores the whole
 * sound without touching the patch history. An empty file, as from a cancelled chooser, changes
 * nothing. A loaded picture is one map undo step.
 */
#include "editor/PatchFile.h"
#include "editor/ZarvEditorTestSupport.h"
#include "engine/processor/StateTestFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using Zarv::Testing::EditorFixture;

namespace
{
class ZarvEditorFiles : public EditorFixture
{
protected:
    ZarvTest::TempFolder folder;

    juce::String status() { return control<juce::Label> ("statusLabel").getText(); }
    juce::String programBoxText() { return control<juce::ComboBox> ("programBox").getText(); }
};

TEST_F (ZarvEditorFiles, PatchSavedUnderAnyNameBecomesAZarvFileAndNamesThePatch)
{
    for (const auto* chosen : {"Pad", "Pad.txt"})
    {
        SCOPED_TRACE (chosen);
        // Removes the previous pass's file so each chosen name starts with no target present.
        folder.file ("Pad.zarv").deleteFile();
        processor.patchName = {};
        editor->writePatchFile (folder.file (chosen));
        EXPECT_TRUE (folder.file ("Pad.zarv").existsAsFile());
        // The file under the chosen name itself is never created.
        EXPECT_FALSE (folder.file (chosen).exists());
        EXPECT_EQ (processor.patchName, "Pad");
        EXPECT_EQ (programBoxText(), "Pad");
    }
}

TEST_F (ZarvEditorFiles, AdjustedNameNeverReplacesAnotherFileUnasked)
{
    const auto existing = folder.file ("Pad.zarv");
    existing.replaceWithText ("someone else's patch");
    for (const auto* chosen : {"Pad", "Pad.txt"})
    {
        SCOPED_TRACE (chosen);
        const auto statusBefore = status();
        editor->writePatchFile (folder.file (chosen));
        EXPECT_EQ (existing.loadFileAsString(), "someone else's patch");
        // Refused, the patch keeps its old name and the status changes. Clearing the label lets
        // the next pass see a new message.
        EXPECT_NE (processor.patchName, "Pad");
        EXPECT_NE (status(), statusBefore);
        control<juce::Label> ("statusLabel").setText ({}, juce::dontSendNotification);
    }
    // Chosen by its own name, the chooser has asked already: it is replaced.
    editor->writePatchFile (existing);
    EXPECT_NE (existing.loadFileAsString(), "someone else's patch");
    EXPECT_EQ (processor.patchName, "Pad");
}

TEST_F (ZarvEditorFiles, FailedPatchSaveKeepsTheNameAndSaysSo)
{
    const auto nameBefore = processor.getDisplayName();
    const auto statusBefore = status();
    // A file inside a folder that does not exist cannot be written.
    editor->writePatchFile (folder.file ("no such folder/Pad.zarv"));
    EXPECT_EQ (processor.getDisplayName(), nameBefore);
    EXPECT_EQ (programBoxText(), nameBefore);
    EXPECT_NE (status(), statusBefore);
}

TEST_F (ZarvEditorFiles, FailedMapSaveSaysSo)
{
    const auto statusBefore = status();
    editor->writeMapFile (folder.file ("no such folder/map"));
    EXPECT_NE (status(), statusBefore);

    // An existing map.png that the adjusted name would replace is kept, and a message is shown
    // instead.
    folder.file ("map.png").replaceWithText ("keep me");
    control<juce::Label> ("statusLabel").setText ({}, juce::dontSendNotification);
    editor->writeMapFile (folder.file ("map"));
    EXPECT_EQ (folder.file ("map.png").loadFileAsString(), "keep me");
    EXPECT_FALSE (status().isEmpty());
}

TEST_F (ZarvEditorFiles, LoadedPatchIsTheWholeSoundAndLeavesTheHistoryAlone)
{
    ZarvProcessor source;
    Zarv::StateTest::editSound (source);
    ASSERT_TRUE (Zarv::savePatchFile (source, folder.file ("Edited.zarv")));

    // One entry in the history before loading: reading must neither add to it nor clear it.
    processor.patchBack.push_back (processor.createStateTree());
    editor->readPatchFile (folder.file ("Edited.zarv"));
    EXPECT_FLOAT_EQ (processor.getRawValue ("volume"), -6.0f);
    EXPECT_FLOAT_EQ (processor.getRawValue ("atk"), 0.25f);
    EXPECT_TRUE (processor.map == source.map);
    EXPECT_EQ (processor.tableNames[2], Zarv::StateTest::kImportedName);
    EXPECT_EQ (processor.patchBack.size(), 1u);
    EXPECT_TRUE (processor.patchForward.empty());
    EXPECT_EQ (programBoxText(), "Edited");
}

TEST_F (ZarvEditorFiles, CancelledChoosersChangeNothing)
{
    const auto tree = processor.createStateTree();
    // An empty file stands for a cancelled chooser in all four actions.
    editor->writePatchFile ({});
    editor->readPatchFile ({});
    editor->writeMapFile ({});
    editor->readMapFile ({});
    EXPECT_TRUE (processor.createStateTree().isEquivalentTo (tree));
    EXPECT_TRUE (processor.mapUndo.empty());
}

TEST_F (ZarvEditorFiles, LoadedPictureIsOneUndoStepAndUndoBringsTheMapBack)
{
    const auto before = processor.map;
    juce::Image picture (juce::Image::RGB, 100, 50, true);
    picture.clear (picture.getBounds(), juce::Colours::white);
    juce::MemoryOutputStream jpeg;
    juce::JPEGImageFormat().writeImageToStream (picture, jpeg);
    const auto photo = folder.write ("photo.png", jpeg.getMemoryBlock()); // a JPEG, whatever its name

    const auto whole = jpeg.getMemoryBlock();
    // A file holding only half of the JPEG's bytes must leave the map and its undo history
    // untouched.
    editor->readMapFile (folder.write ("cut.png", juce::MemoryBlock (whole.getData(), whole.getSize() / 2)));
    EXPECT_TRUE (processor.mapUndo.empty());
    editor->readMapFile (photo);
    ASSERT_EQ (processor.mapUndo.size(), 1u);
    EXPECT_GT (processor.map.at (256, 192, 0), 240);

    // Undo through the editor's button must restore the map exactly as it was before the picture.
    Zarv::Testing::click (*editor, "mapUndoButton");
    EXPECT_TRUE (processor.map == before);
}

} // namespace
