// The editor window's construction, destruction, painting and scaling.
#include "editor/ZarvEditor.h"

#include "editor/EditorSize.h"

namespace
{
namespace Palette = Zarv::Palette;
// Shows only in the margin the scaled content leaves uncovered.
const juce::Colour kMarginColour{0xff3c3c44};
// The two groups are separate, so choosing a tool and choosing a channel do not untoggle each
// other.
constexpr int kToolRadioGroup = 1;
constexpr int kChannelRadioGroup = 2;
constexpr float kLabelFontHeight = 12.0f;
// The channel letters beside the colour sliders are a shade darker than the channels themselves.
constexpr float kBrushLetterShade = 0.8333333f;
// Keys from 24 to 108 are shown on the on-screen keyboard.
constexpr int kLowestKey = 24;
constexpr int kHighestKey = 108;
constexpr int kMiddleCOctave = 4;

// fillItems gives these ids 1 to 8 in this order. The constructor preselects id 1, "Any".
const juce::StringArray kCharacters{"Any", "Pluck", "Pad", "Bass", "Bell", "Percussion", "Lead", "Evolving"};
const juce::StringArray kToolTexts{"Brush", "Smudge", "Line", "Erase", "Focus"};
const juce::StringArray kChannelTexts{"All", "R", "G", "B"};
const juce::StringArray kBrushLabelTexts{"R", "G", "B", "Size", "Soft", "Strength"};

// Pairs an audio parameter's id with the caption shown under its knob. The id also becomes the
// knob's component id.
struct KnobSpec
{
    const char* parameterId;
    const char* label;
};

constexpr KnobSpec kLoopKnobs[]{
    {"len", "Length"}, {"keytrack", "Key track"}, {"range", "Range"}, {"shift", "Shift"}, {"width", "Width"}};

// Several captions repeat, such as Attack or Decay. The parameter ids keep the knobs distinct.
constexpr KnobSpec kBottomKnobs[]{
    {"atk", "Attack"},       {"dec", "Decay"},       {"sus", "Sustain"},      {"rel", "Release"},
    {"scanAtk", "Attack"},   {"scanDec", "Decay"},   {"scanSus", "Sustain"},  {"scanRel", "Release"},
    {"scanVel", "Velocity"}, {"glide", "Glide"},     {"velAmt", "Vel > Lvl"}, {"velBright", "Vel > Brt"},
    {"lfoRate", "Rate"},     {"lfoVib", "Vibrato"},  {"lfoPos", "> Pos"},     {"lfoShift", "> Shift"},
    {"delayMix", "Delay"},   {"delayTime", "Time"},  {"delayBeats", "Beats"}, {"delayFb", "Feedback"},
    {"reverbMix", "Reverb"}, {"reverbSize", "Size"}, {"volume", "Volume"}};

// A preset brush colour: channel fractions from 0 to 1, with the name used as its tooltip.
struct Swatch
{
    const char* name;
    float red, green, blue;
};

constexpr Swatch kSwatches[]{{"R only", 1.0f, 0.0f, 0.0f},
                             {"G only", 0.0f, 1.0f, 0.0f},
                             {"B only", 0.0f, 0.0f, 1.0f},
                             {"R and G (yellow)", 1.0f, 1.0f, 0.0f},
                             {"R and B (magenta)", 1.0f, 0.0f, 1.0f},
                             {"G and B (cyan)", 0.0f, 1.0f, 1.0f},
                             {"All three (white)", 1.0f, 1.0f, 1.0f},
                             {"All three, quieter (grey)", 0.6f, 0.6f, 0.6f}};

// Scales a 0..1 fraction to a byte, rounding and clamping. For example, 0.6 gives 153, and
// anything above 1 gives 255.
juce::uint8 fractionToByte (float fraction)
{
    return juce::uint8 (juce::jlimit (0, 255, juce::roundToInt (fraction * 255.0f)));
}

// Darkens each colour channel to about five sixths, truncating, and keeps alpha. For example, 255
// becomes 212.
juce::Colour shadedLetterColour (juce::Colour channel)
{
    auto shade = [] (juce::uint8 c) { return juce::uint8 (float (c) * kBrushLetterShade); };
    return juce::Colour (shade (channel.getRed()), shade (channel.getGreen()), shade (channel.getBlue()),
                         channel.getAlpha());
}

// The steps every brush and effect slider shares.
void configureSlider (juce::Component& content, juce::Slider& slider, double minimum, double maximum,
                      double value, juce::Colour track, std::function<void (float)> callback)
{
    // The initial value is set without notification, so building the slider never runs its
    // callback. Only later changes reach the callback, as a float.
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (minimum, maximum);
    slider.setValue (value, juce::dontSendNotification);
    slider.setColour (juce::Slider::trackColourId, track);
    slider.onValueChange = [&slider, callback] { callback (float (slider.getValue())); };
    content.addAndMakeVisible (slider);
}

// Item ids start at 1 because a JUCE ComboBox reserves id 0 for "nothing selected". Index i
// therefore becomes id i + 1.
void fillItems (juce::ComboBox& box, const juce::StringArray& items)
{
    for (int i = 0; i < items.size(); ++i)
        box.addItem (items[i], i + 1);
}

// Returns null instead of attaching when the tree has no parameter with this id. The control then
// works unattached and its pointer stays empty.
template<typename Attachment, typename Control>
std::unique_ptr<Attachment> attachIfPresent (juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                                             Control& control)
{
    if (tree.getParameter (id) == nullptr)
        return nullptr;
    return std::make_unique<Attachment> (tree, id, control);
}

} // namespace

// The build steps create the keyboard and the oscillator panels. assignComponentIds must therefore
// come after all of them, or it would dereference a null keyboard. The content is sized to the
// design size and laid out before the window is sized, and the timer starts only once everything
// exists.
ZarvEditor::ZarvEditor (ZarvProcessor& owner)
    : juce::AudioProcessorEditor (owner)
    , processor (owner)
{
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (content);
    fillProgramBox();

    buildTopBar();
    buildOscillatorsAndMap();
    buildToolButtons();
    buildSpectralControls();
    buildBrushControls();
    buildEffectButtons();
    buildBottomRow();
    buildKeyboardRow();

    assignComponentIds();
    content.setSize (Zarv::kEditorDesignWidth, Zarv::kEditorDesignHeight);
    layoutContent();
    openAtInitialSize();
    startTimer (kTimerIntervalMs);
}

ZarvEditor::~ZarvEditor()
{
    // The timer stops first so no callback runs on a half-destroyed editor. The look-and-feel
    // member is then detached before it is destroyed along with the other members.
    stopTimer();
    setLookAndFeel (nullptr);
}

void ZarvEditor::paint (juce::Graphics& g)
{
    // Only the margins show this colour. The scaled content covers the rest.
    g.fillAll (kMarginColour);
}

void ZarvEditor::resized()
{
    // The scale comes from the width alone. The window's aspect ratio is fixed in
    // openAtInitialSize, so the height matches, and a window twice the design width gives a scale
    // of 2.
    const auto scale = float (getWidth()) / float (Zarv::kEditorDesignWidth);
    content.setTransform (juce::AffineTransform::scale (scale));
    // The content keeps its design-size bounds. Only the transform enlarges or shrinks it, so the
    // layout never needs recomputing.
    content.setBounds (0, 0, Zarv::kEditorDesignWidth, Zarv::kEditorDesignHeight);
}

void ZarvEditor::buildTopBar()
{
    programBox.onChange = [this] { selectProgramFromBox(); };
    prevButton.onClick = [this] { stepProgram (-1); };
    nextButton.onClick = [this] { stepProgram (1); };
    savePatchButton.onClick = [this] { savePatch(); };
    loadPatchButton.onClick = [this] { loadPatch(); };
    allNotesOffButton.onClick = [this] { requestAllNotesOff(); };
    for (auto* c : std::initializer_list<juce::Component*>{
             &programBox, &prevButton, &nextButton, &savePatchButton, &loadPatchButton, &allNotesOffButton})
        content.addAndMakeVisible (c);

    fillItems (characterBox, kCharacters);
    // Preselects "Any" without notification, so nothing reacts during construction.
    characterBox.setSelectedId (1, juce::dontSendNotification);
    characterBox.setTooltip ("The kind of sound Random makes");
    randomButton.setTooltip ("A new sound of the chosen character, played offline first and levelled");
    moreButton.setTooltip ("Vary, crossbreed, or renew one part of the sound");
    backButton.setTooltip ("Back to the sound before the last Random, Vary or Crossbreed");
    randomButton.onClick = [this] { randomiseAll(); };
    moreButton.onClick = [this] { showRandomMenu(); };
    backButton.onClick = [this] { goBack(); };
    // Sets the back button's enabled state to match the patch history.
    showHistoryState();
    // Stacked names ("... (new map) (new effects)") grow at their end, so a cut keeps the end.
    LookAndFeel::keepEndOfText (programBox);
    for (auto* c :
         std::initializer_list<juce::Component*>{&characterBox, &randomButton, &moreButton, &backButton})
        content.addAndMakeVisible (c);
}

void ZarvEditor::buildOscillatorsAndMap()
{
    // Each panel gets its oscillator index from 0 to 2. Its status text goes to the shared status
    // label.
    for (int o = 0; o < 3; ++o)
    {
        auto& panel = oscPanels[size_t (o)];
        panel = std::make_unique<OscPanel> (processor, o);
        panel->onOpenWaveEditor = [this] (int oscillator) { openWaveEditor (oscillator); };
        panel->onStatus = [this] (const juce::String& text)
        {
            showStatus (text);
            // A panel's change may alter what the wave editor shows, so an open wave editor is
            // repainted too.
            if (waveEditor.isVisible())
                waveEditor.repaint();
        };
        content.addAndMakeVisible (*panel);
    }

    content.addAndMakeVisible (mapCanvas);
    mapCanvas.onStatus = [this] (const juce::String& text) { showStatus (text); };

    statusLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.6f));
    statusLabel.setFont (juce::Font (kLabelFontHeight));
    statusLabel.setText ("Paint where the sound should pass: red shapes osc R, green G, blue B.",
                         juce::dontSendNotification);
    content.addAndMakeVisible (statusLabel);
}

void ZarvEditor::buildToolButtons()
{
    for (int k = 0; k < int (toolButtons.size()); ++k)
    {
        auto& button = toolButtons[size_t (k)];
        button.setButtonText (kToolTexts[k]);
        button.setClickingTogglesState (true);
        button.setRadioGroupId (kToolRadioGroup);
        // Each button passes its own position to selectTool. The radio group then leaves exactly
        // one tool toggled on.
        button.onClick = [this, k] { selectTool (k); };
        content.addAndMakeVisible (button);
    }
    for (int k = 0; k < int (channelButtons.size()); ++k)
    {
        auto& button = channelButtons[size_t (k)];
        button.setButtonText (kChannelTexts[k]);
        button.setClickingTogglesState (true);
        button.setRadioGroupId (kChannelRadioGroup);
        button.onClick = [this, k] { selectChannel (k); };
        button.setTooltip (k == 0 ? "Show all three channels"
                                  : "Show only this oscillator's channel; effects then change only it");
        // Channel button 0 is "All". Buttons 1 to 3 take the colour of channel k - 1, so R is
        // channel 0.
        if (k > 0)
            button.setColour (juce::TextButton::buttonOnColourId, Palette::channel (k - 1));
        content.addAndMakeVisible (button);
    }
    // Brush and "All" start selected without notification, so selectTool and selectChannel do not
    // run during construction.
    toolButtons[0].setToggleState (true, juce::dontSendNotification);
    channelButtons[0].setToggleState (true, juce::dontSendNotification);
    toolButtons[1].setTooltip ("Move the paint already on the map, at the pointer: Oil drags the colour "
                               "along like a finger through oil "
                               "paint, Water pushes it about and lets it bleed, Blur softens it. Choose "
                               "which in the box under the brush "
                               "sliders.");
    toolButtons[4].setTooltip (
        "Click to set the centre that Twirl, Glob, Pinch, Shatter and Hold work around");

    waveEditor.onClose = [this] { waveEditor.setVisible (false); };
    // When the wave tables change, every panel is refreshed to show them.
    waveEditor.onTablesChanged = [this]
    {
        for (auto& panel : oscPanels)
            panel->refresh();
    };
    // Added hidden. openWaveEditor shows it, and its close callback hides it again.
    content.addChildComponent (waveEditor);
}

void ZarvEditor::buildSpectralControls()
{
    for (const auto& spec : kLoopKnobs)
    {
        auto knob = std::make_unique<Knob> (processor.apvts, spec.parameterId, spec.label, Palette::ink);
        knob->setComponentID (spec.parameterId);
        // The map canvas shows the loop settings, so each loop knob's change repaints it.
        knob->slider.onValueChange = [this] { mapCanvas.repaint(); };
        content.addAndMakeVisible (*knob);
        loopKnobs.push_back (std::move (knob));
    }

    fillItems (loopModeBox, {"Off", "Loop", "Ping-pong"});
    // The box stays unattached if the processor has no "loopMode" parameter.
    loopModeAttachment = attachIfPresent<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        processor.apvts, "loopMode", loopModeBox);
    loopModeBox.onChange = [this] { mapCanvas.repaint(); };
    content.addAndMakeVisible (loopModeBox);
}

void ZarvEditor::buildBrushControls()
{
    for (int i = 0; i < int (brushLabels.size()); ++i)
    {
        auto& label = brushLabels[size_t (i)];
        label.setText (kBrushLabelTexts[i], juce::dontSendNotification);
        label.setFont (juce::Font (kLabelFontHeight));
        // The first three labels name R, G and B in darker channel colours. Size, Soft and
        // Strength use ink.
        label.setColour (juce::Label::textColourId,
                         i < 3 ? shadedLetterColour (Palette::channel (i)) : Palette::ink);
        content.addAndMakeVisible (label);
    }

    for (int i = 0; i < 3; ++i)
        configureSlider (content, colourSliders[size_t (i)], 0.0, 1.0, tools.colour[size_t (i)],
                         Palette::channel (i),
                         [this, i] (float v)
                         {
                             // Stores the brush's channel amount and repaints the editor.
                             tools.colour[size_t (i)] = v;
                             repaint();
                         });
    const auto ink = Palette::ink;
    // Size runs from 4 to 140 and starts at 26. These brush sliders only write the shared tools
    // state and trigger no repaint.
    configureSlider (content, sizeSlider, 4.0, 140.0, 26.0, ink, [this] (float v) { tools.size = v; });
    configureSlider (content, softnessSlider, 0.0, 1.0, 0.6, ink, [this] (float v) { tools.softness = v; });
    configureSlider (content, strengthSlider, 0.05, 1.0, 0.5, ink, [this] (float v) { tools.opacity = v; });
    configureSlider (content, amountSlider, 0.05, 1.0, 0.5, ink, [this] (float v) { tools.amount = v; });
    amountLabel.setText ("Amount", juce::dontSendNotification);
    amountLabel.setFont (juce::Font (kLabelFontHeight));
    content.addAndMakeVisible (amountLabel);

    // swatchButtons and kSwatches both hold eight entries, so the button index also picks the
    // swatch.
    for (size_t i = 0; i < swatchButtons.size(); ++i)
    {
        const auto& swatch = kSwatches[i];
        auto& button = swatchButtons[i];
        button.setColour (juce::TextButton::buttonColourId,
                          juce::Colour (fractionToByte (swatch.red), fractionToByte (swatch.green),
                                        fractionToByte (swatch.blue)));
        button.setTooltip (swatch.name);
        // The swatch is captured by copy, so each button applies its own colour.
        button.onClick = [this, swatch] { applySwatch (swatch.red, swatch.green, swatch.blue); };
        content.addAndMakeVisible (button);
    }

    // The box is filled before onChange is set, so filling it cannot call selectMode.
    updateModeBox();
    modeBox.onChange = [this] { selectMode(); };
    content.addAndMakeVisible (modeBox);
}

void ZarvEditor::buildEffectButtons()
{
    effectsButton.onClick = [this] { showEffectsMenu(); };
    surpriseButton.onClick = [this] { surprise(); };
    surpriseButton.setTooltip ("Applies three effects at random");
    mapUndoButton.onClick = [this] { undoMap(); };
    mapRedoButton.onClick = [this] { redoMap(); };
    saveMapButton.onClick = [this] { saveMap(); };
    loadMapButton.onClick = [this] { loadMap(); };
    for (auto* c : std::initializer_list<juce::Component*>{&effectsButton, &surpriseButton, &mapUndoButton,
                                                           &mapRedoButton, &saveMapButton, &loadMapButton})
        content.addAndMakeVisible (c);
}

void ZarvEditor::buildBottomRow()
{
    for (const auto& spec : kBottomKnobs)
    {
        // Each knob's component id is its parameter id, which is how these knobs are told apart.
        auto knob = std::make_unique<Knob> (processor.apvts, spec.parameterId, spec.label, Palette::ink);
        knob->setComponentID (spec.parameterId);
        content.addAndMakeVisible (*knob);
        knobs.push_back (std::move (knob));
    }

    for (auto* toggle : {&monoButton, &delaySyncButton, &keySyncButton})
    {
        toggle->setColour (juce::ToggleButton::tickColourId, Palette::ink);
        toggle->setColour (juce::ToggleButton::textColourId, Palette::ink);
        content.addAndMakeVisible (toggle);
    }
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    // Each toggle is linked to its parameter only if that parameter exists.
    monoAttachment = attachIfPresent<ButtonAttachment> (processor.apvts, "mono", monoButton);
    delaySyncAttachment = attachIfPresent<ButtonAttachment> (processor.apvts, "delaySync", delaySyncButton);
    lfoSyncAttachment = attachIfPresent<ButtonAttachment> (processor.apvts, "lfoSync", keySyncButton);
    delaySyncButton.setTooltip ("Delay time in beats of the host's tempo");
    keySyncButton.setTooltip (
        "Key sync: each note restarts its own LFO, so every note sweeps the same way from its start");

    fillItems (lfoShapeBox, {"Sine", "Triangle", "Random"});
    lfoShapeAttachment = attachIfPresent<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        processor.apvts, "lfoShape", lfoShapeBox);
    content.addAndMakeVisible (lfoShapeBox);
}

void ZarvEditor::buildKeyboardRow()
{
    // The keyboard shares the processor's keyboard state, so notes played on it reach the
    // processor.
    keyboard = std::make_unique<juce::MidiKeyboardComponent> (
        processor.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard);
    keyboard->setAvailableRange (kLowestKey, kHighestKey);
    keyboard->setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId,
                         Palette::channel (0).withAlpha (0.75f));
    keyboard->setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId,
                         Palette::channel (2).withAlpha (0.25f));
    keyboard->setColour (juce::MidiKeyboardComponent::upDownButtonBackgroundColourId,
                         juce::Colours::black.withAlpha (0.25f));
    keyboard->setScrollButtonsVisible (false);
    keyboard->setOctaveForMiddleC (kMiddleCOctave);
    content.addAndMakeVisible (*keyboard);

    // Each wheel sends its own new value together with the other's current value, read from the
    // processor's atomics.
    bendWheel.onChange = [this] (float v) { requestWheels (v, processor.modWheel.load()); };
    modWheel.onChange = [this] (float v) { requestWheels (processor.pitchBend.load(), v); };
    content.addAndMakeVisible (bendWheel);
    content.addAndMakeVisible (modWheel);
}

void ZarvEditor::openAtInitialSize()
{
    setResizable (true, true);
    // Resizing is allowed in both directions within the editor's size limits.
    setResizeLimits (Zarv::kEditorMinWidth, Zarv::kEditorMinHeight, Zarv::kEditorMaxWidth,
                     Zarv::kEditorMaxHeight);
    // Fixing the ratio to the design size keeps the width-based scale in resized valid for the
    // height as well.
    getConstrainer()->setFixedAspectRatio (double (Zarv::kEditorDesignWidth) /
                                           double (Zarv::kEditorDesignHeight));
    // The starting size depends on the height of the main display's usable area.
    const auto size = Zarv::initialEditorSize (Zarv::mainDisplayUserAreaHeight());
    setSize (size.x, size.y);
}

// Every control is found by its member's name (indexed for arrays); knobs by their parameter.
void ZarvEditor::assignComponentIds()
{
    // keyboard.get() is only non-null because buildKeyboardRow has already run.
    const std::pair<juce::Component*, const char*> named[]{{&content, "content"},
                                                           {&programBox, "programBox"},
                                                           {&prevButton, "prevButton"},
                                                           {&nextButton, "nextButton"},
                                                           {&savePatchButton, "savePatchButton"},
                                                           {&loadPatchButton, "loadPatchButton"},
                                                           {&allNotesOffButton, "allNotesOffButton"},
                                                           {&characterBox, "characterBox"},
                                                           {&randomButton, "randomButton"},
                                                           {&moreButton, "moreButton"},
                                                           {&backButton, "backButton"},
                                                           {&mapCanvas, "mapCanvas"},
                                                           {&waveEditor, "waveEditor"},
                                                           {&statusLabel, "statusLabel"},
                                                           {&loopModeBox, "loopModeBox"},
                                                           {&sizeSlider, "sizeSlider"},
                                                           {&softnessSlider, "softnessSlider"},
                                                           {&strengthSlider, "strengthSlider"},
                                                           {&amountSlider, "amountSlider"},
                                                           {&amountLabel, "amountLabel"},
                                                           {&modeBox, "modeBox"},
                                                           {&effectsButton, "effectsButton"},
                                                           {&surpriseButton, "surpriseButton"},
                                                           {&mapUndoButton, "mapUndoButton"},
                                                           {&mapRedoButton, "mapRedoButton"},
                                                           {&saveMapButton, "saveMapButton"},
                                                           {&loadMapButton, "loadMapButton"},
                                                           {&monoButton, "monoButton"},
                                                           {&delaySyncButton, "delaySyncButton"},
                                                           {&keySyncButton, "keySyncButton"},
                                                           {&lfoShapeBox, "lfoShapeBox"},
                                                           {keyboard.get(), "keyboard"},
                                                           {&bendWheel, "bendWheel"},
                                                           {&modWheel, "modWheel"}};
    for (const auto& [component, id] : named)
        component->setComponentID (id);

    // Numbers the components of an array in order, so toolButtons become toolButton0 to
    // toolButton4.
    auto number = [] (auto& components, const juce::String& stem)
    {
        int i = 0;
        for (auto& c : components)
            c.setComponentID (stem + juce::String (i++));
    };
    number (toolButtons, "toolButton");
    number (channelButtons, "channelButton");
    number (colourSliders, "colourSlider");
    number (brushLabels, "brushLabel");
    number (swatchButtons, "swatch");
    for (int o = 0; o < 3; ++o)
        oscPanels[size_t (o)]->setComponentID ("oscPanel" + juce::String (o));
}

void ZarvEditor::showStatus (const juce::String& text)
{
    // Set without notification, so showing a status triggers no label listeners.
    statusLabel.setText (text, juce::dontSendNotification);
}

// The processor's editor factory lives here, so the engine never includes editor code.
juce::AudioProcessorEditor* ZarvProcessor::createEditor()
{
    // Following the JUCE convention, the caller of createEditor owns and deletes the returned
    // editor.
    return new ZarvEditor (*this);
}
