/*
 * Randomises the oscillator section of a candidate for a character. randomiseOscillators draws the
 * values shared by all oscillators: how many are on, which one plays noise, and the pan spread.
 * randomiseOscillator then sets each oscillator's table, scan, position, tuning, level, pan and
 * noise. A table is either a named built-in sound or, through morphTable, eight frames blended
 * across two or three catalogue waveforms. The Draft's tables, tableNames and frameNoise are
 * indexed by oscillator and kept in step: setTable replaces all three, and copyOscillators copies
 * them together with the section's parameters.
 */
#include "randomiser/OscillatorRecipe.h"

#include "engine/processor/ParameterLayout.h"
#include "engine/sounds/BuiltInSounds.h"
#include "engine/sounds/TableCatalogue.h"
#include "engine/transform/FrameSynthesis.h"
#include "randomiser/RecipeDraws.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Zarv::Randomise
{
namespace
{
constexpr const char* kNoiseSound = "Noise";
constexpr const char* kNoiseCategory = "Noise"; // catalogue waveforms played as noise
constexpr const char* kSubSound = "Classic";
constexpr const char* kMorphName = "Custom";
constexpr int kMorphFrames = 8;
constexpr float kSilentPeak = 1e-9f;
constexpr float kMorphChance = 0.3f;
constexpr float kThreeWaveMorphChance = 0.4f;
constexpr float kNoiseVoiceChance = 0.6f;
constexpr float kSubChance = 0.5f;
constexpr float kScanFloor = 0.25f; // a scanning oscillator moves through at least a quarter of its table

struct OscillatorStyle
{
    std::vector<const char*> sounds; // one picked per oscillator
    // Passed to random.chance before a scan is drawn; scanLimit, together with kScanFloor, bounds
    // the drawn scan's size.
    float scanChance;
    float scanLimit;
};

const OscillatorStyle& styleOf (Character character)
{
    // Listed in Character order as marked; a sound named twice, like Classic for Pluck, fills two
    // slots of the pick.
    static const std::array<OscillatorStyle, kResolvedCharacterCount> styles{
        {{{"Classic", "Classic", "Stack", "Digital", "Hollow", "Sweep"}, 0.6f, 1.0f}, // Pluck
         {{"Classic", "Vocal", "Organ", "Sweep", "Hollow"}, 0.5f, 0.6f},              // Pad
         {{"Classic", "Classic", "Stack", "Hollow", "Digital"}, 0.5f, 0.6f},          // Bass
         {{"Classic", "Organ", "Hollow"}, 0.3f, 0.6f},                                // Bell
         {{"Classic", "Digital", "Stack"}, 0.3f, 0.6f},                               // Percussion
         {{"Classic", "Vocal", "Stack", "Digital", "Organ"}, 0.4f, 0.6f},             // Lead
         {{"Vocal", "Sweep", "Stack", "Digital", "Organ", "Classic"}, 0.9f, 1.0f}}};  // Evolving
    return ofCharacter (styles, character);
}

int drawActiveCount (Character character, R& random)
{
    switch (character)
    {
        case Character::Pluck:
        case Character::Bass:
            return random.nextInt (3) + 1;
        case Character::Percussion:
        case Character::Lead:
            return random.chance (0.5f) ? 2 : random.nextInt (2) + 1;
        // Covers Pad, Bell and Evolving, which get two or three oscillators.
        default:
            return random.chance (0.6f) ? 3 : 2;
    }
}

float drawPanSpread (Character character, R& random)
{
    if (isPadLike (character))
        return evenly (random, 0.3f, 0.5f);
    if (character == Character::Bass)
        return random.range (0.15f);
    return random.range (0.45f);
}

struct Tuning
{
    float octave = 0.0f;
    float semitone = 0.0f;
    float fine = 0.0f;
};

// Oscillators G and B are tuned against R: unisons, fifths and octaves for most characters,
// inharmonic intervals for bells and drums.
Tuning drawTuning (Character character, R& random)
{
    // Returns the entry at a drawn index; repeated entries, such as the two 0s in {0, 0, 1}, take
    // more of the slots.
    const auto pick = [&random] (std::initializer_list<float> choices)
    { return *(choices.begin() + random.nextInt (int (choices.size()))); };

    Tuning tuning;
    switch (character)
    {
        case Character::Pluck:
        case Character::Lead:
            tuning.octave = pick ({0.0f, 0.0f, 1.0f});
            tuning.semitone = random.chance (0.15f) ? 7.0f : 0.0f;
            tuning.fine = randomSign (random) * evenly (random, 2.0f, 7.0f);
            break;
        case Character::Bass:
            tuning.octave = pick ({0.0f, -1.0f, -1.0f});
            tuning.fine = randomSign (random) * random.range (6.0f);
            break;
        case Character::Bell:
            tuning.octave = pick ({1.0f, 1.0f, 2.0f});
            tuning.semitone = float (random.nextInt (12));
            tuning.fine = evenly (random, -50.0f, 100.0f);
            break;
        case Character::Percussion:
            tuning.octave = pick ({-1.0f, 0.0f, 1.0f});
            tuning.semitone = float (random.nextInt (12));
            tuning.fine = evenly (random, -30.0f, 60.0f);
            break;
        default: // Pad, Evolving
            tuning.octave = pick ({0.0f, 0.0f, 1.0f, -1.0f});
            tuning.semitone = random.chance (0.2f) ? 7.0f : 0.0f;
            tuning.fine = randomSign (random) * evenly (random, 3.0f, 9.0f);
            break;
    }
    return tuning;
}

float drawNoise (Character character, R& random)
{
    if (isPadLike (character) && random.chance (0.25f))
        return evenly (random, 0.05f, 0.29999998f);
    if (character == Character::Percussion && random.chance (0.7f))
        return evenly (random, 0.3f, 0.7f);
    return random.chance (0.1f) ? evenly (random, 0.03f, 0.17f) : 0.0f;
}

void setTable (Draft& candidate, int oscillator, const juce::String& sound)
{
    const auto o = size_t (oscillator);
    candidate.tables[o] = makeTable (sound);
    candidate.tableNames[o] = sound;
    // A named table carries no per-frame noise, so any noise left from an earlier morph is
    // cleared.
    candidate.frameNoise[o].clear();
}

void randomiseOscillator (Draft& candidate, int i, Character character, bool isNoiseVoice, int activeCount,
                          float panSpread, R& random)
{
    const auto& style = styleOf (character);
    const auto param = [&candidate, i] (const char* suffix) -> float&
    { return candidate.oscParam (i, suffix); };

    // Oscillators past activeCount are switched off but still get every value drawn.
    param ("On") = i < activeCount ? 1.0f : 0.0f;

    const juce::String sound =
        isNoiseVoice ? kNoiseSound : style.sounds[size_t (random.nextInt (int (style.sounds.size())))];
    setTable (candidate, i, sound);
    // Bells and the noise voice keep the named sound; others may swap it for a morph.
    if (!isNoiseVoice && character != Character::Bell && random.chance (kMorphChance))
        morphTable (candidate, i, character, random);

    float scan = 0.0f;
    if (random.chance (style.scanChance))
    {
        const float sign = randomSign (random);
        scan = sign * evenly (random, kScanFloor, style.scanLimit - kScanFloor);
    }
    param ("Scan") = scan;
    param ("Pos") =
        character == Character::Bell ? random.range (0.3f) : random.range (1.0f - 0.8f * std::abs (scan));

    // Oscillator 0 is the reference: it gets zero tuning and draws nothing, while the others are
    // tuned against it.
    const auto tuning = i == 0 ? Tuning{} : drawTuning (character, random);
    param ("Oct") = tuning.octave;
    param ("Semi") = tuning.semitone;
    param ("Fine") = tuning.fine;

    if (i == 0)
        param ("Level") = evenly (random, 0.75f, 0.25f);
    else
        param ("Level") = character == Character::Bell ? evenly (random, 0.25f, 0.35000002f)
                                                       : evenly (random, 0.35f, 0.54999995f);

    // Oscillator 1 takes the full spread on the positive side, oscillator 0 a negated and scaled
    // share of it, and the rest a point drawn across the spread.
    if (i == 0)
        param ("Pan") = -panSpread * evenly (random, 0.5f, 0.5f);
    else if (i == 1)
        param ("Pan") = panSpread;
    else
        param ("Pan") = -panSpread + 2.0f * panSpread * random.u();

    param ("Noise") = drawNoise (character, random);
    param ("Thru") = 1.0f;

    // A bass's lower oscillators may become a plain sub: a clean Classic that skips the map.
    if (character == Character::Bass && i > 0 && tuning.octave < 0.0f && random.chance (kSubChance))
    {
        setTable (candidate, i, kSubSound);
        param ("Pos") = 0.0f;
        param ("Scan") = 0.0f;
        param ("Thru") = 0.0f;
        param ("Noise") = 0.0f;
        param ("Level") = evenly (random, 0.4f, 0.29999998f);
    }
}

} // namespace

void randomiseOscillators (Draft& candidate, Character character, R& random)
{
    const int activeCount = drawActiveCount (character, random);
    // random.chance is called only for Percussion, because && stops early otherwise.
    const bool noiseVoiceChance = character == Character::Percussion && random.chance (kNoiseVoiceChance);
    // The noise voice is the last active oscillator, e.g. oscillator 2 when activeCount is 3; with
    // one active oscillator there is none, so oscillator 0 never plays noise.
    const int noiseVoice = noiseVoiceChance && activeCount >= 2 ? activeCount - 1 : -1;
    const float panSpread = drawPanSpread (character, random);

    for (int i = 0; i < kOscillatorCount; ++i)
        randomiseOscillator (candidate, i, character, i == noiseVoice, activeCount, panSpread, random);
}

void copyOscillators (Draft& destination, const Draft& source)
{
    // Tables, names and frame noise are copied with the parameters, so each oscillator's table
    // still matches its settings.
    copyParams (destination, source, partParamIds (Part::Oscillators));
    destination.tables = source.tables;
    destination.tableNames = source.tableNames;
    destination.frameNoise = source.frameNoise;
}

void morphTable (Draft& candidate, int oscillator, Character character, R& random)
{
    // Only these characters may blend noise-category waveforms from the catalogue.
    const bool noiseAllowed =
        character == Character::Pad || character == Character::Percussion || character == Character::Evolving;
    const int count = random.chance (kThreeWaveMorphChance) ? 3 : 2;

    std::vector<int> entries;
    // Draws catalogue entries until count of them are accepted, rejecting noise entries when they
    // are not allowed; the same entry may be drawn twice.
    while (int (entries.size()) < count)
    {
        const int index = random.nextInt (kTableCatalogueSize);
        const bool isNoise = std::strcmp (tableCatalogue()[size_t (index)].category, kNoiseCategory) == 0;
        if (noiseAllowed || !isNoise)
            entries.push_back (index);
    }

    std::vector<SpectralFrame> waves;
    std::vector<float> noise;
    for (const int index : entries)
    {
        waves.emplace_back (size_t (kFrameFloats), 0.0f);
        // libraryFrame fills the frame and returns that waveform's noise amount, kept for blending
        // alongside it.
        noise.push_back (libraryFrame (index, waves.back().data()));
    }

    const auto o = size_t (oscillator);
    auto& table = candidate.tables[o];
    auto& frameNoise = candidate.frameNoise[o];
    table.assign (size_t (kMorphFrames * kFrameFloats), 0.0f);
    frameNoise.assign (size_t (kMorphFrames), 0.0f);

    for (int j = 0; j < kMorphFrames; ++j)
    {
        // Where frame j sits along the chain of waveforms, as a fraction: 0 at the first, count - 1
        // at the last.
        const float f = float (j) / float (kMorphFrames - 1) * float (count - 1);
        // Clamping k to count - 2 keeps k + 1 in range at the last frame. With count 3, j = 7
        // gives f = 2, k = 1 and w = 1, the pure last wave; j = 4 gives f ≈ 1.14, k = 1 and w ≈
        // 0.14.
        const int k = std::min (int (std::floor (f)), count - 2);
        const float w = f - float (k);

        float* frame = table.data() + size_t (j) * kFrameFloats;
        const auto& from = waves[size_t (k)];
        const auto& to = waves[size_t (k + 1)];
        for (int n = 0; n < kFrameFloats; ++n)
            frame[n] = (1.0f - w) * from[size_t (n)] + w * to[size_t (n)];

        // Each frame is scaled to a peak of 1 unless its peak is at or below kSilentPeak, where
        // the division is skipped.
        const float peak = framePeak (frame);
        if (peak > kSilentPeak)
            for (int n = 0; n < kFrameFloats; ++n)
                frame[n] /= peak;

        // The noise amount is blended with the same weights as the wave.
        frameNoise[size_t (j)] = (1.0f - w) * noise[size_t (k)] + w * noise[size_t (k + 1)];
    }
    // Replaces the sound name that setTable gave, marking the table as a blend made here.
    candidate.tableNames[o] = kMorphName;
}

} // namespace Zarv::Randomise
