/*
 * Builds a rotary knob from a slider with a label below it, bound to one tree parameter through a
 * slider attachment. The constructor styles both children, attaches the slider, then makes a
 * double-click return the parameter's default. resized gives the label the bottom strip and the
 * slider the rest.
 */
#include "editor/Knob.h"

#include "editor/Fonts.h"

namespace Zarv
{
namespace
{
constexpr int kValuePopupHoverMs = 2000;
constexpr float kLabelFontHeight = 11.0f;
constexpr float kLabelMinimumScale = 0.7f;
} // namespace

Knob::Knob (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
            const juce::String& labelText, juce::Colour arcColour)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The value popup shows while dragging and also after hovering for 2000 ms.
    slider.setPopupDisplayEnabled (true, true, nullptr, kValuePopupHoverMs);
    slider.setColour (juce::Slider::rotarySliderFillColourId, arcColour);
    addAndMakeVisible (slider);

    label.setText (labelText, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (makeFont (kLabelFontHeight, FontStyle::bold));
    label.setMinimumHorizontalScale (kLabelMinimumScale);
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    attachment =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterId, slider);

    // The default is stored normalised, so it is converted back to the slider's range. An unknown
    // id leaves double-click reset off.
    if (auto* parameter = tree.getParameter (parameterId))
        slider.setDoubleClickReturnValue (true,
                                          double (parameter->convertFrom0to1 (parameter->getDefaultValue())));
}

Knob::~Knob() = default;

void Knob::resized()
{
    // A knob 60 high puts its label at y 46 to 60 and the slider in the top 46; a knob 10 high
    // gives the label all 10 and the slider none.
    const int labelHeight = std::min (getHeight(), kLabelHeight);
    label.setBounds (0, getHeight() - labelHeight, getWidth(), labelHeight);
    slider.setBounds (0, 0, getWidth(), getHeight() - labelHeight);
}

} // namespace Zarv
