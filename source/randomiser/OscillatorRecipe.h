// The random recipe for a new sound's three oscillators: sounds, morphs, tuning, levels and pans.
#pragma once

#include "randomiser/Draft.h"

namespace Zarv::Randomise
{
// Writes all thirty oscillator parameters and the three tables, table names and noise lists of
// the candidate for the character (Pluck to Evolving).
void randomiseOscillators (Draft& candidate, Character character, R& random);

// Replaces one oscillator's table with eight frames morphing through two or three catalogue
// waveforms, its noise list with their noise amounts, and its name with "Custom".
void morphTable (Draft& candidate, int oscillator, Character character, R& random);

// The whole oscillator part of another sound: the thirty parameters (read with `at`), the tables,
// their names and noise lists.
void copyOscillators (Draft& destination, const Draft& source);

} // namespace Zarv::Randomise
