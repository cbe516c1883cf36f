// One resynthesised stereo cycle, stored with a guard sample so interpolation never wraps.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace Zarv
{
struct CycleSlot
{
    static constexpr int kMaxLength = 2048;

    // A cycle of length N fills 0..N-1 and repeats index 0 at index N.
    std::vector<float> left = std::vector<float> (kMaxLength + 1, 0.0f);
    std::vector<float> right = std::vector<float> (kMaxLength + 1, 0.0f);
    int length = 0; // 0 = empty
    // A mono slot holds one cycle in left for both channels; right is left as it was. Each channel
    // plays the stored samples times its gain.
    bool mono = false;
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
};

// Everything a tonal cycle is computed from. Two cycles with the same inputs are the same samples,
// so a voice held past the end of its map reuses its cycle instead of computing it again.
struct CycleInputs
{
    bool valid = false; // false until a cycle is stored, and whenever the slot's content is undefined
    bool thru = false;
    std::int32_t harmonics = 0;
    std::int32_t length = 0;
    std::int32_t frame = 0;
    std::int32_t frames = 0;
    std::int32_t column0 = 0;
    std::int32_t column1 = 0;
    std::uint32_t tableRevision = 0;
    std::uint32_t mapRevision = 0;
    double frequency = 0.0;
    float frameFraction = 0.0f;
    float tonalWeight = 0.0f;
    float gainLeft = 0.0f;
    float gainRight = 0.0f;
    float columnFraction = 0.0f;
    float keytrack = 0.0f;
    float log2Voice = 0.0f;
    float rowOffset = 0.0f;
    float range = 0.0f;

    // Bit for bit, so that even the sign of a zero counts.
    bool sameAs (const CycleInputs& other) const noexcept
    {
        const auto same = [] (auto a, auto b) { return std::memcmp (&a, &b, sizeof a) == 0; };
        return valid && other.valid && thru == other.thru && harmonics == other.harmonics &&
               length == other.length && frame == other.frame && frames == other.frames &&
               column0 == other.column0 && column1 == other.column1 && tableRevision == other.tableRevision &&
               mapRevision == other.mapRevision && same (frequency, other.frequency) &&
               same (frameFraction, other.frameFraction) && same (tonalWeight, other.tonalWeight) &&
               same (gainLeft, other.gainLeft) && same (gainRight, other.gainRight) &&
               same (columnFraction, other.columnFraction) && same (keytrack, other.keytrack) &&
               same (log2Voice, other.log2Voice) && same (rowOffset, other.rowOffset) &&
               same (range, other.range);
    }
};

} // namespace Zarv
