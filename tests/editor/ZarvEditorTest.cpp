// The editor window: every control in its place with its text and tooltip, scaling, a second window
// and destruction while the sound plays.
#include "editor/EditorSize.h"
#include "editor/ZarvEditorTestSupport.h"

#include <thread>

namespace
{
using Zarv::Testing::EditorFixture;

// Where one control sits, found by component id. The bounds are in the 1200 by 790 content's
// coordinates; the text and tooltip are expected to be empty where the control has none.
struct Placement
{
    const char* id;
    juce::Rectangle<int> bounds;
    const char* text; // button or label text; empty when the control shows none
    const char* tooltip;
};

// Each entry becomes its own test named after the id, so ids must be unique and valid as gtest
// names. waveEditor shares mapCanvas's top-left corner and covers it and the column to its right.
const Placement kPlacements[]{
    {"characterBox", {316, 29, 112, 28}, "", "The kind of sound Random makes"},
    {"randomButton",
     {432, 29, 76, 28},
     "Random",
     "A new sound of the chosen character, played offline first and levelled"},
    {"moreButton", {512, 29, 58, 28}, "More", "Vary, crossbreed, or renew one part of the sound"},
    {"backButton", {574, 29, 58, 28}, "Undo", "Back to the sound before the last Random, Vary or Crossbreed"},
    {"prevButton", {650, 29, 26, 28}, "<", ""},
    {"programBox", {680, 29, 200, 28}, "", ""},
    {"nextButton", {884, 29, 26, 28}, ">", ""},
    {"savePatchButton", {920, 29, 60, 28}, "Save", ""},
    {"loadPatchButton", {984, 29, 60, 28}, "Load", ""},
    {"allNotesOffButton", {1062, 29, 108, 28}, "All notes off", ""},
    {"oscPanel0", {33, 98, 527, 140}, "", ""},
    {"oscPanel1", {33, 252, 527, 140}, "", ""},
    {"oscPanel2", {33, 406, 527, 140}, "", ""},
    {"mapCanvas", {583, 98, 414, 386}, "", ""},
    {"toolButton0", {583, 490, 41, 22}, "Brush", ""},
    {"toolButton1",
     {626, 490, 41, 22},
     "Smudge",
     "Move the paint already on the map, at the pointer: Oil drags the colour along like a finger through "
     "oil "
     "paint, Water pushes it about and lets it bleed, Blur softens it. Choose which in the box under the "
     "brush "
     "sliders."},
    {"toolButton2", {669, 490, 41, 22}, "Line", ""},
    {"toolButton3", {712, 490, 41, 22}, "Erase", ""},
    {"toolButton4",
     {755, 490, 41, 22},
     "Focus",
     "Click to set the centre that Twirl, Glob, Pinch, Shatter and Hold work around"},
    {"mapUndoButton", {802, 490, 40, 22}, "Undo", ""},
    {"mapRedoButton", {844, 490, 40, 22}, "Redo", ""},
    {"channelButton0", {891, 490, 25, 22}, "All", "Show all three channels"},
    {"channelButton1",
     {918, 490, 25, 22},
     "R",
     "Show only this oscillator's channel; effects then change only it"},
    {"channelButton2",
     {945, 490, 25, 22},
     "G",
     "Show only this oscillator's channel; effects then change only it"},
    {"channelButton3",
     {972, 490, 25, 22},
     "B",
     "Show only this oscillator's channel; effects then change only it"},
    {"statusLabel",
     {580, 513, 420, 18},
     "Paint where the sound should pass: red shapes osc R, green G, blue B.",
     ""},
    {"waveEditor", {583, 98, 594, 448}, "", ""},
    {"len", {1011, 122, 54, 54}, "", ""},
    {"keytrack", {1066, 122, 54, 54}, "", ""},
    {"range", {1121, 122, 54, 54}, "", ""},
    {"shift", {1011, 176, 54, 54}, "", ""},
    {"width", {1066, 176, 54, 54}, "", ""},
    {"loopModeBox", {1059, 232, 110, 22}, "", ""},
    {"swatch0", {1015, 282, 17, 17}, "", "R only"},
    {"swatch3", {1075, 282, 17, 17}, "", "R and G (yellow)"},
    {"swatch7", {1155, 282, 17, 17}, "", "All three, quieter (grey)"},
    {"brushLabel0", {1013, 302, 60, 18}, "R", ""},
    {"colourSlider0", {1069, 302, 100, 17}, "", ""},
    {"brushLabel5", {1013, 387, 60, 18}, "Strength", ""},
    {"strengthSlider", {1069, 387, 100, 17}, "", ""},
    {"sizeSlider", {1069, 353, 100, 17}, "", ""},
    {"softnessSlider", {1069, 370, 100, 17}, "", ""},
    {"modeBox",
     {1015, 406, 154, 22},
     "",
     "How a stroke merges with the paint underneath. Multiply with cyan closes R alone; Add light opens "
     "channels "
     "further."},
    {"effectsButton", {1015, 456, 82, 24}, "Effects...", ""},
    {"surpriseButton", {1101, 456, 68, 24}, "Surprise", "Applies three effects at random"},
    {"amountLabel", {1013, 484, 60, 18}, "Amount", ""},
    {"amountSlider", {1069, 484, 100, 18}, "", ""},
    {"saveMapButton", {1015, 508, 75, 22}, "Save map", ""},
    {"loadMapButton", {1094, 508, 75, 22}, "Load map", ""},
    {"atk", {46, 588, 44, 62}, "", ""},
    {"rel", {178, 588, 44, 62}, "", ""},
    {"scanAtk", {236, 588, 44, 62}, "", ""},
    {"scanVel", {412, 588, 44, 62}, "", ""},
    {"glide", {470, 588, 44, 62}, "", ""},
    {"monoButton", {526, 565, 70, 20}, "Mono", ""},
    {"lfoRate", {616, 588, 44, 62}, "", ""},
    {"lfoShapeBox", {644, 565, 64, 20}, "", ""},
    {"keySyncButton",
     {712, 565, 82, 20},
     "Key sync",
     "Key sync: each note restarts its own LFO, so every note sweeps the same way from its start"},
    {"delayMix", {806, 588, 44, 62}, "", ""},
    {"delayFb", {938, 588, 44, 62}, "", ""},
    {"delaySyncButton", {850, 565, 66, 20}, "Sync", "Delay time in beats of the host's tempo"},
    {"reverbMix", {996, 588, 44, 62}, "", ""},
    {"reverbSize", {1040, 588, 44, 62}, "", ""},
    {"volume", {1098, 588, 44, 62}, "", ""},
    {"bendWheel", {41, 686, 34, 76}, "", ""},
    {"modWheel", {83, 686, 34, 76}, "", ""},
    {"keyboard", {131, 680, 1046, 96}, "", ""},
};

// Prints only the id in gtest output.
void PrintTo (const Placement& placement, std::ostream* out)
{
    *out << placement.id;
}

class EditorPlacement : public EditorFixture, public ::testing::WithParamInterface<Placement>
{
};

TEST_P (EditorPlacement, HasItsBoundsTextAndTooltip)
{
    const auto& expected = GetParam();
    auto& content = control<juce::Component> ("content");
    auto& c = control<juce::Component> (expected.id);
    // Every control must be a direct child of content, so scaling content scales all of them.
    EXPECT_EQ (c.getParentComponent(), &content);
    EXPECT_EQ (c.getBounds(), expected.bounds);
    // Text is checked only for buttons and labels, and the tooltip only for SettableTooltipClient.
    // Other controls are checked for bounds and visibility alone.
    if (auto* button = dynamic_cast<juce::Button*> (&c))
    {
        EXPECT_EQ (button->getButtonText(), juce::String (expected.text));
    }
    if (auto* label = dynamic_cast<juce::Label*> (&c))
    {
        EXPECT_EQ (label->getText(), juce::String (expected.text));
    }
    if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&c))
    {
        EXPECT_EQ (client->getTooltip(), juce::String (expected.tooltip));
    }
    // At start every listed control is visible except waveEditor.
    EXPECT_EQ (c.isVisible(), juce::String (expected.id) != "waveEditor");
}

INSTANTIATE_TEST_SUITE_P (Controls, EditorPlacement, ::testing::ValuesIn (kPlacements),
                          [] (const auto& info) { return std::string (info.param.id); });

TEST_F (EditorFixture, EveryKnobIsBoundToItsParameterAndLabelled)
{
    // Each knob is a component holding a Slider and a caption Label; if there are several of a
    // kind, the loop keeps the last one. Moving the slider to its minimum must set the same-named
    // parameter's normalised value to 0, which shows the two are bound.
    const std::pair<const char*, const char*> knobs[]{
        {"len", "Length"},       {"keytrack", "Key track"},  {"range", "Range"},
        {"shift", "Shift"},      {"width", "Width"},         {"atk", "Attack"},
        {"dec", "Decay"},        {"sus", "Sustain"},         {"rel", "Release"},
        {"scanAtk", "Attack"},   {"scanDec", "Decay"},       {"scanSus", "Sustain"},
        {"scanRel", "Release"},  {"scanVel", "Velocity"},    {"glide", "Glide"},
        {"velAmt", "Vel > Lvl"}, {"velBright", "Vel > Brt"}, {"lfoRate", "Rate"},
        {"lfoVib", "Vibrato"},   {"lfoPos", "> Pos"},        {"lfoShift", "> Shift"},
        {"delayMix", "Delay"},   {"delayTime", "Time"},      {"delayBeats", "Beats"},
        {"delayFb", "Feedback"}, {"reverbMix", "Reverb"},    {"reverbSize", "Size"},
        {"volume", "Volume"}};
    for (const auto& [id, text] : knobs)
    {
        SCOPED_TRACE (id);
        auto& knob = control<juce::Component> (id);
        juce::Slider* slider = nullptr;
        juce::Label* caption = nullptr;
        for (auto* child : knob.getChildren())
        {
            if (auto* s = dynamic_cast<juce::Slider*> (child))
                slider = s;
            if (auto* l = dynamic_cast<juce::Label*> (child))
                caption = l;
        }
        ASSERT_NE (slider, nullptr);
        ASSERT_NE (caption, nullptr);
        EXPECT_EQ (caption->getText(), juce::String (text));

        // Turning the knob moves its parameter.
        auto* parameter = processor.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr);
        // The notification is synchronous, so the parameter has moved before the check.
        slider->setValue (slider->getMinimum(), juce::sendNotificationSync);
        EXPECT_NEAR (parameter->getValue(), 0.0f, 1.0e-6f);
    }
}

TEST_F (EditorFixture, StartsWithBrushAllRedAndTheDefaultSliders)
{
    EXPECT_TRUE (control<juce::Button> ("toolButton0").getToggleState());
    EXPECT_TRUE (control<juce::Button> ("channelButton0").getToggleState());
    // At start the colour sliders give full R only, with the other brush sliders at their
    // defaults. The character box has eight items and its first item is selected.
    const std::pair<const char*, double> sliders[]{
        {"colourSlider0", 1.0},  {"colourSlider1", 0.0},  {"colourSlider2", 0.0}, {"sizeSlider", 26.0},
        {"softnessSlider", 0.6}, {"strengthSlider", 0.5}, {"amountSlider", 0.5}};
    for (const auto& [id, value] : sliders)
        EXPECT_NEAR (control<juce::Slider> (id).getValue(), value, 1.0e-9) << id;
    EXPECT_EQ (control<juce::ComboBox> ("characterBox").getSelectedId(), 1);
    EXPECT_EQ (control<juce::ComboBox> ("characterBox").getNumItems(), 8);
    EXPECT_EQ (control<juce::ComboBox> ("lfoShapeBox").getItemText (2), "Random");
    EXPECT_EQ (control<juce::ComboBox> ("loopModeBox").getItemText (2), "Ping-pong");

    const auto& keyboard = control<juce::MidiKeyboardComponent> ("keyboard");
    EXPECT_EQ (keyboard.getRangeStart(), 24);
    EXPECT_EQ (keyboard.getRangeEnd(), 108);
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 20.92f);
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 24);
    EXPECT_EQ (keyboard.getOctaveForMiddleC(), 4);
}

TEST_F (EditorFixture, ChannelColoursMarkTheLettersButtonsSlidersAndKeyboard)
{
    // The letters beside the colour sliders: each byte of the channel colour times 0.8333333 in
    // single precision, truncated, as the framework darkens a colour (60 becomes 50, 26 becomes 21).
    const juce::uint32 letters[]{0xffc12132, 0xff0f8c3d, 0xff158abf};
    const juce::uint32 channels[]{0xffe8283c, 0xff12a84a, 0xff1aa6e6};
    for (int i = 0; i < 3; ++i)
    {
        const auto index = juce::String (i);
        EXPECT_EQ (
            control<juce::Label> ("brushLabel" + index).findColour (juce::Label::textColourId).getARGB(),
            letters[i]);
        EXPECT_EQ (
            control<juce::Slider> ("colourSlider" + index).findColour (juce::Slider::trackColourId).getARGB(),
            channels[i]);
        EXPECT_EQ (control<juce::Button> ("channelButton" + juce::String (i + 1))
                       .findColour (juce::TextButton::buttonOnColourId)
                       .getARGB(),
                   channels[i]);
    }
    EXPECT_EQ (control<juce::Label> ("brushLabel4").findColour (juce::Label::textColourId).getARGB(),
               0xff4a4a50u);
    // All sets no on-colour of its own, so it falls back to the look and feel's.
    EXPECT_FALSE (
        control<juce::Button> ("channelButton0").isColourSpecified (juce::TextButton::buttonOnColourId));

    auto& keyboard = control<juce::MidiKeyboardComponent> ("keyboard");
    // The overlays use the first and third channel colours with lower alpha.
    EXPECT_EQ (keyboard.findColour (juce::MidiKeyboardComponent::keyDownOverlayColourId).getARGB(),
               0xbfe8283cu);
    EXPECT_EQ (keyboard.findColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId).getARGB(),
               0x401aa6e6u);
    EXPECT_EQ (control<juce::Button> ("swatch7").findColour (juce::TextButton::buttonColourId).getARGB(),
               0xff999999u);
}

TEST_F (EditorFixture, BottomRowTogglesAndBoxesDriveTheirParameters)
{
    // Toggles and boxes write through to their parameters; a normalised value above 0.5 means on.
    control<juce::Button> ("monoButton").setToggleState (true, juce::sendNotificationSync);
    EXPECT_GT (processor.apvts.getParameter ("mono")->getValue(), 0.5f);
    control<juce::Button> ("keySyncButton").setToggleState (true, juce::sendNotificationSync);
    EXPECT_GT (processor.apvts.getParameter ("lfoSync")->getValue(), 0.5f);
    // loopModeBox id 3 gives loopMode 2 (id minus one).
    control<juce::ComboBox> ("loopModeBox").setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (int (processor.getRawValue ("loopMode")), 2);
}

TEST_F (EditorFixture, ContentScalesWithTheWindowWidth)
{
    auto& content = control<juce::Component> ("content");
    // At 2400 by 1580, content keeps its 1200 by 790 bounds and is scaled by a transform of 2. The
    // transform maps corner (1200, 790) to (2400, 1580).
    editor->setSize (2400, 1580);
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 1200, 790));
    const auto corner = juce::Point<float> (1200.0f, 790.0f).transformedBy (content.getTransform());
    EXPECT_FLOAT_EQ (corner.x, 2400.0f);
    EXPECT_FLOAT_EQ (corner.y, 1580.0f);

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The limits are 0.6 and 2 times the design size: 720/1200 = 474/790 = 0.6 and 2400/1200 = 2.
    // The aspect stays at 1200/790.
    EXPECT_EQ (constrainer->getMinimumWidth(), 720);
    EXPECT_EQ (constrainer->getMinimumHeight(), 474);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2400);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1580);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1200.0 / 790.0);
    EXPECT_TRUE (editor->isResizable());
}

TEST_F (EditorFixture, TheMarginLeftByANarrowWindowShowsTheEditorColour)
{
    editor->setSize (600, 790); // narrower than the aspect allows: the content covers the top 395 rows
    // At width 600 the scale is 0.5, so content covers 395 rows. The pixels below, such as (300,
    // 600) and (10, 780), show the editor's own fill.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (300, 600).getARGB(), 0xff3c3c44u);
    EXPECT_EQ (image.getPixelAt (10, 780).getARGB(), 0xff3c3c44u);
}

TEST_F (EditorFixture, TheBackgroundScalesWithTheContentAndShowsTheSectionsLaidOut)
{
    editor->setSize (2400, 1580);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    // Only the red byte is read, which is enough for grey pixels.
    auto grey = [&] (int x, int y) { return int (image.getPixelAt (x, y).getRed()); };
    // The header bar spans (30, 28) to (2370, 144) at scale 2.
    EXPECT_NEAR (grey (31, 29), 0xc8, 2);
    // The pixels just left of and just above the bar's corner differ from it, and so does the
    // pixel just right of the far corner. So the bar starts and ends exactly at the scaled edges.
    EXPECT_NE (image.getPixelAt (29, 29).getARGB(), image.getPixelAt (31, 29).getARGB());
    EXPECT_NE (image.getPixelAt (31, 27).getARGB(), image.getPixelAt (31, 29).getARGB());
    EXPECT_NEAR (grey (2368, 142), 0x6a, 2);
    EXPECT_NE (image.getPixelAt (2371, 142).getARGB(), image.getPixelAt (2368, 142).getARGB());

    // Panels and the separators between the bottom row's sections, in content pixels times two.
    const juce::uint32 panel = 0xffc4c9c9;
    EXPECT_EQ (image.getPixelAt (2 * 1010, 2 * 540).getARGB(), panel);
    EXPECT_EQ (image.getPixelAt (2 * 40, 2 * 660).getARGB(), panel);
    EXPECT_EQ (image.getPixelAt (2 * 36, 2 * 683).getARGB(), 0xff2a2a30u);
    // Each x is a separator at content row 620: the image pixel at 2x differs from the panel
    // colour, and 2x + 3 is panel again, so each separator ends within three image pixels.
    for (const int x : {228, 462, 608, 798, 988, 1090})
    {
        EXPECT_NE (image.getPixelAt (2 * x, 2 * 620).getARGB(), panel) << x;
        EXPECT_EQ (image.getPixelAt (2 * x + 3, 2 * 620).getARGB(), panel) << x;
    }
    // None after the last section.
    EXPECT_EQ (image.getPixelAt (2 * 1170, 2 * 620).getARGB(), panel);
}

// A display case: the main display's user-area height (nullopt when there is none) and the
// expected window size.
struct SizeCase
{
    const char* name;
    std::optional<int> userAreaHeight;
    juce::Point<int> size;
};

void PrintTo (const SizeCase& c, std::ostream* out)
{
    *out << c.name;
}

class InitialEditorSize : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P (InitialEditorSize, FitsTheDisplayWithinTheLimits)
{
    // 870 gives the full 1200 by 790. 600 gives 789 by 520, which is between the limits at the
    // same aspect. 400, zero and negative heights clamp to the minimum 720 by 474, and no display
    // gives the design size.
    EXPECT_EQ (Zarv::initialEditorSize (GetParam().userAreaHeight), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P (Displays, InitialEditorSize,
                          ::testing::Values (SizeCase{"Tall870", 870, {1200, 790}},
                                             SizeCase{"Short600", 600, {789, 520}},
                                             SizeCase{"NoMainDisplay", std::nullopt, {1200, 790}},
                                             SizeCase{"ShorterThanTheMinimum400", 400, {720, 474}},
                                             SizeCase{"ZeroHigh", 0, {720, 474}},
                                             SizeCase{"NegativeHigh", -300, {720, 474}}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (EditorFixture, HeadlessEditorOpensAtTheDesignSizeAndShowsTooltips)
{
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 790);
    // The shared tooltip window exists while an editor does, so the tooltips above are shown.
    juce::SharedResourcePointer<juce::TooltipWindow> shared;
    // Two references: this local pointer and the one held while the editor lives.
    EXPECT_EQ (shared.getReferenceCount(), 2);
}

TEST (ZarvEditorWindows, ASecondWindowOnTheSameProcessorOutlivesTheFirst)
{
    ZarvProcessor processor;
    processor.setPlayConfigDetails (0, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    auto first = std::make_unique<ZarvEditor> (processor);
    auto second = std::make_unique<ZarvEditor> (processor);
    first.reset();

    processor.setCurrentProgram (4);
    ZarvEditorTestAccess::tick (*second);
    EXPECT_EQ (Zarv::Testing::findControl<juce::ComboBox> (*second, "programBox").getSelectedId(), 5);

    // The second window's keyboard still plays, and the sound comes out.
    processor.keyboardState.noteOn (1, 60, 1.0f);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        processor.processBlock (buffer, midi);
        peak = juce::jmax (peak, buffer.getMagnitude (0, 0, 256));
    }
    EXPECT_GT (peak, 0.001f);
    second.reset();
    processor.releaseResources();
}

TEST (ZarvEditorWindows, ClosingTheEditorWhileTheProcessorPlaysLeavesNothingBehind)
{
    ZarvProcessor processor;
    processor.setPlayConfigDetails (0, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    processor.keyboardState.noteOn (1, 48, 1.0f);

    // Atomic because the main thread writes the flag and the audio thread reads it.
    std::atomic<bool> running{true};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            while (running.load())
                processor.processBlock (buffer, midi);
        });

    for (int round = 0; round < 5; ++round)
    {
        auto editor = std::make_unique<ZarvEditor> (processor);
        for (int t = 0; t < 3; ++t)
            ZarvEditorTestAccess::tick (*editor);
        Zarv::Testing::click (*editor, "allNotesOffButton");
        ZarvEditorTestAccess::bendWheel (*editor).onChange (0.5f);
        editor.reset();
    }
    // The audio thread is stopped and joined before releaseResources, so no block runs on a
    // released processor.
    running = false;
    audio.join();

    // Anything an editor left queued (asynchronous slider and button messages) runs against nothing.
    Zarv::Testing::dispatchPendingMessages();
    processor.releaseResources();
    SUCCEED();
}

} // namespace
