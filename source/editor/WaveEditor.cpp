/*
 * Edits one frame of an oscillator's table directly in processor.tables and processor.frameNoise.
 * open picks the oscillator and reads the selected frame from its "Pos" parameter, and strip
 * clicks write that parameter back. Drags in the drawing area are normalised to 0..1 and passed to
 * the waveform or harmonics stroke, while buttons and the waveform menu call the frame edits.
 * Every change ends in commit, and paint re-clamps the frame and resyncs the controls from the
 * current table each time.
 */
#include "editor/WaveEditor.h"

#include "editor/FrameEdits.h"
#include "editor/LookAndFeel.h"
#include "editor/OscillatorColours.h"
#include "engine/processor/ParameterLayout.h"
#include "engine/sounds/TableCatalogue.h"
#include "engine/transform/FrameSynthesis.h"

#include <algorithm>
#include <cmath>

namespace Zarv
{
namespace
{
// Layout: the drawing area D leaves this margin at the sides, starts below the strip and ends
// above the hint line.
constexpr int kMargin = 10;
// Rows from the top: title and slider at 8, buttons at 36, the strip from 70 to 113 in 44-high
// cells, then the drawing area down to 28 above the bottom, where the hint sits.
constexpr int kDrawTop = 124;
constexpr int kDrawBottomGap = 28;
constexpr int kStripTop = 70;
constexpr int kStripBottom = 113;
constexpr int kStripCellHeight = 44;
constexpr int kStripCellGap = 6;
constexpr int kButtonRowY = 36;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 5;
// A cycle's peak reaches 42% of its box's height above or below the centre line, so a full swing
// uses 84%.
constexpr float kWavePeakShare = 0.42f;
// Menu ids: 0 means dismissed, 1 is drawing, and catalogue entry e gets 100 + e.
constexpr int kMenuDrawItem = 1;
constexpr int kMenuFirstCatalogueItem = 100;

const juce::Colour kBackground{0xff181820};
const juce::Colour kWell{0xff0b0b0f};
const juce::Colour kCellBorder{0xff3a3a44};
const juce::Colour kWhite{0xffffffff};

const juce::String kSelectedFrameKey = "Pos";
// A downward triangle after "Waveform" says it opens a menu. The small one (U+25BE) is missing
// from the editor's typeface and the framework draws no fallback glyph, so the full-size one.
constexpr juce::juce_wchar kMenuArrow = 0x25bc;

float largestSample (const float* samples, size_t count)
{
    float peak = 0.0f;
    for (size_t i = 0; i < count; ++i)
        peak = std::max (peak, std::fabs (samples[i]));
    // A silent cycle gives 1, so scaling by it draws a flat line instead of dividing by zero.
    return peak > 0.0f ? peak : 1.0f;
}

juce::Path cyclePath (const float* samples, int count, float x, float width, float centre, float scale)
{
    juce::Path path;
    for (int j = 0; j < count; ++j)
    {
        // Spreads the samples evenly, the last at x + width; positive samples go upward.
        const float px = x + width * float (j) / float (count - 1);
        const float py = centre - samples[j] * scale;
        if (j == 0)
            path.startNewSubPath (px, py);
        else
            path.lineTo (px, py);
    }
    return path;
}

} // namespace

WaveEditor::WaveEditor (ZarvProcessor& p)
    : processor (p)
{
    for (auto* button : {&waveformButton, &harmonicsButton, &smoothButton, &sineButton, &copyButton,
                         &morphButton, &closeButton})
        addAndMakeVisible (*button);

    noiseSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    noiseSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    noiseSlider.setRange (0.0, 1.0);
    noiseSlider.setColour (juce::Slider::trackColourId, kWhite.withAlpha (0.6f));
    noiseSlider.setTooltip (
        "How much of this frame plays as noise. Morph 1 > N fades it across the frames, so "
        "a table can move from noise into tone");
    noiseSlider.onValueChange = [this]
    {
        // The noise list is sized to the frame count before indexing, and with no frames nothing
        // changes.
        auto& n = noise();
        sizeNoiseList (n, frames());
        if (n.empty())
            return;
        n[size_t (selectedFrame())] = juce::jlimit (0.0f, 1.0f, float (noiseSlider.getValue()));
        commit();
    };
    addAndMakeVisible (noiseSlider);

    waveformButton.setTooltip ("Draw the waveform, or choose one of " + juce::String (kTableCatalogueSize) +
                               " waveforms for this frame");
    waveformButton.onClick = [this] { showWaveformMenu(); };
    harmonicsButton.onClick = [this]
    {
        showHarmonics = true;
        repaint();
    };
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };

    smoothButton.onClick = [this]
    {
        if (auto* data = selectedFrameData())
        {
            smoothFrame (data);
            commit();
        }
    };
    sineButton.onClick = [this]
    {
        if (auto* data = selectedFrameData())
        {
            sineFrame (data);
            // A sine frame plays as pure tone, so its noise is cleared once the list is sized.
            sizeNoiseList (noise(), frames());
            noise()[size_t (selectedFrame())] = 0.0f;
            commit();
        }
    };
    copyButton.onClick = [this]
    {
        if (frames() < 1)
            return;
        copyFrameToAll (table(), noise(), selectedFrame());
        commit();
    };
    morphButton.onClick = [this]
    {
        // Commits only when morphToLast reports a change.
        if (morphToLast (table(), noise(), selectedFrame()))
            commit();
    };
}

WaveEditor::~WaveEditor() = default;

void WaveEditor::open (int oscillator)
{
    osc = juce::jlimit (0, 2, oscillator);
    if (auto* pos = processor.apvts.getParameter (paramId (osc, kSelectedFrameKey)))
        frame =
            juce::roundToInt (float (std::max (frames() - 1, 0)) * pos->convertFrom0to1 (pos->getValue()));
    repaint();
    setVisible (true);
    toFront (false);
}

//==============================================================================
Wavetable& WaveEditor::table()
{
    return processor.tables[size_t (juce::jlimit (0, 2, osc))];
}

std::vector<float>& WaveEditor::noise()
{
    return processor.frameNoise[size_t (juce::jlimit (0, 2, osc))];
}

int WaveEditor::frames()
{
    return frameCount (table());
}

int WaveEditor::selectedFrame()
{
    // With an empty table this is 0, and selectedFrameData returns nullptr instead.
    return juce::jlimit (0, std::max (frames() - 1, 0), frame);
}

float* WaveEditor::selectedFrameData()
{
    if (frames() < 1)
        return nullptr;
    return table().data() + selectedFrame() * kFrameFloats;
}

juce::Rectangle<int> WaveEditor::drawingArea() const
{
    return {kMargin, kDrawTop, getWidth() - 2 * kMargin, getHeight() - kDrawTop - kDrawBottomGap};
}

void WaveEditor::commit()
{
    auto& name = processor.tableNames[size_t (juce::jlimit (0, 2, osc))];
    // A table named "Noise" keeps its name; any other edited table becomes "Custom".
    if (name != "Noise")
        name = "Custom";
    // The tables are handed over before the window is told, so onTablesChanged sees the edit.
    processor.updateTables();
    if (onTablesChanged)
        onTablesChanged();
    repaint();
}

//==============================================================================
void WaveEditor::resized()
{
    int x = kMargin;
    // Left to right, 5 apart from x = 10: Waveform at 10, Harmonics at 115, Smooth at 202, Sine at
    // 265, Copy at 328 and Morph at 415, ending at 515.
    const std::pair<juce::TextButton*, int> row[] = {{&waveformButton, 100}, {&harmonicsButton, 82},
                                                     {&smoothButton, 58},    {&sineButton, 58},
                                                     {&copyButton, 82},      {&morphButton, 100}};
    for (const auto& [button, width] : row)
    {
        button->setBounds (x, kButtonRowY, width, kButtonHeight);
        x += width + kButtonGap;
    }
    closeButton.setBounds (getWidth() - 70, kButtonRowY, 60, kButtonHeight);
    noiseSlider.setBounds (getWidth() - 180, 8, 170, 22);
}

void WaveEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    const int frameTotal = frames();
    const int cells = std::min (frameTotal, kStripCells);
    // Cells are sized for kStripCells frames whatever the frame count, so a short table leaves the
    // strip's right part empty.
    const int pitch = (getWidth() - 2 * kMargin) / kStripCells;

    if (frameTotal >= 1 && at.y >= kStripTop && at.y <= kStripBottom)
    {
        for (int i = 0; i < cells; ++i)
        {
            if (at.x >= kMargin + i * pitch && at.x < 4 + (i + 1) * pitch)
            {
                frame = stripFrame (i, cells, frameTotal);
                if (auto* pos = processor.apvts.getParameter (paramId (osc, kSelectedFrameKey)))
                {
                    // Writes the selection back as a fraction: with 8 frames, frame 3 is 3/7 ≈
                    // 0.43; a one-frame table gives 0.
                    const float value = frameTotal > 1 ? float (frame) / float (frameTotal - 1) : 0.0f;
                    pos->setValueNotifyingHost (pos->convertTo0to1 (value));
                }
                if (onTablesChanged)
                    onTablesChanged();
                repaint();
                return;
            }
        }
        // A click on the strip's rows that misses every cell does nothing and starts no stroke.
        return;
    }

    if (drawingArea().contains (at))
    {
        lastPoint = e.position;
        // A zero-length first segment lets a click alone set one point.
        drawIntoFrame (e.position, e.position);
    }
}

void WaveEditor::mouseDrag (const juce::MouseEvent& e)
{
    // Tests where the drag began, not where the pointer is now. A stroke started inside keeps
    // drawing outside, clamped to the edge; one started elsewhere never draws.
    if (!drawingArea().contains (e.getMouseDownPosition()))
        return;
    drawIntoFrame (lastPoint, e.position);
    lastPoint = e.position;
}

void WaveEditor::drawIntoFrame (juce::Point<float> from, juce::Point<float> to)
{
    auto* data = selectedFrameData();
    if (data == nullptr)
        return;

    const float width = float (getWidth() - 2 * kMargin);
    const float height = float (getHeight() - kDrawTop - kDrawBottomGap);
    // Clamped to 0..1 within the drawing area: with width 500, x = 260 gives (260 − 10) / 500 =
    // 0.5.
    const auto normalise = [width, height] (juce::Point<float> p)
    {
        return juce::Point<float> (juce::jlimit (0.0f, 1.0f, (p.x - float (kMargin)) / width),
                                   juce::jlimit (0.0f, 1.0f, (p.y - float (kDrawTop)) / height));
    };
    const auto a = normalise (from);
    const auto b = normalise (to);

    if (showHarmonics)
    {
        drawHarmonicsStroke (data, a.x, a.y, b.x, b.y);
    }
    else
    {
        // A drawn waveform is pure tone, so its noise is cleared; a harmonics stroke leaves the
        // noise as it is.
        drawWaveformStroke (data, a.x, a.y, b.x, b.y);
        sizeNoiseList (noise(), frames());
        noise()[size_t (selectedFrame())] = 0.0f;
    }
    // Commits after every segment, so sound and picture follow the drag.
    commit();
}

//==============================================================================
void WaveEditor::showWaveformMenu()
{
    juce::PopupMenu menu;
    menu.addItem (kMenuDrawItem, "Draw the waveform", true, !showHarmonics);
    menu.addSeparator();
    menu.addSectionHeader ("Put a waveform in this frame");

    const auto& catalogue = tableCatalogue();
    juce::PopupMenu category;
    juce::String categoryName;
    // Each run of equal categories becomes one submenu, so a category whose entries are not
    // consecutive would appear twice. The last run is added after the loop.
    for (int e = 0; e < kTableCatalogueSize; ++e)
    {
        const juce::String entryCategory (catalogue[size_t (e)].category);
        if (e > 0 && entryCategory != categoryName)
        {
            menu.addSubMenu (categoryName, category);
            category = juce::PopupMenu();
        }
        categoryName = entryCategory;
        category.addItem (kMenuFirstCatalogueItem + e, catalogue[size_t (e)].name);
    }
    menu.addSubMenu (categoryName, category);

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&waveformButton),
                        waveformMenuCompletion());
}

std::function<void (int)> WaveEditor::waveformMenuCompletion()
{
    // The window may close while the menu is open.
    return [safe = juce::Component::SafePointer<WaveEditor> (this)] (int result)
    {
        if (safe != nullptr)
            safe->applyWaveformMenuResult (result);
    };
}

void WaveEditor::applyWaveformMenuResult (int result)
{
    if (result == kMenuDrawItem)
    {
        showHarmonics = false;
        repaint();
        return;
    }
    // A dismissed menu gives −100 and, like any id outside the catalogue or a table without
    // frames, changes nothing.
    const int entry = result - kMenuFirstCatalogueItem;
    auto* data = selectedFrameData();
    if (entry < 0 || entry >= kTableCatalogueSize || data == nullptr)
        return;

    // libraryFrame fills the frame and returns the noise amount kept for it.
    const float amount = libraryFrame (entry, data);
    sizeNoiseList (noise(), frames());
    noise()[size_t (selectedFrame())] = amount;
    showHarmonics = false;
    lastPlaced = tableCatalogue()[size_t (entry)].name;
    commit();
}

//==============================================================================
void WaveEditor::paint (juce::Graphics& g)
{
    const int frameTotal = frames();
    // Stores the clamped frame so that after a table shrinks, later clicks and edits start from a
    // valid frame.
    frame = selectedFrame();
    const int w = getWidth();

    g.fillAll (kBackground);
    g.setColour (oscillatorLightColour (osc));
    g.fillRect (0, 0, w, 4);

    // Runs before paintTitle, which reads the noise percentage from the slider set here.
    updateControls (frame, frameTotal);
    paintTitle (g, frame, frameTotal);
    paintStrip (g, frame, frameTotal);

    g.setColour (kWell);
    g.fillRect (drawingArea());
    if (const auto* data = selectedFrameData())
    {
        if (showHarmonics)
            paintHarmonics (g, data);
        else
            paintWaveform (g, data);
    }

    g.setFont (makeFont (12.0f));
    g.setColour (kWhite.withAlpha (0.45f));
    g.drawText (
        "Drag to draw this frame, or pick one from the Waveform menu. Click a frame above to edit it.",
        juce::Rectangle<int> (kMargin, getHeight() - 24, w - 2 * kMargin, 18),
        juce::Justification::centredLeft, true);
}

void WaveEditor::updateControls (int selected, int frameTotal)
{
    auto& n = noise();
    sizeNoiseList (n, frameTotal);
    // dontSendNotification keeps this sync from firing onValueChange, which would commit and
    // repaint again.
    noiseSlider.setValue (n.empty() ? 0.0 : double (n[size_t (selected)]), juce::dontSendNotification);

    waveformButton.setToggleState (!showHarmonics, juce::dontSendNotification);
    const auto waveformText = juce::String ("Waveform ") + juce::String::charToString (kMenuArrow);
    if (waveformButton.getButtonText() != waveformText)
        waveformButton.setButtonText (waveformText);

    const auto morphText = "Morph " + juce::String (selected + 1) + " > " + juce::String (frameTotal);
    if (morphButton.getButtonText() != morphText)
        morphButton.setButtonText (morphText);
    // Needs a frame strictly between the selected one and the last. With 8 frames, index 5 can
    // morph (rebuilding frame 7), but index 6 cannot.
    const bool canMorph = frameTotal - (selected + 1) > 1;
    morphButton.setEnabled (canMorph);
    morphButton.setTooltip (canMorph ? "Rebuilds frames " + juce::String (selected + 2) + " to " +
                                           juce::String (frameTotal - 1) + " as a morph from this frame (" +
                                           juce::String (selected + 1) + ") to the last (" +
                                           juce::String (frameTotal) + "), noise amounts included"
                                     : juce::String ("Pick an earlier frame to morph from it to the last"));
    harmonicsButton.setToggleState (showHarmonics, juce::dontSendNotification);
}

void WaveEditor::paintTitle (juce::Graphics& g, int selected, int frameTotal)
{
    auto title = "Draw osc " + oscillatorLetter (osc) + "  (frame " + juce::String (selected + 1) + " of " +
                 juce::String (frameTotal) + ")";
    if (lastPlaced.isNotEmpty())
        title << "   last placed: " << lastPlaced;
    g.setColour (oscillatorLightColour (osc));
    // Stops 320 short of the right edge, leaving room for the noise label at w − 300 and the
    // slider at w − 180.
    drawFittedLine (g, title, juce::Rectangle<int> (kMargin, 8, getWidth() - 320, 22),
                    makeFont (15.0f, FontStyle::boldItalic), juce::Justification::centredLeft);

    g.setFont (makeFont (12.0f));
    g.setColour (kWhite.withAlpha (0.6f));
    g.drawText ("Frame noise " + juce::String (juce::roundToInt (noiseSlider.getValue() * 100.0)) + "%",
                juce::Rectangle<int> (getWidth() - 300, 8, 116, 22), juce::Justification::centredRight, true);
}

void WaveEditor::paintStrip (juce::Graphics& g, int selected, int frameTotal)
{
    const int cells = std::min (frameTotal, kStripCells);
    const int pitch = (getWidth() - 2 * kMargin) / kStripCells;
    const int cellWidth = pitch - kStripCellGap;
    const int highlighted = highlightedStripCell (selected, cells, frameTotal);
    const auto& n = noise();
    const float centre = float (kStripTop + kStripCellHeight / 2);

    g.setFont (makeFont (10.0f));
    for (int i = 0; i < cells; ++i)
    {
        const int k = stripFrame (i, cells, frameTotal);
        const juce::Rectangle<int> cell (kMargin + i * pitch, kStripTop, cellWidth, kStripCellHeight);
        g.setColour (kWell);
        g.fillRect (cell);

        const auto v = frameToWave128 (table().data() + k * kFrameFloats);
        // Each cell is scaled to its own frame's peak, which then reaches 44 × 0.42 ≈ 18.5 from
        // the centre however quiet the frame is.
        const float peak = largestSample (v.data(), v.size());
        g.setColour (kWhite.withAlpha (0.1f));
        g.drawHorizontalLine (int (centre), float (cell.getX()), float (cell.getRight()));
        g.setColour (oscillatorColour (osc));
        g.strokePath (cyclePath (v.data(), int (v.size()), float (cell.getX()), float (cellWidth), centre,
                                 float (kStripCellHeight) * kWavePeakShare / peak),
                      juce::PathStrokeType (1.5f));

        if (i == highlighted)
        {
            g.setColour (oscillatorColour (osc));
            g.drawRect (cell, 2);
        }
        else
        {
            g.setColour (kCellBorder);
            g.drawRect (cell, 1);
        }

        const juce::Rectangle<int> textArea (cell.getX() + 3, kStripTop + 1, std::max (0, pitch - 12), 42);
        g.setColour (kWhite.withAlpha (0.4f));
        g.drawText (juce::String (k + 1), textArea, juce::Justification::topLeft, true);
        // Labelled only above 1% and only for frames the noise list covers.
        if (size_t (k) < n.size() && n[size_t (k)] > 0.01f)
        {
            g.setColour (kWhite.withAlpha (0.75f));
            g.drawText ("noise " + juce::String (juce::roundToInt (n[size_t (k)] * 100.0f)) + "%", textArea,
                        juce::Justification::bottomRight, true);
        }
    }
}

void WaveEditor::paintHarmonics (juce::Graphics& g, const float* data)
{
    const auto area = drawingArea().toFloat();
    const float loudest = largestHarmonic (data);
    const float barWidth = area.getWidth() / float (kDrawnHarmonics);

    g.setColour (oscillatorColour (osc));
    for (int n = 0; n < kDrawnHarmonics; ++n)
    {
        // Bar n is harmonic n + 1: the magnitude of the pair at 2n relative to the loudest, with
        // 16 left free at the top for labels.
        const float height = (area.getHeight() - 16.0f) * std::hypot (data[2 * n], data[2 * n + 1]) / loudest;
        g.fillRect (area.getX() + float (n) * barWidth + 1.0f, area.getBottom() - height, barWidth - 2.0f,
                    height);
    }

    g.setFont (makeFont (11.0f));
    g.setColour (kWhite.withAlpha (0.4f));
    for (const int harmonic : {1, 2, 4, 8, 16, 32})
        g.drawText (juce::String (harmonic),
                    juce::Rectangle<int> (int (area.getX() + float (harmonic - 1) * barWidth + 2.0f),
                                          kDrawTop + 2, 30, 12),
                    juce::Justification::centredLeft, true);
}

void WaveEditor::paintWaveform (juce::Graphics& g, const float* data)
{
    const auto area = drawingArea().toFloat();
    const auto wave = frameToWave512 (data);
    cycle.assign (wave.begin(), wave.end());
    const float peak = largestSample (cycle.data(), cycle.size());
    const float centre = area.getY() + 0.5f * area.getHeight();

    g.setColour (kWhite.withAlpha (0.1f));
    g.drawHorizontalLine (int (centre), area.getX(), area.getRight());
    g.setColour (oscillatorColour (osc));
    g.strokePath (cyclePath (cycle.data(), int (cycle.size()), area.getX(), area.getWidth(), centre,
                             area.getHeight() * kWavePeakShare / peak),
                  juce::PathStrokeType (2.5f));
}

} // namespace Zarv
