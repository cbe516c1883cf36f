// Conversions between the colour map and a framework picture.
#pragma once

#include "map/MapImage.h"

#include <juce_graphics/juce_graphics.h>

namespace Zarv
{
// A 512 x 384 RGB picture of the map, top row = highest pitch.
juce::Image mapToImage (const MapImage& map);

// Any picture stretched to the map (transparent parts composited over black); a null picture
// gives a black map.
MapImage imageToMap (const juce::Image& image);

} // namespace Zarv
