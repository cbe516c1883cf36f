// Helpers of the editor tests: synthetic mouse events and painting components into pictures.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Zarv::EditorTest
{
// A mouse event at `position` on `component`, as if the button went down at `downPosition`.
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                 juce::Point<float> downPosition, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &component, &component, now, downPosition, now, clicks,
                             position != downPosition);
}

inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position)
{
    return mouseAt (component, position, position);
}

// The component painted on its own at its current size, over transparent black.
inline juce::Image paintedImage (juce::Component& component, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (float (component.getWidth()) * scale),
                       juce::roundToInt (float (component.getHeight()) * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
    return image;
}

} // namespace Zarv::EditorTest
