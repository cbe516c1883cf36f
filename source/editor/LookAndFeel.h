// The editor's look: its palette, and how sliders, knobs and buttons are drawn.
#pragma once

#include "editor/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Zarv
{
// The colours the whole editor shares. The three oscillator colours match the map's channels.
namespace Palette
{
inline const juce::Colour oscRed{0xffe8283c};
inline const juce::Colour oscGreen{0xff12a84a};
inline const juce::Colour oscBlue{0xff1aa6e6};
inline const juce::Colour ink{0xff4a4a50};   // text and lines on the light panels
inline const juce::Colour panel{0xffc4c9c9}; // the light panels behind the controls

// The colour of oscillator / map channel 0 (R), 1 (G) or 2 (B).
inline juce::Colour channel (int index)
{
    return index == 0 ? oscRed : (index == 1 ? oscGreen : oscBlue);
}
} // namespace Palette

class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                           bool down) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};

} // namespace Zarv
