// Stand-ins with the interfaces of the editor components that are still being built; each goes as
// soon as the real component is on main.
#pragma once

#include "engine/processor/ZarvProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace Zarv::Pending
{
struct MapTools
{
    int tool = 0;
    int smudgeMode = 0;
    std::array<float, 3> colour{1.0f, 0.0f, 0.0f};
    float size = 26.0f;
    float softness = 0.6f;
    float opacity = 0.5f;
    float amount = 0.5f;
    int blend = 0;
    int channel = -1;
    juce::Point<float> focus{256.0f, 192.0f};
    unsigned int seed = 1;
};

class MapCanvas : public juce::Component
{
public:
    MapCanvas (ZarvProcessor&, MapTools*) {}
    std::function<void (const juce::String&)> onStatus;
    int pictureRevision = -1;
};

} // namespace Zarv::Pending
