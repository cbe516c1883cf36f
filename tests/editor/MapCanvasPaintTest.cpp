#include "editor/MapCanvasFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using namespace Zarv::EditorTest;
using Zarv::MapTools;

const juce::Colour kReleasedOrange{0xffffb04d};

struct CanvasPaint : MapCanvasFixture
{
    juce::Image paint() { return paintedImage (canvas); }

    void fillMap (std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        for (size_t i = 0; i < processor.map.pixels.size(); i += 3)
        {
            processor.map.pixels[i] = r;
            processor.map.pixels[i + 1] = g;
            processor.map.pixels[i + 2] = b;
        }
        processor.updateChannelMaps();
    }

    // Where runs of pixels brighter than the black map start along a row (or a column) of the image.
    static std::vector<int> runStarts (const juce::Image& image, int from, int to,
                                       const std::function<juce::Point<int> (int)>& pixelAt)
    {
        std::vector<int> runs;
        bool inRun = false;
        for (int i = from; i < to; ++i)
        {
            const auto p = pixelAt (i);
            const bool lit = image.getPixelAt (p.x, p.y).getRed() > 20;
            if (lit && !inRun)
                runs.push_back (i);
            inRun = lit;
        }
        return runs;
    }

    static std::vector<int> litRuns (const juce::Image& image, int y, int fromX, int toX)
    {
        return runStarts (image, fromX, toX, [y] (int x) { return juce::Point<int> (x, y); });
    }

    static std::vector<int> litRowRuns (const juce::Image& image, int x, int fromY, int toY)
    {
        return runStarts (image, fromY, toY, [x] (int y) { return juce::Point<int> (x, y); });
    }
};

void expectNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << actual.toDisplayString (true);
}
} // namespace

TEST_F (CanvasPaint, ShowsTheMapStretchedAndOneChannelInItsView)
{
    fillMap (200, 100, 50);
    expectNear (paint().getPixelAt (200, 200), juce::Colour (200, 100, 50));

    tools.channel = 1;
    const auto green = paint().getPixelAt (200, 200);
    expectNear (green, juce::Colour (0, 100, 0));

    move ({200.0f, 200.0f}); // the hover text still reads all three channels
    EXPECT_TRUE (status.endsWith ("R -10 dB, G -29 dB, B -39 dB")) << status;
}

TEST_F (CanvasPaint, PictureIsRebuiltOnlyWhenTheMapOrViewChanges)
{
    paint();
    for (int y = 0; y < 10; ++y) // not handed over: the revision stays
        for (int x = 0; x < 10; ++x)
            processor.map.at (x, y, 0) = 255;
    EXPECT_EQ (paint().getPixelAt (4, 4).getRed(), 0);

    processor.updateChannelMaps();
    EXPECT_EQ (paint().getPixelAt (4, 4), juce::Colour (255, 0, 0));
    EXPECT_EQ (canvas.pictureRevision, processor.mapRevision);
    EXPECT_EQ (canvas.picture.getPixelAt (0, 0), juce::Colour (255, 0, 0));

    tools.channel = 1; // a new view rebuilds it too
    paint();
    EXPECT_EQ (canvas.picture.getPixelAt (0, 0), juce::Colour (0, 0, 0));
    canvas.pictureRevision = -1; // the editor's way to force a rebuild
    processor.map.at (0, 0, 1) = 255;
    paint();
    EXPECT_EQ (canvas.picture.getPixelAt (0, 0), juce::Colour (0, 255, 0));
}

TEST_F (CanvasPaint, LoopBandMarkersAndHandlesOnlyWithLoopOn)
{
    const int xs = juce::roundToInt (0.3f * kCanvasWidth); // 124.2
    const auto off = paint();
    EXPECT_EQ (off.getPixelAt (200, 150), juce::Colour (0xff000000));
    EXPECT_EQ (off.getPixelAt (xs, 3), juce::Colour (0xff000000));

    set ("loopMode", 1.0f);
    const auto on = paint();
    const auto band = on.getPixelAt (200, 150);
    EXPECT_EQ (band.getRed(), 15); // white at 0.06 over black
    EXPECT_EQ (on.getPixelAt (300, 150).getRed(), 0);
    EXPECT_EQ (on.getPixelAt (xs, 3), juce::Colours::white); // the grab handle
}

TEST_F (CanvasPaint, TimeTicksFollowTheLength)
{
    struct Case
    {
        float length;
        std::vector<float> ticks; // seconds
    };
    for (const auto& c : {Case{12.0f, {2, 4, 6, 8, 10}}, Case{0.05f, {0.01f, 0.02f, 0.03f, 0.04f}},
                          Case{2.0f, {0.5f, 1.0f, 1.5f}}})
    {
        set ("len", c.length);
        const float length = canvas.paramValue ("len");
        const auto image = paint();
        std::vector<int> expected;
        for (const float t : c.ticks)
            expected.push_back (int (kCanvasWidth * t / length));
        SCOPED_TRACE (c.length);
        EXPECT_EQ (litRuns (image, kCanvasHeight - 3, 2, kCanvasWidth - 2), expected);
    }
}

TEST_F (CanvasPaint, FrequencyScaleRowsFollowKeyTrackAndShift)
{
    set ("keytrack", 1.0f);
    const auto image = paint();
    std::vector<int> expected;
    for (int k = 0; k < 8; ++k) // x1 at 90 % from the top .. x128 at 20 %
        expected.push_back (int ((1.0f - (float (k) + 1.0f) / 10.0f) * kCanvasHeight));
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (litRowRuns (image, 4, 2, kCanvasHeight - 2), expected);

    set ("shift", 2.7f); // x64 and x128 pass the top edge's margin
    const auto shifted = paint();
    EXPECT_EQ (litRowRuns (shifted, 4, 2, kCanvasHeight - 2).size(), 6u);
    EXPECT_EQ (litRowRuns (shifted, 4, 2, 14).size(), 0u); // nothing in the top 14 rows

    set ("keytrack", 0.0f);
    set ("shift", 0.0f);
    const auto hertz = paint(); // 50 Hz .. 10k Hz, all inside
    EXPECT_EQ (litRowRuns (hertz, 4, 2, kCanvasHeight - 2).size(), 8u);
}

TEST_F (CanvasPaint, VoicesHeldWhiteReleasedOrangeIdleHidden)
{
    processor.engine.voicePos[0].store (0.25f);
    processor.engine.voiceHeld[0].store (true);
    processor.engine.voiceLevel[0].store (1.0f);
    processor.engine.voicePos[1].store (0.5f);
    processor.engine.voiceHeld[1].store (false);
    processor.engine.voiceLevel[1].store (2.0f); // levels above 1 count as 1
    processor.engine.voicePos[2].store (-1.0f);
    processor.engine.voicePos[3].store (1.7f); // past the end: drawn at the right edge
    processor.engine.voiceHeld[3].store (true);
    processor.engine.voiceLevel[3].store (0.0f);

    const auto image = paint();
    const int y = 200;
    const int heldX = int (0.25f * kCanvasWidth - 1.0f) + 1; // fully covered column
    EXPECT_EQ (image.getPixelAt (heldX, y), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (int (0.5f * kCanvasWidth), y), kReleasedOrange);
    EXPECT_NEAR (image.getPixelAt (kCanvasWidth - 1, y).getRed(), 45, 2); // alpha 0.35, under the border
    EXPECT_EQ (litRuns (image, y, 20, kCanvasWidth - 3).size(), 2u);
}

TEST_F (CanvasPaint, FocusMarkerShowsWithTheFocusToolOrWhileHovering)
{
    const int fx = kCanvasWidth / 2 + 12, fy = kCanvasHeight / 2; // on the horizontal arm
    tools.focus = {256.0f, 192.0f};
    EXPECT_EQ (paint().getPixelAt (fx, fy).getRed(), 0);

    tools.tool = MapTools::kFocus;
    EXPECT_GT (paint().getPixelAt (fx, fy).getRed(), 120);

    tools.tool = MapTools::kBrush;
    move ({50.0f, 300.0f});
    const auto hovered = paint().getPixelAt (fx, fy).getRed();
    EXPECT_GT (hovered, 20);
    EXPECT_LT (hovered, 100);
}

TEST_F (CanvasPaint, BrushOutlineFollowsTheMouseButNotDuringAStroke)
{
    tools.size = 40.0f;
    move ({200.0f, 200.0f});
    EXPECT_GT (paint().getPixelAt (220, 200).getRed(), 30); // the outline's right edge
    EXPECT_EQ (paint().getPixelAt (200, 200).getRed(), 0);

    tools.colour = {0.0f, 0.0f, 1.0f};
    press ({100.0f, 300.0f});
    drag ({101.0f, 300.0f});
    const auto stroking = paint();
    EXPECT_EQ (stroking.getPixelAt (220, 200).getRed(), 0);
    EXPECT_EQ (stroking.getPixelAt (121, 300).getRed(), 0);
}

TEST_F (CanvasPaint, TimerTickRepaintsOnlyWhatMoved)
{
    processor.engine.voicePos[4].store (0.5f);
    processor.engine.voiceHeld[4].store (true);
    processor.engine.voiceLevel[4].store (1.0f);
    EXPECT_EQ (canvas.refresh(), canvas.getLocalBounds()); // nothing painted yet
    paint();
    EXPECT_TRUE (canvas.refresh().isEmpty());

    processor.engine.voicePos[4].store (0.52f); // 206 -> 214.3
    const auto moved = canvas.refresh();
    EXPECT_EQ (moved, juce::Rectangle<int> (205, 0, 213 + 4 - 205, kCanvasHeight));
    EXPECT_TRUE (canvas.refresh().isEmpty());

    processor.engine.voiceHeld[4].store (false); // released: the colour changes in place
    EXPECT_EQ (canvas.refresh().getX(), 213);

    paint();
    set ("len", 3.0f); // an overlay setting: the whole canvas
    EXPECT_EQ (canvas.refresh(), canvas.getLocalBounds());
    paint();
    processor.updateChannelMaps(); // a new map: the whole canvas
    EXPECT_EQ (canvas.refresh(), canvas.getLocalBounds());
}

TEST_F (CanvasPaint, PartialRepaintDrawsTheVoicesTheTickKnowsAbout)
{
    processor.engine.voicePos[0].store (0.5f);
    processor.engine.voiceHeld[0].store (true);
    processor.engine.voiceLevel[0].store (1.0f);
    paint();

    // The voice moves, but before the tick a small repaint elsewhere draws a part of the canvas:
    // it keeps the line where the last whole frame put it, so the next tick clears it.
    processor.engine.voicePos[0].store (0.6f);
    juce::Image image (juce::Image::RGB, kCanvasWidth, kCanvasHeight, true);
    {
        juce::LowLevelGraphicsSoftwareRenderer context (image, {},
                                                        juce::RectangleList<int> ({180, 0, 80, 50}));
        juce::Graphics g (context);
        canvas.paintEntireComponent (g, false);
    }
    EXPECT_EQ (image.getPixelAt (207, 30), juce::Colours::white);
    EXPECT_EQ (canvas.refresh(), juce::Rectangle<int> (205, 0, 246 + 4 - 205, kCanvasHeight));
}

namespace
{
// The largest difference of any colour byte between two pictures of the same size.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest =
                std::max ({largest, std::abs (p.getRed() - q.getRed()),
                           std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue())});
        }
    return largest;
}
} // namespace

TEST_F (CanvasPaint, StrokeUpdatesThePictureAsAFullRebuildWould)
{
    fillMap (10, 60, 120);
    for (const float scale : {1.0f, 2.0f, 0.75f})
    {
        paintedImage (canvas, scale);
        press ({50.0f + 40.0f * scale, 80.0f});
        drag ({250.0f, 120.0f});
        paintedImage (canvas, scale); // catches up between the steps
        drag ({300.0f, 300.0f});
        drag ({1000.0f, 340.0f}); // off the canvas and back
        drag ({200.0f, 370.0f});
        release ({200.0f, 370.0f});
        const auto updated = paintedImage (canvas, scale);

        canvas.pictureRevision = -1;
        const auto rebuilt = paintedImage (canvas, scale);
        // Resampling a part steps through its rows from another start: one step of rounding at most.
        EXPECT_LE (largestDifference (updated, rebuilt), 1) << scale;
    }
}

TEST_F (CanvasPaint, ChangesByOthersDuringAStrokeAreShown)
{
    paint();
    press ({100.0f, 100.0f});
    drag ({120.0f, 100.0f});
    paint();

    processor.map.at (500, 300, 2) = 255; // an effect or an undo while the stroke goes on
    processor.map.at (501, 300, 2) = 255;
    processor.map.at (500, 301, 2) = 255;
    processor.map.at (501, 301, 2) = 255;
    processor.updateChannelMaps();
    drag ({140.0f, 100.0f});
    const auto image = paint();
    EXPECT_GT (image.getPixelAt (405, 302).getBlue(), 100);
}
