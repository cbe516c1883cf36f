// For fuzz targets that read files: one temporary file that holds each input in turn.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdlib>

namespace ZarvFuzz
{
class InputFile
{
public:
    explicit InputFile (const char* extension)
        : temporary (extension)
    {
    }

    // The file now holding exactly these bytes (an empty input leaves no file).
    const juce::File& holding (const std::uint8_t* data, std::size_t size) const
    {
        if (!temporary.getFile().replaceWithData (data, size) && size > 0)
            std::abort(); // a run whose inputs never reach the reader finds nothing
        return temporary.getFile();
    }

private:
    juce::TemporaryFile temporary;
};

} // namespace ZarvFuzz
