// A sound apart from its parameters: what a restore or a program brings in, and what a save reads.
#pragma once

#include "engine/transform/SpectralFrame.h"
#include "map/MapImage.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

namespace Zarv
{
// One oscillator's wavetable with its name and its noise amount per frame.
struct TablePart
{
    juce::String name;
    Wavetable table;
    std::vector<float> noise;
};

// The parts of a sound that a state, a program or a host brings in; a part left empty stays as it
// was, while the program and the patch name always take these values.
struct SoundParts
{
    std::optional<MapImage> map;
    std::array<std::optional<TablePart>, 3> tables;
    int program = 0;
    juce::String patchName;
};

// A whole sound apart from its parameters, at one moment.
struct SoundSnapshot
{
    MapImage map;
    std::array<Wavetable, 3> tables;
    std::array<juce::String, 3> names;
    std::array<std::vector<float>, 3> noise; // one amount per frame of each table
    int program = 0;
    juce::String patchName;
};

} // namespace Zarv
