// The titles of the editor's control sections.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Zarv
{
// Draws the title left-aligned and vertically centred in the area, shortened with an ellipsis
// when it does not fit.
void drawSectionTitle (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                       juce::Colour colour);

} // namespace Zarv
