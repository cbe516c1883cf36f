// The editor window's layout: every control's place on the design-size content.
#include "editor/ZarvEditor.h"

#include "editor/EditorBackground.h"

namespace
{
// Every top-bar control shares this row's y and height; place() supplies them.
constexpr int kTopBarY = 29;
constexpr int kTopBarHeight = 28;

// Only x and width differ between top-bar controls.
struct TopBarSlot
{
    int x, width;
};
// Slots run left to right, mostly 4 px apart: the character box ends at 316 + 112 = 428 and the
// random button starts at 432.
constexpr TopBarSlot kCharacterSlot{316, 112}, kRandomSlot{432, 76}, kMoreSlot{512, 58}, kBackSlot{574, 58},
    kPrevSlot{650, 26}, kProgramSlot{680, 200}, kNextSlot{884, 26}, kSavePatchSlot{920, 60},
    kLoadPatchSlot{984, 60}, kAllNotesOffSlot{1062, 108};

const juce::Rectangle<int> kMapArea{583, 98, 414, 386};
// The wave editor starts at the map's corner but spans 594 x 448, reaching x 1177 and y 546. That
// is the right panel's right edge and bottom, so when open it covers the map, its row and the
// right column.
const juce::Rectangle<int> kWaveEditorArea{583, 98, 594, 448};
const juce::Rectangle<int> kStatusArea{580, 513, 420, 18};
// Oscillator panels stack 154 apart at y 98, 252 and 406. Each is 140 high, leaving 14 px gaps,
// and the last ends at 546, level with the right panel's bottom.
constexpr int kOscPanelX = 33, kOscPanelY = 98, kOscPanelPitch = 154, kOscPanelWidth = 527,
              kOscPanelHeight = 140;
// The map ends at 98 + 386 = 484, so this row of tool, undo and channel buttons sits 6 px below
// it.
constexpr int kMapRowY = 490, kMapRowHeight = 22;

// The right column: spectral knobs, loop mode, brush and map effects, on a light panel.
const juce::Rectangle<int> kRightPanel{1007, 98, 170, 448};
// Headings for the right column's three groups; they are drawn by the background, not by
// components.
const juce::Rectangle<int> kLoopTitle{1017, 232, 50, 22}, kBrushTitle{1017, 262, 100, 18},
    kMapEffectsTitle{1017, 436, 100, 18};
const juce::Rectangle<int> kBrushRule{1015, 260, 154, 1}, kMapEffectsRule{1015, 434, 154, 1};
// Loop knobs fill a grid three wide. Knob i goes to column i % 3 and row i / 3, so i = 4 lands at
// (1066, 176).
constexpr int kLoopKnobX = 1011, kLoopKnobY = 122, kLoopKnobPitchX = 55, kLoopKnobPitchY = 54,
              kLoopKnobSize = 54;
const juce::Rectangle<int> kLoopModeArea{1059, 232, 110, 22};
constexpr int kSwatchX = 1015, kSwatchY = 282, kSwatchPitch = 20, kSwatchSize = 17;
// Six brush rows, 17 px apart from y 302, reach 387. The mode box follows at 406.
constexpr int kBrushRowY = 302, kBrushRowPitch = 17;
constexpr int kBrushLabelX = 1013, kBrushLabelWidth = 60, kBrushLabelHeight = 18;
constexpr int kBrushSliderX = 1069, kBrushSliderWidth = 100, kBrushSliderHeight = 17;
const juce::Rectangle<int> kModeBoxArea{1015, 406, 154, 22};
const juce::Rectangle<int> kEffectsArea{1015, 456, 82, 24}, kSurpriseArea{1101, 456, 68, 24};
const juce::Rectangle<int> kAmountLabelArea{1013, 484, 60, 18}, kAmountSliderArea{1069, 484, 100, 18};
const juce::Rectangle<int> kSaveMapArea{1015, 508, 75, 22}, kLoadMapArea{1094, 508, 75, 22};

// The bottom row of knob sections, on a light panel.
const juce::Rectangle<int> kBottomPanel{33, 562, 1144, 108};
constexpr int kSectionTitleY = 566, kSectionTitleHeight = 18, kSectionTitleExtra = 40;
constexpr int kBesideTitleY = 565, kBesideTitleHeight = 20;
constexpr int kBottomKnobY = 588, kBottomKnobWidth = 44, kBottomKnobHeight = 62;
constexpr int kSectionGap = 14;
constexpr int kSeparatorInset = 8, kSeparatorY = 574, kSeparatorHeight = 84;

// One bottom-row group: its heading, the width reserved for that heading, and how many knobs it
// takes from knobs.
struct Section
{
    const char* title;
    int titleWidth;
    int knobCount;
};
// Order matters: layoutContent hands out knobs in array order, 4 + 5 + 3 + 4 + 4 + 2 + 1 = 23 in
// all, so this list must follow the order of knobs.
constexpr Section kSections[]{{"Volume env", 80, 4}, {"Scan env", 80, 5}, {"Playing", 56, 3}, {"LFO", 28, 4},
                              {"Delay", 44, 4},      {"Reverb", 60, 2},   {"Out", 40, 1}};
constexpr int kFirstSectionX = 46;
// Widths of the extra controls beside some section titles. Key sync sits 68 px right of the LFO
// shape box.
constexpr int kMonoWidth = 70, kLfoShapeWidth = 64, kKeySyncOffset = 68, kKeySyncWidth = 82,
              kDelaySyncWidth = 66;

// The keyboard row; the wheels sit on a dark panel.
const juce::Rectangle<int> kWheelPanel{33, 680, 92, 96};
const juce::Rectangle<int> kBendWheelArea{41, 686, 34, 76}, kModWheelArea{83, 686, 34, 76};
const juce::Rectangle<int> kKeyboardArea{131, 680, 1046, 96};
// The 50 white keys from note 24 to 108 fill the keyboard's width.
constexpr float kKeyWidth = 20.92f;
constexpr int kLowestVisibleKey = 24;

// Puts a top-bar control at its slot's x and width on the shared row.
void place (juce::Component& c, TopBarSlot slot)
{
    c.setBounds (slot.x, kTopBarY, slot.width, kTopBarHeight);
}

} // namespace

void ZarvEditor::layoutContent()
{
    auto backdrop = std::make_unique<Zarv::EditorBackground>();
    auto& panels = *backdrop;
    content.addAndMakeVisible (panels);
    // Sent to the back so every control added to content draws above it. It also ignores clicks,
    // so they reach the controls.
    panels.toBack();
    panels.setInterceptsMouseClicks (false, false);
    panels.setBounds (0, 0, content.getWidth(), content.getHeight());
    // It covers the whole content in opaque paint, so nothing behind it is ever drawn.
    panels.setOpaque (true);
    background = std::move (backdrop);

    place (characterBox, kCharacterSlot);
    place (randomButton, kRandomSlot);
    place (moreButton, kMoreSlot);
    place (backButton, kBackSlot);
    place (prevButton, kPrevSlot);
    place (programBox, kProgramSlot);
    place (nextButton, kNextSlot);
    place (savePatchButton, kSavePatchSlot);
    place (loadPatchButton, kLoadPatchSlot);
    place (allNotesOffButton, kAllNotesOffSlot);

    for (int i = 0; i < 3; ++i)
        oscPanels[size_t (i)]->setBounds (kOscPanelX, kOscPanelY + kOscPanelPitch * i, kOscPanelWidth,
                                          kOscPanelHeight);
    mapCanvas.setBounds (kMapArea);
    // Tool buttons are 41 wide and 43 apart, so the fifth starts at 583 + 172 = 755. The undo
    // button follows at 802.
    for (int i = 0; i < int (toolButtons.size()); ++i)
        toolButtons[size_t (i)].setBounds (583 + 43 * i, kMapRowY, 41, kMapRowHeight);
    mapUndoButton.setBounds (802, kMapRowY, 40, kMapRowHeight);
    mapRedoButton.setBounds (844, kMapRowY, 40, kMapRowHeight);
    // Channel buttons are 25 wide and 27 apart, starting after redo, which ends at 884.
    for (int i = 0; i < int (channelButtons.size()); ++i)
        channelButtons[size_t (i)].setBounds (891 + 27 * i, kMapRowY, 25, kMapRowHeight);
    statusLabel.setBounds (kStatusArea);
    waveEditor.setBounds (kWaveEditorArea);

    panels.rightPanel = kRightPanel;
    panels.sections.push_back ({kLoopTitle, "Loop"});
    panels.sections.push_back ({kBrushTitle, "Brush"});
    panels.sections.push_back ({kMapEffectsTitle, "Map effects"});
    panels.lines.push_back (kBrushRule);
    panels.lines.push_back (kMapEffectsRule);
    for (int i = 0; i < int (loopKnobs.size()); ++i)
        loopKnobs[size_t (i)]->setBounds (kLoopKnobX + kLoopKnobPitchX * (i % 3),
                                          kLoopKnobY + kLoopKnobPitchY * (i / 3), kLoopKnobSize,
                                          kLoopKnobSize);
    loopModeBox.setBounds (kLoopModeArea);
    for (int i = 0; i < int (swatchButtons.size()); ++i)
        swatchButtons[size_t (i)].setBounds (kSwatchX + kSwatchPitch * i, kSwatchY, kSwatchSize, kSwatchSize);
    // The order must match brushLabels, because row i pairs brushLabels[i] with brushSliders[i].
    juce::Slider* brushSliders[]{&colourSliders[0], &colourSliders[1], &colourSliders[2],
                                 &sizeSlider,       &softnessSlider,   &strengthSlider};
    for (int i = 0; i < 6; ++i)
    {
        const auto y = kBrushRowY + kBrushRowPitch * i;
        brushLabels[size_t (i)].setBounds (kBrushLabelX, y, kBrushLabelWidth, kBrushLabelHeight);
        brushSliders[i]->setBounds (kBrushSliderX, y, kBrushSliderWidth, kBrushSliderHeight);
    }
    modeBox.setBounds (kModeBoxArea);
    effectsButton.setBounds (kEffectsArea);
    surpriseButton.setBounds (kSurpriseArea);
    amountLabel.setBounds (kAmountLabelArea);
    amountSlider.setBounds (kAmountSliderArea);
    saveMapButton.setBounds (kSaveMapArea);
    loadMapButton.setBounds (kLoadMapArea);

    // x walks left to right across the sections. knob counts every bottom knob placed so far
    // across all sections.
    auto x = kFirstSectionX;
    size_t knob = 0;
    for (size_t s = 0; s < std::size (kSections); ++s)
    {
        const auto& section = kSections[s];
        // Controls beside a title start right after the width reserved for the title.
        const auto besideX = x + section.titleWidth;
        // Sections 2, 3 and 4 are Playing, LFO and Delay in kSections. Reordering that list moves
        // these controls with the index.
        if (s == 2)
            monoButton.setBounds (besideX, kBesideTitleY, kMonoWidth, kBesideTitleHeight);
        if (s == 3)
        {
            lfoShapeBox.setBounds (besideX, kBesideTitleY, kLfoShapeWidth, kBesideTitleHeight);
            keySyncButton.setBounds (besideX + kKeySyncOffset, kBesideTitleY, kKeySyncWidth,
                                     kBesideTitleHeight);
        }
        if (s == 4)
            delaySyncButton.setBounds (besideX, kBesideTitleY, kDelaySyncWidth, kBesideTitleHeight);
        for (int k = 0; k < section.knobCount; ++k)
            knobs[knob++]->setBounds (x + kBottomKnobWidth * k, kBottomKnobY, kBottomKnobWidth,
                                      kBottomKnobHeight);
        // The heading rectangle is 40 px wider than the reserved title width.
        panels.sections.push_back (
            {{x, kSectionTitleY, section.titleWidth + kSectionTitleExtra, kSectionTitleHeight},
             section.title});
        // Worked example: Volume env with 4 knobs moves x from 46 to 46 + 176 + 14 = 236, and its
        // separator line lands at 228.
        x += kBottomKnobWidth * section.knobCount + kSectionGap;
        // No separator after the last section.
        if (s + 1 < std::size (kSections))
            panels.lines.push_back ({x - kSeparatorInset, kSeparatorY, 1, kSeparatorHeight});
    }
    panels.bottomPanel = kBottomPanel;
    panels.wheelPanel = kWheelPanel;

    bendWheel.setBounds (kBendWheelArea);
    modWheel.setBounds (kModWheelArea);
    keyboard->setBounds (kKeyboardArea);
    keyboard->setKeyWidth (kKeyWidth);
    keyboard->setLowestVisibleKey (kLowestVisibleKey);
}
