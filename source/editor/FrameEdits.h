// Hand edits of one spectral frame and of a whole table, as the wave editor applies them.
#pragma once

#include "engine/transform/SpectralFrame.h"

#include <vector>

namespace Zarv
{
// Cells of the wave editor's frame strip: at most this many frames are shown side by side.
constexpr int kStripCells = 8;
// Bars of the harmonics view: the harmonics a hand can reach.
constexpr int kDrawnHarmonics = 48;

// Grows or shrinks the noise list to one entry per frame; new entries play as pure tone.
void sizeNoiseList (std::vector<float>& noise, int frames);

// The frame shown by strip cell `cell` of `cells`, spread evenly from the first to the last.
int stripFrame (int cell, int cells, int frames);

// The first cell whose frame lies nearest to the selected one.
int highlightedStripCell (int selected, int cells, int frames);

// Largest harmonic magnitude of the frame, 1 when the frame is silent.
float largestHarmonic (const float* frame);

// A stroke segment in the harmonics view, both ends as fractions of the drawing area
// (u from the left, v from the top): sets the level of the harmonics it crosses, keeping
// their phases, relative to the frame's loudest harmonic.
void drawHarmonicsStroke (float* frame, float ua, float va, float ub, float vb);

// A stroke segment in the waveform view: sets the cycle's samples under it (the centre line is
// zero, 0.42 of the area's height its peak) and analyses the cycle back into harmonics.
void drawWaveformStroke (float* frame, float ua, float va, float ub, float vb);

// Softens the frame: harmonic k keeps exp(-0.5 ((k - 1) / 12)^2) of its level.
void smoothFrame (float* frame);

// One sine cycle of peak 1.
void sineFrame (float* frame);

// Every frame and noise amount becomes a copy of frame `source`'s. The noise list is sized.
void copyFrameToAll (Wavetable& table, std::vector<float>& noise, int source);

// Rebuilds the frames strictly between `source` and the last as a linear blend of the two,
// noise amounts included. False (nothing changed but the noise list's size) when no frame lies
// between them.
bool morphToLast (Wavetable& table, std::vector<float>& noise, int source);

} // namespace Zarv
