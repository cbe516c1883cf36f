// The effect routines by name, as the dispatcher looks them up.
#pragma once

#include "map/EffectHelpers.h"

#include <vector>

namespace Zarv
{
using EffectRoutine = void (*) (EffectContext&);

struct NamedEffectRoutine
{
    const char* name;
    EffectRoutine run;
};

// Twirl ... Fade out: effects that move pixels around the focus or along time.
const std::vector<NamedEffectRoutine>& warpAndTimeRoutines();

// Blur ... Clear: effects on brightness and outlines, between channels, and on the whole map.
const std::vector<NamedEffectRoutine>& shapeColourAndMapRoutines();

} // namespace Zarv
