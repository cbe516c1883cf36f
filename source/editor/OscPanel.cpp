/*
 * Builds one oscillator's strip: two toggles bound to its On and Thru parameters, a box of
 * built-in tables, knobs bound to parameters, and a waterfall preview of the processor's table.
 * Choosing a built-in table replaces the processor's table, name and noise list together, then
 * tells the processor and redraws. Painting rebuilds the waterfall only when the table's checksum
 * changes and resamples it only when its pixel size changes. The marker shows the playing frame or
 * the Position parameter. A press in the preview is either a click, which opens the wave editor,
 * or a drag that sets Position within one change gesture.
 */
#include "editor/OscPanel.h"

#include "editor/LookAndFeel.h"
#include "editor/OscillatorColours.h"
#include "engine/processor/ParameterLayout.h"
#include "engine/sounds/BuiltInSounds.h"

#include <algorithm>

namespace Zarv
{
namespace
{
// The suffix becomes a parameter ID through paramId with this oscillator; the label goes to the
// Knob.
struct KnobSpec
{
    const char* suffix;
    const char* label;
};
// The order sets both the knobs' left-to-right layout and their indices, so kPositionKnob and
// kScanKnob must match the entries at 0 and 1.
constexpr KnobSpec kKnobs[] = {{"Pos", "Pos"},   {"Scan", "Scan"},   {"Oct", "Octave"}, {"Semi", "Semi"},
                               {"Fine", "Fine"}, {"Level", "Level"}, {"Pan", "Pan"},    {"Noise", "Noise"}};
constexpr int kPositionKnob = 0;
constexpr int kScanKnob = 1;

// Built-in names take IDs from 1 upward and Custom sits at 100; chooseTable acts only on IDs 1 to
// 99, so Custom is never applied and at most 99 built-in names can be chosen.
constexpr int kCustomItemId = 100;
constexpr int kLastChoosableItemId = 99;

// The preview area: left part of the panel below the top row.
constexpr int kPreviewX = 10;
constexpr int kPreviewY = 34;
constexpr int kPreviewHeightGap = 42; // panel height minus the area's height
constexpr int kDirectBandHeight = 18; // the "DIRECT" band across the preview's top
constexpr int kClickSlop = 3;         // pixels a press may move and still count as a click

// showThroughMapState swaps the Thru toggle's text between these two, following the toggle state.
const juce::String kThroughMapText = "Through map";
const juce::String kDirectText = "Direct: skips the map";

} // namespace

// Toggles, box, buttons and knobs are built first, and refresh runs last so the box and preview
// show the processor's current table.
OscPanel::OscPanel (ZarvProcessor& p, int oscillator)
    : processor (p)
    , osc (oscillator)
{
    buildToggles();

    // IDs follow list order, so name i gets ID i + 1; refresh relies on this when it turns a
    // name's index back into an ID.
    for (const auto& name : builtInSoundNames())
        tableBox.addItem (name, tableBox.getNumItems() + 1);
    tableBox.addItem ("Custom", kCustomItemId);
    // Custom is shown but cannot be picked; refresh puts names that are not built in into the box
    // as text instead.
    tableBox.setItemEnabled (kCustomItemId, false);
    tableBox.onChange = [this] { chooseTable(); };
    addAndMakeVisible (tableBox);

    drawButton.onClick = [this]
    {
        if (onOpenWaveEditor)
            onOpenWaveEditor (osc);
    };
    addAndMakeVisible (drawButton);
    loadButton.setTooltip (
        "Load a wavetable: Serum, Vital or Ableton WAV, Surge .wt, a single cycle, or any sound "
        "(cut into frames). You can also drop a file here.");
    loadButton.onClick = [this] { launchLoadChooser(); };
    addAndMakeVisible (loadButton);
    saveButton.setTooltip (
        "Save this wavetable as a WAV (2048 samples a frame, as Serum and Vital read them)");
    saveButton.onClick = [this] { launchSaveChooser(); };
    addAndMakeVisible (saveButton);

    buildKnobs();
    refresh();
}

OscPanel::~OscPanel() = default;

void OscPanel::buildToggles()
{
    auto& tree = processor.apvts;
    // Both toggles get the oscillator's colour, slightly darkened, as their tick.
    for (auto* toggle : {&onButton, &thruButton})
    {
        toggle->setColour (juce::ToggleButton::tickColourId, oscillatorColour (osc).darker (0.3f));
        toggle->setColour (juce::ToggleButton::textColourId, Palette::ink);
    }

    onButton.setButtonText (oscillatorLetter (osc));
    addAndMakeVisible (onButton);
    // The attachment is made only when the parameter exists; otherwise the toggle stays unbound.
    if (auto* on = tree.getParameter (paramId (osc, "On")))
        onAttachment = std::make_unique<juce::ButtonParameterAttachment> (*on, onButton);

    thruButton.setButtonText (kThroughMapText);
    thruButton.setTooltip (
        "On: this oscillator is shaped by its colour on the map. Off (Direct): it skips the "
        "map and plays its wave as it is, held steady");
    // The attachment flips the toggle with notification for automation, programs and patches too,
    // so the text always follows the parameter.
    thruButton.onClick = [this] { showThroughMapState(); };
    addAndMakeVisible (thruButton);
    if (auto* thru = tree.getParameter (paramId (osc, "Thru")))
        thruAttachment = std::make_unique<juce::ButtonParameterAttachment> (*thru, thruButton);
    // Run once directly so the text matches the state the attachment has just set, before any
    // click.
    showThroughMapState();
}

void OscPanel::showThroughMapState()
{
    // The text changes only when it differs, but the repaint always happens because paint draws
    // the direct band from the same toggle state.
    const auto& text = thruButton.getToggleState() ? kThroughMapText : kDirectText;
    if (thruButton.getButtonText() != text)
        thruButton.setButtonText (text);
    repaint(); // the direct-playback band over the preview
}

void OscPanel::buildKnobs()
{
    const auto colour = oscillatorColour (osc).darker (0.25f);
    for (const auto& spec : kKnobs)
    {
        knobs.push_back (
            std::make_unique<Knob> (processor.apvts, paramId (osc, spec.suffix), spec.label, colour));
        addAndMakeVisible (*knobs.back());
    }
    // Moving Position moves only the marker, so only the preview area is repainted.
    knobs[kPositionKnob]->slider.onValueChange = [this] { repaint (previewArea()); };
    knobs[kScanKnob]->slider.setTooltip (
        "How far up the table the Scan envelope moves this table on each note. Right of centre follows the "
        "envelope up from Position; left of centre follows it upside down, so with no attack a note starts "
        "at "
        "Position and the decay sweeps it up the table");
}

void OscPanel::chooseTable()
{
    const int id = tableBox.getSelectedId();
    // Any other ID, including 0 when the box shows typed text and the Custom ID, changes nothing.
    if (id < 1 || id > kLastChoosableItemId)
        return;
    const auto name = tableBox.getText();
    const auto o = size_t (osc);
    // Picking the name already in use keeps the processor's table and its noise list.
    if (name == processor.tableNames[o])
        return;
    // Table, name and cleared noise list are replaced together before updateTables hands them on.
    processor.tables[o] = makeTable (name);
    processor.tableNames[o] = name;
    processor.frameNoise[o].clear();
    processor.updateTables();
    updatePreview();
}

void OscPanel::refresh()
{
    const auto& name = processor.tableNames[size_t (osc)];
    // A built-in name selects its item without firing chooseTable; any other name, such as one
    // from a loaded file, is shown as text with no item selected.
    const int builtIn = builtInSoundNames().indexOf (name);
    if (builtIn >= 0)
        tableBox.setSelectedId (builtIn + 1, juce::dontSendNotification);
    else
        tableBox.setText (name, juce::dontSendNotification);
    tableBox.setTooltip (name);
    updatePreview();
    repaint();
}

void OscPanel::updatePreview()
{
    const auto& table = processor.tables[size_t (osc)];
    // The checksum stands for the table's contents: a valid image of the expected width with the
    // same checksum leaves nothing to rebuild.
    const double checksum = Zarv::previewChecksum (table);
    if (previewImage.isValid() && previewImage.getWidth() == kPreviewImageWidth &&
        checksum == previewChecksum)
        return;

    previewChecksum = checksum;
    const int areaHeight = getHeight() - kPreviewHeightGap;
    // A panel with no height yet or a table with no frames gets no new image.
    if (areaHeight <= 0 || frameCount (table) < 1)
        return;

    previewWaves = makePreviewWaves (table);
    previewImage = renderWaterfall (previewWaves, areaHeight, oscillatorColour (osc));
    // Clearing the resampled copy makes paintPreview resample the new waterfall.
    previewOnScreen = {};
    repaint();
}

void OscPanel::repaintPlayingPosition()
{
    repaint (previewArea());
}

//==============================================================================
juce::Rectangle<int> OscPanel::previewArea() const
{
    // The height follows the panel: a 200-pixel-high panel gives an area 158 pixels high, from y
    // 34 to 192.
    return {kPreviewX, kPreviewY, kPreviewAreaWidth, getHeight() - kPreviewHeightGap};
}

void OscPanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    onButton.setBounds (8, 6, 36, 22);
    tableBox.setBounds (46, 6, 104, 22);
    drawButton.setBounds (154, 6, 66, 22);
    thruButton.setBounds (232, 6, 166, 22);
    loadButton.setBounds (w - 116, 6, 52, 22);
    saveButton.setBounds (w - 60, 6, 52, 22);

    // Knobs share the width from x 232 to 8 pixels before the right edge: a 640-wide panel gives
    // each of the 8 knobs (640 - 240) / 8 = 50 pixels.
    const int knobWidth = (w - 240) / int (std::size (kKnobs));
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i]->setBounds (232 + int (i) * knobWidth, 34, knobWidth, h - 40);
}

juce::RangedAudioParameter* OscPanel::positionParameter() const
{
    return processor.apvts.getParameter (paramId (osc, "Pos"));
}

float OscPanel::shownPosition() const
{
    // The engine's frame position is read without locking; it is shown only when it is not
    // negative and the oscillator is on, otherwise the Position parameter's real value is shown.
    const float playing = processor.engine.framePos[size_t (osc)].load (std::memory_order_relaxed);
    if (playing >= 0.0f && onButton.getToggleState())
        return playing;
    if (auto* pos = positionParameter())
        return pos->convertFrom0to1 (pos->getValue());
    return 0.0f;
}

void OscPanel::paint (juce::Graphics& g)
{
    // Called here as well, so a table changed elsewhere is drawn on the next paint.
    updatePreview();
    g.fillAll (oscillatorLightColour (osc));

    paintPreview (g);
    const float position = shownPosition();
    paintMarker (g, position);
    paintTexts (g, position);

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // The outline is drawn over the waterfall and the marker.
    g.drawRect (previewArea(), 1);

    // While a file hovers, the hint washes over the whole panel.
    if (dragOver)
    {
        g.fillAll (juce::Colours::white.withAlpha (0.25f));
        g.setColour (Palette::ink);
        g.setFont (makeFont (16.0f));
        g.drawText ("Drop to load as osc " + oscillatorLetter (osc) + "'s wavetable", getLocalBounds(),
                    juce::Justification::centred, true);
    }

    // With Thru off, the band across the preview's top is drawn last, above the drop hint.
    if (!thruButton.getToggleState())
    {
        const juce::Rectangle<int> band (kPreviewX, kPreviewY, kPreviewAreaWidth, kDirectBandHeight);
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRect (band);
        g.setColour (juce::Colours::white);
        g.setFont (makeFont (11.5f));
        g.drawText ("DIRECT: NOT SHAPED BY THE MAP", band, juce::Justification::centred, true);
    }
}

void OscPanel::paintPreview (juce::Graphics& g)
{
    if (!previewImage.isValid())
        return;
    // Resampling the double-size picture well is the dearest part of a frame: it is done once
    // for the pixels the area covers, and each frame copies the result.
    const auto area = previewArea();
    // Sizes are in physical pixels, so on a 2x display a 200 by 158 area is resampled to 400 by
    // 316 and drawn back at its logical size.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int width = std::max (1, juce::roundToInt (float (area.getWidth()) * scale));
    const int height = std::max (1, juce::roundToInt (float (area.getHeight()) * scale));
    if (!previewOnScreen.isValid() || previewOnScreen.getWidth() != width ||
        previewOnScreen.getHeight() != height)
        previewOnScreen = previewImage.rescaled (width, height, juce::Graphics::highResamplingQuality);

    // Low quality is enough here because the copy already matches the physical pixels it covers.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImage (previewOnScreen, area.toFloat(), juce::RectanglePlacement::stretchToFit);
}

void OscPanel::paintMarker (juce::Graphics& g, float position)
{
    // Without any waves there is no marker.
    if (previewWaves.empty() || previewWaves[0].empty())
        return;
    const auto wave = interpolatedWave (previewWaves, position);
    // The line is built in area coordinates from the area height, then moved to the area's origin.
    auto marker = waterfallLine (wave, position, float (getHeight() - kPreviewHeightGap));
    marker.applyTransform (juce::AffineTransform::translation (float (kPreviewX), float (kPreviewY)));
    g.setColour (oscillatorColour (osc).withAlpha (0.35f));
    // A wide translucent stroke under a thin white one keeps the marker visible against the
    // waterfall.
    g.strokePath (marker, juce::PathStrokeType (4.0f));
    g.setColour (juce::Colours::white);
    g.strokePath (marker, juce::PathStrokeType (1.8f));
}

void OscPanel::paintTexts (juce::Graphics& g, float position)
{
    const int h = getHeight();
    // Kept at least 1, so with no waves the text reads "frame 1.0 / 1".
    const int frames = std::max (1, int (previewWaves.size()));
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.setFont (makeFont (10.5f));
    // The "1" marks the preview's bottom, where Position 0 and the first frame are drawn.
    g.drawText ("1", juce::Rectangle<int> (13, h - 22, 12, 12), juce::Justification::centred, true);
    // The frame count sits in the preview's top right corner, or just below the direct-playback
    // band while that covers the corner.
    const int countY = kPreviewY + 2 + (thruButton.getToggleState() ? 0 : kDirectBandHeight);
    g.drawText (juce::String (frames), juce::Rectangle<int> (195, countY, 22, 12),
                juce::Justification::centred, true);
    // Position 0 to 1 maps to frames 1 to N: with 64 frames and position 0.5, frame 32.5 is shown.
    const float shownFrame = float (std::max (0, frames - 1)) * position + 1.0f;
    g.drawText ("frame " + juce::String (shownFrame, 1) + " / " + juce::String (frames),
                juce::Rectangle<int> (130, h - 22, 86, 12), juce::Justification::centredRight, true);
}

//==============================================================================
void OscPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    // The test matches previewArea exactly: x from 10 to 10 + width - 1, y from 34 to h - 9, the
    // area's last row. The gesture begins on the press so all of a drag's changes form one host
    // gesture.
    draggingPosition = at.x >= kPreviewX && at.x <= kPreviewX + kPreviewAreaWidth - 1 && at.y >= kPreviewY &&
                       at.y <= getHeight() - 9;
    // Each press starts as a click and becomes a drag only after moving more than kClickSlop
    // pixels.
    dragMoved = false;
    if (draggingPosition)
        if (auto* pos = positionParameter())
            pos->beginChangeGesture();
}

void OscPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (!draggingPosition)
        return;
    // Once past the slop, the press stays a drag even if the pointer comes back near where it
    // started.
    if (!dragMoved && e.getDistanceFromDragStart() > kClickSlop)
        dragMoved = true;
    if (!dragMoved)
        return;
    // The area's top gives 1 and its bottom 0, and points outside are clamped: in a 158-high area,
    // y 113 (79 below the top) gives 0.5.
    const float value = juce::jlimit (
        0.0f, 1.0f, 1.0f - (e.position.y - float (kPreviewY)) / float (getHeight() - kPreviewHeightGap));
    if (auto* pos = positionParameter())
        pos->setValueNotifyingHost (pos->convertTo0to1 (value));
    repaint();
}

void OscPanel::mouseUp (const juce::MouseEvent&)
{
    if (!draggingPosition)
        return;
    // The gesture begun in mouseDown is ended whether the press was a drag or a click.
    if (auto* pos = positionParameter())
        pos->endChangeGesture();
    // A press that never passed the slop opens the wave editor instead of changing Position.
    if (!dragMoved && onOpenWaveEditor)
        onOpenWaveEditor (osc);
    draggingPosition = false;
}

} // namespace Zarv
