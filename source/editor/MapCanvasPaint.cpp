// The map canvas's painting: the cached map picture and the overlays, and the timer's refresh.
#include "editor/Fonts.h"
#include "editor/MapCanvas.h"
#include "engine/processor/ZarvProcessor.h"

#include <cmath>

namespace Zarv
{
namespace
{
// Colour of a voice whose key is no longer held; held voices are drawn white.
const juce::Colour kReleasedVoice{0xffffb04d};
constexpr float kHandleHalfWidth = 8.0f;
constexpr float kHandleHeight = 13.0f;
constexpr float kScaleTopMargin = 14.0f; // scale labels keep clear of the loop handles
constexpr float kScaleBottomMargin = 4.0f;
constexpr float kFocusRadius = 8.0f;
constexpr float kFocusArm = 14.0f;
constexpr float kOverlayLineWidth = 1.3f;
constexpr float kScaleTickLength = 8.0f; // frequency ticks along the left edge
constexpr float kScaleLabelX = 11.0f;
constexpr float kTimeTickLength = 6.0f; // time ticks up from the bottom edge
constexpr float kMostTimeTicks = 6.0f;
constexpr float kTimeLabelWidth = 60.0f;
constexpr float kTimeLabelEdgeGap = 2.0f; // inside the border
constexpr float kVoiceLineWidth = 2.0f;
constexpr float kQuietestVoiceAlpha = 0.35f; // a silent voice still shows where it reads the map
constexpr float kVoiceLevelAlpha = 0.65f;    // added at full level

juce::Colour white (float alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

// The first tick step that gives at most six ticks over the length.
float timeStep (float length)
{
    // Example: a length of 1.5 s gives 1.5 / 0.2 = 7.5 ticks, too many, then 1.5 / 0.5 = 3, so the
    // step is 0.5 s. Lengths over 12 s fall through to 2 s steps and get more than six ticks.
    for (const float step : {0.01f, 0.02f, 0.05f, 0.1f, 0.2f, 0.5f, 1.0f, 2.0f})
        if (length / step <= kMostTimeTicks)
            return step;
    return 2.0f;
}

// One mark on the frequency scale: the value placed on the axis and the label drawn beside it.
struct ScaleRow
{
    float value;
    const char* text;
};
} // namespace

// Keeps `picture`, one pixel per map pixel, in step with the map's revision and the chosen
// channel. It rewrites either the whole map or only the area the canvas's own strokes changed.
void MapCanvas::rebuildPictureIfStale()
{
    const int channel = tools->channel;
    const int revision = processor.mapRevision;
    // Nothing to do when the picture already shows this revision and channel.
    if (pictureRevision == revision && pictureChannel == channel && picture.isValid())
        return;

    // After the canvas's own strokes only the area they touched is new.
    const bool onlyOwnStrokes =
        picture.isValid() && pictureChannel == channel && pictureRevision >= 0 && knownRevision == revision;
    // A partial update needs knownRevision to equal the current revision, which handOverMap keeps
    // only while nobody else changed the map. A pictureRevision of -1, set by the editor, forces
    // the full area.
    const auto area = onlyOwnStrokes ? changedMapArea : juce::Rectangle<int> (0, 0, kMapWidth, kMapHeight);
    // A full rebuild drops scaledPicture, so drawPicture makes a new one and marks the whole map
    // stale; a partial one adds only its area to what the scaled picture must redo.
    if (!onlyOwnStrokes)
        scaledPicture = {};
    else
        scaledPictureStale = scaledPictureStale.getUnion (area);

    // From here the picture matches this revision, and later strokes collect a fresh
    // changedMapArea on top of it.
    pictureRevision = revision;
    pictureChannel = channel;
    knownRevision = revision;
    changedMapArea = {};

    // Written straight into the picture's pixels: the same picture as converting a copy of the
    // map with its other channels set to black, without the copy or a call per pixel.
    if (!picture.isValid())
        picture = juce::Image (juce::Image::RGB, kMapWidth, kMapHeight, false, juce::NativeImageType());
    // Write-only access: the area's old pixels are never read, since each one is overwritten.
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);
    // Channel values outside 0..2 show all three; channel 1, for instance, turns a map pixel (r,
    // g, b) into (0, g, 0).
    const bool all = channel < 0 || channel > 2;
    const bool keep[3] = {all || channel == 0, all || channel == 1, all || channel == 2};
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        // The map stores three bytes per pixel in a row, which is why source advances by 3 while
        // pixel advances by the bitmap's own stride.
        const auto* source = &processor.map.pixels[MapImage::indexOf (area.getX(), y, 0)];
        auto* pixel = data.getPixelPointer (area.getX(), y);
        for (int x = area.getX(); x < area.getRight(); ++x, source += 3, pixel += data.pixelStride)
            reinterpret_cast<juce::PixelRGB*> (pixel)->setARGB (
                255, keep[0] ? source[0] : 0, keep[1] ? source[1] : 0, keep[2] ? source[2] : 0);
    }
}

// Draws the map picture, stretched to the canvas, through a copy kept at device resolution that is
// redone only where the map changed.
void MapCanvas::drawPicture (juce::Graphics& g)
{
    // The stretched picture is kept at the size it covers on the device, so each frame draws it
    // pixel for pixel instead of resampling the whole map again.
    const float width = float (getWidth());
    const float height = float (getHeight());
    // Example: a 400 x 300 canvas at a scale factor of 2 needs an 800 x 600 scaled picture.
    const float deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int deviceWidth = std::max (1, juce::roundToInt (width * deviceScale));
    const int deviceHeight = std::max (1, juce::roundToInt (height * deviceScale));
    const juce::Rectangle<float> deviceArea{float (deviceWidth), float (deviceHeight)};

    // A new size, from a resize or a display with another scale, needs a fresh scaled picture, and
    // every map pixel must be resampled into it.
    if (scaledPicture.getWidth() != deviceWidth || scaledPicture.getHeight() != deviceHeight)
    {
        scaledPicture =
            juce::Image (juce::Image::RGB, deviceWidth, deviceHeight, true, juce::NativeImageType());
        scaledPictureStale = {0, 0, kMapWidth, kMapHeight};
    }
    if (!scaledPictureStale.isEmpty())
    {
        // Each device pixel is resampled from the map pixels around it: the stale map area,
        // widened by two device pixels, covers every pixel that may have changed.
        const float sx = float (deviceWidth) / kMapWidth, sy = float (deviceHeight) / kMapHeight;
        const auto stale = scaledPictureStale.toFloat();
        const auto redo = juce::Rectangle<float> (stale.getX() * sx, stale.getY() * sy, stale.getWidth() * sx,
                                                  stale.getHeight() * sy)
                              .expanded (2.0f)
                              .getSmallestIntegerContainer()
                              .getIntersection (scaledPicture.getBounds());
        // The whole picture is drawn under a clip rather than only the stale part, so pixels at
        // the strip's edges are resampled exactly as in a full redraw.
        juce::Graphics scaled (scaledPicture);
        scaled.reduceClipRegion (redo);
        scaled.fillAll (juce::Colours::black);
        scaled.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        scaled.drawImage (picture, deviceArea, juce::RectanglePlacement::stretchToFit);
        scaledPictureStale = {};
    }
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Scaling by canvas size over device size undoes the device scale, for instance 400 / 800 =
    // 0.5, so each scaled pixel lands on one device pixel.
    g.drawImageTransformed (scaledPicture, juce::AffineTransform::scale (width / float (deviceWidth),
                                                                         height / float (deviceHeight)));
}

void MapCanvas::paint (juce::Graphics& g)
{
    const float width = float (getWidth());
    const float height = float (getHeight());

    // The picture is brought up to date before it is drawn, so a frame never shows an older map
    // revision.
    rebuildPictureIfStale();
    drawPicture (g);

    // `shown` is updated only by a frame whose clip covers the whole canvas, so refresh always
    // compares against what a full frame last drew.
    const bool wholeFrame = g.getClipBounds().contains (getLocalBounds());
    if (wholeFrame)
    {
        shown.voices = currentVoices();
        shown.settings = overlaySettings();
        shown.focus = tools->focus;
        shown.channel = tools->channel;
        shown.revision = processor.mapRevision;
        shown.valid = true;
    }

    // Overlays go over the picture in this order, and the border is drawn last, on top of them
    // all.
    paintLoop (g);
    g.setFont (makeFont (11.0f));
    paintFrequencyScale (g);
    paintTimeScale (g);
    paintVoices (g);
    paintFocusAndBrush (g);

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, width, height), 1.0f);
}

void MapCanvas::paintLoop (juce::Graphics& g) const
{
    // A loop mode of 0 or below hides the loop; start and end are fractions of the canvas width.
    if (int (realValue (params.loopMode)) <= 0)
        return;
    const float width = float (getWidth());
    const float height = float (getHeight());
    const float xs = realValue (params.loopStart) * width;
    const float xe = realValue (params.loopEnd) * width;

    // The span is shaded only when the end is not left of the start; the two dashed lines and
    // handles are drawn either way.
    if (xe >= xs)
    {
        g.setColour (white (0.06f));
        g.fillRect (juce::Rectangle<float> (xs, 0.0f, xe - xs, height));
    }
    const float dashes[] = {5.0f, 5.0f};
    for (const float x : {xs, xe})
    {
        g.setColour (white (0.7f));
        g.drawDashedLine ({x, 0.0f, x, height}, dashes, 2, kOverlayLineWidth);
        juce::Path handle;
        // A downward triangle hangs from the top edge, inside the band where markerAt lets a press
        // grab the marker.
        handle.addTriangle (x - kHandleHalfWidth, 0.0f, x + kHandleHalfWidth, 0.0f, x, kHandleHeight);
        g.setColour (juce::Colours::white);
        g.fillPath (handle);
    }
}

void MapCanvas::paintFrequencyScale (juce::Graphics& g) const
{
    static const ScaleRow harmonics[] = {{1, "x1"},   {2, "x2"},   {4, "x4"},   {8, "x8"},
                                         {16, "x16"}, {32, "x32"}, {64, "x64"}, {128, "x128"}};
    static const ScaleRow frequencies[] = {{50, "50 Hz"},   {100, "100 Hz"},  {200, "200 Hz"},
                                           {500, "500 Hz"}, {1000, "1k Hz"},  {2000, "2k Hz"},
                                           {5000, "5k Hz"}, {10000, "10k Hz"}};
    const float height = float (getHeight());
    // Ten octaves span the height, so a shift of 1 octave moves every mark up a tenth of the
    // canvas.
    const float shift = realValue (params.shift) / 10.0f;
    const bool keytrack = realValue (params.keytrack) >= 0.5f;

    g.setColour (white (0.5f));
    for (const auto& row : keytrack ? harmonics : frequencies)
    {
        // Example without key tracking: 1000 Hz sits log2 (1000 / 20) / 10, about 0.564, up from
        // the bottom, so at y of about 131 on a 300-pixel canvas with no shift. With key tracking,
        // x1 sits at 0.1.
        const float fraction =
            keytrack ? (std::log2 (row.value) + 1.0f) / 10.0f : std::log2 (row.value / 20.0f) / 10.0f;
        const float y = (1.0f - (fraction + shift)) * height;
        // Marks shifted into the top margin, where the loop handles are, or past the bottom margin
        // are skipped.
        if (y < kScaleTopMargin || y > height - kScaleBottomMargin)
            continue;
        g.fillRect (juce::Rectangle<float> (0.0f, y, kScaleTickLength, 1.0f));
        g.drawText (
            row.text,
            juce::Rectangle<float> (kScaleLabelX, float (int (y) - 7), keytrack ? 40.0f : 60.0f, 14.0f),
            juce::Justification::centredLeft, true);
    }
}

void MapCanvas::paintTimeScale (juce::Graphics& g) const
{
    const float width = float (getWidth());
    const float height = float (getHeight());
    const float length = realValue (params.length);
    const float step = timeStep (length);

    g.setColour (white (0.5f));
    // Ticks start at one step and stop short of the last 0.3 step. A 1 s length with 0.2 s steps
    // gets ticks at 0.2, 0.4, 0.6 and 0.8, none at the right edge. A length of 0 draws no tick.
    for (float t = step; t < length - 0.3f * step; t += step)
    {
        const float x = width * t / length;
        g.fillRect (juce::Rectangle<float> (x, height - kTimeTickLength, 1.0f, kTimeTickLength));
        const auto text = formatSeconds (t);
        juce::Rectangle<float> box (float (int (x) + 3), float (int (height) - 17), kTimeLabelWidth, 12.0f);
        auto justification = juce::Justification::centredLeft;
        // A label that would run past the canvas's edge ends at the edge instead, whole.
        if (box.getX() + g.getCurrentFont().getStringWidthFloat (text) > width - kTimeLabelEdgeGap)
        {
            // The box is moved so that its right side is kTimeLabelEdgeGap inside the edge, and
            // the text is right-justified within it.
            box.setX (width - kTimeLabelEdgeGap - kTimeLabelWidth);
            justification = juce::Justification::centredRight;
        }
        g.drawText (text, box, justification, true);
    }
}

MapCanvas::VoiceLines MapCanvas::currentVoices() const
{
    // Display values written by the audio thread; a stale one shows for a single frame.
    VoiceLines lines{};
    const float width = float (getWidth());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const float position = processor.engine.voicePos[i].load (std::memory_order_relaxed);
        // The negated comparison also skips a NaN position, not only the idle value.
        if (!(position >= 0.0f)) // -1: idle
            continue;
        const bool held = processor.engine.voiceHeld[i].load (std::memory_order_relaxed);
        const float level = processor.engine.voiceLevel[i].load (std::memory_order_relaxed);
        lines[i].drawn = true;
        // Positions are clamped to the right edge, and the line is centred on its point.
        lines[i].x = width * std::min (position, 1.0f) - kVoiceLineWidth / 2.0f;
        // Opacity runs from 0.35 for a silent voice to 1.0 at full level, with levels above 1
        // clamped.
        lines[i].colour = (held ? juce::Colours::white : kReleasedVoice)
                              .withAlpha (std::min (level, 1.0f) * kVoiceLevelAlpha + kQuietestVoiceAlpha)
                              .getARGB();
    }
    return lines;
}

void MapCanvas::paintVoices (juce::Graphics& g) const
{
    const float height = float (getHeight());
    // Lines come from `shown`, not from the engine, so a partial repaint draws exactly the
    // positions refresh has just recorded.
    for (const auto& line : shown.voices)
    {
        if (!line.drawn)
            continue;
        g.setColour (juce::Colour (line.colour));
        g.fillRect (juce::Rectangle<float> (line.x, 0.0f, kVoiceLineWidth, height));
    }
}

void MapCanvas::paintFocusAndBrush (juce::Graphics& g) const
{
    const bool focusTool = tools->tool == MapTools::kFocus;
    if (focusTool || hovering)
    {
        const auto f = canvasPoint (tools->focus);
        // The focus marker is bright while the focus tool is chosen and dim when the pointer is
        // merely over the canvas.
        g.setColour (white (focusTool ? 0.95f : 0.3f));
        g.drawEllipse (f.x - kFocusRadius, f.y - kFocusRadius, 2.0f * kFocusRadius, 2.0f * kFocusRadius,
                       kOverlayLineWidth);
        g.drawLine (f.x - kFocusArm, f.y, f.x + kFocusArm, f.y, kOverlayLineWidth);
        g.drawLine (f.x, f.y - kFocusArm, f.x, f.y + kFocusArm, kOverlayLineWidth);
    }
    if (drawingLine)
    {
        const float dashes[] = {4.0f, 4.0f};
        g.setColour (juce::Colours::white);
        g.drawDashedLine ({lineStart, lastPos}, dashes, 2, 1.2f);
    }
    if (hovering && !painting && !focusTool)
    {
        // The outline's diameter is the tool size in canvas pixels. It is hidden while painting
        // and under the focus tool.
        const float size = tools->size;
        g.setColour (white (0.45f));
        g.drawEllipse (hoverPos.x - size / 2.0f, hoverPos.y - size / 2.0f, size, size, 1.0f);
    }
}

std::array<float, 7> MapCanvas::overlaySettings() const
{
    // This order matches the list in Shown::settings; any change here makes refresh repaint the
    // whole canvas.
    return {realValue (params.loopMode), realValue (params.loopStart), realValue (params.loopEnd),
            realValue (params.length),   realValue (params.keytrack),  realValue (params.shift),
            float (tools->tool)};
}

juce::Rectangle<int> MapCanvas::brushOutlineArea (juce::Point<float> centre) const
{
    // The two extra pixels cover the outline's own stroke. Size 20, for instance, gives a 24 x 24
    // box.
    const float reach = tools->size / 2.0f + 2.0f;
    return juce::Rectangle<float> (centre.x - reach, centre.y - reach, 2.0f * reach, 2.0f * reach)
        .getSmallestIntegerContainer();
}

juce::Rectangle<int> MapCanvas::focusArea() const
{
    const auto f = canvasPoint (tools->focus);
    // The box reaches past the crosshair arms, which stretch beyond the circle, so the whole
    // marker is repainted.
    const float reach = kFocusArm + 2.0f;
    return juce::Rectangle<float> (f.x - reach, f.y - reach, 2.0f * reach, 2.0f * reach)
        .getSmallestIntegerContainer();
}

juce::Rectangle<int> MapCanvas::refresh()
{
    // A change of the map, channel, picture revision, overlay settings or focus, or no full frame
    // yet, repaints everything and reports the whole canvas.
    if (!shown.valid || shown.revision != processor.mapRevision || shown.channel != tools->channel ||
        pictureRevision != processor.mapRevision || shown.settings != overlaySettings() ||
        shown.focus != tools->focus)
    {
        repaint();
        return getLocalBounds();
    }

    // Only the voice lines move between frames: repaint from where they were to where they are.
    // One rectangle rather than a strip per line: the renderer clips every shape and glyph to
    // each piece of a region, which costs more than drawing the span between them.
    const auto voices = currentVoices();
    const int height = getHeight();
    // A strip four pixels wide from floor(x) - 1 covers the two-pixel line and its anti-aliased
    // edges; a line at x = 10.6 gives columns 9 to 12.
    const auto strip = [height] (float x)
    { return juce::Rectangle<int> (int (std::floor (x)) - 1, 0, 4, height); };
    juce::Rectangle<int> dirty;
    for (size_t i = 0; i < voices.size(); ++i)
    {
        const auto& was = shown.voices[i];
        const auto& now = voices[i];
        if (was == now)
            continue;
        // Both where a changed line was and where it now is are repainted, so the old line is
        // cleared and the new one drawn.
        for (const auto* line : {&was, &now})
            if (line->drawn)
                dirty = dirty.isEmpty() ? strip (line->x) : dirty.getUnion (strip (line->x));
    }
    // Recorded before the repaint, so the partial paint draws these lines and the next tick
    // compares against them.
    shown.voices = voices;
    // The area is clipped to the canvas, and an empty result tells the editor that nothing moved.
    dirty = dirty.getIntersection (getLocalBounds());
    if (!dirty.isEmpty())
        repaint (dirty);
    return dirty;
}

} // namespace Zarv
