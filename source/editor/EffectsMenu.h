// The map effects menu: one submenu per catalogue category, in catalogue order.
#pragma once

#include "map/EffectCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace Zarv
{
// Item ids are catalogue positions plus one, so a dismissed menu (result 0) names no effect.
juce::PopupMenu makeEffectsMenu (const std::vector<EffectInfo>& catalogue);

} // namespace Zarv
