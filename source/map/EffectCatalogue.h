// The named whole-map effects: their catalogue for menus and random picks, and the dispatcher.
#pragma once

#include "map/MapImage.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace Zarv
{
struct EffectInfo
{
    juce::String category;
    juce::String name;
    juce::String description;
};

// The 38 effects in menu order; an entry's position is the index that applyEffect takes.
// Built on first use and never changed afterwards.
const std::vector<EffectInfo>& effectCatalogue();

// The view aspect for maps made or varied away from any view: the editor's map canvas, 828 by 772
// pixels. A ratio of floats, about 1.0725.
constexpr float kGeneratedMapAspect = 828.0f / 772.0f;

// Runs the catalogue entry at `index` on the map. `channel` 0, 1 or 2 writes back only that
// channel, a negative one all three. `focus` is in map pixels, `colour` in 0..1, and `aspect`
// is the width over the height of the view that shows the map (it keeps round effects round
// on screen). An index outside the catalogue changes nothing; equal seeds give equal results.
void applyEffect (MapImage& map, int index, float amount, juce::Point<float> focus, int channel,
                  unsigned int seed, const std::array<float, 3>& colour, float aspect);

} // namespace Zarv
