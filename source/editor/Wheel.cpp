/*
 * A drum-style wheel control that turns vertical drags into a value, either -1..1 that springs
 * back to 0 on release, or 0..1 that stays where it is left. A press records the starting value,
 * each drag sets the value from that start plus the distance moved, reports it through onChange
 * and repaints, and the release recentres a bipolar wheel. Painting maps the value to a 0..1 level
 * that places both the rolling ribs and the coloured marker.
 */
#include "editor/Wheel.h"

#include "editor/LookAndFeel.h"

#include <cmath>

namespace Zarv
{
namespace
{
const juce::Colour kBody{0xff111114};
const juce::Colour kDrumEdge{0xff18181d};
const juce::Colour kDrumMiddle{0xff60606c};
// Number of ribs drawn across the drum. Each is spread evenly over half a turn.
constexpr int kRibs = 14;
constexpr float kBodyCorner = 5.0f;
constexpr float kDrumCorner = 3.0f;
constexpr float kMarkerHeight = 4.0f;
} // namespace

Wheel::Wheel (bool isBipolar)
    : bipolar (isBipolar)
{
}

Wheel::~Wheel() = default;

void Wheel::mouseDown (const juce::MouseEvent&)
{
    // Dragging is measured from the press point, so the value at the press is the base every drag
    // offset is added to.
    dragStartValue = value;
    dragging = true;
}

void Wheel::mouseDrag (const juce::MouseEvent& e)
{
    const int dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    // The full range spans the drum's height, with a floor for very short wheels. With a height of
    // 100 the travel is 92, so dragging up 46 pixels gives dy -46 and a fraction of -0.5. That
    // takes a unipolar wheel from 0 to 0.5.
    const int travel = std::max (getHeight() - 2 * kDrumInsetY, kMinimumTravel);
    const float fraction = float (dy) / float (travel);

    // Upward drags have negative dy, so subtracting raises the value. The bipolar range is twice
    // as wide, so the fraction is doubled: the same 46-pixel drag takes it from 0 to 1.
    value = bipolar ? juce::jlimit (-1.0f, 1.0f, dragStartValue - 2.0f * fraction)
                    : juce::jlimit (0.0f, 1.0f, dragStartValue - fraction);
    if (onChange)
        onChange (value);
    repaint();
}

void Wheel::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    // A unipolar wheel keeps its value after release. A bipolar one snaps to 0 and reports that.
    if (!bipolar)
        return;
    value = 0.0f;
    if (onChange)
        onChange (0.0f);
    repaint();
}

void Wheel::paint (juce::Graphics& g)
{
    const float width = float (getWidth());
    const float height = float (getHeight());
    const float insetX = float (kDrumInsetX);
    const float insetY = float (kDrumInsetY);
    const float drumWidth = std::max (width - 2.0f * insetX, 0.0f);
    const float drumHeight = std::max (height - 2.0f * insetY, 0.0f);
    // A bipolar value of 0 gives level 0.5, the drum's middle.
    const float level = bipolar ? (value + 1.0f) / 2.0f : value; // 0 at the bottom, 1 at the top

    g.setColour (kBody);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, kBodyCorner);

    juce::ColourGradient drum (kDrumEdge, 0.0f, insetY, kDrumEdge, 0.0f, insetY + drumHeight, false);
    drum.addColour (0.5, kDrumMiddle);
    g.setGradientFill (drum);
    g.fillRoundedRectangle (insetX, insetY, drumWidth, drumHeight, kDrumCorner);

    // Ribs on a rolling drum: they turn with the value, thick in the middle, thin at the edges.
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    const float halfDrum = drumHeight / 2.0f;
    for (int i = 0; i < kRibs; ++i)
    {
        // Ribs sit half a turn apart in 1/14 steps. The level shifts all of them by up to half
        // that turn, so moving through the whole range rolls them.
        const float turn = std::fmod (float (i) / float (kRibs) + level / 2.0f, 1.0f);
        const float angle = juce::MathConstants<float>::pi * turn;
        // The cosine puts turn 0 at the drum's top and turn 1 at its bottom. The sine makes a rib
        // 1 pixel thick at the edges and 1.8 pixels thick in the middle.
        g.fillRect (juce::Rectangle<float> (insetX + 2.0f, insetY + halfDrum - halfDrum * std::cos (angle),
                                            drumWidth - 4.0f, 0.8f * std::sin (angle) + 1.0f));
    }

    // At level 1 this gives insetY - 2, which the next line lifts back to insetY.
    float markerY = (insetY + drumHeight) - level * drumHeight - 2.0f;
    // Clamps the marker's top between insetY and drumHeight.
    markerY = markerY < insetY ? insetY : std::min (markerY, drumHeight);
    g.setColour (bipolar ? Palette::oscBlue : Palette::oscRed);
    g.fillRoundedRectangle (insetX + 1.0f, markerY, drumWidth - 2.0f, kMarkerHeight, 1.5f);

    // Short ticks at both sides mark the bipolar wheel's rest position.
    if (bipolar)
    {
        const float centreY = insetY + halfDrum;
        g.setColour (juce::Colours::white.withAlpha (0.3f));
        g.fillRect (juce::Rectangle<float> (1.0f, centreY - 0.5f, 3.0f, 1.0f));
        g.fillRect (juce::Rectangle<float> (width - 4.0f, centreY - 0.5f, 3.0f, 1.0f));
    }
}

} // namespace Zarv
