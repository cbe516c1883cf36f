// Smooth value noise over a shared 64 x 64 lattice, for generated maps and the Melt effect.
#pragma once

#include <functional>

namespace Zarv
{
// Three octaves of lattice noise in [0, 1); copies share one immutable table.
std::function<float (float x, float y)> valueNoise (unsigned seed);

} // namespace Zarv
