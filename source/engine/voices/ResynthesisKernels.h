// The inner loops of cycle resynthesis, four partials at a time where the processor allows.
#pragma once

#include <array>
#include <cstddef>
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

// rowGain[r] for rows first..last: the gains dbTable gives the bytes of two neighbouring map
// columns (each a row per byte), interpolated at fraction between them.
void columnGains (const std::uint8_t* column0, const std::uint8_t* column1, const float* dbTable,
                  float fraction, int first, int last, float* rowGain) noexcept;

// rows[k] = mapRow (reading, log2Base + log2k[k]) for k = 1..count.
void mapRows (const RowReading& reading, float log2Base, const float* log2k, int count, float* rows) noexcept;

// gains[k], k = 1..count, for partials on map rows rows[k], read from the column-interpolated rows
// rowGain[0..191] and interpolated between the two nearest rows.
void gainsAtRows (const float* rowGain, const float* rows, int count, float* gains) noexcept;

// Writes harmonics 1..count into re[1..count] and im[1..count] as the spectrum of one cycle,
// a[k] - i b[k], each weighted by wT and its gain (gains below minGain count as 0).
void packHarmonics (const float* a, const float* b, const float* gains, int count, float minGain, float wT,
                    float* re, float* im) noexcept;

// Adds harmonics 1..count, each weighted by wT and its gain (gains below minGain count as 0)
// and panned by gL, gR, into an n-point spectrum whose transform is the left cycle in the real
// part and the right cycle in the imaginary part. Bins k and n - k must not overlap.
void packStereoHarmonics (const float* a, const float* b, const float* gains, int count, float minGain,
                          float wT, float gL, float gR, float* re, float* im, int n) noexcept;

// level[k], k = 1..count, of noise partials spaced by a power-of-two fraction inverseMult of the
// harmonics: the frame's magnitude between its harmonics (rising from 0 below the first, magnitude
// indexed from 1 with a 0 after the last harmonic) times amount and, when gains is not null, the
// partial's map gain. A partial that would not sound (no positive level, or a gain below minGain)
// gets the value skipped. Numbers the partials kept on the way: drawIndex[k] is how many of the
// partials below k are kept; returns how many are kept in all. Entry 0 of both is written too: a
// partial 0 that is skipped.
int noiseLevels (const float* magnitude, int count, float inverseMult, float amount, const float* gains,
                 float minGain, float skipped, float* level, std::int32_t* drawIndex) noexcept;

// cos and sin of 2 pi u for 24-bit numbers u, from a coarse and a fine table of 4096 entries
// each: exact to float rounding and far cheaper than the library calls.
struct UnitCircle
{
    static constexpr int kBits = 12;
    static constexpr int kSize = 1 << kBits;
    std::array<float, kSize> coarseCos{}, coarseSin{}, fineCos{}, fineSin{};

    UnitCircle();

    void cosSin (std::uint32_t bits24, float& c, float& s) const noexcept
    {
        const size_t hi = bits24 >> kBits;
        const size_t lo = bits24 & (kSize - 1);
        c = coarseCos[hi] * fineCos[lo] - coarseSin[hi] * fineSin[lo];
        s = coarseSin[hi] * fineCos[lo] + coarseCos[hi] * fineSin[lo];
    }
};

extern const UnitCircle unitCircle;

// Writes the next count states of the 32-bit xorshift generator (13, 17, 5) that follow state, in
// order, and returns the last (state itself when count is 0).
std::uint32_t drawRandom (std::uint32_t state, int count, std::uint32_t* draws) noexcept;

// Adds noise partials k = 1..count that are not skipped, each at level[k] with the random phases
// given by the low 24 bits of draws[2 j] (left) and draws[2 j + 1] (right), j = drawIndex[k],
// panned by gL, gR, into an n-point spectrum like packStereoHarmonics. Bins k and n - k must not
// overlap; draws must be readable at every index a skipped partial's j gives too.
void addNoisePartials (const float* level, const std::uint32_t* draws, const std::int32_t* drawIndex,
                       int count, float skipped, float gL, float gR, float* re, float* im, int n) noexcept;

// A stored cycle as playback reads it: 2^log2Length samples plus a guard sample per channel,
// each channel played times its gain; left is null for an empty slot. A cycle that is the same in
// both channels but for their gains is stored once: right is then left.
struct CycleView
{
    const float* left;
    const float* right;
    int log2Length;
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
};

// Adds count samples of the cross-fade from the fading-out to the fading-in cycle, both read at
// the same phase, into mixLeft/mixRight: (old * (wOut[i] * gain) + new * (wIn[i] * gain)) * level,
// with each cycle's gain for the channel (a gain of 1 leaves the weight as it is). The phase is a
// 64-bit fraction of a cycle (2^64 is one cycle), so it wraps by itself; it advances by step
// per sample.
void playCrossFade (const CycleView& fadingOut, const CycleView& fadingIn, std::uint64_t& phase,
                    std::uint64_t step, const float* wOut, const float* wIn, float level, float* mixLeft,
                    float* mixRight, int count) noexcept;

} // namespace Zarv
