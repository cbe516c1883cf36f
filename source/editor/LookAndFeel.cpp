/*
 * Implements the editor's look and its shared text fitting. Button, toggle and combo-box text all
 * pass through drawFittedLine. There, fittedFont shrinks the font toward kSmallestTextHeight,
 * fitLine cuts the trimmed text if even the smallest squeeze would not fit, and drawFittedText
 * draws one line with that squeeze allowed. The constructor sets the colour ids that the draw
 * methods read back with findColour. A combo box asks for start cutting through a flag in its own
 * property set, which drawLabel reads.
 */
#include "editor/LookAndFeel.h"

#include <cmath>

namespace Zarv
{
namespace
{
const juce::Colour kComboBackground{0xff2b2b33};
const juce::Colour kComboOutline{0xff4a4a56};
const juce::Colour kPopupBackground{0xff24242b};
const juce::Colour kPopupHighlight{0xff4a4a5a};
const juce::Colour kButtonOff{0xff35353f};
const juce::Colour kButtonOn{0xff6a6a7a};
const juce::Colour kBubbleBackground{0xf0202026};
const juce::Colour kKnobDisc{0xff3a3a42};

constexpr float kButtonCorner = 4.0f;
constexpr float kButtonDownBrightening = 0.2f;
constexpr float kButtonHoverBrightening = 0.08f;
constexpr float kToggleBoxSize = 14.0f;
constexpr float kToggleTextX = 21.0f;
constexpr float kSliderBarHeight = 5.0f;
constexpr float kSliderThumbSize = 10.0f;
// A button's label keeps this far from its sides: clear of the rounded corners, no further.
constexpr int kButtonTextIndent = 5;
// A combo box's text ends this far from its right edge, a few pixels left of the arrow.
constexpr int kComboArrowSpace = 32;
const juce::BorderSize<int> kComboTextBorder{1, 4, 1, 1};
// The flag lives on each combo box, so the look holds no per-box state.
const juce::Identifier kKeepEndProperty{"zarvKeepsEndOfText"};

float smallestSqueeze()
{
    // Used both to judge whether a line fits and as the squeeze when drawing, so the two agree.
    return juce::Font::getDefaultMinimumHorizontalScaleFactor();
}

juce::Rectangle<int> buttonTextArea (const juce::Button& button)
{
    // The framework's vertical inset; the horizontal one follows this look's small corners.
    const int yIndent = std::min (4, button.proportionOfHeight (0.3f));
    return button.getLocalBounds().reduced (kButtonTextIndent, yIndent);
}

juce::Colour whiteAlpha (float alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

juce::Colour blackAlpha (float alpha)
{
    return juce::Colours::black.withAlpha (alpha);
}
} // namespace

juce::Font fittedFont (const juce::Font& font, const juce::String& text, float width)
{
    const float natural = font.getStringWidthFloat (text.trim());
    // Empty or blank text (natural width 0) is returned as is, which also avoids dividing by zero.
    if (natural <= width || natural <= 0.0f || font.getHeight() <= kSmallestTextHeight)
        return font;
    // Widths grow in proportion to the height.
    return font.withHeight (
        std::max (kSmallestTextHeight, font.getHeight() * std::max (width, 0.0f) / natural));
}

juce::String fitLine (const juce::Font& fitted, const juce::String& text, float width, CutText cut)
{
    const auto trimmed = text.trim();
    auto fits = [&] (const juce::String& line)
    { return fitted.getStringWidthFloat (line) * smallestSqueeze() < width; };
    if (cut == CutText::atTheEnd || fits (trimmed))
        return trimmed; // the framework's fitting cuts the end itself
    const auto ellipsis = juce::String::charToString (juce::juce_wchar (0x2026));
    // Each step drops one more leading character and trims the spaces that the cut exposes. The
    // first candidate that fits is returned; if none does, only the ellipsis remains.
    for (int start = 1; start < trimmed.length(); ++start)
        if (const auto line = ellipsis + trimmed.substring (start).trimStart(); fits (line))
            return line;
    return ellipsis;
}

void drawFittedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                     const juce::Font& font, juce::Justification justification, CutText cut)
{
    const float width = float (area.getWidth());
    const auto fitted = fittedFont (font, text, width);
    g.setFont (fitted);
    // One line at most, with the same squeeze that fitLine tested against.
    g.drawFittedText (fitLine (fitted, text, width, cut), area, justification, 1, smallestSqueeze());
}

LookAndFeel::LookAndFeel()
{
    setColour (juce::ComboBox::backgroundColourId, kComboBackground);
    setColour (juce::ComboBox::textColourId, whiteAlpha (0.9f));
    setColour (juce::ComboBox::outlineColourId, kComboOutline);
    setColour (juce::ComboBox::arrowColourId, whiteAlpha (0.6f));
    setColour (juce::PopupMenu::backgroundColourId, kPopupBackground);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, kPopupHighlight);
    setColour (juce::TextButton::buttonColourId, kButtonOff);
    setColour (juce::TextButton::buttonOnColourId, kButtonOn);
    setColour (juce::TextButton::textColourOffId, whiteAlpha (0.88f));
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::Label::textColourId, Palette::ink);
    setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    setColour (juce::BubbleComponent::backgroundColourId, kBubbleBackground);
    // The tooltip and the slider's value bubble share one background colour.
    setColour (juce::TooltipWindow::backgroundColourId, kBubbleBackground);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                        const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    // Inset by half a pixel, so the 1-pixel outline falls on pixel centres inside the bounds.
    const auto area = button.getLocalBounds().toFloat().reduced (0.5f);
    // A toggled button uses the on colour whatever colour was passed in, and pressed takes
    // precedence over hover.
    auto base =
        button.getToggleState() ? button.findColour (juce::TextButton::buttonOnColourId) : backgroundColour;
    if (down)
        base = base.brighter (kButtonDownBrightening);
    else if (highlighted)
        base = base.brighter (kButtonHoverBrightening);

    g.setColour (base);
    g.fillRoundedRectangle (area, kButtonCorner);
    g.setColour (blackAlpha (0.35f));
    g.drawRoundedRectangle (area, kButtonCorner, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return makeFont (12.5f);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                   : juce::TextButton::textColourOffId);
    // A disabled button's text is drawn at half its alpha.
    g.setColour (colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    drawFittedLine (g, button.getButtonText(), buttonTextArea (button),
                    getTextButtonFont (button, button.getHeight()), juce::Justification::centred);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto width = float (button.getWidth());
    const auto height = float (button.getHeight());
    // The 14-pixel box is centred vertically and runs from x 2 to 16, clear of the text, which
    // starts at x 21.
    const float y0 = height / 2.0f - kToggleBoxSize / 2.0f;

    if (button.getToggleState())
    {
        g.setColour (blackAlpha (highlighted ? 0.45f : 0.35f));
        g.fillRoundedRectangle (2.0f, y0, kToggleBoxSize, kToggleBoxSize, 3.0f);
        g.setColour (button.findColour (juce::ToggleButton::tickColourId));
        // The tick square is inset 2.5 pixels on every side of the box: 4.5 to 13.5 against 2 to
        // 16.
        g.fillRoundedRectangle (4.5f, y0 + 2.5f, 9.0f, 9.0f, 2.0f);
    }
    else
    {
        g.setColour (blackAlpha (highlighted ? 0.6f : 0.45f));
        // The outline is inset by half its 1.5 stroke, so its outer edge matches the filled box at
        // 2 to 16.
        g.drawRoundedRectangle (2.75f, y0 + 0.75f, 12.5f, 12.5f, 3.0f, 1.5f);
    }

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    drawFittedLine (g, button.getButtonText(),
                    juce::Rectangle<float> (kToggleTextX, 0.0f, std::max (width - kToggleTextX, 0.0f), height)
                        .toNearestInt(),
                    makeFont (13.0f, FontStyle::bold), juce::Justification::centredLeft);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return makeFont (14.0f);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makeFont (13.0f);
}

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // A 1-pixel margin is left for the box's outline, and the width is clamped at 0 for boxes
    // narrower than the arrow space.
    label.setBounds (1, 1, std::max (box.getWidth() - kComboArrowSpace, 0), box.getHeight() - 2);
    label.setBorderSize (kComboTextBorder);
    label.setFont (getComboBoxFont (box));
}

void LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Only labels inside a combo box take the fitted path. Other labels, and a label being edited,
    // keep the framework's own drawing.
    const auto* box = dynamic_cast<juce::ComboBox*> (label.getParentComponent());
    if (box == nullptr || label.isBeingEdited())
    {
        juce::LookAndFeel_V4::drawLabel (g, label);
        return;
    }
    // A combo box's text stays on one line, fitted as the buttons' are.
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    // The text area is the label's bounds less the border set in positionComboBoxText.
    drawFittedLine (g, label.getText(), label.getBorderSize().subtractedFrom (label.getLocalBounds()),
                    getLabelFont (label), label.getJustificationType(),
                    keepsEndOfText (*box) ? CutText::atTheStart : CutText::atTheEnd);
    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}

void LookAndFeel::keepEndOfText (juce::ComboBox& box)
{
    box.getProperties().set (kKeepEndProperty, true);
}

bool LookAndFeel::keepsEndOfText (const juce::ComboBox& box)
{
    // A box that never called keepEndOfText has no flag set and reads false.
    return bool (box.getProperties().getWithDefault (kKeepEndProperty, false));
}

void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // Every linear slider in the editor is a horizontal bar, whatever style it was given.
    const float left = float (x);
    const float centreY = float (y) + float (height) / 2.0f;
    // The bar is centred vertically, and the style argument is ignored.
    const float top = centreY - kSliderBarHeight / 2.0f;

    g.setColour (blackAlpha (0.3f));
    g.fillRoundedRectangle (left, top, float (width), kSliderBarHeight, kSliderBarHeight / 2.0f);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    // sliderPos is a pixel x, so the fill runs from the bar's left edge to the thumb.
    g.fillRoundedRectangle (left, top, sliderPos - left, kSliderBarHeight, kSliderBarHeight / 2.0f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (sliderPos - kSliderThumbSize / 2.0f, centreY - kSliderThumbSize / 2.0f, kSliderThumbSize,
                   kSliderThumbSize);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // A 3-pixel margin on every side, clamped so tiny bounds give radius 0 instead of a negative
    // one.
    const float innerWidth = float (std::max (width - 6, 0));
    const float innerHeight = float (std::max (height - 6, 0));
    const float radius = std::min (innerWidth, innerHeight) / 2.0f;
    const float cx = float (x) + 3.0f + innerWidth / 2.0f;
    const float cy = float (y) + 3.0f + innerHeight / 2.0f;

    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    // At radius 30 the stroke is 4.8 and the arc radius 27.6. Below radius about 15.6 the 2.5
    // minimum stroke applies.
    const float stroke = std::max (2.5f, 0.16f * radius);
    const float arcRadius = radius - stroke / 2.0f;

    g.setColour (kKnobDisc);
    g.fillEllipse (cx - 0.72f * radius, cy - 0.72f * radius, 1.44f * radius, 1.44f * radius);

    // The arcs are skipped when half the stroke would reach past the centre, as for any radius of
    // 1.25 or less.
    if (arcRadius > 0.0f)
    {
        const juce::PathStrokeType arcStroke (stroke, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded);

        juce::Path track;
        track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
        g.setColour (blackAlpha (0.28f));
        g.strokePath (track, arcStroke);

        juce::Path value;
        value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, angle, true);
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        g.strokePath (value, arcStroke);
    }

    // Angles run clockwise from 12 o'clock, as in addCentredArc, hence x grows with sin and y
    // falls with cos. The pointer spans 20% to 66% of the radius, inside the 72% disc.
    const float sine = std::sin (angle);
    const float cosine = std::cos (angle);
    g.setColour (juce::Colours::white);
    g.drawLine (cx + 0.2f * radius * sine, cy - 0.2f * radius * cosine, cx + 0.66f * radius * sine,
                cy - 0.66f * radius * cosine, 2.0f);
}

} // namespace Zarv
