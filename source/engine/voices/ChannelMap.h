// One colour channel of the map reduced for the engine: 192 pitch rows of 256 time columns.
#pragma once

#include <cstdint>
#include <vector>

namespace Zarv
{
constexpr int kChannelMapRows = 192;    // row 0 is the lowest pitch
constexpr int kChannelMapColumns = 256; // column 0 is the start of the note
constexpr int kChannelMapBytes = kChannelMapRows * kChannelMapColumns;

// Row-major: byte (row, column) at row * 256 + column; always kChannelMapBytes long.
using ChannelMap = std::vector<std::uint8_t>;

} // namespace Zarv
