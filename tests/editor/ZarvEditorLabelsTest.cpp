// Every label the editor draws is whole at the design size and at twice it: each button, toggle,
// combo box item, time tick and the wave editor's title, painted headless through the look's own
// fonts, with each glyph's box compared with what its component may paint.
#include "editor/MapCanvasFixture.h"
#include "editor/TextRecorder.h"
#include "editor/ZarvEditorTestSupport.h"
#include "engine/processor/ParameterLayout.h"
#include "engine/sounds/TableCatalogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using Zarv::EditorTest::glyphsPaintedBy;
using Zarv::EditorTest::isCut;
using Zarv::EditorTest::showsWhole;

int cutGlyphs (juce::Component& component, float scale)
{
    int cut = 0;
    for (const auto& glyph : glyphsPaintedBy (component, scale))
        cut += isCut (glyph) ? 1 : 0;
    return cut;
}

// Every component shown below root, depth first.
void forEachShown (juce::Component& root, const std::function<void (juce::Component&)>& visit)
{
    for (auto* child : root.getChildren())
        if (child->isVisible())
        {
            visit (*child);
            forEachShown (*child, visit);
        }
}

juce::Label& textOf (juce::ComboBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;
    throw std::runtime_error ("a combo box without its label");
}

void setParameter (ZarvProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::string scaleName (const testing::TestParamInfo<float>& info)
{
    return info.param == 1.0f ? "DesignSize" : "TwiceTheDesignSize";
}

class EditorLabels : public Zarv::Testing::EditorFixture, public testing::WithParamInterface<float>
{
protected:
    EditorLabels()
    {
        // Both texts of the map switch, and the wave editor with its buttons.
        setParameter (processor, Zarv::paramId (1, "Thru"), 0.0f);
        Zarv::Testing::dispatchPendingMessages();
        ZarvEditorTestAccess::waveEditor (*editor).setVisible (true);
    }

    // Every combo box item selected in turn, and its text painted.
    void expectEveryItemWhole (juce::ComboBox& box)
    {
        const auto selected = box.getSelectedId();
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            box.setSelectedId (box.getItemId (i), juce::dontSendNotification);
            EXPECT_TRUE (showsWhole (glyphsPaintedBy (textOf (box), GetParam()), box.getItemText (i),
                                     Zarv::makeFont (10.0f)))
                << box.getComponentID() << " item \"" << box.getItemText (i) << "\"";
        }
        box.setSelectedId (selected, juce::dontSendNotification);
    }
};

TEST_P (EditorLabels, EveryButtonShowsItsWholeText)
{
    int buttons = 0;
    forEachShown (*editor,
                  [&] (juce::Component& component)
                  {
                      if (auto* button = dynamic_cast<juce::Button*> (&component))
                      {
                          ++buttons;
                          const bool toggle = dynamic_cast<juce::ToggleButton*> (button) != nullptr;
                          const auto font = Zarv::makeFont (10.0f, toggle ? Zarv::FontStyle::bold
                                                                          : Zarv::FontStyle::regular);
                          EXPECT_TRUE (showsWhole (glyphsPaintedBy (*button, GetParam()),
                                                   button->getButtonText(), font))
                              << "\"" << button->getButtonText() << "\" (" << button->getComponentID() << ")";
                      }
                  });
    EXPECT_EQ (buttons, 56); // the wave editor's included
}

TEST_P (EditorLabels, EveryComboBoxItemShowsWhole)
{
    processor.patchName = "Copper pluck (new map)";
    editor->refreshFromProcessor();
    std::vector<juce::ComboBox*> boxes;
    forEachShown (*editor,
                  [&] (juce::Component& component)
                  {
                      if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
                          boxes.push_back (box);
                  });
    ASSERT_EQ (boxes.size(), 8u); // the top bar's two, the loop mode, blend mode, LFO shape, three tables
    for (auto* box : boxes)
        expectEveryItemWhole (*box);

    // The mode box holds the smudge modes while Smudge is the tool.
    clickOn ("toolButton1");
    expectEveryItemWhole (control<juce::ComboBox> ("modeBox"));
}

TEST_P (EditorLabels, TheWaveEditorTitleShowsEveryPlacedWaveformWhole)
{
    auto& waveEditor = ZarvEditorTestAccess::waveEditor (*editor);
    processor.tables[0].assign (size_t (256 * 512), 0.0f); // a large imported table
    waveEditor.open (0);
    waveEditor.frame = 255;
    for (const auto& entry : Zarv::tableCatalogue())
    {
        waveEditor.lastPlaced = entry.name;
        const auto title = "Draw osc R  (frame 256 of 256)   last placed: " + waveEditor.lastPlaced;
        EXPECT_TRUE (showsWhole (glyphsPaintedBy (waveEditor, GetParam()), title,
                                 Zarv::makeFont (10.0f, Zarv::FontStyle::boldItalic)))
            << title;
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorLabels, testing::Values (1.0f, 2.0f), scaleName);

class TimeTicks : public Zarv::EditorTest::MapCanvasFixture, public testing::WithParamInterface<float>
{
};

TEST_P (TimeTicks, StayWholeInsideTheCanvasAtEveryLength)
{
    // Every length the parameter allows, in steps fine enough that each tick label in turn comes
    // within a few pixels of the canvas's right edge.
    for (int hundredths = 5; hundredths <= 1200; hundredths += 5)
    {
        const float length = float (hundredths) / 100.0f;
        set ("len", length);
        EXPECT_EQ (cutGlyphs (canvas, GetParam()), 0) << "length " << length << " s";
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, TimeTicks, testing::Values (1.0f, 2.0f), scaleName);

TEST (ProgramBoxText, ALongStackedNameKeepsItsNewestPart)
{
    ZarvProcessor processor;
    ZarvEditor editor (processor);
    processor.patchName = "Copper pluck (new map) (new envelopes) (new modulation) (new effects) (new map)";
    editor.refreshFromProcessor();
    auto& box = Zarv::Testing::findControl<juce::ComboBox> (editor, "programBox");
    const auto glyphs = glyphsPaintedBy (textOf (box));
    ASSERT_FALSE (glyphs.empty());
    // The cut is at the start: the ellipsis comes first, and nothing reaches past the box.
    EXPECT_TRUE (glyphs.front().ellipsis);
    for (size_t i = 1; i < glyphs.size(); ++i)
        EXPECT_FALSE (isCut (glyphs[i])) << "glyph " << i;

    const auto& font = textOf (box).getFont();
    const auto area = textOf (box).getBorderSize().subtractedFrom (textOf (box).getLocalBounds());
    const auto shown =
        Zarv::fitLine (Zarv::fittedFont (font, processor.patchName, float (area.getWidth())),
                       processor.patchName, float (area.getWidth()), Zarv::CutText::atTheStart);
    EXPECT_TRUE (shown.endsWith ("(new effects) (new map)")) << shown;
}

} // namespace
