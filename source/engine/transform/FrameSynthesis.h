// Spectral frame to single cycle, frame peak and the normalising frame builder.
#pragma once

#include "engine/transform/SpectralFrame.h"

#include <array>
#include <functional>
#include <utility>

namespace Zarv
{
// (a_k, b_k) of harmonic k = 1..256, called once per harmonic in increasing order.
using HarmonicFunction = std::function<std::pair<double, double> (int)>;

std::array<float, 128> frameToWave128 (const float* frame); // harmonics 1..63
std::array<float, 512> frameToWave512 (const float* frame); // harmonics 1..255

// Largest absolute sample of the frame's 1024-sample cycle (harmonics 1..256).
float framePeak (const float* frame);

// Evaluates the function for every harmonic and normalises the cycle to a peak of 1.
SpectralFrame buildFrame (const HarmonicFunction& harmonic);

} // namespace Zarv
