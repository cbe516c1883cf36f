// The engine's own copies of the channel maps and wavetables, and the map-byte gain table.
#include "engine/voices/Engine.h"

#include <algorithm>
#include <cmath>

namespace Zarv
{
namespace
{
constexpr double kSilentByteFraction = 0.012; // bytes 0..3 are silent
}

// Byte j gets gain 10^((j/255 - 1) * range / 20), so byte 255 is 0 dB and lower bytes fall
// linearly in dB toward -range. With range 48, byte 128 gives about -23.9 dB, a gain near 0.064.
void Engine::rebuildDbTable() noexcept
{
    for (int j = 0; j < int (dbTable.size()); ++j)
    {
        const double x = j / 255.0;
        dbTable[size_t (j)] = x < kSilentByteFraction
                                  ? 0.0f
                                  : float (std::pow (10.0, (x - 1.0) * double (settings.range) / 20.0));
    }
    // Computed cycles store this value in their inputs, so a table rebuilt for another range no
    // longer matches them.
    lastRange = settings.range;
}

void Engine::setMaps (const std::array<ChannelMap, kOscillators>& maps) noexcept
{
    // Bumped once per call, so cycles whose inputs carry the old map revision stop matching.
    ++mapRevision;
    for (int o = 0; o < kOscillators; ++o)
    {
        const auto& source = maps[size_t (o)];
        auto& map = channelMaps[size_t (o)];
        const size_t count = std::min (source.size(), map.size());
        std::copy_n (source.begin(), count, map.begin());
        std::fill (map.begin() + std::ptrdiff_t (count), map.end(), std::uint8_t (0));

        // columnMajorMaps must already hold rows × columns bytes per oscillator, because this loop
        // only writes into it.
        std::uint8_t* columns = columnMajorMaps[size_t (o)].data();
        for (int c = 0; c < kChannelMapColumns; ++c)
        {
            std::uint8_t largest = 0;
            for (int r = 0; r < kChannelMapRows; ++r)
            {
                const std::uint8_t byte = map[size_t (r * kChannelMapColumns + c)];
                columns[c * kChannelMapRows + r] = byte;
                largest = std::max (largest, byte);
            }
            // runOscillator reads the last column's peak to decide whether a Through-map voice
            // stays audible.
            columnMax[size_t (o)][size_t (c)] = float (largest);
        }
    }
}

void Engine::adoptTable (int oscillator, const Wavetable& table, const std::vector<float>& noise) noexcept
{
    if (oscillator < 0 || oscillator >= kOscillators)
        return;
    const size_t o = size_t (oscillator);
    ++tableRevision[o];
    const size_t n = table.size();
    // A partial frame is dropped, so 2.5 frames of floats give 2 frames.
    const int frames = n >= size_t (kTableFloats) ? kMaxFrames : int (n / size_t (kFrameFloats));
    std::copy_n (table.begin(), size_t (frames) * kFrameFloats, tables[o].begin());

    if (frames == 0)
    {
        frameCount[o] = 0; // the noise amounts stay as they were
        return;
    }
    // Missing noise amounts become zero, and entries past the new frame count keep their old
    // values.
    const size_t kept = std::min (noise.size(), size_t (frames));
    std::copy_n (noise.begin(), kept, frameNoise[o].begin());
    std::fill (frameNoise[o].begin() + std::ptrdiff_t (kept), frameNoise[o].begin() + frames, 0.0f);
    frameCount[o] = frames;
}

void Engine::adoptTables (const std::array<Wavetable, kOscillators>& pendingTables,
                          const std::array<std::vector<float>, kOscillators>& pendingNoise) noexcept
{
    for (int o = 0; o < kOscillators; ++o)
        adoptTable (o, pendingTables[size_t (o)], pendingNoise[size_t (o)]);
}

} // namespace Zarv
