// Reading Surge ".wt" wavetables: a 12-byte header and the waves' samples, 16-bit or float.
#pragma once

#include "engine/files/WavetableFile.h"

#include <cstdint>
#include <vector>

namespace Zarv
{
constexpr std::uint16_t kSurgeInt16Flag = 4;     // samples are 16-bit integers, else floats
constexpr std::uint16_t kSurgeFullRangeFlag = 8; // 16-bit samples scaled by 32768, else 16384

// The ".wt" branch of reading; the result carries no name.
WavetableImport readSurgeWavetable (const juce::File& file);

// count samples stored little-endian at data as the header's flags say; floats made sane.
std::vector<float> decodeSurgeSamples (const std::uint8_t* data, std::int64_t count, std::uint16_t flags);

} // namespace Zarv
