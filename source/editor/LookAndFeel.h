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

// Text is squeezed no narrower than the framework's usual limit, and shrinks no smaller than this.
constexpr float kSmallestTextHeight = 10.0f;

// The given font shrunk, if need be, until the text fits the width unsqueezed; never below
// kSmallestTextHeight (below that the text is squeezed instead, then cut).
juce::Font fittedFont (const juce::Font& font, const juce::String& text, float width);

// How a line of text that cannot fit even shrunk and squeezed is cut.
enum class CutText
{
    atTheEnd,  // "Start of the te…"
    atTheStart // "…end of the text": for names that grow at their end
};

// One line of text in the area: shrunk and squeezed as far as fittedFont allows, and only then cut
// with an ellipsis. The text in the returned form, as drawn.
juce::String fitLine (const juce::Font& fitted, const juce::String& text, float width, CutText cut);
void drawFittedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                     const juce::Font& font, juce::Justification justification,
                     CutText cut = CutText::atTheEnd);

class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                           bool down) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // A combo box whose text, when too long even shrunk, is cut at its start so its end stays.
    static void keepEndOfText (juce::ComboBox& box);
    static bool keepsEndOfText (const juce::ComboBox& box);
};

} // namespace Zarv
