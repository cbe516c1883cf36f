// The colours an oscillator's panel and the wave editor draw it in.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Zarv
{
// The oscillator's own colour: 0 R, 1 G, 2 B, matching its channel of the map.
juce::Colour oscillatorColour (int oscillator);
// Its light variant, the ground of its panel and the wave editor's title.
juce::Colour oscillatorLightColour (int oscillator);
// "R", "G" or "B".
juce::String oscillatorLetter (int oscillator);

} // namespace Zarv
