// The oscillator panel's preview of a wavetable: its frames as short cycles drawn one behind
// another, rendered once per table into a picture.
#pragma once

#include "engine/transform/SpectralFrame.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace Zarv
{
using PreviewWaves = std::vector<std::vector<float>>;

// Samples per previewed cycle, and the picture's width: twice the preview area's.
constexpr int kPreviewWaveLength = 128;
constexpr int kPreviewAreaWidth = 210;
constexpr int kPreviewImageWidth = 2 * kPreviewAreaWidth;

// A cheap fingerprint of the table (every seventh value, weighted by position), so the picture
// is rebuilt only when the table changed.
double previewChecksum (const Wavetable& table);

// One softened 128-sample cycle per frame, each at a peak of 1.
PreviewWaves makePreviewWaves (const Wavetable& table);

// The cycle at a position 0..1 of the table, blended between its two nearest frames.
std::vector<float> interpolatedWave (const PreviewWaves& waves, float position);

// The line of the cycle at table position t in a preview area of the given height: later
// frames sit further right and higher up.
juce::Path waterfallLine (const std::vector<float>& wave, float t, float areaHeight);

// The whole waterfall, back to front, in a picture of 420 by twice the area's height.
juce::Image renderWaterfall (const PreviewWaves& waves, int areaHeight, juce::Colour oscillator);

} // namespace Zarv
