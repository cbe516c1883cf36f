// Fuzz target: arbitrary bytes restored as plug-in state into one processor, which must then play.
#include "ProcessorChecks.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static ZarvFuzz::PlayingRig rig;
    rig.processor.setStateInformation (data, int (std::min (size, std::size_t (INT_MAX))));
    if (!rig.playsSafely())
        std::abort();
    return 0;
}
