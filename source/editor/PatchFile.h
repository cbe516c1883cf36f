// Patch files: the processor's whole sound written as an XML document and read back.
#pragma once

#include "engine/processor/ZarvProcessor.h"

#include <cstdint>

namespace Zarv
{
constexpr const char* kPatchFileExtension = "zarv";
// A patch holds one map picture and three tables of at most 256 frames: a few megabytes of text.
constexpr std::int64_t kMaxPatchFileBytes = 32 * 1024 * 1024;

// Writes the processor's sound to exactly this file, named after the file and marked as a patch,
// through a temporary file that replaces it only when complete. Only when the file was written
// does the processor's patch name become the file's name; true then.
bool savePatchFile (ZarvProcessor& processor, const juce::File& file);

// The XML root of a patch file, or nothing when the file is missing, a folder, too large,
// unreadable, not the plain XML the framework writes, or its root is not the processor's state
// type. Only the checked text is parsed, never the file itself, so entities cannot reach other
// files.
std::unique_ptr<juce::XmlElement> readPatchXml (const juce::File& file, const juce::Identifier& stateType);

// Applies the patch in the file as the whole sound ("volume" included), its patch name the file's
// name; true then. Anything readPatchXml refuses leaves the sound as it was.
bool loadPatchFile (ZarvProcessor& processor, const juce::File& file);

} // namespace Zarv
