// Moving paint that is already on the colour map: the smudge tool's Oil, Water and Blur dabs.
#pragma once

#include "map/MapImage.h"

#include <array>
#include <vector>

namespace Zarv
{
constexpr int kSmudgeOil = 0;   // drags the paint the stroke picked up at the press
constexpr int kSmudgeWater = 1; // pushes the paint along and lets it bleed, with a wobble
constexpr int kSmudgeBlur = 2;  // local average

// The smallest radius a stroke starts with, so a smudge always reaches its neighbours.
constexpr float kMinSmudgeRadius = 1.5f;
// Past this radius every dab on the map already covers the whole map, so a stroke's box and
// paint load need grow no further.
constexpr float kMaxSmudgeRadius = 512.0f;

// The state of one smudge stroke, from the press to the release of the mouse button.
struct SmudgeState
{
    int mode = kSmudgeOil;
    float radiusX = kMinSmudgeRadius; // map pixels
    float radiusY = kMinSmudgeRadius;
    float softness = 0.5f;          // as for the brush, with a smoothstep fall-off
    float strength = 1.0f;          // 0..1
    std::array<float, 2> lastPos{}; // previous dab, kept by the caller to space the dabs
    float travelled = 0.0f;         // path length so far in Water and Blur modes
    int boxWidth = 0;               // the pixels a dab visits: 2 * ceil(radius) + 1 each way
    int boxHeight = 0;
    std::vector<float> carried;  // Oil's load: boxWidth x boxHeight colours of 3 floats (0..255)
    std::vector<float> snapshot; // working copy of the map around a Water or Blur dab
};

// Starts a stroke at the press point (x, y): the caller has set mode, radii, softness and
// strength. Radii are kept within kMinSmudgeRadius..kMaxSmudgeRadius, the box is sized from
// them, the load is filled with the colours under the box (positions outside the map take the
// nearest edge pixel), travelled restarts at 0 and lastPos is the press point. A Blur stroke
// blurs the press point at once.
void beginSmudgeStroke (SmudgeState& state, MapImage& map, float x, float y);

// Applies one dab centred at (x, y) after a movement of (dx, dy) since the previous one, and
// updates the state; touches only pixels inside the map.
void smudgeDab (SmudgeState& state, MapImage& map, float x, float y, float dx, float dy);

} // namespace Zarv
