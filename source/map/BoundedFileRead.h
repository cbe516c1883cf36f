// Reading a whole outside file into memory, refusing one beyond a size limit before reading it.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace Zarv
{
// The file's bytes, or nothing when it is missing, a folder, empty, unreadable or larger than
// maxBytes (also when it grew past that while being read).
std::optional<juce::MemoryBlock> readBoundedFile (const juce::File& file, std::int64_t maxBytes);

} // namespace Zarv
