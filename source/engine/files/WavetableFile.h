// Reading wavetable files of every accepted kind into spectral wavetables.
// Room engine/files: wavetable file readers, period detection and the writer. May include
// engine/transform only.
#pragma once

#include "engine/transform/SpectralFrame.h"

#include <juce_core/juce_core.h>

namespace Zarv
{
// The result of reading a wavetable file.
struct WavetableImport
{
    Wavetable table;          // empty when reading failed
    juce::String name;        // the file's name without its extension
    juce::String description; // what the file was taken to be, for the status line
    juce::String error;       // empty on success, else the reason
};

// Reads a Surge ".wt" file (see SurgeWavetable.h) or any sound the framework's basic formats decode.
WavetableImport readWavetableFile (const juce::File& file);

// The frame size named after "<!>" in the first "clm " chunk of the file's first 64 KiB, else 0.
int readClmFrameSize (const juce::File& file);

// True for the extensions a dropped file may have: wav, wave, aif, aiff, flac and wt.
bool isWavetableFile (const juce::File& file);

// The status line after loading file into oscillator 0 (R), 1 (G) or 2 (B).
juce::String loadStatusText (const juce::File& file, int oscillator, const WavetableImport& result);

} // namespace Zarv
