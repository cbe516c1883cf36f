// The editor's map actions: the effects menu, Surprise, map undo and redo, the tool controls and
// the requests that bypass the parameter tree.
#include "editor/EffectsMenu.h"
#include "editor/ZarvEditorTestSupport.h"

#include "map/EffectCatalogue.h"

namespace
{
using Zarv::Testing::EditorFixture;

// Builds the menu from the shared catalogue and walks it. Each top-level item must be a submenu
// titled with a category, in the order each category first appears. Each inner item's id is its
// catalogue index plus one, so id 1 names catalogue[0].
TEST (EffectsMenu, HoldsOneSubmenuPerCategoryWithTheEntriesInCatalogueOrder)
{
    const auto& catalogue = Zarv::effectCatalogue();
    const auto menu = Zarv::makeEffectsMenu (catalogue);

    // Collects the distinct categories in the order their first entry appears.
    // addIfNotAlreadyThere drops repeats, so entries with categories A, B, A give A, B.
    juce::StringArray categories;
    for (const auto& entry : catalogue)
        categories.addIfNotAlreadyThere (entry.category);

    int submenu = 0;
    int nextPosition = 0;
    for (juce::PopupMenu::MenuItemIterator top (menu); top.next();)
    {
        const auto& item = top.getItem();
        ASSERT_NE (item.subMenu, nullptr);
        // submenu counts the top-level items seen so far. It is compared with the category count
        // after the loop, so an extra or a missing submenu fails.
        EXPECT_EQ (item.text, categories[submenu++]);
        for (juce::PopupMenu::MenuItemIterator inner (*item.subMenu); inner.next();)
        {
            const auto& effect = inner.getItem();
            // Within a category the ids rise with the catalogue positions.
            EXPECT_GT (effect.itemID, nextPosition);
            // A strictly greater id each time means the ids within a submenu rise and none
            // repeats.
            nextPosition = effect.itemID;
            // The id minus one indexes the catalogue, so both the shown name and the submenu's
            // category must match that entry.
            const auto& entry = catalogue[size_t (effect.itemID - 1)];
            EXPECT_EQ (effect.text, entry.name);
            EXPECT_EQ (entry.category, item.text);
        }
        // Reset for each submenu, because ids only rise within a category. With catalogue
        // categories A, B, A, submenu A holds ids 1 and 3 and submenu B holds id 2, which is lower
        // than 3.
        nextPosition = 0;
    }
    EXPECT_EQ (submenu, categories.size());
}

// Empties the processor's map undo and redo stacks before each test, so the stack sizes a test
// counts come only from its own actions.
class MapActions : public EditorFixture
{
protected:
    void SetUp() override
    {
        processor.mapUndo.clear();
        processor.mapRedo.clear();
    }
    // Reads and clears mapsDirty in one atomic step. True means a map change was flagged since the
    // last call. Tests call it once first to discard flags raised before the action under test.
    bool mapsHandedOver() { return processor.mapsDirty.exchange (false); }
};

TEST_F (MapActions, ADismissedMenuChangesNothing)
{
    const auto before = processor.map;
    mapsHandedOver();
    // Id 0 stands for a menu closed without a choice. The map, the undo stack, the dirty flag and
    // the seed, which starts at 1, must all stay as they were.
    editor->applyMenuEffect (0);
    EXPECT_EQ (processor.map, before);
    EXPECT_TRUE (processor.mapUndo.empty());
    EXPECT_FALSE (mapsHandedOver());
    EXPECT_EQ (tools().seed, 1u);
}

TEST_F (MapActions, AMenuChoiceArrivingAfterTheWindowClosedChangesNothing)
{
    // The completion callback is taken before the editor is destroyed, as a menu's late result
    // would arrive. Calling it with item 1 afterwards must not touch the map or the undo stack.
    auto completion = editor->effectsMenuCompletion();
    const auto before = processor.map;
    editor.reset();
    completion (1);
    EXPECT_EQ (processor.map, before);
    EXPECT_TRUE (processor.mapUndo.empty());
}

TEST_F (MapActions, AMenuEffectLeavesOneUndoStepAndMovesTheSeed)
{
    const auto& catalogue = Zarv::effectCatalogue();
    // Looks up Invert by name, so the test does not depend on where it sits in the catalogue. Its
    // menu id is its index plus one.
    const auto invert =
        std::find_if (catalogue.begin(), catalogue.end(), [] (auto& e) { return e.name == "Invert"; });
    ASSERT_NE (invert, catalogue.end());
    const auto before = processor.map;
    mapsHandedOver();

    // With only channel 1 (R) selected, the effect may change only map channel 0.
    clickOn ("channelButton1"); // R only
    editor->applyMenuEffect (int (invert - catalogue.begin()) + 1);
    EXPECT_EQ (processor.mapUndo.size(), 1u);
    // The single undo entry is the whole map as it stood before the effect.
    EXPECT_EQ (processor.mapUndo.back(), before);
    EXPECT_TRUE (mapsHandedOver());
    // One effect moves the seed from 1 to 2.
    EXPECT_EQ (tools().seed, 2u);
    int redChanged = 0, othersChanged = 0;
    for (int y = 0; y < Zarv::kMapHeight; ++y)
        for (int x = 0; x < Zarv::kMapWidth; ++x)
        {
            redChanged += processor.map.at (x, y, 0) != before.at (x, y, 0);
            othersChanged += processor.map.at (x, y, 1) != before.at (x, y, 1);
            othersChanged += processor.map.at (x, y, 2) != before.at (x, y, 2);
        }
    // The threshold of 1000 changed pixels rules out an effect that touched only a few of them.
    // Every pixel of the green and blue channels must stay unchanged.
    EXPECT_GT (redChanged, 1000);
    EXPECT_EQ (othersChanged, 0);
}

// Surprise applies three effects, each with its own undo step, and moves the seed from 1 to 4. It
// also sets the focus: x in 0 to 512, and y in 0.3 to 0.8 of 384, which is 115.2 to 307.2.
TEST_F (MapActions, SurpriseLeavesThreeUndoStepsThatRestoreTheMapExactly)
{
    const auto before = processor.map;
    clickOn ("surpriseButton");
    ASSERT_EQ (processor.mapUndo.size(), 3u);
    EXPECT_EQ (tools().seed, 4u);
    const auto& focus = tools().focus;
    EXPECT_TRUE (focus.x >= 0.0f && focus.x < 512.0f);
    EXPECT_TRUE (focus.y >= 0.3f * 384.0f && focus.y <= 0.8f * 384.0f);

    // Three undos restore the original map exactly and put the three maps on the redo stack.
    for (int i = 0; i < 3; ++i)
        clickOn ("mapUndoButton");
    EXPECT_EQ (processor.map, before);
    EXPECT_EQ (processor.mapRedo.size(), 3u);

    mapsHandedOver();
    // A fourth undo on an empty stack changes neither the map nor the dirty flag.
    clickOn ("mapUndoButton"); // nothing further back
    EXPECT_EQ (processor.map, before);
    EXPECT_FALSE (mapsHandedOver());
}

// Forty-five effects exceed the 40-map limit, so only the newest 40 undo steps remain. Forty-five
// undos likewise stop after 40, and 40 redos return exactly to the newest map.
TEST_F (MapActions, UndoAndRedoStayWithinTheFortyMapsTheProcessorKeeps)
{
    for (int i = 0; i < 45; ++i)
        editor->applyMenuEffect (1);
    EXPECT_EQ (processor.mapUndo.size(), 40u);
    const auto newest = processor.map;

    for (int i = 0; i < 45; ++i)
        editor->undoMap();
    EXPECT_TRUE (processor.mapUndo.empty());
    EXPECT_EQ (processor.mapRedo.size(), 40u);

    for (int i = 0; i < 40; ++i)
        editor->redoMap();
    EXPECT_EQ (processor.map, newest);
    mapsHandedOver();
    // A redo on an empty redo stack flags nothing, and the undo stack stays at its 40-entry limit.
    editor->redoMap();
    EXPECT_FALSE (mapsHandedOver());
    EXPECT_EQ (processor.mapUndo.size(), 40u);
}

// Brush and Smudge share modeBox. Brush lists six blends with ids from 1, so id 4 gives blend 3.
// Smudge lists three modes with ids from 101, so id 103 gives mode 2. Switching tools refills the
// box and restores that tool's last choice.
TEST_F (EditorFixture, SmudgeShowsItsModesAndBrushItsBlendsEachKeepingTheLastChoice)
{
    auto& mode = control<juce::ComboBox> ("modeBox");
    mode.setSelectedId (4, juce::sendNotificationSync); // Multiply
    EXPECT_EQ (tools().blend, 3);

    clickOn ("toolButton1");
    EXPECT_EQ (tools().tool, 4);
    ASSERT_EQ (mode.getNumItems(), 3);
    EXPECT_EQ (mode.getItemId (0), 101);
    EXPECT_EQ (mode.getItemText (2), "Blur");
    EXPECT_EQ (mode.getSelectedId(), 101);
    mode.setSelectedId (103, juce::sendNotificationSync);
    EXPECT_EQ (tools().smudgeMode, 2);

    clickOn ("toolButton0");
    EXPECT_EQ (tools().tool, 0);
    ASSERT_EQ (mode.getNumItems(), 6);
    EXPECT_EQ (mode.getSelectedId(), 4);
    clickOn ("toolButton1");
    EXPECT_EQ (mode.getSelectedId(), 103);
}

TEST_F (EditorFixture, ToolButtonsSetTheirTools)
{
    // Button k sets tool expected[k]. The button order differs from the tool numbers: button 1,
    // Smudge, is tool 4.
    const int expected[]{0, 4, 1, 2, 3};
    for (int k = 0; k < 5; ++k)
    {
        clickOn ("toolButton" + juce::String (k));
        EXPECT_EQ (tools().tool, expected[k]) << k;
    }
    // Channel buttons start with All at 0, and the channel value is the button index minus one. So
    // All gives -1 and R gives 0, and walking down from 3 ends back on All.
    for (int k = 3; k >= 0; --k)
    {
        clickOn ("channelButton" + juce::String (k));
        EXPECT_EQ (tools().channel, k - 1);
    }
}

TEST_F (EditorFixture, ASwatchKeepsLineButLeavesEraseForBrush)
{
    // A swatch keeps Line (tool 1), but it turns Erase (tool 3) into Brush (tool 0) and toggles
    // the Brush button on.
    clickOn ("toolButton2"); // Line
    clickOn ("swatch5");
    EXPECT_EQ (tools().tool, 1);
    clickOn ("toolButton3"); // Erase
    clickOn ("swatch3");
    EXPECT_EQ (tools().tool, 0);
    EXPECT_TRUE (control<juce::Button> ("toolButton0").getToggleState());

    // The colour follows once the sliders' notifications have run.
    Zarv::Testing::dispatchPendingMessages();
    // swatch3 gives R and G full and B zero, matching its tooltip.
    EXPECT_FLOAT_EQ (tools().colour[0], 1.0f);
    EXPECT_FLOAT_EQ (tools().colour[1], 1.0f);
    EXPECT_FLOAT_EQ (tools().colour[2], 0.0f);
}

TEST_F (EditorFixture, SlidersWriteTheToolSettings)
{
    // Each slider writes one tool field directly; the strength slider writes opacity.
    control<juce::Slider> ("sizeSlider").setValue (100.0, juce::sendNotificationSync);
    control<juce::Slider> ("strengthSlider").setValue (0.25, juce::sendNotificationSync);
    control<juce::Slider> ("amountSlider").setValue (0.75, juce::sendNotificationSync);
    control<juce::Slider> ("colourSlider2").setValue (0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (tools().size, 100.0f);
    EXPECT_FLOAT_EQ (tools().opacity, 0.25f);
    EXPECT_FLOAT_EQ (tools().amount, 0.75f);
    EXPECT_FLOAT_EQ (tools().colour[2], 0.5f);
}

// Three presses must add exactly three to the counter: no press is lost and none counts twice.
TEST_F (EditorFixture, EachAllNotesOffPressCountsOnce)
{
    const auto before = processor.allNotesOffRequests.load();
    for (int i = 0; i < 3; ++i)
        clickOn ("allNotesOffButton");
    EXPECT_EQ (processor.allNotesOffRequests.load(), before + 3);
}

// Each wheel move sends a pair: index 0 is the bend and index 1 is the mod wheel. The moved wheel
// gives the new value and the other wheel's current processor value fills the other slot. The
// sequence number rises by one per request.
TEST_F (EditorFixture, WheelRequestsCarryBothValuesAndActOnce)
{
    processor.setPlayConfigDetails (0, 2, 48000.0, 128);
    // processBlock below needs the processor prepared first.
    processor.prepareToPlay (48000.0, 128);
    processor.modWheel = 0.3f;
    const auto sequence = processor.wheelRequestSeq.load();

    ZarvEditorTestAccess::bendWheel (*editor).onChange (0.5f);
    EXPECT_FLOAT_EQ (processor.wheelRequest[0].load(), 0.5f);
    EXPECT_FLOAT_EQ (processor.wheelRequest[1].load(), 0.3f);
    EXPECT_EQ (processor.wheelRequestSeq.load(), sequence + 1);

    processor.pitchBend = -0.25f;
    ZarvEditorTestAccess::modWheel (*editor).onChange (0.9f);
    EXPECT_FLOAT_EQ (processor.wheelRequest[0].load(), -0.25f);
    EXPECT_FLOAT_EQ (processor.wheelRequest[1].load(), 0.9f);
    EXPECT_EQ (processor.wheelRequestSeq.load(), sequence + 2);

    // Two requests between blocks: the block takes the last pair once; a pitch bend arriving
    // later is not overwritten by the old request.
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    // Two requests were queued; the block applies only the latest pair, -0.25 and 0.9.
    processor.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (processor.pitchBend.load(), -0.25f);
    EXPECT_FLOAT_EQ (processor.modWheel.load(), 0.9f);
    // A full-up pitch wheel (16383) arrives in the next block. The block after carries no MIDI and
    // must not reapply the stale -0.25 request, so the bend stays near 1.
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0);
    processor.processBlock (buffer, midi);
    midi.clear();
    processor.processBlock (buffer, midi);
    EXPECT_GT (processor.pitchBend.load(), 0.99f);
    processor.releaseResources();
}

} // namespace
