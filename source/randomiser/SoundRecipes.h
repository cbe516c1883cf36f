// The random recipes for a new sound's map parameters, envelopes, modulation and effects.
#pragma once

#include "randomiser/Draft.h"

namespace Zarv::Randomise
{
// Each overwrites its part's identifiers in the candidate for a resolved character (Pluck to
// Evolving).

// "len", "loopMode", "loopStart", "loopEnd", "keytrack", "range", "shift" and "width".
void randomiseMapParams (Draft& candidate, Character character, R& random);

// The amplitude and scan envelopes and "scanVel".
void randomiseEnvelopes (Draft& candidate, Character character, R& random);

// Mono and glide, velocity amounts and the LFO.
void randomiseModulation (Draft& candidate, Character character, R& random);

// Delay and reverb.
void randomiseEffects (Draft& candidate, Character character, R& random);

} // namespace Zarv::Randomise
