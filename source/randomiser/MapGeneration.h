// Generated colour maps: per-channel brightness functions, their random makers and the whole map.
#pragma once

#include "map/MapImage.h"
#include "randomiser/Draft.h"

#include <functional>
#include <vector>

namespace Zarv::Randomise
{
// Brightness 0..1 of one channel at position x along the note (0..1), height v (0 at the bottom)
// and t seconds into the note.
using ChannelFunction = std::function<float (float x, float v, float t)>;

// Where a pitch ratio lands on the map. Absolute placement puts ratio p at p x 260 Hz (the
// map's 20 Hz .. 20 kHz scale); relative placement puts harmonic h of the played note at
// (log2 h + 1) / 10, as a key-tracked reading sees it.
struct PitchRows
{
    bool absolute = false;

    static PitchRows forKeytrack (float keytrack) { return {keytrack < 0.5f}; }
    float rowOf (float ratio) const;
};

// The low band that keeps a generated channel from vanishing: `value` wherever v < `height`.
struct MapFloor
{
    float value = 0.0f;
    float height = 0.0f;

    float below (float v) const { return v < height ? value : 0.0f; }
};

struct WobblyLine
{
    float offset = 0.0f; // height at x = 0
    float slope = 0.0f;  // height change over the whole note
    float phase = 0.0f;
    float rate = 1.0f; // whole wobble cycles along the note
    float gain = 1.0f;
    float width = 0.02f;
};

ChannelFunction decayingLowpass (float cut, float decay);
ChannelFunction decayingBand (float low, float high, float decay);
ChannelFunction sweepingLowpass (float finalCut, float initialCut, float timeConstant, float width,
                                 float decay);
ChannelFunction wobblyLines (MapFloor floor, std::vector<WobblyLine> lines, float depth);
ChannelFunction noiseCloud (MapFloor floor, float threshold, std::function<float (float, float)> noise,
                            float scaleX, float scaleV, float cut);
ChannelFunction harmonicComb (float spacing, float drift, MapFloor floor, float cut);
ChannelFunction pitchSweep (float duration, bool absolute, float start, float end, MapFloor floor,
                            float floorDecay);
// The function with its time axis sped up by `factor`.
ChannelFunction timeScaled (ChannelFunction function, float factor);
MapFunction combineChannels (ChannelFunction red, ChannelFunction green, ChannelFunction blue);

// Makers that draw the values of a channel function from the random source.
ChannelFunction makeWobblyLines (int count, float depth, MapFloor floor, PitchRows rows, R& random);
ChannelFunction makeNoiseCloud (MapFloor floor, PitchRows rows, R& random);
ChannelFunction makeHarmonicComb (MapFloor floor, PitchRows rows, R& random);

// One channel's function for the character; reads the candidate's "keytrack" (and "len" for the
// sweeps of evolving sounds).
ChannelFunction recipe (Character character, const Draft& candidate, R& random);

// Replaces the candidate's map by a new one for the character, over its "len" and "keytrack".
void genMap (Draft& candidate, Character character, R& random);

} // namespace Zarv::Randomise
