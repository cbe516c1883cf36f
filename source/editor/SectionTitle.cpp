/*
 * Draws a section title in the editor's bold italic font at height 13 and the given colour; this
 * one constant sets every title's size.
 */
#include "editor/SectionTitle.h"

#include "editor/Fonts.h"

namespace Zarv
{
namespace
{
constexpr float kSectionTitleHeight = 13.0f;
}

void drawSectionTitle (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                       juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (makeFont (kSectionTitleHeight, FontStyle::boldItalic));
    g.drawText (title, area.toFloat(), juce::Justification::centredLeft, true);
}

} // namespace Zarv
