/*
 * Edits spectral frames stored as one pair of floats per harmonic, harmonic k at entries 2(k-1)
 * and 2(k-1)+1, and whole tables of such frames laid back to back kFrameFloats apart, with a
 * parallel noise list. Harmonics strokes rescale magnitudes in place. Waveform strokes render a
 * 512-sample cycle with frameToWave512, overwrite samples, and analyse the cycle back with fft512.
 * Each table operation sizes the noise list first, so every frame index is also a valid noise
 * index.
 */
#include "editor/FrameEdits.h"

#include "engine/transform/Fft.h"
#include "engine/transform/FrameSynthesis.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace Zarv
{
namespace
{
constexpr int kCycleLength = 512;
constexpr int kAnalysedHarmonics = kCycleLength / 2 - 1; // the Nyquist bin is never used
constexpr float kWavePeakShare = 0.42f;                  // of the drawing area's height
constexpr float kHarmonicFloor = 0.02f;                  // the bottom strip of the area is silence
constexpr float kHarmonicSpan = 0.95f;
constexpr float kSmoothWidth = 12.0f; // harmonics from the first to where 0.607 remains
constexpr float kSilentMagnitude = 1.0e-9f;

float magnitude (const float* frame, int harmonic)
{
    // Harmonics count from 1, so harmonic 1 is the first pair.
    return std::hypot (frame[2 * (harmonic - 1)], frame[2 * (harmonic - 1) + 1]);
}

// Sets harmonic n to the level, keeping its phase; a silent harmonic becomes a sine.
void setHarmonicLevel (float* frame, int harmonic, float level)
{
    float& a = frame[2 * (harmonic - 1)];
    float& b = frame[2 * (harmonic - 1) + 1];
    const float m = std::hypot (a, b);
    // Below this threshold the pair has no usable phase, so the level goes wholly into the second
    // component, as sineFrame does.
    if (m > kSilentMagnitude)
    {
        a *= level / m;
        b *= level / m;
    }
    else
    {
        a = 0.0f;
        b = level;
    }
}

float cyclePeak (const std::array<float, kCycleLength>& cycle)
{
    float peak = 0.0f;
    for (const float sample : cycle)
        peak = std::max (peak, std::fabs (sample));
    // A silent cycle reports 1, so a stroke on it still maps the view to a non-zero range.
    return peak > 0.0f ? peak : 1.0f;
}

void analyseCycle512 (std::array<float, kCycleLength>& re, float* frame)
{
    std::array<float, kCycleLength> im{};
    fft512 (re.data(), im.data());
    for (int k = 1; k <= kAnalysedHarmonics; ++k)
    {
        // The 2/N scale turns a bin into the harmonic's amplitude: a peak-1 sine at bin 1 has
        // magnitude 256, and 2 × 256 / 512 = 1.
        frame[2 * (k - 1)] = 2.0f * re[size_t (k)] / float (kCycleLength);
        frame[2 * (k - 1) + 1] = 2.0f * im[size_t (k)] / float (kCycleLength);
    }
    // The frame's last pair is cleared outright, whatever the loop left there.
    frame[kFrameFloats - 2] = 0.0f;
    frame[kFrameFloats - 1] = 0.0f;
}

} // namespace

void sizeNoiseList (std::vector<float>& noise, int frames)
{
    // Negative counts give an empty list. resize keeps the existing entries and fills only the
    // added ones with 0.
    noise.resize (size_t (std::max (frames, 0)), 0.0f);
}

int stripFrame (int cell, int cells, int frames)
{
    if (cells < 2 || frames < 2)
        return 0;
    // With 8 cells and 20 frames, cell 3 shows round(19 × 3 / 7) = round(8.14) = frame 8. With
    // fewer than 2 cells or frames, every cell shows frame 0.
    return juce::roundToInt (double (frames - 1) * double (cell) / double (cells - 1));
}

int highlightedStripCell (int selected, int cells, int frames)
{
    int best = 0;
    // A strict comparison keeps the earlier cell when two cells are equally near.
    for (int i = 1; i < cells; ++i)
        if (std::abs (stripFrame (i, cells, frames) - selected) <
            std::abs (stripFrame (best, cells, frames) - selected))
            best = i;
    return best;
}

float largestHarmonic (const float* frame)
{
    float largest = 0.0f;
    for (int k = 1; k <= kHarmonics; ++k)
        largest = std::max (largest, magnitude (frame, k));
    return largest > 0.0f ? largest : 1.0f;
}

void drawHarmonicsStroke (float* frame, float ua, float va, float ub, float vb)
{
    const float loudest = largestHarmonic (frame);
    // Bars are picked by truncation: ua 0.1 gives bar 4 (harmonic 5), and ub 0.2 gives bar 9, so
    // harmonics 5 to 10 change. u = 1.0 gives bar 48, which the clamp on last keeps at harmonic
    // 48.
    const int ia = int (float (kDrawnHarmonics) * ua);
    const int ib = int (float (kDrawnHarmonics) * ub);
    const int first = std::min (ia, ib) + 1;
    const int last = std::min (std::max (ia, ib) + 1, kDrawnHarmonics);

    for (int n = first; n <= last; ++n)
    {
        // Bar index n - 1 runs from ia to ib, so v is interpolated linearly along the stroke.
        const float y = ia == ib ? vb : va + (vb - va) * float (n - 1 - ia) / float (ib - ia);
        // v = 0.5 gives (0.48) / 0.95 ≈ 0.505 of the loudest, v = 0 clamps to 1, and any v at or
        // below 0.02 from the bottom gives silence.
        const float level = juce::jlimit (0.0f, 1.0f, (1.0f - y - kHarmonicFloor) / kHarmonicSpan);
        // loudest is measured before any change, so every bar in one stroke uses the same
        // reference.
        setHarmonicLevel (frame, n, level * loudest);
    }
}

void drawWaveformStroke (float* frame, float ua, float va, float ub, float vb)
{
    auto cycle = frameToWave512 (frame);
    const float peak = cyclePeak (cycle);
    // Inverts the view mapping: y = 0.5 gives 0, and y = 0.08 gives the current peak.
    const auto sampleAt = [peak] (float y) { return (0.5f - y) / kWavePeakShare * peak; };

    // Sample positions are rounded: ua 0.25 gives round(127.75) = sample 128.
    const int ca = juce::roundToInt (float (kCycleLength - 1) * ua);
    const int cb = juce::roundToInt (float (kCycleLength - 1) * ub);
    if (ca == cb)
    {
        cycle[size_t (ca)] = sampleAt (vb);
    }
    else
    {
        for (int i = std::min (ca, cb); i <= std::max (ca, cb); ++i)
            cycle[size_t (i)] = sampleAt (va + (vb - va) * float (i - ca) / float (cb - ca));
    }
    // The analysis rewrites every harmonic's level and phase, not only those near the stroke.
    analyseCycle512 (cycle, frame);
}

void smoothFrame (float* frame)
{
    for (int k = 1; k <= kHarmonics; ++k)
    {
        const float d = float (k - 1) / kSmoothWidth;
        // Harmonic 1 keeps all of its level, harmonic 13 keeps exp(-0.5) ≈ 0.607, and harmonic 25
        // keeps exp(-2) ≈ 0.135.
        const float keep = std::exp (-0.5f * d * d);
        frame[2 * (k - 1)] *= keep;
        frame[2 * (k - 1) + 1] *= keep;
    }
}

void sineFrame (float* frame)
{
    std::fill (frame, frame + kFrameFloats, 0.0f);
    // The second component of harmonic 1, the same slot setHarmonicLevel fills for a silent
    // harmonic.
    frame[1] = 1.0f;
}

void copyFrameToAll (Wavetable& table, std::vector<float>& noise, int source)
{
    const int frames = frameCount (table);
    sizeNoiseList (noise, frames);
    // An out-of-range source still leaves the noise list sized, but changes no frame.
    if (source < 0 || source >= frames)
        return;
    const auto from = table.begin() + source * kFrameFloats;
    // The source is copied out first, because the loop also writes over the source's own slot.
    const SpectralFrame copy (from, from + kFrameFloats);
    for (int f = 0; f < frames; ++f)
    {
        std::copy (copy.begin(), copy.end(), table.begin() + f * kFrameFloats);
        // The write at f == source leaves noise[source] unchanged, so every frame receives the
        // same value.
        noise[size_t (f)] = noise[size_t (source)];
    }
}

bool morphToLast (Wavetable& table, std::vector<float>& noise, int source)
{
    const int frames = frameCount (table);
    sizeNoiseList (noise, frames);
    const int last = frames - 1;
    // At least one frame must lie strictly between: source = last - 1, source = last, or an empty
    // table all return false.
    if (source < 0 || last - source <= 1)
        return false;

    const float* from = table.data() + source * kFrameFloats;
    const float* to = table.data() + last * kFrameFloats;
    for (int j = source + 1; j < last; ++j)
    {
        // With source 2 and last 6, frame 3 gets t = 0.25 and frame 5 gets t = 0.75. Both pair
        // components are blended directly, not as magnitudes.
        const float t = float (j - source) / float (last - source);
        const float u = 1.0f - t;
        float* blended = table.data() + j * kFrameFloats;
        for (int i = 0; i < kFrameFloats; ++i)
            blended[i] = t * to[i] + u * from[i];
        noise[size_t (j)] = t * noise[size_t (last)] + u * noise[size_t (source)];
    }
    return true;
}

} // namespace Zarv
