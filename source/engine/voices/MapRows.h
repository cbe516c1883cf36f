// The map rows an oscillator's partials read, kept while the partials' pitches and the reading stay put.
#pragma once

#include "engine/voices/ResynthesisKernels.h"

#include <cstring>
#include <vector>

namespace Zarv
{
// A held note reads the same rows cycle after cycle, and working a row out takes two divisions
// per partial; only the gains on those rows change as the note moves along the map. One store
// serves one set of partial numbers (the harmonics, or the noise partials): log2k must not change.
class MapRows
{
public:
    static constexpr int kMaxPartials = 1023;

    // Rows 1..count of the partials at log2Base + log2k[k], as mapRow gives them.
    const float* rowsFor (const RowReading& reading, float log2Base, const float* log2k, int count) noexcept
    {
        const auto same = [] (const auto& a, const auto& b) { return std::memcmp (&a, &b, sizeof a) == 0; };
        if (count > known || !same (reading.keytrack, heldReading.keytrack) ||
            !same (reading.log2Voice, heldReading.log2Voice) ||
            !same (reading.rowOffset, heldReading.rowOffset) || !same (log2Base, heldBase))
        {
            mapRows (reading, log2Base, log2k, count, rows.data());
            heldReading = reading;
            heldBase = log2Base;
            known = count;
        }
        return rows.data();
    }

    // Forgets the reading held, so the next request works its rows out afresh.
    void forget() noexcept
    {
        known = 0;
        heldReading = {};
        heldBase = 0.0f;
    }

private:
    std::vector<float> rows = std::vector<float> (kMaxPartials + 1, 0.0f);
    int known = 0; // rows 1..known hold the reading below
    RowReading heldReading{};
    float heldBase = 0.0f;
};

} // namespace Zarv
