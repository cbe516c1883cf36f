// Where a save goes: the proposed file, and the chosen one with the format's extension, never
// replacing a file unasked.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Zarv
{
// Where every file chooser starts: the user's documents folder as the framework reports it.
juce::File documentsFolder();

// The file a save chooser proposes: this name, made legal for a file name, in the documents folder.
juce::File suggestedSaveFile (const juce::String& fileName);

// The chosen file with its extension replaced by (or given) `extension`. The chooser asked about
// replacing the file it was given, not this one: when that is another name and a file of it
// already exists, there is nothing (the caller must not replace it silently).
std::optional<juce::File> saveTargetFor (const juce::File& chosen, const juce::String& extension);

} // namespace Zarv
