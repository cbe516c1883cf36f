// The editor's program box, its previous and next buttons, and the timer that follows the processor.
#include "editor/ZarvEditorTestSupport.h"

#include "engine/processor/ParameterLayout.h"
#include "engine/sounds/BuiltInSounds.h"

namespace
{
using Zarv::Testing::EditorFixture;

// Gives every test direct access to the program combo box.
class ProgramBox : public EditorFixture
{
protected:
    juce::ComboBox& box() { return control<juce::ComboBox> ("programBox"); }
};

TEST_F (ProgramBox, ListsTheProgramsWithIdsFromOneAndSelectsTheCurrent)
{
    const auto count = processor.getNumPrograms();
    ASSERT_EQ (count, 12);
    EXPECT_EQ (box().getNumItems(), count);
    for (int i = 0; i < count; ++i)
    {
        // Item ids are program index plus one, because a ComboBox reserves id 0 for no selection.
        EXPECT_EQ (box().getItemId (i), i + 1);
        EXPECT_EQ (box().getItemText (i), processor.getProgramName (i));
    }
    EXPECT_EQ (box().getSelectedId(), processor.getCurrentProgram() + 1);
}

TEST_F (ProgramBox, PreviousAndNextWrapAround)
{
    // From program 0, previous wraps to 11 (item id 12), and next from 11 wraps to 0.
    processor.setCurrentProgram (0);
    clickOn ("prevButton");
    EXPECT_EQ (processor.getCurrentProgram(), 11);
    EXPECT_EQ (box().getSelectedId(), 12);
    clickOn ("nextButton");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    clickOn ("nextButton");
    EXPECT_EQ (processor.getCurrentProgram(), 1);
}

TEST_F (ProgramBox, ChoosingAnItemSelectsThatProgram)
{
    // Item id 7 loads program 6, and the box shows that program's name.
    box().setSelectedId (7, juce::sendNotificationSync);
    EXPECT_EQ (processor.getCurrentProgram(), 6);
    EXPECT_EQ (box().getText(), processor.getProgramName (6));
}

TEST_F (ProgramBox, ADifferingPatchNameGetsAnItemOfItsOwnThatSelectsNothing)
{
    // When patchName differs from the current program's name, refresh adds a thirteenth item with
    // kDisplayNameItemId, shows the name and selects it.
    processor.patchName = "Bright";
    editor->refreshFromProcessor();
    EXPECT_EQ (box().getNumItems(), 13);
    EXPECT_EQ (box().getSelectedId(), ZarvEditor::kDisplayNameItemId);
    EXPECT_EQ (box().getText(), "Bright");

    const auto program = processor.getCurrentProgram();
    // Choosing the name item, even again after a silent clear to 0, loads no program and keeps
    // patchName.
    box().setSelectedId (ZarvEditor::kDisplayNameItemId, juce::sendNotificationSync);
    box().setSelectedId (0, juce::dontSendNotification);
    box().setSelectedId (ZarvEditor::kDisplayNameItemId, juce::sendNotificationSync);
    EXPECT_EQ (processor.getCurrentProgram(), program);
    EXPECT_EQ (processor.patchName, "Bright");
}

TEST_F (ProgramBox, APatchNamedLikeItsProgramShowsNoExtraItem)
{
    // A patch name equal to the current program's name adds no item, so the program's own id stays
    // selected.
    processor.patchName = processor.getProgramName (processor.getCurrentProgram());
    editor->refreshFromProcessor();
    EXPECT_EQ (box().getNumItems(), 12);
    EXPECT_EQ (box().getSelectedId(), processor.getCurrentProgram() + 1);
}

TEST_F (ProgramBox, TheTimerPicksUpChangesMadeBehindTheEditor)
{
    // Setting the program directly leaves the box on its earlier id 2 until the next timer tick
    // updates it.
    processor.setCurrentProgram (5); // as a host's program list would
    EXPECT_EQ (box().getSelectedId(), 2);
    tick();
    EXPECT_EQ (box().getSelectedId(), 6);

    // A patch name changed outside the editor is also picked up on the next tick.
    processor.patchName = "From the host";
    tick();
    EXPECT_EQ (box().getSelectedId(), ZarvEditor::kDisplayNameItemId);
    EXPECT_EQ (box().getText(), "From the host");
}

TEST_F (ProgramBox, TheBackButtonIsEnabledOnlyWithAHistory)
{
    // From the start: a new editor on a processor without history cannot go back.
    EXPECT_FALSE (control<juce::Button> ("backButton").isEnabled());
    {
        // A second processor and editor in their own scope, destroyed before the fixture's editor
        // is checked again.
        ZarvProcessor withHistory;
        withHistory.patchBack.push_back (withHistory.createStateTree());
        ZarvEditor second (withHistory);
        EXPECT_TRUE (Zarv::Testing::findControl<juce::Button> (second, "backButton").isEnabled());
        // Emptied behind the window (another window walked back): the next tick greys it.
        withHistory.patchBack.clear();
        ZarvEditorTestAccess::tick (second);
        EXPECT_FALSE (Zarv::Testing::findControl<juce::Button> (second, "backButton").isEnabled());
    }

    // refreshFromProcessor sets the back button from patchBack at once, without waiting for the
    // timer.
    editor->refreshFromProcessor();
    EXPECT_FALSE (control<juce::Button> ("backButton").isEnabled());
    processor.patchBack.push_back (processor.createStateTree());
    editor->refreshFromProcessor();
    EXPECT_TRUE (control<juce::Button> ("backButton").isEnabled());
}

// Each tick copies pitchBend and modWheel into the wheels, except a wheel being dragged. Once the
// drag ends, the next tick overwrites the dragged value.
TEST_F (EditorFixture, TheTimerMovesTheWheelsUnlessTheyAreDragged)
{
    auto& bend = ZarvEditorTestAccess::bendWheel (*editor);
    auto& mod = ZarvEditorTestAccess::modWheel (*editor);
    processor.pitchBend = -0.5f;
    processor.modWheel = 0.25f;
    tick();
    EXPECT_FLOAT_EQ (bend.value, -0.5f);
    EXPECT_FLOAT_EQ (mod.value, 0.25f);

    bend.dragging = true;
    bend.value = 0.8f;
    processor.pitchBend = 0.1f;
    tick();
    EXPECT_FLOAT_EQ (bend.value, 0.8f);
    bend.dragging = false;
    tick();
    EXPECT_FLOAT_EQ (bend.value, 0.1f);
}

// One case: the table's frame count, the raw position value, the frame expected to be selected,
// and a name used as the test suffix.
struct WaveEditorCase
{
    const char* name;
    int frames;
    float position;
    int frame;
};

void PrintTo (const WaveEditorCase& c, std::ostream* out)
{
    *out << c.name;
}

class OpeningTheWaveEditor : public EditorFixture, public ::testing::WithParamInterface<WaveEditorCase>
{
};

// The cases fit frame = position × (frames − 1), with halves rounded to even. 0.5 × 7 = 3.5 gives
// 4, 0.5 × 63 = 31.5 gives 32, and a single frame always gives 0.
TEST_P (OpeningTheWaveEditor, SelectsTheFrameAtThePositionRoundedToEven)
{
    const auto& c = GetParam();
    const int oscillator = 1;
    // Only the table's length matters here, so its samples are zeros.
    processor.tables[oscillator] = Zarv::Wavetable (size_t (c.frames) * Zarv::kFrameFloats, 0.0f);
    auto* position = processor.apvts.getParameter (Zarv::paramId (oscillator, "Pos"));
    // The raw position goes through convertTo0to1, because setValueNotifyingHost takes the
    // normalised value.
    position->setValueNotifyingHost (position->convertTo0to1 (c.position));

    ZarvEditorTestAccess::oscPanel (*editor, oscillator).onOpenWaveEditor (oscillator);
    auto& waveEditor = ZarvEditorTestAccess::waveEditor (*editor);
    EXPECT_TRUE (waveEditor.isVisible());
    EXPECT_EQ (waveEditor.osc, oscillator);
    EXPECT_EQ (waveEditor.frame, c.frame);

    // onClose hides the wave editor again.
    waveEditor.onClose();
    EXPECT_FALSE (waveEditor.isVisible());
}

INSTANTIATE_TEST_SUITE_P (Tables, OpeningTheWaveEditor,
                          ::testing::Values (WaveEditorCase{"EightFramesHalfway", 8, 0.5f, 4},
                                             WaveEditorCase{"SixtyFourFramesHalfway", 64, 0.5f, 32},
                                             WaveEditorCase{"OneFrame", 1, 0.7f, 0},
                                             WaveEditorCase{"EightFramesAtTheEnd", 8, 1.0f, 7}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (EditorFixture, StatusTextsFromThePanelsAndTheCanvasReachTheStatusLine)
{
    // Status text from an oscillator panel and from the map canvas both go to statusLabel, and
    // each replaces the text before it.
    ZarvEditorTestAccess::oscPanel (*editor, 2).onStatus ("Osc B: loaded");
    EXPECT_EQ (control<juce::Label> ("statusLabel").getText(), "Osc B: loaded");
    ZarvEditorTestAccess::mapCanvas (*editor).onStatus ("0.50 s");
    EXPECT_EQ (control<juce::Label> ("statusLabel").getText(), "0.50 s");
}

} // namespace
