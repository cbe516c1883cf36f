// Stand-ins with the interfaces of the editor components that are still being built; each goes as
// soon as the real component is on main.
#pragma once

#include "engine/processor/ZarvProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace Zarv::Pending
{
namespace Palette
{
const juce::Colour ink{0xff4a4a50};
inline juce::Colour channel (int index)
{
    static const juce::Colour colours[]{juce::Colour (0xffe8283c), juce::Colour (0xff12a84a),
                                        juce::Colour (0xff1aa6e6)};
    return colours[index];
}
} // namespace Palette

struct MapTools
{
    int tool = 0;
    int smudgeMode = 0;
    std::array<float, 3> colour{1.0f, 0.0f, 0.0f};
    float size = 26.0f;
    float softness = 0.6f;
    float opacity = 0.5f;
    float amount = 0.5f;
    int blend = 0;
    int channel = -1;
    juce::Point<float> focus{256.0f, 192.0f};
    unsigned int seed = 1;
};

class LookAndFeel : public juce::LookAndFeel_V4
{
};

class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, const juce::String& text,
          juce::Colour arcColour)
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setColour (juce::Slider::rotarySliderFillColourId, arcColour);
        addAndMakeVisible (slider);
        label.setText (text, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (label);
        if (tree.getParameter (parameterId) != nullptr)
            attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                tree, parameterId, slider);
    }
    ~Knob() override { attachment.reset(); }

    void resized() override
    {
        const auto labelHeight = juce::jmin (getHeight(), 14);
        label.setBounds (0, getHeight() - labelHeight, getWidth(), labelHeight);
        slider.setBounds (0, 0, getWidth(), getHeight() - labelHeight);
    }

    juce::Slider slider;
    juce::Label label;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

class Wheel : public juce::Component
{
public:
    explicit Wheel (bool isBipolar)
        : bipolar (isBipolar)
    {
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff111114)); }

    std::function<void (float)> onChange;
    bool bipolar;
    float value = 0.0f;
    float dragStartValue = 0.0f;
    bool dragging = false;
};

class MapCanvas : public juce::Component
{
public:
    MapCanvas (ZarvProcessor&, MapTools*) {}
    std::function<void (const juce::String&)> onStatus;
    int pictureRevision = -1;
};

class OscPanel : public juce::Component
{
public:
    OscPanel (ZarvProcessor&, int) {}
    void refresh() {}
    std::function<void (int)> onOpenWaveEditor;
    std::function<void (const juce::String&)> onStatus;
};

class WaveEditor : public juce::Component
{
public:
    explicit WaveEditor (ZarvProcessor&) {}
    std::function<void()> onClose;
    std::function<void()> onTablesChanged;
    int osc = 0;
    int frame = 3;
};

} // namespace Zarv::Pending
