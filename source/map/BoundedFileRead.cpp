#include "map/BoundedFileRead.h"

namespace Zarv
{
std::optional<juce::MemoryBlock> readBoundedFile (const juce::File& file, std::int64_t maxBytes)
{
    if (!file.existsAsFile())
        return std::nullopt;
    const auto size = file.getSize();
    if (size <= 0 || size > maxBytes)
        return std::nullopt;

    juce::FileInputStream in (file);
    if (!in.openedOk())
        return std::nullopt;
    // One byte more than allowed tells a file that grew since its size was read.
    juce::MemoryBlock bytes;
    const auto read = in.readIntoMemoryBlock (bytes, static_cast<juce::pointer_sized_int> (maxBytes + 1));
    if (read == 0 || std::int64_t (read) > maxBytes)
        return std::nullopt;
    return bytes;
}

} // namespace Zarv
