// The nine named oscillator sounds built into the instrument, each an eight-frame wavetable.
// Room engine/sounds: built-in sounds, the waveform catalogue and its generators, the factory
// programs and their maps. May include engine/transform and map/.
#pragma once

#include "engine/transform/SpectralFrame.h"

#include <juce_core/juce_core.h>

namespace Zarv
{
constexpr int kBuiltInFrames = 8;

// "Classic", "Organ", "Vocal", "Sweep", "Hollow", "Stack", "Digital", "Noise", "Blank", in the
// order the oscillator panel lists them.
const juce::StringArray& builtInSoundNames();

// The named sound (exact, case-sensitive name); any other name gives "Classic". The same name
// always gives the same table. Every frame but those of "Noise" has a cycle peak of 1.
Wavetable makeTable (const juce::String& name);

} // namespace Zarv
