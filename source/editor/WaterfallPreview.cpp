/*
 * Turns a wavetable into the oscillator panel's waterfall picture. makePreviewWaves tapers each
 * frame's harmonics and renders it as a 128-sample cycle at peak 1. renderWaterfall then blends
 * those cycles at up to 22 evenly spaced positions and draws them from back (t = 1) to front (t =
 * 0), filling beneath each line so nearer lines hide farther ones.
 */
#include "editor/WaterfallPreview.h"

#include "engine/transform/FrameSynthesis.h"

#include <algorithm>
#include <cmath>

namespace Zarv
{
namespace
{
constexpr int kChecksumStride = 7;
constexpr int kSoftenedHarmonics = 63; // what a 128-sample cycle can hold
constexpr float kSoftening = 64.0f;
constexpr int kMaxLines = 22;
constexpr int kLinesPerFrame = 3; // every third line sits on a frame and is drawn thicker
constexpr float kLineLeft = 6.0f;
constexpr float kLineShift = 0.3f * float (kPreviewAreaWidth); // rightwards from first to last
constexpr float kLineWidth = 135.0f;
constexpr float kWaveHeight = 0.17f; // of the area's height
constexpr float kLineRise = 0.5f;    // of the area's height, from first to last
constexpr float kBottomGap = 5.0f;
constexpr float kLineFade = 0.55f; // towards the ground at the back
const juce::Colour kPreviewGround{0xff121216};

// Each channel a third of the way from the oscillator colour to white.
juce::Colour strokeColour (juce::Colour oscillator)
{
    // Keeps two thirds of each channel's distance below 255: 0 becomes 85, and 255 stays 255.
    const auto lift = [] (juce::uint8 c)
    { return juce::uint8 (int (255.0f - float (255 - c) * 0.6666667f)); };
    return juce::Colour (lift (oscillator.getRed()), lift (oscillator.getGreen()),
                         lift (oscillator.getBlue()), oscillator.getAlpha());
}

} // namespace

double previewChecksum (const Wavetable& table)
{
    double sum = 0.0;
    // The weight i + 1 makes a value that moved to another index change the sum: entries 0 and 7
    // add 1·t[0] + 8·t[7].
    for (size_t i = 0; i < table.size(); i += kChecksumStride)
        sum += double (i + 1) * double (table[i]);
    return sum;
}

PreviewWaves makePreviewWaves (const Wavetable& table)
{
    const int frames = frameCount (table);
    PreviewWaves waves (size_t (frames), std::vector<float> (kPreviewWaveLength, 0.0f));
    std::vector<float> softened (kFrameFloats);
    for (int f = 0; f < frames; ++f)
    {
        std::fill (softened.begin(), softened.end(), 0.0f);
        const float* source = table.data() + f * kFrameFloats;
        for (int k = 1; k <= kSoftenedHarmonics; ++k)
        {
            // Taper sin(x)/x with x = πk/64: about 1 at k = 1, 0.64 at k = 32 and 0.016 at k = 63.
            // The pair at 2(k−1) and 2(k−1)+1 is scaled together as harmonic k, and everything
            // above 63 stays zero.
            const float x = 3.1415927f * float (k) / kSoftening;
            const float factor = std::sin (x) / x;
            softened[size_t (2 * (k - 1))] = source[2 * (k - 1)] * factor;
            softened[size_t (2 * (k - 1) + 1)] = source[2 * (k - 1) + 1] * factor;
        }
        const auto cycle = frameToWave128 (softened.data());
        float peak = 0.0f;
        for (const float s : cycle)
            peak = std::max (peak, std::fabs (s));
        auto& wave = waves[size_t (f)];
        for (size_t j = 0; j < cycle.size(); ++j)
            wave[j] = peak > 0.0f ? cycle[j] / peak : cycle[j];
    }
    return waves;
}

std::vector<float> interpolatedWave (const PreviewWaves& waves, float position)
{
    if (waves.empty() || waves[0].empty())
        return {};
    const int m = int (waves.size());
    const float q = juce::jlimit (0.0f, 1.0f, position) * float (m - 1);
    // Capping b at m − 2 lets position 1 reach the last frame through frac = 1. With 4 frames, 0.5
    // gives q = 1.5, half of frames 1 and 2; with one frame, both indices are 0 and frac is 0.
    const int b = std::max (0, std::min (int (q), m - 2));
    const float frac = m < 2 ? 0.0f : q - float (b);
    const auto& lower = waves[size_t (b)];
    const auto& upper = waves[size_t (std::min (m - 1, b + 1))];

    std::vector<float> wave (lower.size());
    for (size_t j = 0; j < wave.size(); ++j)
        wave[j] = lower[j] * (1.0f - frac) + upper[j] * frac;
    return wave;
}

juce::Path waterfallLine (const std::vector<float>& wave, float t, float areaHeight)
{
    juce::Path line;
    const int count = int (wave.size());
    const float x0 = kLineLeft + kLineShift * t;
    // The zero line: with height 100 at t = 0 it sits at 78, so ±1 reaches 61 and 95. At t = 1 it
    // is 50 higher and 63 further right.
    const float y0 = areaHeight - kWaveHeight * areaHeight - kBottomGap - kLineRise * areaHeight * t;
    for (int j = 0; j < count; ++j)
    {
        const float x = x0 + kLineWidth * float (j) / float (std::max (count - 1, 1));
        const float y = y0 - kWaveHeight * areaHeight * wave[size_t (j)];
        if (j == 0)
            line.startNewSubPath (x, y);
        else
            line.lineTo (x, y);
    }
    return line;
}

juce::Image renderWaterfall (const PreviewWaves& waves, int areaHeight, juce::Colour oscillator)
{
    juce::Image image (juce::Image::ARGB, kPreviewImageWidth, 2 * areaHeight, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    g.fillAll (kPreviewGround);
    if (waves.empty())
        return image;

    const float a = float (areaHeight);
    // Three lines per frame, at most 22. Any non-empty waves gives last ≥ 2, so t = e / last never
    // divides by zero.
    const int last = std::min (kLinesPerFrame * int (waves.size()), kMaxLines) - 1;
    const auto stroke = strokeColour (oscillator);
    for (int e = last; e >= 0; --e)
    {
        const float t = float (e) / float (last);
        const auto wave = interpolatedWave (waves, t);
        const auto line = waterfallLine (wave, t, a);

        // Each nearer line hides what lies behind it.
        auto body = line;
        const float x0 = kLineLeft + kLineShift * t;
        // Sits 3 below the lowest point a ±1 wave can reach, so the filled body covers the whole
        // line.
        const float base = a - kBottomGap - kLineRise * a * t + 3.0f;
        body.lineTo (x0 + kLineWidth, base);
        body.lineTo (x0, base);
        body.closeSubPath();
        g.setColour (kPreviewGround);
        g.fillPath (body);

        // The back line is 55% of the way to the ground colour; lines whose index is a multiple of
        // 3 are stroked at 1.3 instead of 0.8.
        g.setColour (stroke.interpolatedWith (kPreviewGround, kLineFade * t));
        g.strokePath (line, juce::PathStrokeType (e % kLinesPerFrame == 0 ? 1.3f : 0.8f));
    }
    return image;
}

} // namespace Zarv
