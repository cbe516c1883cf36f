// The inner loops of cycle resynthesis, four partials at a time where the processor allows.
#pragma once

#include <cstdint>

namespace Zarv
{
// How a partial's log2 frequency y becomes a map row during one voice block:
// p = (y - log2 20)/10 + ((y - log2Voice + 1)/10 - (y - log2 20)/10) * keytrack + rowOffset.
struct RowReading
{
    float keytrack;
    float log2Voice;
    float rowOffset;
};

// Harmonics k = 1..count of the frame between frameA and frameB at t: a[k], b[k] and their
// magnitude[k] (outputs indexed from 1).
void interpolateFrame (const float* frameA, const float* frameB, float t, int count, float* a, float* b,
                       float* magnitude) noexcept;

// The map row, 0 .. 191, that a partial at log2 frequency y reads from (before interpolation).
float mapRow (const RowReading& reading, float y) noexcept;

// rows[k] = mapRow (reading, log2Base + log2k[k]) for k = 1..count.
void mapRows (const RowReading& reading, float log2Base, const float* log2k, int count, float* rows) noexcept;

// gains[k], k = 1..count, for partials on map rows rows[k], read from the column-interpolated rows
// rowGain[0..191] and interpolated between the two nearest rows.
void gainsAtRows (const float* rowGain, const float* rows, int count, float* gains) noexcept;

// Adds harmonics 1..count, each weighted by wT and its gain (gains below minGain count as 0)
// and panned by gL, gR, into an n-point spectrum whose transform is the left cycle in the real
// part and the right cycle in the imaginary part. Bins k and n - k must not overlap.
void packStereoHarmonics (const float* a, const float* b, const float* gains, int count, float minGain,
                          float wT, float gL, float gR, float* re, float* im, int n) noexcept;

// A stored cycle as playback reads it: 2^log2Length samples plus a guard sample per channel;
// left is null for an empty slot.
struct CycleView
{
    const float* left;
    const float* right;
    int log2Length;
};

// Adds count samples of the cross-fade from the fading-out to the fading-in cycle, both read at
// the same phase, into mixLeft/mixRight: (old * wOut[i] + new * wIn[i]) * level. The phase is a
// 64-bit fraction of a cycle (2^64 is one cycle), so it wraps by itself; it advances by step
// per sample.
void playCrossFade (const CycleView& fadingOut, const CycleView& fadingIn, std::uint64_t& phase,
                    std::uint64_t step, const float* wOut, const float* wIn, float level, float* mixLeft,
                    float* mixRight, int count) noexcept;

} // namespace Zarv
