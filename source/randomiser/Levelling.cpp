/*
 * Judges candidate sounds offline by rendering one note through a processor and measuring its
 * loudness, peak and brightness. autoLevel applies a candidate with patchLevel at 0, measures it,
 * then nudges patchLevel toward the target with at most two re-renders. scoreOf turns the last
 * measurement into a score. chooseBest levels candidates until one meets every target or
 * kMaxCandidates have been tried, and makeResult re-applies the best draft to produce the state
 * tree.
 */
#include "randomiser/Levelling.h"

#include "engine/processor/ZarvProcessor.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{
using Zarv::Randomise::Measurement;

constexpr double kRenderRate = 48000.0;
constexpr int kRenderBlock = 512;
constexpr int kRenderBlocks = 225;
constexpr int kRenderSamples = Zarv::Randomise::kMeasuredSamples;
static_assert (kRenderBlocks * kRenderBlock == kRenderSamples);
constexpr int kNote = 60;
constexpr juce::uint8 kNoteVelocity = 108;
constexpr int kNoteOffSample = 96000; // 2.0 s

// A one-pole low-pass near 4 kHz at 48 kHz; what it removes counts as brightness.
constexpr float kBrightnessLowpass = 0.40761518f;
constexpr int kWindowHop = 3600;                       // 0.075 s
constexpr int kHopsPerWindow = 4;                      // windows of 0.3 s
constexpr int kWindowCount = 29;                       // the last starts at 100800
// Each hop's energy is summed once and shared by the four overlapping windows that contain it.
constexpr int kHopCount = kRenderSamples / kWindowHop; // 32
constexpr double kEnergyFloor = 1e-12;

const juce::Identifier kProgramProperty{"program"};
const juce::String kPatchLevelId{"patchLevel"};

using Store = Zarv::Randomise::StereoRender;

Store renderNote (ZarvProcessor& processor)
{
    // No inputs, two outputs, re-prepared at 48 kHz before every render.
    processor.setPlayConfigDetails (0, 2, kRenderRate, kRenderBlock);
    processor.prepareToPlay (kRenderRate, kRenderBlock);

    Store store{std::vector<float> (kRenderSamples, 0.0f), std::vector<float> (kRenderSamples, 0.0f)};
    juce::AudioBuffer<float> buffer (2, kRenderBlock);
    juce::MidiBuffer midi;
    // The note-on is sent only with the first block, because the MIDI buffer is cleared after each
    // block.
    midi.addEvent (juce::MidiMessage (0x90, kNote, kNoteVelocity), 0);

    for (int start = 0; start < kRenderSamples; start += kRenderBlock)
    {
        // The note-off lands in the block holding sample 96000: block 187 starts at 95744, so its
        // offset is 256.
        if (start <= kNoteOffSample && kNoteOffSample < start + kRenderBlock)
            midi.addEvent (juce::MidiMessage (0x80, kNote, 0), kNoteOffSample - start);
        buffer.clear();
        processor.processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            std::copy_n (buffer.getReadPointer (channel), kRenderBlock,
                         store[size_t (channel)].begin() + start);
        midi.clear();
    }
    return store;
}

// Loudness of the loudest window of both channels together.
float loudestWindowDb (const Store& store)
{
    std::array<double, kHopCount> hopEnergy{};
    for (int hop = 0; hop < kHopCount; ++hop)
        for (const auto& channel : store)
            for (int i = hop * kWindowHop; i < (hop + 1) * kWindowHop; ++i)
                hopEnergy[size_t (hop)] += double (channel[size_t (i)]) * double (channel[size_t (i)]);

    // Starting value only; any window, even a silent one, reads at least -120 dB because of
    // kEnergyFloor.
    double loudest = -200.0;
    for (int window = 0; window < kWindowCount; ++window)
    {
        double energy = 0.0;
        for (int hop = window; hop < window + kHopsPerWindow; ++hop)
            energy += hopEnergy[size_t (hop)];
        // Divides by all 28800 samples the four hops hold on both channels, so a full-scale square
        // wave on both channels reads 0 dB.
        const double meanSquare = energy / double (2 * kHopsPerWindow * kWindowHop);
        loudest = std::max (loudest, 10.0 * std::log10 (meanSquare + kEnergyFloor));
    }
    return float (loudest);
}

} // namespace

namespace Zarv::Randomise
{
Measurement measureStereo (const StereoRender& store)
{
    Measurement result;
    double highEnergy = 0.0;
    double totalEnergy = 0.0;
    for (const auto& channel : store)
    {
        // The low-pass state restarts at zero for each channel.
        float low = 0.0f;
        for (const float x : channel)
        {
            const float magnitude = std::abs (x);
            if (!std::isfinite (magnitude))
                return {false, -200.0f, result.peak, -100.0f};
            result.peak = std::max (result.peak, magnitude);
            low += (x - low) * kBrightnessLowpass;
            const float high = x - low;
            highEnergy += double (high) * double (high);
            totalEnergy += double (x) * double (x);
        }
    }
    // The high-passed share of the total energy. If a quarter of the energy lies above the filter,
    // this gives about -6 dB; silence gives 0 dB through the shared floor.
    result.brightnessDb =
        float (10.0 * std::log10 ((highEnergy + kEnergyFloor) / (totalEnergy + kEnergyFloor)));
    result.levelDb = loudestWindowDb (store);
    return result;
}
} // namespace Zarv::Randomise

namespace
{
float patchLevelAfter (float current, float levelDb)
{
    // Moves the level by exactly the miss, clamped to ±24 dB. At patch level 0, a note measured at
    // -25.5 gives 0 + (-19.5) - (-25.5) = 6.
    return juce::jlimit (Zarv::Randomise::kMinPatchLevelDb, Zarv::Randomise::kMaxPatchLevelDb,
                         current + Zarv::Randomise::kTargetLevelDb - levelDb);
}

// To one decimal, halves away from zero, as the parameter shows it.
float roundToTenth (float value)
{
    return std::round (10.0f * value) / 10.0f;
}
} // namespace

namespace Zarv::Randomise
{
Measurement measure (ZarvProcessor& levelling)
{
    return measureStereo (renderNote (levelling));
}

bool isGood (const Measurement& measurement) noexcept
{
    // The level must lie strictly between -21 and -18 dB.
    return measurement.ok && std::abs (-kTargetLevelDb + measurement.levelDb) < kLevelToleranceDb &&
           measurement.brightnessDb <= kBrightnessLimitDb && measurement.peak <= kPeakLimit;
}

float scoreOf (const Measurement& measurement) noexcept
{
    constexpr float kLevelWeight = 3.0f;
    constexpr float kBrightnessWeight = 2.0f;
    constexpr float kOverPenalty = 5.0f;
    // For example, level -22, brightness -10 and peak 1.0 score -3*2.5 - 2*2 - 5 = -16.5.
    return -kLevelWeight * std::abs (-kTargetLevelDb + measurement.levelDb) -
           kBrightnessWeight * std::max (0.0f, -kBrightnessLimitDb + measurement.brightnessDb) -
           (measurement.peak > kPeakLimit ? kOverPenalty : 0.0f);
}

float autoLevel (ZarvProcessor& levelling, Draft& candidate, Measurement& measurement)
{
    auto& patchLevel = candidate.params[kPatchLevelId];
    // The first render at 0 gives the raw level. patchLevel refers into the draft, so each change
    // reaches the next applyPatch.
    patchLevel = 0.0f;
    applyPatch (levelling, candidate);
    measurement = measure (levelling);
    // Below -60 dB the note counts as silence and no correction is tried.
    if (!measurement.ok || measurement.levelDb < kSilenceDb)
        return kUnusableScore;

    for (int correction = 0; correction < kMaxCorrections; ++correction)
    {
        const float target = patchLevelAfter (patchLevel, measurement.levelDb);
        // Stops when a further move would be under 0.3 dB; otherwise the target is rounded to a
        // tenth to match what the parameter shows.
        if (std::abs (target - patchLevel) < kLevelStepDb)
            break;
        patchLevel = roundToTenth (target);
        applyPatch (levelling, candidate);
        measurement = measure (levelling);
    }

    // After corrections only ok is rechecked; the silence test applies to the first render alone.
    if (!measurement.ok)
        return kUnusableScore;
    return scoreOf (measurement);
}

Result makeResult (ZarvProcessor& levelling, const Draft& chosen, const juce::String& name,
                   Character character, const Measurement& measurement, int tries, int liveProgram)
{
    Result result;
    // Re-applied because the levelling processor still holds the last candidate tried, which need
    // not be the chosen one.
    applyPatch (levelling, chosen);
    result.state = levelling.createStateTree();
    result.state.setProperty (kProgramProperty, liveProgram, nullptr);
    result.name = name;
    result.character = character;
    result.measure = measurement;
    result.tries = tries;
    result.good = isGood (measurement);
    return result;
}

bool replacesBest (float score, bool good, float bestScore, bool bestGood) noexcept
{
    if (good != bestGood)
        return good;
    return score > bestScore;
}

Result chooseBest (ZarvProcessor& levelling, int liveProgram, const CandidateBuilder& build,
                   const Leveller& level)
{
    struct Best
    {
        Draft draft;
        Measurement measurement;
        juce::String name;
        Character character = Character::Any;
        // Far below kUnusableScore, so even an unusable first candidate replaces this placeholder.
        float score = -1.0e9f;
        bool good = false;
        bool usable = false;
    } best;

    int tries = 0;
    while (tries < kMaxCandidates)
    {
        ++tries;
        juce::String name;
        Character character = Character::Any;
        auto candidate = build (name, character);
        Measurement measurement;
        const float score = level (levelling, candidate, measurement);
        // autoLevel returns exactly kUnusableScore for an unusable render, so the strict
        // comparison singles those out.
        const bool usable = score > kUnusableScore;
        const bool good = usable && isGood (measurement);

        if (replacesBest (score, good, best.score, best.good))
            best = {std::move (candidate), measurement, name, character, score, good, usable};
        if (good)
            break;
    }

    // Installing silence or a broken render over the user's sound would be worse than nothing.
    if (!best.usable)
    {
        // The state stays invalid, but the best try's name, character and measurement are still
        // reported.
        Result nothing;
        nothing.name = best.name;
        nothing.character = best.character;
        nothing.measure = best.measurement;
        nothing.tries = tries;
        return nothing;
    }
    return makeResult (levelling, best.draft, best.name, best.character, best.measurement, tries,
                       liveProgram);
}

} // namespace Zarv::Randomise
