// The twelve factory programs: names, parameter overrides, built-in sounds and map painters.
#pragma once

#include "map/MapImage.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>
#include <vector>

namespace Zarv
{
// A factory program as a recipe: applied over the parameter defaults with every oscillator off.
struct FactoryPatch
{
    juce::String name;
    // Parameter identifier and value in the parameter's real units, applied in list order.
    std::vector<std::pair<juce::String, float>> overrides;
    // Built-in sound names for oscillators R, G and B.
    juce::String sounds[3];
    // Paints the whole map given the map length in seconds; empty leaves the map black.
    std::function<void (MapImage&, float)> mapMaker;
};

// The twelve programs in program order; built on first use and never changed afterwards.
const std::vector<FactoryPatch>& factoryPatches();

} // namespace Zarv
