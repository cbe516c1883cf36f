// The large view of the colour map: the surface the user paints on, with the overlays that show
// how the sound reads the map.
#pragma once

#include "editor/MapTools.h"
#include "map/Brush.h"
#include "map/Smudge.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class ZarvProcessor;

namespace Zarv
{
// A time as the canvas shows it: "250 ms" below one second, "1.50 s" from there on.
juce::String formatSeconds (float seconds);

class MapCanvas : public juce::Component
{
public:
    MapCanvas (ZarvProcessor& processor, MapTools* tools);
    ~MapCanvas() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void visibilityChanged() override;

    // The parameter's current value in real units; the identifier must exist.
    float paramValue (const juce::String& id) const;
    // 0 none, 1 the loop start, 2 the loop end: the marker a press at p would grab.
    int markerAt (juce::Point<float> p) const;
    // Builds the status text of a canvas point and hands it to onStatus.
    void describePoint (juce::Point<float> p);
    // For the editor's timer: repaints what changed since the last frame (the whole canvas when
    // the map, the view or an overlay setting changed, else only the span of the voice lines that
    // moved) and returns that area, empty when nothing moved.
    juce::Rectangle<int> refresh();

    std::function<void (const juce::String&)> onStatus;
    ZarvProcessor& processor;
    MapTools* tools;
    juce::Image picture;
    int pictureRevision = -1; // the editor sets -1 to force a rebuild
    int pictureChannel = -2;
    juce::Point<float> lastPos;
    juce::Point<float> lineStart;
    juce::Point<float> hoverPos;
    bool painting = false;
    bool drawingLine = false;
    bool hovering = false;
    int dragMarker = 0;
    std::unique_ptr<SmudgeState> smudge;

    static constexpr int kVoiceCount = 12;
    // Presses this close to the top edge may grab a loop marker.
    static constexpr float kMarkerGrabHeight = 22.0f;
    static constexpr float kMarkerGrabReach = 10.0f;
    // The loop start and end never come closer than this.
    static constexpr float kMinimumLoopSpan = 0.02f;

private:
    // One voice's line as drawn: its left edge and colour.
    struct VoiceLine
    {
        bool drawn = false;
        float x = 0.0f;
        juce::uint32 colour = 0;
        bool operator== (const VoiceLine& o) const
        {
            return drawn == o.drawn && x == o.x && colour == o.colour;
        }
        bool operator!= (const VoiceLine& o) const { return !(*this == o); }
    };
    using VoiceLines = std::array<VoiceLine, kVoiceCount>;

    // What the last full frame showed. A timer tick compares it with the present to repaint only
    // what moved; partial repaints draw the voices from it, so a strip never shows a line that
    // the next tick would not know to clear.
    struct Shown
    {
        VoiceLines voices{};
        std::array<float, 7> settings{}; // loop mode, start, end, length, key track, shift, tool
        juce::Point<float> focus;
        int channel = -2;
        int revision = -1;
        bool valid = false;
    };

    VoiceLines currentVoices() const;
    static float realValue (const juce::RangedAudioParameter* parameter);
    juce::Point<float> mapPoint (juce::Point<float> p) const;
    juce::Point<float> canvasPoint (juce::Point<float> mapPixel) const;
    Brush currentBrush() const;
    void beginSmudge (juce::Point<float> p);
    void smudgeTo (juce::Point<float> p);
    void layBrushDabs (juce::Point<float> from, juce::Point<float> to);
    void moveMarker (juce::Point<float> p);
    static juce::Point<float> brushReach (const Brush& brush);
    static juce::Point<float> smudgeReach (const SmudgeState& state);
    // Grows the map area the current step changed by the span from `from` to `to` (map pixels).
    void noteChange (juce::Point<float> from, juce::Point<float> to, juce::Point<float> reach);
    // Hands the changed map to the sound and keeps track of what the picture must catch up on.
    void handOverMap();
    void endStroke();
    bool strokeOpen() const;

    void rebuildPictureIfStale();
    void drawPicture (juce::Graphics& g);
    void paintLoop (juce::Graphics& g) const;
    void paintFrequencyScale (juce::Graphics& g) const;
    void paintTimeScale (juce::Graphics& g) const;
    void paintVoices (juce::Graphics& g) const;
    void paintFocusAndBrush (juce::Graphics& g) const;
    std::array<float, 7> overlaySettings() const;
    juce::Rectangle<int> brushOutlineArea (juce::Point<float> centre) const;
    juce::Rectangle<int> focusArea() const;

    struct Parameters
    {
        juce::RangedAudioParameter *loopMode, *loopStart, *loopEnd, *length, *keytrack, *range, *shift;
    };
    Parameters params;
    Shown shown;
    juce::Image scaledPicture; // `picture` stretched to the canvas's size on the device
    // The map revision whose changes the canvas knows: the picture's, followed only by its own
    // strokes, whose map pixels are in changedMapArea; -1 when someone else changed the map.
    int knownRevision = -1;
    juce::Rectangle<int> changedMapArea;
    juce::Rectangle<int> strokeArea;         // map pixels the current mouse step touched
    juce::Rectangle<int> scaledPictureStale; // map pixels the scaled picture has still to take

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapCanvas)
};

} // namespace Zarv
