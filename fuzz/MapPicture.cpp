// Fuzz target: arbitrary bytes loaded as a map picture file, which is either refused with the map
// and its undo steps unchanged, or becomes the whole map as one undo step.
#include "InputFile.h"
#include "editor/MapFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdlib>

namespace
{
// One processor and one file for the whole run.
struct Rig
{
    juce::ScopedJuceInitialiser_GUI framework;
    ZarvProcessor processor;
    ZarvFuzz::InputFile input{".png"};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Rig rig;
    auto& p = rig.processor;
    p.map.pixels.assign (p.map.pixels.size(), 0x5a);
    const auto before = p.map;
    p.mapUndo.clear();

    const bool loaded = Zarv::loadMapFile (p, rig.input.holding (data, size));
    const bool whole = p.map.pixels.size() == Zarv::kMapBytes;
    const bool refusedCleanly = !loaded && p.map == before && p.mapUndo.empty();
    const bool installedCleanly = loaded && p.mapUndo.size() == 1 && p.mapUndo.back() == before;
    if (!whole || !(refusedCleanly || installedCleanly))
        std::abort();
    return 0;
}
