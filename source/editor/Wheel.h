// The pitch-bend and modulation wheel: a ribbed drum dragged up and down.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Zarv
{
class Wheel : public juce::Component
{
public:
    // bipolar: -1..1 and back to 0 when released (pitch bend); otherwise 0..1, staying where left.
    explicit Wheel (bool isBipolar);
    ~Wheel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Called with every value the mouse sets; not for values the owner writes.
    std::function<void (float)> onChange;
    const bool bipolar;
    // The position shown; the owner may write it (and repaint) while no drag is in progress.
    float value = 0.0f;
    float dragStartValue = 0.0f;
    bool dragging = false;

    // The drum's inset from the wheel's edges, and the shortest drag that covers the whole range.
    static constexpr int kDrumInsetX = 5;
    static constexpr int kDrumInsetY = 4;
    static constexpr int kMinimumTravel = 20;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Wheel)
};

} // namespace Zarv
