// Single cycles and whole sounds analysed into spectral frames.
#pragma once

#include "engine/transform/SpectralFrame.h"

namespace Zarv
{
// count >= 1 samples of one cycle to a normalised frame of 512 floats.
void analyseCycle (const float* samples, int count, float* frame);

// The sound cut into cycles of frameLength (>= 1) samples, at most 256 evenly spread.
Wavetable analyseFrames (const std::vector<float>& sound, int frameLength);

} // namespace Zarv
