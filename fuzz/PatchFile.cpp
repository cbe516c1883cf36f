// Fuzz target: arbitrary bytes loaded as a patch file into one processor, which must then play.
#include "editor/PatchFile.h"
#include "InputFile.h"
#include "ProcessorChecks.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static ZarvFuzz::PlayingRig rig;
    static const ZarvFuzz::InputFile input (".zarv");
    Zarv::loadPatchFile (rig.processor, input.holding (data, size));
    if (!rig.playsSafely())
        std::abort();
    return 0;
}
