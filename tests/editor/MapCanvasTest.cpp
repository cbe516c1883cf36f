/*
 * Tests the map canvas gestures on the shared fixture. It covers the brush, line, erase, focus and
 * smudge tools, grabbing loop markers, the hover status text, time formatting, and strokes that
 * leave the canvas or never get their release. Expected maps are built independently by calling
 * paintDab with the fixture's brush at the dab spacing the canvas is meant to use, and are then
 * compared for exact equality. Undo is checked by counting processor.mapUndo after each gesture.
 */
#include "editor/MapCanvasFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace Zarv::EditorTest;
using Zarv::MapTools;

// The map after the given dabs of one brush on a black map.
Zarv::MapImage dabsOnBlack (const Zarv::Brush& brush, const std::vector<juce::Point<float>>& centres)
{
    // Starts from a default map, which the tests treat as the black map.
    Zarv::MapImage map;
    for (const auto c : centres)
        Zarv::paintDab (map, brush, c.x, c.y);
    return map;
}

// Dab centres i = 1..n from a towards m, n as the spacing rule gives it for the brush.
std::vector<juce::Point<float>> dabsAlong (juce::Point<float> a, juce::Point<float> m, const Zarv::Brush& b)
{
    const auto d = m - a;
    // The dab count is the distance measured in brush radii on each axis, divided by the
    // 0.4-radius spacing and rounded up, with at least one. A distance of 2 radii gives ceil(5) =
    // 5 dabs. Dabs run from i = 1, so the first point a is never included and the last dab always
    // lands exactly on m.
    const int n = std::max (1, int (std::ceil (std::hypot (d.x / b.radiusX, d.y / b.radiusY) / 0.4f)));
    std::vector<juce::Point<float>> centres;
    for (int i = 1; i <= n; ++i)
        centres.push_back ({a.x + d.x * float (i) / float (n), a.y + d.y * float (i) / float (n)});
    return centres;
}

struct CanvasGestures : MapCanvasFixture
{
    CanvasGestures()
    {
        tools.blend = Zarv::kBlendAdd; // overlapping dabs add up, so every dab shows
        tools.opacity = 0.3f;
    }
};
} // namespace

// The redo list is filled first, so the test shows that a new stroke clears it. The single undo
// step holds the black map from before the click.
TEST_F (CanvasGestures, BrushClickLaysOneDabAndOneUndoStep)
{
    processor.mapRedo.push_back (processor.map);
    const int revision = processor.mapRevision;
    const juce::Point<float> p (150.0f, 120.0f);
    press (p);
    release (p);

    EXPECT_EQ (processor.mapUndo.size(), 1u);
    EXPECT_TRUE (processor.mapRedo.empty());
    EXPECT_EQ (processor.mapUndo.front(), Zarv::MapImage{});
    EXPECT_EQ (processor.map, dabsOnBlack (brush(), {mapPointOf (p)}));
    EXPECT_GT (processor.mapRevision, revision); // handed to the sound at once
}

// The expected centres start with the press point and then add the dabs of each segment in turn.
// The 3-pixel segment still contributes one dab, because dabsAlong never gives fewer than one.
TEST_F (CanvasGestures, StrokeIsOneUndoStepWithDabsSpacedAlongThePath)
{
    const juce::Point<float> points[] = {
        {100.0f, 100.0f}, {300.0f, 100.0f}, {300.0f, 103.0f}, {120.0f, 300.0f}};
    press (points[0]);
    for (int i = 1; i < 4; ++i)
        drag (points[i]);
    release (points[3]);

    std::vector<juce::Point<float>> centres{mapPointOf (points[0])};
    for (int i = 1; i < 4; ++i)
        for (const auto c : dabsAlong (mapPointOf (points[i - 1]), mapPointOf (points[i]), brush()))
            centres.push_back (c);

    EXPECT_EQ (processor.mapUndo.size(), 1u);
    EXPECT_EQ (processor.map, dabsOnBlack (brush(), centres));
    EXPECT_EQ (centres.size(), 1u + 39u + 1u + 52u); // 0.4 radius apart; a short step still lays one
}

TEST_F (CanvasGestures, LineWithoutMovementIsOneDabAtThePress)
{
    tools.tool = MapTools::kLine;
    const juce::Point<float> p (200.0f, 60.0f);
    press (p);
    EXPECT_EQ (processor.map, Zarv::MapImage{}); // nothing until the release
    release (p);
    EXPECT_EQ (processor.map, dabsOnBlack (brush(), {mapPointOf (p)}));
    EXPECT_EQ (processor.mapUndo.size(), 1u);
}

// The middle point only moves the preview. The final line runs straight from start to end and
// skips the start itself, like any segment from dabsAlong.
TEST_F (CanvasGestures, LongLinePaintsFromOneStepAfterTheStartToTheEnd)
{
    tools.tool = MapTools::kLine;
    const juce::Point<float> start (40.0f, 40.0f), middle (200.0f, 380.0f), end (380.0f, 200.0f);
    press (start);
    drag (middle);
    EXPECT_EQ (processor.map, Zarv::MapImage{}); // the drag only moves the preview
    drag (end);
    release (end);

    EXPECT_EQ (processor.map,
               dabsOnBlack (brush(), dabsAlong (mapPointOf (start), mapPointOf (end), brush())));
    EXPECT_EQ (processor.mapUndo.size(), 1u);
}

// The press at (207, 193) maps to map pixel (256, 192), because 207 / 414 * 512 = 256 and 193 /
// 386 * 384 = 192. With no softness and full opacity that pixel drops below 200, while a far
// corner keeps 200.
TEST_F (CanvasGestures, EraseStrokeClearsToBlack)
{
    processor.map.pixels.assign (processor.map.pixels.size(), 200);
    tools.tool = MapTools::kErase;
    tools.softness = 0.0f;
    tools.opacity = 1.0f;
    press ({207.0f, 193.0f});
    release ({207.0f, 193.0f});
    EXPECT_LT (processor.map.at (256, 192, 0), 200);
    EXPECT_EQ (processor.map.at (10, 10, 0), 200);
    EXPECT_EQ (processor.mapUndo.size(), 1u);
}

// Focus follows the pointer in map units: (103.5, 96.5) becomes (128, 96). The map, undo and
// revision all stay as they were.
TEST_F (CanvasGestures, FocusChangesNeitherMapNorUndo)
{
    tools.tool = MapTools::kFocus;
    const int revision = processor.mapRevision;
    press ({207.0f, 193.0f});
    EXPECT_EQ (tools.focus, juce::Point<float> (256.0f, 192.0f));
    drag ({103.5f, 96.5f});
    EXPECT_EQ (tools.focus, juce::Point<float> (128.0f, 96.0f));
    release ({103.5f, 96.5f});

    EXPECT_EQ (processor.map, Zarv::MapImage{});
    EXPECT_TRUE (processor.mapUndo.empty());
    EXPECT_EQ (processor.mapRevision, revision);
}

// The smudge state exists only from press to release. At size 1 the radius is raised to
// kMinSmudgeRadius. Blur changes the map and records its undo step at the press, so the drag adds
// no second step.
TEST_F (CanvasGestures, SmudgeStrokeHoldsItsStateOnlyWhileItLasts)
{
    processor.map.at (256, 192, 1) = 255;
    tools.tool = MapTools::kSmudge;
    tools.smudgeMode = Zarv::kSmudgeBlur;
    tools.size = 1.0f; // radii below the smudge's floor
    press ({207.0f, 193.0f});

    ASSERT_NE (canvas.smudge, nullptr);
    EXPECT_EQ (canvas.smudge->mode, Zarv::kSmudgeBlur);
    EXPECT_FLOAT_EQ (canvas.smudge->radiusX, Zarv::kMinSmudgeRadius);
    EXPECT_EQ (canvas.smudge->boxWidth, 2 * 2 + 1);
    EXPECT_LT (processor.map.at (256, 192, 1), 255); // Blur works at the press
    EXPECT_EQ (processor.mapUndo.size(), 1u);

    drag ({240.0f, 193.0f});
    release ({240.0f, 193.0f});
    EXPECT_EQ (canvas.smudge, nullptr);
    EXPECT_FALSE (canvas.painting);
    EXPECT_EQ (processor.mapUndo.size(), 1u);
}

//==============================================================================
// Loop markers

struct CanvasMarkers : MapCanvasFixture
{
    // Markers can only be grabbed while looping is on, so every test here starts with it on.
    CanvasMarkers() { set ("loopMode", 1.0f); }
    float xOf (float fraction) const { return fraction * float (kCanvasWidth); }
};

// markerAt gives 1 for the start, 2 for the end and 0 for neither. It hits only for y below 23 and
// only within less than 10 pixels. A point exactly between the two markers picks the start. For
// example, x = 0.52 * 414 + 5 = 220.28 is 5 pixels from the end, so it picks the end.
TEST_F (CanvasMarkers, GrabOnlyInTheTopStripAndStartWinsATie)
{
    set ("loopStart", 0.5f);
    set ("loopEnd", 0.52f);            // 8.28 pixels apart
    const float between = xOf (0.51f); // equally close to both
    EXPECT_EQ (canvas.markerAt ({between, 22.0f}), 1);
    EXPECT_EQ (canvas.markerAt ({xOf (0.52f) + 5.0f, 0.0f}), 2);
    EXPECT_EQ (canvas.markerAt ({between, 23.0f}), 0);
    EXPECT_EQ (canvas.markerAt ({xOf (0.5f) - 10.0f, 5.0f}), 0); // reach is strictly under 10

    press ({between, 23.0f}); // just below the strip: paints
    EXPECT_TRUE (canvas.painting);
    EXPECT_EQ (processor.mapUndo.size(), 1u);
    release ({between, 23.0f});

    set ("loopMode", 0.0f);
    EXPECT_EQ (canvas.markerAt ({between, 5.0f}), 0);
    press ({between, 5.0f}); // loop off: the top strip paints too
    EXPECT_TRUE (canvas.painting);
    release ({between, 5.0f});
}

// The resize cursor appears only where markerAt would grab. That excludes y 40, and excludes every
// point while looping is off.
TEST_F (CanvasMarkers, CursorShowsWhereAMarkerCanBeGrabbed)
{
    const juce::MouseCursor resize (juce::MouseCursor::LeftRightResizeCursor);
    const juce::MouseCursor crosshair (juce::MouseCursor::CrosshairCursor);
    move ({xOf (0.3f) + 4.0f, 12.0f});
    EXPECT_TRUE (canvas.getMouseCursor() == resize);
    move ({xOf (0.3f) + 4.0f, 40.0f});
    EXPECT_TRUE (canvas.getMouseCursor() == crosshair);
    set ("loopMode", 0.0f);
    move ({xOf (0.3f) + 4.0f, 12.0f});
    EXPECT_TRUE (canvas.getMouseCursor() == crosshair);
}

// A marker stops 0.02 short of the other one: the start stops at 0.7 - 0.02 = 0.68 and the end at
// 0.3 + 0.02 = 0.32. Both also stay within 0..1. The drag ends below the strip at y 200, so the
// grab holds for the whole gesture. Marker drags never touch the map or undo.
TEST_F (CanvasMarkers, DraggedMarkersStayApartAndOnTheCanvas)
{
    struct Case
    {
        const char* name;
        float grab;     // fraction of the marker grabbed
        float dragToX;  // canvas x
        const char* id; // parameter moved
        float expected;
    };
    const Case cases[] = {
        {"startPastEnd", 0.3f, xOf (0.9f), "loopStart", 0.68f},
        {"endBeforeStart", 0.7f, xOf (0.1f), "loopEnd", 0.32f},
        {"startBeyondLeft", 0.3f, -50.0f, "loopStart", 0.0f},
        {"endBeyondRight", 0.7f, 900.0f, "loopEnd", 1.0f},
        {"startWithin", 0.3f, xOf (0.45f), "loopStart", 0.45f},
    };
    for (const auto& c : cases)
    {
        set ("loopStart", 0.3f);
        set ("loopEnd", 0.7f);
        SCOPED_TRACE (c.name);
        press ({xOf (c.grab), 10.0f});
        EXPECT_NE (canvas.dragMarker, 0);
        drag ({c.dragToX, 200.0f});
        release ({c.dragToX, 200.0f});
        EXPECT_NEAR (canvas.paramValue (c.id), c.expected, 1e-5f);
        EXPECT_EQ (canvas.dragMarker, 0);
    }
    EXPECT_TRUE (processor.mapUndo.empty());
    EXPECT_EQ (processor.map, Zarv::MapImage{});
}

//==============================================================================
// Hover text

namespace
{
struct HoverCase
{
    const char* name;
    juce::Point<float> at;
    float keytrack, shift, length;
    std::array<std::uint8_t, 3> pixel;
    const char* text;
};

struct CanvasHover : MapCanvasFixture, testing::WithParamInterface<HoverCase>
{
};

const HoverCase kHoverCases[] = {
    {"centreBlack",
     {207.0f, 193.0f},
     0.0f,
     0.0f,
     2.0f,
     {0, 0, 0},
     "1.00 s  |  640 Hz  |  R off, G off, B off"},
    {"centreKeytrack",
     {207.0f, 193.0f},
     1.0f,
     0.0f,
     2.0f,
     {0, 0, 0},
     "1.00 s  |  harmonic x16.00  |  R off, G off, B off"},
    {"levels",
     {207.0f, 193.0f},
     0.0f,
     0.0f,
     2.0f,
     {255, 128, 4},
     "1.00 s  |  640 Hz  |  R 0 dB, G -24 dB, B -47 dB"},
    {"belowVisible",
     {207.0f, 193.0f},
     0.0f,
     0.0f,
     2.0f,
     {3, 0, 255},
     "1.00 s  |  640 Hz  |  R off, G off, B 0 dB"},
    {"quarterMs", {103.5f, 386.0f}, 0.0f, 0.0f, 0.8f, {0, 0, 0}, "200 ms  |  20 Hz  |  R off, G off, B off"},
    {"shiftedUp", {0.0f, 0.0f}, 0.0f, 1.0f, 2.0f, {0, 0, 0}, "0 ms  |  10240 Hz  |  R off, G off, B off"},
    {"pastTheCorner",
     {900.0f, -40.0f},
     1.0f,
     0.0f,
     12.0f,
     {0, 0, 0},
     "12.00 s  |  harmonic x512.00  |  R off, G off, B off"},
};
} // namespace

TEST_P (CanvasHover, DescribesTimePitchAndLevels)
{
    const auto& c = GetParam();
    set ("keytrack", c.keytrack);
    set ("shift", c.shift);
    set ("len", c.length);
    // Works out the map cell under the pointer on the 512 x 384 map, clamped at the edges. Points
    // off the canvas, such as (900, -40), then set the colour of an edge pixel. For example, (207,
    // 193) gives column 256 and row 192.
    const int column = juce::jlimit (0, 511, int (c.at.x / kCanvasWidth * 512));
    const int row = juce::jlimit (0, 383, int (c.at.y / kCanvasHeight * 384));
    for (int k = 0; k < 3; ++k)
        processor.map.at (column, row, k) = c.pixel[size_t (k)];

    move (c.at);
    EXPECT_EQ (status, juce::String (c.text));
}

INSTANTIATE_TEST_SUITE_P (Positions, CanvasHover, testing::ValuesIn (kHoverCases),
                          [] (const testing::TestParamInfo<HoverCase>& info) { return info.param.name; });

// Times below one second are shown in whole milliseconds. From one second up they are shown in
// seconds with two decimals.
TEST (FormatSeconds, MillisecondsBelowOneSecondThenTwoDecimals)
{
    EXPECT_EQ (Zarv::formatSeconds (0.25f), "250 ms");
    EXPECT_EQ (Zarv::formatSeconds (0.0105f), "10 ms");
    EXPECT_EQ (Zarv::formatSeconds (1.0f), "1.00 s");
    EXPECT_EQ (Zarv::formatSeconds (1.5f), "1.50 s");
    EXPECT_EQ (Zarv::formatSeconds (12.0f), "12.00 s");
    // A time that rounds to a whole second is shown in seconds, never as "1000 ms".
    EXPECT_EQ (Zarv::formatSeconds (0.99999994f), "1.00 s");
    EXPECT_EQ (Zarv::formatSeconds (0.9994f), "999 ms");
}

// Hover tracking still runs without a status callback. Leaving the canvas clears the hovering flag
// and resets the hover point to the origin.
TEST_F (MapCanvasFixture, HoverWithoutStatusCallbackReadsNothing)
{
    canvas.onStatus = nullptr;
    move ({10.0f, 10.0f});
    EXPECT_TRUE (canvas.hovering);
    canvas.mouseExit (mouseAt (canvas, {10.0f, 10.0f}));
    EXPECT_FALSE (canvas.hovering);
    EXPECT_EQ (canvas.hoverPos, juce::Point<float>());
}

//==============================================================================
// Strokes that leave the canvas or lose their release

TEST_F (CanvasGestures, StrokeLeavingTheCanvasEndsAsOneStepWithDabsOnlyOnTheMap)
{
    // The expected centres include dabs that lie off the map. The maps match, so dabs off the map
    // leave it unchanged, and the whole stroke still gives one undo step.
    const juce::Point<float> start (380.0f, 200.0f), outside (1000.0f, 200.0f), back (300.0f, 100.0f);
    press (start);
    drag (outside);
    drag (back);
    release (back);
    EXPECT_EQ (processor.mapUndo.size(), 1u);

    // The same stroke with every dab laid, on the map or not: what lands on the map is the same.
    std::vector<juce::Point<float>> centres{mapPointOf (start)};
    for (const auto c : dabsAlong (mapPointOf (start), mapPointOf (outside), brush()))
        centres.push_back (c);
    for (const auto c : dabsAlong (mapPointOf (outside), mapPointOf (back), brush()))
        centres.push_back (c);
    EXPECT_EQ (processor.map, dabsOnBlack (brush(), centres));
}

// Each of the three tools gets its own stroke to far-off and non-finite-sized coordinates. None of
// them leaves state behind, and together they add exactly three undo steps.
TEST_F (CanvasGestures, StrokeFlungFarPastTheCanvasCostsOnlyItsDabsOnTheMap)
{
    tools.size = 4.0f; // the smallest brush: a dab every 1.2 map pixels
    for (const int tool : {MapTools::kBrush, MapTools::kSmudge, MapTools::kLine})
    {
        tools.tool = tool;
        press ({200.0f, 200.0f});
        drag ({4.0e8f, -3.0e8f}); // billions of dabs if each were laid
        drag ({1.0e30f, 1.0e30f});
        drag ({100.0f, 100.0f});
        release ({-2.0e9f, 50.0f});
        EXPECT_FALSE (canvas.painting || canvas.drawingLine || canvas.smudge != nullptr);
    }
    EXPECT_EQ (processor.mapUndo.size(), 3u);
}

// The next press has to end the stroke that never got its release. Otherwise the focus drag would
// go on painting. Only the lost stroke's undo step is recorded.
TEST_F (CanvasGestures, LostReleaseEndsTheStrokeBeforeTheNextPress)
{
    press ({100.0f, 100.0f});
    drag ({150.0f, 100.0f}); // the release never arrives
    const auto painted = processor.map;

    tools.tool = MapTools::kFocus;
    press ({200.0f, 300.0f});
    drag ({250.0f, 300.0f});
    release ({250.0f, 300.0f});

    EXPECT_EQ (processor.map, painted); // the focus drag paints nothing
    EXPECT_EQ (processor.mapUndo.size(), 1u);
    EXPECT_FALSE (canvas.painting);
}

// The canvas is shown first, so that hiding it is a real change in visibility. Hiding it ends the
// smudge stroke, and a later drag step paints nothing.
TEST_F (CanvasGestures, HidingTheCanvasEndsTheStroke)
{
    tools.tool = MapTools::kSmudge;
    press ({100.0f, 100.0f});
    ASSERT_NE (canvas.smudge, nullptr);
    canvas.setVisible (true);
    canvas.setVisible (false);
    EXPECT_EQ (canvas.smudge, nullptr);
    EXPECT_FALSE (canvas.painting);

    const auto before = processor.map;
    drag ({200.0f, 100.0f}); // a late drag step of the ended stroke paints nothing
    EXPECT_EQ (processor.map, before);
}

// Destroying the canvas mid-stroke keeps the undo step and the dabs that the stroke had already
// painted.
TEST_F (CanvasGestures, CanvasDestroyedMidStrokeLeavesTheProcessorWhole)
{
    {
        Zarv::MapCanvas doomed (processor, &tools);
        doomed.setSize (kCanvasWidth, kCanvasHeight);
        doomed.mouseDown (mouseAt (doomed, {100.0f, 100.0f}));
        doomed.mouseDrag (mouseAt (doomed, {200.0f, 120.0f}, {100.0f, 100.0f}));
    }
    EXPECT_EQ (processor.mapUndo.size(), 1u);
    EXPECT_NE (processor.map, Zarv::MapImage{});
}
