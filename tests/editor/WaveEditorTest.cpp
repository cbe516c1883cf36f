// The wave editor on a live processor: opening, the frame strip, strokes, the menu and buttons.
#include "editor/WaveEditor.h"

#include "editor/EditorTestSupport.h"
#include "editor/FrameEdits.h"
#include "editor/OscillatorColours.h"
#include "engine/processor/ParameterLayout.h"
#include "engine/sounds/BuiltInSounds.h"
#include "engine/sounds/TableCatalogue.h"
#include "engine/transform/FrameSynthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using namespace Zarv;
using Zarv::EditorTest::mouseAt;
using Zarv::EditorTest::paintedImage;

constexpr int kWidth = 594; // the size the editor window gives it
constexpr int kHeight = 448;
// The strip's 574 pixels between 10-pixel margins split into 8 cells of 71 pixels each (integer
// division), so cell n starts at x = 10 + n * 71.
constexpr int kCellPitch = (kWidth - 20) / 8;
constexpr int kDrawTop = 124;
// 448 - 152 = 296 pixels high, starting at y 124; the tests map values to y within this band.
constexpr float kDrawHeight = float (kHeight - 152);

class WaveEditorTest : public testing::Test
{
protected:
    // Every test starts with the "Classic" table in oscillator 0 and a clear dirty flag.
    void SetUp() override
    {
        editor.setSize (kWidth, kHeight);
        useTable ("Classic", makeTable ("Classic"));
    }

    // Installs a table as the processor's own: clears its per-frame noise and rebuilds, then
    // resets tablesDirty so each test sees only the changes its own actions make.
    void useTable (const juce::String& name, Wavetable table)
    {
        processor.tables[0] = std::move (table);
        processor.tableNames[0] = name;
        processor.frameNoise[0].clear();
        processor.updateTables();
        processor.tablesDirty.exchange (false);
    }

    // Takes the position in the parameter's own units and converts it to 0..1 for the host call.
    void setPosition (float value)
    {
        auto* pos = processor.apvts.getParameter (paramId (0, "Pos"));
        pos->setValueNotifyingHost (pos->convertTo0to1 (value));
    }

    // A press with no drag; the stroke tests call mouseDown and mouseDrag themselves.
    void press (juce::Point<float> at) { editor.mouseDown (mouseAt (editor, at)); }

    ZarvProcessor processor;
    WaveEditor editor{processor};
};

TEST_F (WaveEditorTest, OpensAtTheFrameItsPositionPointsTo)
{
    // Over 8 frames, position 0.5 lands at 0.5 * 7 = 3.5.
    setPosition (0.5f);
    editor.open (0);
    EXPECT_EQ (editor.frame, 4); // 3.5 rounds to even
    EXPECT_TRUE (editor.isVisible());
}

TEST_F (WaveEditorTest, StripClickSelectsAFrameAndMovesPosition)
{
    int notified = 0;
    editor.onTablesChanged = [&] { ++notified; };
    const auto before = processor.tables[0];
    // 8 pixels into the third cell, x = 10 + 2 * 71 + 8 = 160, at a height inside the strip.
    press ({float (10 + 2 * kCellPitch + 8), 90.0f});
    EXPECT_EQ (editor.frame, 2);
    // Frame 2 of 8 maps to position 2 / 7. Selecting moves the position and notifies once, but
    // leaves the table and its name alone.
    EXPECT_NEAR (processor.getRawValue (paramId (0, "Pos")), 2.0f / 7.0f, 1e-6f);
    EXPECT_EQ (notified, 1);
    EXPECT_EQ (processor.tables[0], before);
    EXPECT_EQ (processor.tableNames[0], "Classic");
}

TEST_F (WaveEditorTest, StripHighlightsTheCellNearestTheSelectedFrame)
{
    // 64 copies of the first Sweep frame give more frames than cells, so frame 20 must light the
    // cell nearest it, cell 2.
    Wavetable big;
    for (int f = 0; f < 64; ++f)
    {
        const auto frame = makeTable ("Sweep");
        big.insert (big.end(), frame.begin(), frame.begin() + kFrameFloats);
    }
    useTable ("Sweep", big);
    editor.frame = 20;
    const auto image = paintedImage (editor);
    // The last pixel row of the cells, which start at y 70 and are 44 high. The chosen cell shows
    // the oscillator's colour there; the others keep the plain cell colour.
    const int bottomRow = 70 + 44 - 1;
    EXPECT_EQ (image.getPixelAt (10 + 2 * kCellPitch, bottomRow), oscillatorColour (0));
    EXPECT_EQ (image.getPixelAt (10 + 3 * kCellPitch, bottomRow), juce::Colour (0xff3a3a44));
    EXPECT_EQ (image.getPixelAt (10, bottomRow), juce::Colour (0xff3a3a44));
}

// A stroke renames an ordinary table to Custom and marks it dirty, while a Noise table keeps its
// name and its noise flag.
TEST_F (WaveEditorTest, DrawingRenamesTheTableExceptNoise)
{
    editor.frame = 3;
    press ({300.0f, 200.0f});
    EXPECT_EQ (processor.tableNames[0], "Custom");
    EXPECT_TRUE (processor.tablesDirty.load());

    useTable ("Noise", makeTable ("Noise"));
    press ({300.0f, 200.0f});
    EXPECT_EQ (processor.tableNames[0], "Noise");
    EXPECT_TRUE (processor.isNoise[0].load());
}

TEST_F (WaveEditorTest, WaveformDrawingSilencesTheFramesNoiseAndHarmonicsDrawingKeepsIt)
{
    // All 8 frames start at half noise; only the frame drawn as a waveform loses it.
    processor.frameNoise[0].assign (8, 0.5f);
    editor.frame = 2;
    press ({300.0f, 200.0f});
    EXPECT_EQ (processor.frameNoise[0][2], 0.0f);
    EXPECT_EQ (processor.frameNoise[0][3], 0.5f);

    editor.frame = 3;
    editor.harmonicsButton.onClick();
    press ({300.0f, 200.0f});
    EXPECT_EQ (processor.frameNoise[0][3], 0.5f);
}

TEST_F (WaveEditorTest, DrawnHarmonicShowsAtTheDrawnHeight)
{
    Wavetable table (kFrameFloats, 0.0f);
    table[1] = 1.0f; // harmonic 1 the loudest
    useTable ("Custom", table);
    editor.frame = 0;
    editor.harmonicsButton.onClick();

    // The harmonics view has 48 bars across 574 pixels, about 11.96 each; 1.5 bars in is the
    // middle of the second bar.
    const float barWidth = float (kWidth - 20) / 48.0f;
    const float x = 10.0f + 1.5f * barWidth; // bar of harmonic 2
    // The level for magnitude 0.5: 1 - 0.02 - 0.475 = 0.505 of the area's height, measured from
    // its top.
    const float v = 1.0f - 0.02f - 0.5f * 0.95f;
    press ({x, float (kDrawTop) + v * kDrawHeight});
    // The harmonic's two stored values sit at indices 2 and 3, and their length is its magnitude.
    EXPECT_NEAR (std::hypot (processor.tables[0][2], processor.tables[0][3]), 0.5f, 0.01f);

    const auto image = paintedImage (editor);
    // The bar for 0.5 rises over half of (296 - 16) pixels from the area's bottom: 124 + 296 - 140
    // = 280. Two rows below that is bar colour, two rows above is background.
    const int top = juce::roundToInt (float (kDrawTop) + kDrawHeight - (kDrawHeight - 16.0f) * 0.5f);
    EXPECT_EQ (image.getPixelAt (int (x), top + 2), oscillatorColour (0));
    EXPECT_EQ (image.getPixelAt (int (x), top - 2), juce::Colour (0xff0b0b0f));
}

TEST_F (WaveEditorTest, StrokeStartedInTheStripDoesNotDraw)
{
    // A press in the strip selects a frame; dragging on into the drawing area must not draw.
    const juce::Point<float> inStrip (40.0f, 90.0f);
    editor.mouseDown (mouseAt (editor, inStrip));
    const auto afterPress = processor.tables[0];
    editor.mouseDrag (mouseAt (editor, {300.0f, 200.0f}, inStrip));
    EXPECT_EQ (processor.tables[0], afterPress);
    EXPECT_EQ (processor.tableNames[0], "Classic");
}

TEST_F (WaveEditorTest, StrokeLeavingTheAreaGoesOnAtItsEdge)
{
    // A silent 8-frame table, so any change comes from the stroke alone.
    useTable ("Blank", Wavetable (8 * kFrameFloats, 0.0f));
    editor.frame = 0;
    // The stroke starts mid-area and is dragged far past the area's top right corner.
    const juce::Point<float> start (10.0f + 0.5f * float (kWidth - 20),
                                    float (kDrawTop) + 0.5f * kDrawHeight);
    editor.mouseDown (mouseAt (editor, start));
    editor.mouseDrag (mouseAt (editor, {float (kWidth + 100), -100.0f}, start));
    // Samples 256 .. 511 now rise to the clamped top edge, 0.5 / 0.42 of a silent frame's peak of
    // 1; the first half stays flat. The analysis takes out the constant part.
    const auto cycle = frameToWave512 (processor.tables[0].data());
    // Samples 256 to 511 span 255 steps. Sample 480 is 224 of them along the line from the start's
    // level 0.5 to the top edge 0, so it sits at 0.5 - 0.5 * 224 / 255 ≈ 0.061.
    const float y480 = 0.5f - 0.5f * 224.0f / 255.0f;
    EXPECT_NEAR (cycle[480] - cycle[100], (0.5f - y480) / 0.42f, 0.02f);
    EXPECT_NEAR (cycle[100] - cycle[10], 0.0f, 0.02f);
}

TEST_F (WaveEditorTest, CatalogueChoiceFillsTheFrameAndItsNoise)
{
    int whiteNoise = -1;
    // Finds the entry by its name rather than by its position in the catalogue.
    for (int e = 0; e < kTableCatalogueSize; ++e)
        if (juce::String (tableCatalogue()[size_t (e)].name) == "White noise")
            whiteNoise = e;
    ASSERT_GE (whiteNoise, 0);

    editor.frame = 5;
    editor.showHarmonics = true;
    // Catalogue entries come as menu results offset by 100. Placing one fills the frame and its
    // noise, records the name, returns to the waveform view and renames the table.
    editor.applyWaveformMenuResult (100 + whiteNoise);
    EXPECT_EQ (processor.frameNoise[0][5], 1.0f);
    EXPECT_EQ (editor.lastPlaced, "White noise");
    EXPECT_FALSE (editor.showHarmonics);
    EXPECT_EQ (processor.tableNames[0], "Custom");

    const auto table = processor.tables[0];
    processor.tablesDirty.exchange (false);
    // Result 0 is a dismissed menu, and 1 only switches back to the waveform view; neither touches
    // the table or its dirty flag.
    editor.applyWaveformMenuResult (0); // dismissed
    editor.showHarmonics = true;
    editor.applyWaveformMenuResult (1); // back to drawing the waveform
    EXPECT_FALSE (editor.showHarmonics);
    EXPECT_EQ (processor.tables[0], table);
    EXPECT_FALSE (processor.tablesDirty.load());
}

TEST_F (WaveEditorTest, NoiseSliderSetsTheSelectedFramesAmount)
{
    editor.frame = 6;
    // Sent synchronously so the slider's callback has run before the checks. It fills the noise
    // list that useTable cleared with one entry per frame.
    editor.noiseSlider.setValue (0.4, juce::sendNotificationSync);
    ASSERT_EQ (processor.frameNoise[0].size(), 8u);
    EXPECT_FLOAT_EQ (processor.frameNoise[0][6], 0.4f);
    EXPECT_EQ (processor.tableNames[0], "Custom");
}

TEST_F (WaveEditorTest, MorphOnTheNextToLastFrameIsDisabledAndDoesNothing)
{
    // With 8 frames, frame 6 has only the last frame after it. The editor is painted first so the
    // button's enabled state matches the frame, and a click while disabled leaves the table clean.
    editor.frame = 6;
    paintedImage (editor);
    EXPECT_FALSE (editor.morphButton.isEnabled());
    const auto table = processor.tables[0];
    editor.morphButton.onClick();
    EXPECT_EQ (processor.tables[0], table);
    EXPECT_FALSE (processor.tablesDirty.load());

    editor.frame = 0;
    paintedImage (editor);
    EXPECT_TRUE (editor.morphButton.isEnabled());
    editor.morphButton.onClick();
    EXPECT_TRUE (processor.tablesDirty.load());
    EXPECT_EQ (processor.tableNames[0], "Custom");
}

TEST_F (WaveEditorTest, ButtonsReachTheSelectedFrame)
{
    editor.frame = 2;
    // A sine frame has only index 1 set, to 1, and every other value at zero; Copy then spreads
    // that frame to all 8 frames.
    editor.sineButton.onClick();
    const float* frame = processor.tables[0].data() + 2 * kFrameFloats;
    EXPECT_EQ (frame[1], 1.0f);
    EXPECT_EQ (std::count (frame, frame + kFrameFloats, 0.0f), kFrameFloats - 1);

    editor.copyButton.onClick();
    for (int f = 0; f < 8; ++f)
        EXPECT_EQ (processor.tables[0][size_t (f * kFrameFloats + 1)], 1.0f) << f;

    bool closed = false;
    editor.onClose = [&] { closed = true; };
    editor.closeButton.onClick();
    EXPECT_TRUE (closed);
}

TEST_F (WaveEditorTest, MenuChoiceArrivingAfterTheEditorIsGoneDoesNothing)
{
    // A menu completion may outlive its editor. While the editor lives, result 100 (the first
    // catalogue entry) places that entry; once the editor is destroyed, the same result must
    // change nothing.
    auto owned = std::make_unique<WaveEditor> (processor);
    owned->setSize (kWidth, kHeight);
    const auto completion = owned->waveformMenuCompletion();
    completion (100);
    EXPECT_EQ (processor.tableNames[0], "Custom"); // a live editor places the entry

    useTable ("Classic", makeTable ("Classic"));
    const auto completionOfGone = owned->waveformMenuCompletion();
    owned.reset();
    completionOfGone (100);
    EXPECT_EQ (processor.tableNames[0], "Classic");
    EXPECT_EQ (processor.tables[0], makeTable ("Classic"));
    EXPECT_FALSE (processor.tablesDirty.load());
}

} // namespace
