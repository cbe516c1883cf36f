/*
 * Generates the instrument's built-in oscillator wavetables, each eight frames of kFrameFloats
 * values laid end to end. Most sounds are recipes: a function of the frame index returns a
 * HarmonicFunction that gives a coefficient pair for harmonic k, and framesFrom turns each one
 * into a frame with buildFrame and appends it. Noise and Blank instead repeat a single frame eight
 * times. kSounds ties each name to its generator, builtInSoundNames lists those names once, and
 * makeTable finds a generator by name and builds a fresh table on every call.
 */
#include "engine/sounds/BuiltInSounds.h"

#include "engine/transform/FrameSynthesis.h"
#include "engine/transform/XorShift32.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace Zarv
{
namespace
{
constexpr double kTwoPi = 2.0 * 3.14159265358979323846;

using Harmonics = std::pair<double, double>;

bool isOdd (int k)
{
    return k % 2 != 0;
}

double sineOf (int k)
{
    return k == 1 ? 1.0 : 0.0;
}

double triangleOf (int k)
{
    if (!isOdd (k))
        return 0.0;
    // Only odd harmonics, falling as 1/k² with alternating sign because (k - 1) % 4 is 0 for k =
    // 1, 5, 9 and 2 for k = 3, 7, 11: k = 1 gives +1, k = 3 gives -1/9, k = 5 gives +1/25.
    return ((k - 1) % 4 == 0 ? 1.0 : -1.0) / (double (k) * k);
}

double sawOf (int k)
{
    return 1.0 / k;
}

double squareOf (int k)
{
    return isOdd (k) ? 1.0 / k : 0.0;
}

// A function of sine coefficients only.
HarmonicFunction sines (double (*of) (int))
{
    // The first value of each pair stays 0; `of` supplies only the second.
    return [of] (int k) { return Harmonics{0.0, of (k)}; };
}

HarmonicFunction sine()
{
    return sines (sineOf);
}

HarmonicFunction tri()
{
    return sines (triangleOf);
}

HarmonicFunction saw()
{
    return sines (sawOf);
}

HarmonicFunction square()
{
    return sines (squareOf);
}

HarmonicFunction pulse (double width)
{
    return [width] (int k)
    {
        // With width 0.25, harmonic 1 has angle π/2 and gives {1, 1}, while harmonic 4 has angle
        // 2π and gives about {0, 0}, so multiples of 1 / width drop out.
        const double angle = kTwoPi * k * width;
        return Harmonics{std::sin (angle) / k, (1.0 - std::cos (angle)) / k};
    };
}

// One table from eight frame recipes, frame index 0..7.
template<typename FrameFunction>
Wavetable framesFrom (FrameFunction harmonicsOfFrame)
{
    Wavetable table;
    table.reserve (size_t (kBuiltInFrames * kFrameFloats));
    // Calls the recipe once per frame in order 0..7, so frame i starts at i * kFrameFloats;
    // Digital depends on this order because its recipes share one generator.
    for (int i = 0; i < kBuiltInFrames; ++i)
    {
        const auto frame = buildFrame (harmonicsOfFrame (i));
        table.insert (table.end(), frame.begin(), frame.end());
    }
    return table;
}

Wavetable repeated (const SpectralFrame& frame)
{
    Wavetable table;
    table.reserve (size_t (kBuiltInFrames * kFrameFloats));
    for (int i = 0; i < kBuiltInFrames; ++i)
        table.insert (table.end(), frame.begin(), frame.end());
    return table;
}

Wavetable classic()
{
    return framesFrom (
        [] (int i) -> HarmonicFunction
        {
            switch (i)
            {
                case 0:
                    return sine();
                case 1:
                    return tri();
                case 2:
                    // Frame 2 blends 0.4 of a sawtooth with 0.6 of the triangle; even harmonics
                    // keep only the sawtooth part, so k = 2 gives 0.2.
                    return sines ([] (int k) { return 0.4 / k + 0.6 * triangleOf (k); });
                case 3:
                    return saw();
                case 4:
                    // Halfway between square and sawtooth: odd k gives 1/k, even k gives 0.5/k.
                    return sines ([] (int k) { return 0.5 * (squareOf (k) + 1.0 / k); });
                case 5:
                    return square();
                case 6:
                    return pulse (0.25);
                default:
                    // Frame 7, and any index past it, is a pulse of width 0.1.
                    return pulse (0.1);
            }
        });
}

// Drawbar settings 0..8 for harmonics 1, 2, 3, 4, 5, 6 and 8; each step below 8 is 3 dB less.
constexpr std::array<int, 7> kDrawbarHarmonics{1, 2, 3, 4, 5, 6, 8};
constexpr int kDrawbarSettings[kBuiltInFrames][7] = {
    {8, 0, 0, 0, 0, 0, 0}, {8, 8, 0, 0, 0, 0, 0}, {8, 6, 8, 0, 0, 0, 0}, {8, 8, 8, 8, 0, 0, 0},
    {8, 4, 6, 8, 4, 0, 4}, {6, 8, 8, 6, 4, 4, 6}, {8, 8, 8, 8, 8, 8, 8}, {4, 0, 8, 0, 6, 0, 8},
};

Wavetable organ()
{
    return framesFrom (
        [] (int i) -> HarmonicFunction
        {
            return [i] (int k)
            {
                // Level is 10^((3·setting − 24)/20): setting 8 gives 1 and setting 6 gives about
                // 0.5. A setting of 0, or a harmonic with no drawbar, gives 0.
                for (size_t bar = 0; bar < kDrawbarHarmonics.size(); ++bar)
                    if (kDrawbarHarmonics[bar] == k && kDrawbarSettings[i][bar] > 0)
                        return Harmonics{0.0,
                                         std::pow (10.0, (3.0 * kDrawbarSettings[i][bar] - 24.0) / 20.0)};
                return Harmonics{0.0, 0.0};
            };
        });
}

// Formant filters on a 130 Hz harmonic series, morphing through five vowels.
constexpr double kVowelFormantsHz[5][3] = {
    {730, 1090, 2440}, {530, 1840, 2480}, {270, 2290, 3010}, {570, 840, 2410}, {300, 870, 2240},
};
constexpr double kFormantLevels[3] = {1.0, 0.6, 0.3};
constexpr double kVocalFundamentalHz = 130.0;

Wavetable vocal()
{
    return framesFrom (
        [] (int i) -> HarmonicFunction
        {
            // Spreads frames 0..7 over the four glides between the five vowels. Frame 2 gives s ≈
            // 1.14, j = 1, t ≈ 0.14. Frame 7 gives s = 4, which the clamp to 3 turns into j = 3, t
            // = 1, so j + 1 never passes vowel 4.
            const double s = (double (i) / 7.0) * 4.0;
            const int j = std::min (int (std::floor (s)), 3);
            const double t = s - j;
            std::array<double, 3> formants{};
            for (size_t m = 0; m < 3; ++m)
                formants[m] =
                    kVowelFormantsHz[j][m] + t * (kVowelFormantsHz[j + 1][m] - kVowelFormantsHz[j][m]);

            return [formants] (int k)
            {
                const double hz = kVocalFundamentalHz * k;
                double amplitude = 0.0;
                for (size_t m = 0; m < 3; ++m)
                {
                    // Each formant is a resonance whose width in Hz grows with its centre. At 730
                    // Hz the width is 113.8 Hz, so harmonic 6 at 780 Hz gets d ≈ 0.44 and 1 / (1 +
                    // d²) ≈ 0.84 of that formant's level.
                    const double d = (hz - formants[m]) / (0.06 * formants[m] + 70.0);
                    amplitude += kFormantLevels[m] / (1.0 + d * d);
                }
                // The 1/sqrt(k) tilt makes high harmonics quieter than the formants alone would.
                return Harmonics{0.0, amplitude / std::sqrt (double (k))};
            };
        });
}

// A band 0.7 octave wide centred on harmonic 2^i, over a faint sawtooth.
Wavetable sweep()
{
    return framesFrom (
        [] (int i) -> HarmonicFunction
        {
            return [i] (int k)
            {
                // Frame i centres the band on harmonic 2^i. In frame 3, harmonic 16 is one octave
                // off, giving d ≈ 1.43, so the band adds exp(−2.04) ≈ 0.13 on top of the 0.12/16
                // sawtooth.
                const double octavesFromCentre = (std::log2 (double (k)) - i) / 0.7;
                return Harmonics{0.0, 0.12 / k + std::exp (-octavesFromCentre * octavesFromCentre)};
            };
        });
}

// Odd harmonics fade to 0.15 while even ones rise from nothing to full.
Wavetable hollow()
{
    return framesFrom (
        [] (int i) -> HarmonicFunction
        {
            const double x = i / 7.0;
            // Frame 0 (x = 0) has odd harmonics only, at 1/k. Frame 7 (x = 1) leaves odd ones at
            // 0.15/k and even ones at 1/k.
            return [x] (int k) { return Harmonics{0.0, (isOdd (k) ? 1.0 - 0.85 * x : x) / k}; };
        });
}

// Harmonics 1..2^i at 1/sqrt(k).
Wavetable stack()
{
    return framesFrom (
        [] (int i) -> HarmonicFunction
        {
            // Frame 0 keeps only the fundamental; frame 7 keeps harmonics 1 to 128.
            const int top = 1 << i;
            return [top] (int k) { return Harmonics{0.0, k <= top ? 1.0 / std::sqrt (double (k)) : 0.0}; };
        });
}

// Sparse random partials; one generator runs through all frames so each frame differs.
Wavetable digital()
{
    constexpr int kHighestRandomHarmonic = 64;
    constexpr double kPartialChance = 0.18;
    XorShift32 random{77}; // fixed seeds keep each table the same on every run and machine

    return framesFrom (
        [&random] (int) -> HarmonicFunction
        {
            return [&random] (int k)
            {
                // Harmonic 1 and harmonics above 64 take no draws. Every other harmonic takes one
                // draw to decide whether it is kept (below 0.18) and, if kept, a second draw for
                // its level, so frames differ as the shared generator advances.
                if (k == 1)
                    return Harmonics{0.0, 0.5};
                if (k > kHighestRandomHarmonic || random.nextUniform() >= kPartialChance)
                    return Harmonics{0.0, 0.0};
                return Harmonics{0.0, (random.nextUniform() + 0.3) / std::sqrt (double (k))};
            };
        });
}

// Random phases at 1/sqrt(k); scaled to a fixed level rather than to a peak of 1, since the
// engine plays this table as noise.
Wavetable noise()
{
    XorShift32 random{9};
    std::array<double, kFrameFloats> coefficients{};
    double sum = 0.0;
    for (int k = 1; k <= kHarmonics; ++k)
    {
        const double phase = kTwoPi * random.nextUniform();
        coefficients[size_t (2 * (k - 1))] = std::cos (phase) / std::sqrt (double (k));
        coefficients[size_t (2 * (k - 1) + 1)] = std::sin (phase) / std::sqrt (double (k));
        sum += 0.5 / k;
    }

    // Each partial has amplitude 1/sqrt(k) and so a mean square of 0.5/k. Dividing by the square
    // root of their total gives the whole frame an RMS of 0.3 instead of a fixed peak.
    const double scale = 0.3 / std::sqrt (sum);
    SpectralFrame frame (kFrameFloats);
    std::transform (coefficients.begin(), coefficients.end(), frame.begin(),
                    [scale] (double value) { return float (value * scale); });
    return repeated (frame);
}

Wavetable blank()
{
    // One pure sine frame, repeated eight times.
    return repeated (buildFrame (sine()));
}

struct BuiltInSound
{
    const char* name;
    Wavetable (*make)();
};

// In the order the oscillator panel lists them; the first is also the fall-back.
constexpr BuiltInSound kSounds[] = {
    {"Classic", classic}, {"Organ", organ},     {"Vocal", vocal}, {"Sweep", sweep}, {"Hollow", hollow},
    {"Stack", stack},     {"Digital", digital}, {"Noise", noise}, {"Blank", blank},
};

} // namespace

const juce::StringArray& builtInSoundNames()
{
    // Built once on the first call and kept for the program's life; later calls return the same
    // list.
    static const juce::StringArray names = []
    {
        juce::StringArray list;
        for (const auto& sound : kSounds)
            list.add (sound.name);
        return list;
    }();
    return names;
}

Wavetable makeTable (const juce::String& name)
{
    for (const auto& sound : kSounds)
        if (name == sound.name)
            return sound.make();
    // Any name not matched exactly, including an empty one, gets the Classic table, which is also
    // kSounds' first entry.
    return classic();
}

} // namespace Zarv
