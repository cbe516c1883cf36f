// log2 of the harmonic numbers, shared by every oscillator's map reading.
#pragma once

#include <array>

namespace Zarv
{
// Entry 0 is 0; entry i is log2(i) for i = 1..256. Built at program start, read-only afterwards.
extern const std::array<float, 257> log2Table;

} // namespace Zarv
