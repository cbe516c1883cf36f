/*
 * Holds the fixed table of waveform entries and turns any entry into a frame of 256 cosine/sine
 * harmonic pairs whose peak is scaled to 1. libraryFrame clamps the index, zeroes the frame and
 * dispatches on the entry's kind. Noise entries take generator amplitudes with phases from an
 * index-seeded XorShift32. Harmonics entries take generator values as sine coefficients, apart
 * from pulses, which get their own phase layout. Shape entries are drawn as one cycle in the time
 * domain and analysed with fft2048, every path ends in the same normalisation, and the table
 * itself is a function-local static built once.
 */
#include "engine/sounds/TableCatalogue.h"

#include "engine/transform/Fft.h"
#include "engine/transform/FrameSynthesis.h"
#include "engine/transform/SpectralFrame.h"
#include "engine/transform/XorShift32.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Zarv
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;
// Frames whose peak is at or below this are left unscaled, so a silent frame is never divided by
// zero or by a tiny peak.
constexpr float kSilentPeak = 1e-9f;

// Shape cycles are drawn at the largest FFT size, so 256 harmonics come out cleanly.
constexpr int kShapeCycleLength = 2048;

// Index 0 gets seed 17 rather than 0, and consecutive indexes get seeds 7919 apart; index 3, for
// example, gives 23774.
constexpr std::uint32_t kNoiseSeedStep = 7919u;
constexpr std::uint32_t kNoiseSeedOffset = 17u;

constexpr auto kShapeKind = TableEntry::Shape;
constexpr auto kHarmonicsKind = TableEntry::Harmonics;
constexpr auto kNoiseKind = TableEntry::Noise;

// Each category string is shared by all the rows of that category, and the rows of a category are
// kept next to each other.
constexpr const char* kBasic = "Basic";
constexpr const char* kShapedSines = "Shaped sines";
constexpr const char* kQvEight = "QV waves, 8 harmonics";
constexpr const char* kQvFull = "QV waves, full";
constexpr const char* kSeries = "Harmonic series";
constexpr const char* kFormants = "Formants";
constexpr const char* kNoiseCategory = "Noise";

// Rows are listed in index order. The braced list must hold exactly kTableCatalogueSize rows: more
// fails to compile, and fewer would leave trailing entries value-initialised with null names and
// generators. A count outside 1..256 means all 256 harmonics, while "Odd flat 9" keeps only
// harmonics 1 to 9.
std::array<TableEntry, kTableCatalogueSize> makeCatalogue()
{
    // clang-format off
    return {{
        { "Sine",                kBasic,         kShapeKind,     0.0f,  0.0f,  nullptr,        0 },
        { "Triangle",            kBasic,         kHarmonicsKind, 6.0f,  0.0f,  shapeHarmonics, 0 },
        { "Saw",                 kBasic,         kHarmonicsKind, 1.0f,  0.0f,  shapeHarmonics, 0 },
        { "Square",              kBasic,         kHarmonicsKind, 5.0f,  0.0f,  shapeHarmonics, 0 },
        { "Pulse 25%",           kBasic,         kHarmonicsKind, 0.25f, 0.0f,  pulseHarmonics, 0 },
        { "Pulse 10%",           kBasic,         kHarmonicsKind, 0.1f,  0.0f,  pulseHarmonics, 0 },
        { "Pulse 5%",            kBasic,         kHarmonicsKind, 0.05f, 0.0f,  pulseHarmonics, 0 },

        { "Peaked sine",         kShapedSines,   kShapeKind,     1.0f,  0.0f,  nullptr,        0 },
        { "Half sine",           kShapedSines,   kShapeKind,     2.0f,  0.0f,  nullptr,        0 },
        { "Half peaked",         kShapedSines,   kShapeKind,     3.0f,  0.0f,  nullptr,        0 },
        { "Double sine",         kShapedSines,   kShapeKind,     4.0f,  0.0f,  nullptr,        0 },
        { "Double peaked",       kShapedSines,   kShapeKind,     5.0f,  0.0f,  nullptr,        0 },
        { "Double rectified",    kShapedSines,   kShapeKind,     6.0f,  0.0f,  nullptr,        0 },
        { "Double rect. peaked", kShapedSines,   kShapeKind,     7.0f,  0.0f,  nullptr,        0 },

        { "QV8 Saw",             kQvEight,       kHarmonicsKind, 1.0f,  0.0f,  shapeHarmonics, 8 },
        { "QV8 Ramp",            kQvEight,       kHarmonicsKind, 2.0f,  0.0f,  shapeHarmonics, 8 },
        { "QV8 Soft Ramp",       kQvEight,       kHarmonicsKind, 3.0f,  0.0f,  shapeHarmonics, 8 },
        { "QV8 Peak Ramp",       kQvEight,       kHarmonicsKind, 4.0f,  0.0f,  shapeHarmonics, 8 },
        { "QV8 Square",          kQvEight,       kHarmonicsKind, 5.0f,  0.0f,  shapeHarmonics, 8 },
        { "QV8 Triangle",        kQvEight,       kHarmonicsKind, 6.0f,  0.0f,  shapeHarmonics, 8 },
        { "QV8 Peak",            kQvEight,       kHarmonicsKind, 7.0f,  0.0f,  shapeHarmonics, 8 },
        { "QV8 Octava",          kQvEight,       kHarmonicsKind, 8.0f,  0.0f,  shapeHarmonics, 8 },
        { "QV8 Cluster 1",       kQvEight,       kHarmonicsKind, 9.0f,  0.0f,  shapeHarmonics, 8 },
        { "QV8 Cluster 2",       kQvEight,       kHarmonicsKind, 10.0f, 0.0f,  shapeHarmonics, 8 },

        { "QV Saw",              kQvFull,        kHarmonicsKind, 1.0f,  0.0f,  shapeHarmonics, 0 },
        { "QV Ramp",             kQvFull,        kHarmonicsKind, 2.0f,  0.0f,  shapeHarmonics, 0 },
        { "QV Soft Ramp",        kQvFull,        kHarmonicsKind, 3.0f,  0.0f,  shapeHarmonics, 0 },
        { "QV Peak Ramp",        kQvFull,        kHarmonicsKind, 4.0f,  0.0f,  shapeHarmonics, 0 },
        { "QV Square",           kQvFull,        kHarmonicsKind, 5.0f,  0.0f,  shapeHarmonics, 0 },
        { "QV Triangle",         kQvFull,        kHarmonicsKind, 6.0f,  0.0f,  shapeHarmonics, 0 },
        { "QV Peak",             kQvFull,        kHarmonicsKind, 7.0f,  0.0f,  shapeHarmonics, 0 },
        { "QV Octava",           kQvFull,        kHarmonicsKind, 8.0f,  0.0f,  shapeHarmonics, 0 },
        { "QV Cluster 1",        kQvFull,        kHarmonicsKind, 9.0f,  0.0f,  shapeHarmonics, 0 },
        { "QV Cluster 2",        kQvFull,        kHarmonicsKind, 10.0f, 0.0f,  shapeHarmonics, 0 },

        { "All bright",          kSeries,        kHarmonicsKind, 0.5f,  0.0f,  powerAll,       64 },
        { "All 1/n",             kSeries,        kHarmonicsKind, 1.0f,  0.0f,  powerAll,       0 },
        { "All soft",            kSeries,        kHarmonicsKind, 2.0f,  0.0f,  powerAll,       0 },
        { "All flat 16",         kSeries,        kHarmonicsKind, 0.0f,  0.0f,  powerAll,       16 },
        { "Odd bright",          kSeries,        kHarmonicsKind, 0.5f,  0.0f,  powerOdd,       63 },
        { "Odd 1/n",             kSeries,        kHarmonicsKind, 1.0f,  0.0f,  powerOdd,       0 },
        { "Odd soft",            kSeries,        kHarmonicsKind, 2.0f,  0.0f,  powerOdd,       0 },
        { "Odd flat 9",          kSeries,        kHarmonicsKind, 0.0f,  0.0f,  powerOdd,       9 },
        { "Even",                kSeries,        kHarmonicsKind, 0.0f,  0.0f,  evenOnly,       0 },
        { "Organ 8' 4' 2'",      kSeries,        kHarmonicsKind, 0.0f,  0.0f,  organ,          0 },
        { "Organ full",          kSeries,        kHarmonicsKind, 1.0f,  0.0f,  organ,          0 },

        { "Formant 2",           kFormants,      kHarmonicsKind, 2.0f,  0.0f,  formant,        0 },
        { "Formant 3",           kFormants,      kHarmonicsKind, 3.0f,  0.0f,  formant,        0 },
        { "Formant 4",           kFormants,      kHarmonicsKind, 4.0f,  0.0f,  formant,        0 },
        { "Formant 5",           kFormants,      kHarmonicsKind, 5.0f,  0.0f,  formant,        0 },
        { "Formant 6",           kFormants,      kHarmonicsKind, 6.0f,  0.0f,  formant,        0 },
        { "Formant 8",           kFormants,      kHarmonicsKind, 8.0f,  0.0f,  formant,        0 },
        { "Formant 11",          kFormants,      kHarmonicsKind, 11.0f, 0.0f,  formant,        0 },
        { "Formant 15",          kFormants,      kHarmonicsKind, 15.0f, 0.0f,  formant,        0 },
        { "Formant 20",          kFormants,      kHarmonicsKind, 20.0f, 0.0f,  formant,        0 },
        { "Resonant 4",          kFormants,      kHarmonicsKind, 4.0f,  0.0f,  resonant,       0 },
        { "Resonant 8",          kFormants,      kHarmonicsKind, 8.0f,  0.0f,  resonant,       0 },
        { "Resonant 16",         kFormants,      kHarmonicsKind, 16.0f, 0.0f,  resonant,       0 },
        { "Resonant 32",         kFormants,      kHarmonicsKind, 32.0f, 0.0f,  resonant,       0 },
        { "Vowel A",             kFormants,      kHarmonicsKind, 7.0f,  11.0f, vowel,          0 },
        { "Vowel E",             kFormants,      kHarmonicsKind, 4.0f,  19.0f, vowel,          0 },
        { "Vowel I",             kFormants,      kHarmonicsKind, 2.0f,  24.0f, vowel,          0 },
        { "Vowel O",             kFormants,      kHarmonicsKind, 3.0f,  8.0f,  vowel,          0 },
        { "Vowel U",             kFormants,      kHarmonicsKind, 3.0f,  6.0f,  vowel,          0 },

        { "White noise",         kNoiseCategory, kNoiseKind,     0.0f,  0.0f,  whiteNoise,     0 },
        { "Pink noise",          kNoiseCategory, kNoiseKind,     0.0f,  0.0f,  pinkNoise,      0 },
        { "Brown noise",         kNoiseCategory, kNoiseKind,     0.0f,  0.0f,  brownNoise,     0 },
        { "Rumble",              kNoiseCategory, kNoiseKind,     0.0f,  0.0f,  rumbleNoise,    0 },
        { "Bright noise",        kNoiseCategory, kNoiseKind,     0.0f,  0.0f,  brightNoise,    0 },
        { "Breath",              kNoiseCategory, kNoiseKind,     0.0f,  0.0f,  breathNoise,    0 },
        { "Low band noise",      kNoiseCategory, kNoiseKind,     1.5f,  0.8f,  bandNoise,      0 },
        { "Mid band noise",      kNoiseCategory, kNoiseKind,     3.5f,  0.8f,  bandNoise,      0 },
        { "High band noise",     kNoiseCategory, kNoiseKind,     5.5f,  0.9f,  bandNoise,      0 },
        { "Grit",                kNoiseCategory, kNoiseKind,     0.0f,  0.0f,  gritNoise,      0 },
    }};
    // clang-format on
}

// Harmonic n (1-based) takes floats 2(n−1) and 2(n−1)+1, cosine then sine: n = 1 writes
// frame[0..1] and n = 256 writes frame[510..511], so n must lie in 1..256.
void setHarmonic (float* frame, int n, double cosine, double sine)
{
    frame[2 * (n - 1)] = float (cosine);
    frame[2 * (n - 1) + 1] = float (sine);
}

// Noise entries: the generator's amplitudes with random phases seeded from the index, so an
// index always gives the same frame. Unsigned arithmetic: any int index makes a valid seed.
void fillNoise (const TableEntry& entry, int seedIndex, float* frame)
{
    // Seeded from the raw index, not the clamped one, so index 80 reads the last entry but with a
    // seed of its own.
    XorShift32 random{std::uint32_t (seedIndex) * kNoiseSeedStep + kNoiseSeedOffset};
    for (int n = 1; n <= kHarmonics; ++n)
    {
        // Every harmonic draws exactly one phase in order, whatever the entry's count, so changing
        // this loop changes every later phase for a given seed.
        const double amplitude = entry.harmonic (n, entry.p, entry.p2);
        const double phase = random.nextUniform() * kTwoPi;
        // Splitting the amplitude into cosine and sine this way keeps each harmonic's magnitude
        // equal to the generator's amplitude, whatever its phase.
        setHarmonic (frame, n, amplitude * std::cos (phase), amplitude * std::sin (phase));
    }
}

// A pulse of duty p rising at the cycle's start: the difference of two saws p apart.
void fillPulse (double duty, int topHarmonic, float* frame)
{
    // For a pulse high over [0, duty), the cosine term is sin(2πnd)/n and the sine term (1 −
    // cos(2πnd))/n, up to a common scale that normalisation removes. For example, duty 0.25 at n =
    // 2 gives cosine 0 and sine 1.
    for (int n = 1; n <= topHarmonic; ++n)
    {
        const double angle = kTwoPi * n * duty;
        setHarmonic (frame, n, std::sin (angle) / n, (1.0 - std::cos (angle)) / n);
    }
}

void fillHarmonics (const TableEntry& entry, float* frame)
{
    // A count of 0 or anything above 256 means all harmonics; the harmonics above topHarmonic keep
    // the zeros libraryFrame wrote first.
    const int topHarmonic = entry.count >= 1 && entry.count <= kHarmonics ? entry.count : kHarmonics;
    // Pulses are recognised by the generator's address, and p is then used as the duty, so
    // pulseHarmonics itself is never called on this path.
    if (entry.harmonic == pulseHarmonics)
    {
        fillPulse (entry.p, topHarmonic, frame);
        return;
    }
    // Every harmonic waveform is built in sine phase.
    for (int n = 1; n <= topHarmonic; ++n)
        setHarmonic (frame, n, 0.0, entry.harmonic (n, entry.p, entry.p2));
}

// The drawn cycles, numbered by the Shape entries' first parameter; any other number is a sine.
enum DrawnShape
{
    PeakedSine = 1,
    HalfSine,
    HalfPeaked,
    DoubleSine,
    DoublePeaked,
    DoubleRectified,
    DoubleRectifiedPeaked
};

// Drawn in float arithmetic at t = i / 2048; the doubled shapes fill the first half cycle only.
float shapeSample (int shape, float t)
{
    constexpr float kTwoPiFloat = 6.2831855f;
    const float once = std::sin (kTwoPiFloat * t);
    // twice runs two full cycles over t in [0, 1), so the doubled shapes keep exactly one whole
    // sine cycle in the first half of the table and silence after it.
    const bool firstHalf = t < 0.5f;
    const float twice = std::sin (kTwoPiFloat * (2.0f * t));
    switch (shape)
    {
        case PeakedSine:
            // |s|·s squares the level but keeps the sign: 0.5 gives 0.25 and −0.5 gives −0.25.
            return std::fabs (once) * once;
        case HalfSine:
            return once > 0.0f ? once : 0.0f;
        case HalfPeaked:
            return once > 0.0f ? std::fabs (once) * once : 0.0f;
        case DoubleSine:
            return firstHalf ? twice : 0.0f;
        case DoublePeaked:
            return firstHalf ? std::fabs (twice) * twice : 0.0f;
        case DoubleRectified:
            return firstHalf ? std::fabs (twice) : 0.0f;
        case DoubleRectifiedPeaked:
            // The square is never negative, so this is a peaked version of the rectified shape.
            return firstHalf ? twice * twice : 0.0f;
        default:
            return once;
    }
}

// Shape entries: one cycle drawn in the time domain and analysed into 256 harmonics.
void fillShape (const TableEntry& entry, float* frame)
{
    // A scale of 2/2048 turns bin sums into Fourier coefficients: a unit sine puts a magnitude of
    // 1024 in bin 1, which scales to 1.
    constexpr float kSampleStep = 1.0f / float (kShapeCycleLength);
    constexpr float kCoefficientScale = 2.0f / float (kShapeCycleLength);
    // int() truncates, and shapeSample's default turns 0 (the "Sine" row) or any unlisted number
    // into a plain sine.
    const int shape = int (entry.p);
    std::vector<float> re (size_t (kShapeCycleLength), 0.0f);
    // im starts at zero, so the transform's input is a purely real cycle.
    std::vector<float> im (size_t (kShapeCycleLength), 0.0f);
    for (int i = 0; i < kShapeCycleLength; ++i)
        re[size_t (i)] = shapeSample (shape, float (i) * kSampleStep);
    // fft2048 is handed both arrays, and its results are read back from the same two arrays.
    fft2048 (re.data(), im.data());
    // Only bins 1 to 256 are copied. Bin 0, which holds the cycle's average and is nonzero for the
    // half and rectified shapes, is dropped together with every bin above 256.
    for (int n = 1; n <= kHarmonics; ++n)
        setHarmonic (frame, n, kCoefficientScale * re[size_t (n)], kCoefficientScale * im[size_t (n)]);
}

void normaliseToUnitPeak (float* frame)
{
    // Every one of the kFrameFloats values is divided by framePeak's result, so the frame's peak
    // as framePeak measures it becomes 1.
    const float peak = framePeak (frame);
    if (peak > kSilentPeak)
        std::for_each (frame, frame + kFrameFloats, [peak] (float& value) { value /= peak; });
}

} // namespace

const std::array<TableEntry, kTableCatalogueSize>& tableCatalogue()
{
    // A function-local static is initialised once, on the first call, and concurrent first calls
    // wait for it; the array is never written afterwards.
    static const std::array<TableEntry, kTableCatalogueSize> catalogue = makeCatalogue();
    return catalogue;
}

float libraryFrame (int index, float* frame)
{
    // Zeroed first because no path writes every harmonic in all cases: count-limited entries and
    // entries without a generator rely on these zeros.
    std::fill (frame, frame + kFrameFloats, 0.0f);
    // Clamping picks the entry, so −5 reads "Sine" and 100 reads "Grit".
    const TableEntry& entry = tableCatalogue()[size_t (std::clamp (index, 0, kTableCatalogueSize - 1))];

    switch (entry.kind)
    {
        case TableEntry::Noise:
            // A Noise or Harmonics entry without a generator leaves the frame silent, and
            // normalisation then skips it.
            if (entry.harmonic != nullptr)
                fillNoise (entry, index, frame);
            break;
        case TableEntry::Harmonics:
            if (entry.harmonic != nullptr)
                fillHarmonics (entry, frame);
            break;
        case TableEntry::Shape:
            // Shape entries need no generator; their p alone selects the drawn cycle.
            fillShape (entry, frame);
            break;
    }

    normaliseToUnitPeak (frame);
    // The noise amount depends on kind alone: 1 for every Noise row and 0 for every other row.
    return entry.kind == TableEntry::Noise ? 1.0f : 0.0f;
}

} // namespace Zarv
