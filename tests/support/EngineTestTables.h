// Small wavetables, maps and measurements shared by the engine's tests.
#pragma once

#include "engine/transform/SpectralFrame.h"
#include "engine/voices/ChannelMap.h"
#include "engine/voices/Engine.h"

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace Zarv::Testing
{
// Frames of a sawtooth-like spectrum, b_k = scale / k; frame f is scaled by (f + 1) so that
// frames can be told apart.
inline Wavetable sawTable (int frames = 1)
{
    Wavetable table (size_t (frames) * kFrameFloats, 0.0f);
    for (int f = 0; f < frames; ++f)
        for (int k = 1; k <= kHarmonics; ++k)
            table[size_t (f * kFrameFloats + 2 * (k - 1) + 1)] = float (f + 1) / float (k);
    return table;
}

inline std::array<ChannelMap, 3> uniformMaps (std::uint8_t value)
{
    return {ChannelMap (kChannelMapBytes, value), ChannelMap (kChannelMapBytes, value),
            ChannelMap (kChannelMapBytes, value)};
}

// The same table and map for all three oscillators; only oscillator R plays.
inline void loadEngine (Engine& engine, double sampleRate, const Wavetable& table,
                        std::uint8_t mapValue = 255)
{
    engine.prepare (sampleRate);
    engine.adoptTables ({table, table, table}, {});
    engine.setMaps (uniformMaps (mapValue));
}

// What a slot plays in one channel: its stored samples (a mono slot's are in left) times the
// channel's gain, guard sample included.
inline std::vector<float> playedChannel (const CycleSlot& slot, bool leftChannel)
{
    const auto& stored = leftChannel || slot.mono ? slot.left : slot.right;
    const float gain = leftChannel ? slot.gainLeft : slot.gainRight;
    std::vector<float> played (stored);
    for (auto& sample : played)
        sample *= gain;
    return played;
}

// Amplitude of harmonic k in one cycle of n samples (a plain DFT in double).
inline double harmonicAmplitude (const std::vector<float>& cycle, int n, int k)
{
    std::complex<double> sum;
    for (int i = 0; i < n; ++i)
        sum += double (cycle[size_t (i)]) * std::polar (1.0, -2.0 * M_PI * k * i / n);
    return 2.0 * std::abs (sum) / n;
}

inline void renderSamples (Engine& engine, int n)
{
    std::vector<float> left (size_t (n), 0.0f), right (size_t (n), 0.0f);
    engine.render (left.data(), right.data(), n);
}

} // namespace Zarv::Testing
