#include "editor/MapCanvas.h"

#include "engine/processor/ZarvProcessor.h"

#include <cmath>

namespace Zarv
{
namespace
{
// Dabs along a stroke are at most this share of a radius apart, in the brush's own proportions.
constexpr float kBrushSpacing = 0.4f;
constexpr float kBlurSpacing = 0.3f;
constexpr float kSmudgeSpacing = 0.12f;
// Channel levels below this share of full scale read as "off".
constexpr float kLevelFloor = 0.012f;
constexpr float kBottomFrequency = 20.0f; // the map's bottom row, before the shift
constexpr float kOctavesShown = 10.0f;

juce::RangedAudioParameter* parameterOf (ZarvProcessor& processor, const char* id)
{
    auto* parameter = processor.apvts.getParameter (id);
    jassert (parameter != nullptr); // the canvas reads only identifiers the layout defines
    return parameter;
}

// The dabs i = first..last (of 1..n) along from + d * i / n whose footprint, reaching `reach`
// map pixels around its centre, can touch the map. A stroke dragged far past the canvas costs
// only the dabs that land on the map.
struct DabRange
{
    double n = 0.0;
    double first = 1.0, last = 0.0;

    // Counted in whole steps from the first: past 2^53 adding one to a double changes nothing.
    long long count() const { return last >= first ? (long long)(last - first) + 1 : 0; }
    double index (long long k) const { return first + double (k); }
};

DabRange dabsOnMap (juce::Point<float> from, juce::Point<float> d, double n, juce::Point<float> reach)
{
    DabRange range;
    if (!std::isfinite (n) || !std::isfinite (from.x) || !std::isfinite (from.y))
        return range;
    range.n = n;

    // Clip the segment from + d * t, t in [0, 1], to the map grown by the reach.
    double t0 = 0.0, t1 = 1.0;
    const auto clipAxis = [&] (double start, double delta, double low, double high)
    {
        if (delta == 0.0)
            return start >= low && start <= high;
        double enter = (low - start) / delta, leave = (high - start) / delta;
        if (enter > leave)
            std::swap (enter, leave);
        t0 = std::max (t0, enter);
        t1 = std::min (t1, leave);
        return t0 <= t1;
    };
    if (!clipAxis (from.x, d.x, -reach.x, kMapWidth + reach.x) ||
        !clipAxis (from.y, d.y, -reach.y, kMapHeight + reach.y))
        return range;

    range.first = std::max (1.0, std::ceil (t0 * n));
    range.last = std::min (n, std::floor (t1 * n));
    return range;
}

double dabCount (juce::Point<float> d, float radiusX, float radiusY, float spacing)
{
    return std::max (1.0, std::ceil (std::hypot (double (d.x) / radiusX, double (d.y) / radiusY) / spacing));
}

juce::String levelText (std::uint8_t byte, float range)
{
    const float level = float (byte) / 255.0f;
    if (level < kLevelFloor)
        return "off";
    return juce::String (juce::roundToInt ((level - 1.0f) * range)) + " dB";
}
} // namespace

float MapCanvas::realValue (const juce::RangedAudioParameter* parameter)
{
    return parameter == nullptr ? 0.0f : parameter->convertFrom0to1 (parameter->getValue());
}

juce::String formatSeconds (float seconds)
{
    // Decided on the rounded milliseconds, so a length read back as 0.99999994 s shows "1.00 s".
    const int milliseconds = juce::roundToInt (seconds * 1000.0f);
    if (milliseconds < 1000)
        return juce::String (milliseconds) + " ms";
    return juce::String (seconds, 2) + " s";
}

MapCanvas::MapCanvas (ZarvProcessor& processorToUse, MapTools* toolsToUse)
    : processor (processorToUse)
    , tools (toolsToUse)
    , params{parameterOf (processor, "loopMode"), parameterOf (processor, "loopStart"),
             parameterOf (processor, "loopEnd"),  parameterOf (processor, "len"),
             parameterOf (processor, "keytrack"), parameterOf (processor, "range"),
             parameterOf (processor, "shift")}
{
    // The picture covers every pixel, so nothing behind the canvas is repainted with it.
    setOpaque (true);
}

MapCanvas::~MapCanvas() = default;

float MapCanvas::paramValue (const juce::String& id) const
{
    auto* parameter = processor.apvts.getParameter (id);
    jassert (parameter != nullptr);
    return realValue (parameter);
}

juce::Point<float> MapCanvas::mapPoint (juce::Point<float> p) const
{
    return {p.x / float (getWidth()) * kMapWidth, p.y / float (getHeight()) * kMapHeight};
}

juce::Point<float> MapCanvas::canvasPoint (juce::Point<float> m) const
{
    return {float (getWidth()) * m.x / kMapWidth, float (getHeight()) * m.y / kMapHeight};
}

Brush MapCanvas::currentBrush() const
{
    Brush brush;
    brush.colour = tools->colour;
    brush.radiusX = kMapWidth * (0.5f * tools->size) / float (getWidth());
    brush.radiusY = (0.5f * tools->size) * kMapHeight / float (getHeight());
    brush.softness = tools->softness;
    brush.opacity = tools->opacity;
    brush.blend = tools->blend;
    brush.erase = tools->tool == MapTools::kErase;
    return brush;
}

int MapCanvas::markerAt (juce::Point<float> p) const
{
    if (int (realValue (params.loopMode)) == 0 || p.y > kMarkerGrabHeight)
        return 0;
    const float width = float (getWidth());
    if (std::abs (p.x - realValue (params.loopStart) * width) < kMarkerGrabReach)
        return 1;
    if (std::abs (p.x - realValue (params.loopEnd) * width) < kMarkerGrabReach)
        return 2;
    return 0;
}

bool MapCanvas::strokeOpen() const
{
    return painting || drawingLine || dragMarker != 0 || smudge != nullptr;
}

void MapCanvas::endStroke()
{
    dragMarker = 0;
    painting = false;
    drawingLine = false;
    smudge.reset();
}

void MapCanvas::visibilityChanged()
{
    // A stroke whose release never reaches a hidden canvas ends here, so the next press starts
    // afresh rather than continuing it with another tool.
    if (!isVisible() && strokeOpen())
    {
        endStroke();
        repaint();
    }
}

void MapCanvas::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    if (strokeOpen()) // the release of the previous stroke was lost
        endStroke();

    dragMarker = markerAt (p);
    if (dragMarker != 0)
        return;

    if (tools->tool == MapTools::kFocus)
    {
        tools->focus = mapPoint (p);
        repaint();
        return;
    }

    processor.pushMapUndo();
    lastPos = p;

    if (tools->tool == MapTools::kSmudge)
    {
        beginSmudge (p);
    }
    else if (tools->tool == MapTools::kLine)
    {
        drawingLine = true;
        lineStart = p;
        return;
    }
    else
    {
        painting = true;
        const auto m = mapPoint (p);
        const auto brush = currentBrush();
        paintDab (processor.map, brush, m.x, m.y);
        noteChange (m, m, brushReach (brush));
    }
    handOverMap();
    repaint();
}

juce::Point<float> MapCanvas::brushReach (const Brush& brush)
{
    // A dab reaches at most its radius (never less than half a pixel) from its centre.
    return {std::max (brush.radiusX, 0.5f) + 1.0f, std::max (brush.radiusY, 0.5f) + 1.0f};
}

void MapCanvas::noteChange (juce::Point<float> from, juce::Point<float> to, juce::Point<float> reach)
{
    const auto area = juce::Rectangle<float>::leftTopRightBottom (
                          std::min (from.x, to.x) - reach.x, std::min (from.y, to.y) - reach.y,
                          std::max (from.x, to.x) + reach.x, std::max (from.y, to.y) + reach.y)
                          .getIntersection ({0.0f, 0.0f, float (kMapWidth), float (kMapHeight)});
    if (!area.isEmpty())
        strokeArea = strokeArea.getUnion (area.getSmallestIntegerContainer());
}

void MapCanvas::handOverMap()
{
    // When no one else changed the map since the canvas last knew it, the picture can be brought
    // up to date in just the area the stroke touched.
    const bool followsKnown = processor.mapRevision == knownRevision;
    processor.updateChannelMaps();
    if (followsKnown)
    {
        knownRevision = processor.mapRevision;
        changedMapArea = changedMapArea.getUnion (strokeArea);
    }
    else
    {
        knownRevision = -1;
    }
    strokeArea = {};
}

void MapCanvas::beginSmudge (juce::Point<float> p)
{
    painting = true;
    const auto m = mapPoint (p);
    const auto brush = currentBrush();
    smudge = std::make_unique<SmudgeState>();
    smudge->mode = tools->smudgeMode;
    smudge->radiusX = std::max (brush.radiusX, kMinSmudgeRadius);
    smudge->radiusY = std::max (brush.radiusY, kMinSmudgeRadius);
    smudge->softness = tools->softness;
    smudge->strength = tools->opacity;
    beginSmudgeStroke (*smudge, processor.map, m.x, m.y);
    noteChange (m, m, smudgeReach (*smudge));
}

juce::Point<float> MapCanvas::smudgeReach (const SmudgeState& state)
{
    return {float (state.boxWidth / 2 + 1), float (state.boxHeight / 2 + 1)};
}

void MapCanvas::smudgeTo (juce::Point<float> p)
{
    auto& state = *smudge;
    const auto m = mapPoint (p);
    const juce::Point<float> q (state.lastPos[0], state.lastPos[1]);
    const auto d = m - q;
    const float spacing = state.mode == kSmudgeBlur ? kBlurSpacing : kSmudgeSpacing;
    const double n = dabCount (d, state.radiusX, state.radiusY, spacing);
    const auto reach = smudgeReach (state);
    const auto range = dabsOnMap (q, d, n, reach);
    const float stepX = float (d.x / n), stepY = float (d.y / n);
    for (long long k = 0; k < range.count(); ++k)
    {
        const double i = range.index (k);
        smudgeDab (state, processor.map, q.x + float (i * d.x / n), q.y + float (i * d.y / n), stepX, stepY);
    }
    noteChange (q, m, reach);
    state.lastPos = {m.x, m.y};
}

void MapCanvas::layBrushDabs (juce::Point<float> from, juce::Point<float> to)
{
    const auto brush = currentBrush();
    const auto a = mapPoint (from);
    const auto d = mapPoint (to) - a;
    const double n = dabCount (d, brush.radiusX, brush.radiusY, kBrushSpacing);
    const auto reach = brushReach (brush);
    const auto range = dabsOnMap (a, d, n, reach);
    for (long long k = 0; k < range.count(); ++k)
    {
        const double i = range.index (k);
        paintDab (processor.map, brush, a.x + float (double (d.x) * i / n),
                  a.y + float (double (d.y) * i / n));
    }
    noteChange (a, a + d, reach);
}

void MapCanvas::moveMarker (juce::Point<float> p)
{
    const float f = juce::jlimit (0.0f, 1.0f, p.x / float (getWidth()));
    auto* parameter = dragMarker == 1 ? params.loopStart : params.loopEnd;
    const float value = dragMarker == 1 ? std::min (realValue (params.loopEnd) - kMinimumLoopSpan, f)
                                        : std::max (realValue (params.loopStart) + kMinimumLoopSpan, f);
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    repaint();
}

void MapCanvas::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.position;
    hoverPos = p;
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    if (dragMarker != 0)
    {
        moveMarker (p);
        return;
    }
    if (tools->tool == MapTools::kFocus)
    {
        tools->focus = mapPoint (p);
        repaint();
    }
    if (drawingLine)
    {
        lastPos = p;
        repaint();
    }
    if (!painting)
        return;

    if (smudge != nullptr)
        smudgeTo (p);
    else
        layBrushDabs (lastPos, p);

    lastPos = p;
    handOverMap();
    describePoint (p);
    repaint();
}

void MapCanvas::mouseUp (const juce::MouseEvent&)
{
    if (drawingLine && getWidth() > 0 && getHeight() > 0)
    {
        layBrushDabs (lineStart, lastPos);
        handOverMap();
    }
    endStroke();
    repaint();
}

void MapCanvas::mouseEnter (const juce::MouseEvent& e)
{
    // Entering is no move: the hover text waits for the pointer to move over the canvas.
    const bool wasHovering = hovering;
    const auto oldOutline = brushOutlineArea (hoverPos);
    hovering = true;
    hoverPos = e.position;
    setMouseCursor (markerAt (hoverPos) != 0 ? juce::MouseCursor::LeftRightResizeCursor
                                             : juce::MouseCursor::CrosshairCursor);
    repaint (wasHovering ? oldOutline.getUnion (brushOutlineArea (hoverPos))
                         : brushOutlineArea (hoverPos).getUnion (focusArea()));
}

void MapCanvas::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    // A move to where the pointer already was is the framework's own, sent when a menu closes
    // or a window over the canvas goes away; the status line keeps what it said (a randomiser
    // result, say) until the pointer really moves.
    if (hovering && p == hoverPos)
        return;
    const bool wasHovering = hovering;
    const auto oldOutline = brushOutlineArea (hoverPos);
    hovering = true;
    hoverPos = p;
    setMouseCursor (markerAt (p) != 0 ? juce::MouseCursor::LeftRightResizeCursor
                                      : juce::MouseCursor::CrosshairCursor);
    describePoint (p);

    // Only the brush outline moves, and the focus marker shows once the mouse is over the canvas.
    auto dirty = brushOutlineArea (p);
    if (wasHovering)
        dirty = dirty.getUnion (oldOutline);
    else
        dirty = dirty.getUnion (focusArea());
    repaint (dirty);
}

void MapCanvas::mouseExit (const juce::MouseEvent&)
{
    const auto oldOutline = brushOutlineArea (hoverPos);
    hovering = false;
    hoverPos = {};
    repaint (oldOutline.getUnion (focusArea()));
}

void MapCanvas::describePoint (juce::Point<float> p)
{
    if (!onStatus)
        return;

    const float fx = juce::jlimit (0.0f, 1.0f, p.x / float (getWidth()));
    const float fy = juce::jlimit (0.0f, 1.0f, 1.0f - p.y / float (getHeight()));
    const float octave = (fy - realValue (params.shift) / kOctavesShown) * kOctavesShown;

    const auto pitch =
        realValue (params.keytrack) >= 0.5f
            ? "harmonic x" + juce::String (std::pow (2.0f, octave - 1.0f), 2)
            : juce::String (juce::roundToInt (kBottomFrequency * std::pow (2.0f, octave))) + " Hz";

    // Clamped before the conversion, which truncates toward zero: a point far past the canvas
    // during a drag must not overflow the integer.
    const int column = int (juce::jlimit (0.0f, float (kMapWidth - 1), p.x / float (getWidth()) * kMapWidth));
    const int row = int (juce::jlimit (0.0f, float (kMapHeight - 1), p.y / float (getHeight()) * kMapHeight));
    const float range = realValue (params.range);
    juce::String levels;
    for (int c = 0; c < 3; ++c)
        levels << (c > 0 ? ", " : "") << juce::String::charToString ("RGB"[c]) << " "
               << levelText (processor.map.at (column, row, c), range);

    onStatus (formatSeconds (realValue (params.length) * fx) + "  |  " + pitch + "  |  " + levels);
}

} // namespace Zarv
