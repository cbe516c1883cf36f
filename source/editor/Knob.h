// A labelled rotary knob bound to one parameter of the processor's tree.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Zarv
{
class Knob : public juce::Component
{
public:
    // An identifier the tree does not hold gives a knob that turns but changes nothing.
    Knob (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
          const juce::String& labelText, juce::Colour arcColour);
    ~Knob() override;

    void resized() override;

    juce::Slider slider;
    juce::Label label;
    // Declared last so it is released first: the attachment never outlives its slider.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    // The label's height; a knob this high or lower shows only its label.
    static constexpr int kLabelHeight = 14;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace Zarv
