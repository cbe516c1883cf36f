// Where a save goes: the chosen file with the format's extension, never replacing a file unasked.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Zarv
{
// The chosen file with its extension replaced by (or given) `extension`. The chooser asked about
// replacing the file it was given, not this one: when that is another name and a file of it
// already exists, there is nothing (the caller must not replace it silently).
std::optional<juce::File> saveTargetFor (const juce::File& chosen, const juce::String& extension);

} // namespace Zarv
