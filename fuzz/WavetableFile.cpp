// Fuzz target: arbitrary bytes read as a wavetable file under every extension the reader accepts.
#include "engine/files/WavetableFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
// One folder per process, removed when the process ends normally.
class ScratchFolder
{
public:
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile (
                          "zarv-fuzz-" + juce::String (juce::Time::getHighResolutionTicks()), "", false))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File file (const char* extension) const
    {
        return folder.getChildFile (juce::String ("input.") + extension);
    }

private:
    juce::File folder;
};

// What every result must satisfy, whatever the bytes were.
void check (const Zarv::WavetableImport& result)
{
    const bool failed = result.error.isNotEmpty();
    const auto frames = Zarv::frameCount (result.table);
    bool sound = failed ? result.table.empty() : (frames >= 1 && frames <= Zarv::kMaxFrames);
    sound = sound && result.table.size() % Zarv::kFrameFloats == 0 && result.name == "input";
    for (const float v : result.table)
        sound = sound && std::isfinite (v) && std::abs (v) <= 1.0e3f;
    if (!sound)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const ScratchFolder scratch;
    // Every extension that reaches a different reader: WAV (with the "clm " scan), AIFF, FLAC,
    // Ogg Vorbis and Surge.
    for (const char* extension : {"wav", "aif", "flac", "ogg", "wt"})
    {
        const auto file = scratch.file (extension);
        if (!file.replaceWithData (data, size) && size > 0)
            std::abort();
        check (Zarv::readWavetableFile (file));
    }
    return 0;
}
