// The fixed catalogue of single-cycle waveforms and the frames built from its entries.
#pragma once

#include "engine/sounds/HarmonicGenerators.h"

#include <array>

namespace Zarv
{
struct TableEntry
{
    enum Kind : int
    {
        Shape = 0,     // a drawn cycle, analysed into harmonics
        Harmonics = 1, // harmonic amplitudes in sine phase
        Noise = 2      // harmonic amplitudes with seeded random phases, played as noise
    };

    const char* name;     // shown in the wave editor's menu
    const char* category; // entries of one category are contiguous
    Kind kind;
    float p;                    // shape number or first generator parameter
    float p2;                   // second generator parameter, 0 when unused
    HarmonicGenerator harmonic; // null for Shape entries
    int count;                  // highest harmonic of a Harmonics entry; 0 means all 256
};

// Menus and the randomiser refer to entries by their index, so the order is fixed.
constexpr int kTableCatalogueSize = 73;

// Built on first use, read-only afterwards, safe to read from any thread.
const std::array<TableEntry, kTableCatalogueSize>& tableCatalogue();

// Overwrites the 512 floats at `frame` with the entry's frame, its cycle peaking at 1.
// Out-of-range indexes are clamped to the nearest entry; Noise entries still seed their phases
// from the index as given. Returns the frame's noise amount: 1 for Noise entries, else 0.
// Allocates (Shape entries): message thread only.
float libraryFrame (int index, float* frame);

} // namespace Zarv
