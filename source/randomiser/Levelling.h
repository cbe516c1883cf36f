// Judging a candidate sound offline: one rendered note measured, levelled and scored, and the search
// that picks the best of several candidates.
#pragma once

#include "randomiser/Draft.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <functional>
#include <vector>

class ZarvProcessor;

namespace Zarv::Randomise
{
constexpr float kTargetLevelDb = -19.5f;
constexpr float kLevelToleranceDb = 1.5f;
constexpr float kBrightnessLimitDb = -12.0f;
constexpr float kPeakLimit = 0.95f;
constexpr float kSilenceDb = -60.0f;
constexpr float kMinPatchLevelDb = -24.0f;
constexpr float kMaxPatchLevelDb = 24.0f;
constexpr float kLevelStepDb = 0.3f; // smaller corrections are not worth another render
constexpr int kMaxCorrections = 2;
constexpr int kMaxCandidates = 8;
constexpr float kUnusableScore = -1000.0f;

// What one rendered note sounds like.
struct Measurement
{
    bool ok = true;               // false when the render produced a non-finite sample
    float levelDb = -200.0f;      // loudness of the loudest 0.3 s window
    float peak = 0.0f;            // largest absolute sample
    float brightnessDb = -100.0f; // share of the energy above about 4 kHz (0 = all of it)
};

// The sound the search chose, as the tree the editor installs.
struct Result
{
    juce::ValueTree state; // invalid when no candidate was usable: installing it must do nothing
    juce::String name;
    Character character = Character::Any;
    bool good = false; // the chosen candidate met every target
    int tries = 0;     // candidates rendered
    Measurement measure;
};

constexpr int kMeasuredSamples = 115200; // 2.4 s at 48 kHz
using StereoRender = std::array<std::vector<float>, 2>;

// The figures of a rendered note, kMeasuredSamples per channel. A non-finite sample stops the scan
// (channel 0 first) and makes the measurement not ok.
Measurement measureStereo (const StereoRender& render);

// Renders note 60 at velocity 108 for 2.4 s (released at 2.0 s) at 48 kHz in blocks of 512 through
// the whole processor, which is prepared afresh first, and measures the output.
Measurement measure (ZarvProcessor& levelling);

// Whether the measurement meets every target: level, brightness and peak.
bool isGood (const Measurement& measurement) noexcept;

// Higher is better; a perfectly levelled, dark enough note without overs scores 0.
float scoreOf (const Measurement& measurement) noexcept;

// Applies and measures the candidate, corrects its "patchLevel" towards the target level and returns
// its score; kUnusableScore for a silent or non-finite render. The measurement ends as the last one.
float autoLevel (ZarvProcessor& levelling, Draft& candidate, Measurement& measurement);

// The chosen candidate applied to the levelling processor, as a state tree. The tree carries the
// live processor's program, whatever program the levelling processor last played.
Result makeResult (ZarvProcessor& levelling, const Draft& chosen, const juce::String& name,
                   Character character, const Measurement& measurement, int tries, int liveProgram);

// Builds one candidate per call and names it and its character.
using CandidateBuilder = std::function<Draft (juce::String& name, Character& character)>;
// Levels and scores one candidate; the search uses autoLevel.
using Leveller = std::function<float (ZarvProcessor& levelling, Draft& candidate, Measurement& measurement)>;

// Whether a candidate replaces the best one so far: one that meets every target beats one that
// does not; otherwise only a strictly higher score does, so the earlier of equals stays.
bool replacesBest (float score, bool good, float bestScore, bool bestGood) noexcept;

// Up to kMaxCandidates candidates, stopping at the first that meets every target, and the best of
// them as the result. When every candidate was unusable the result's state is invalid and its
// tries tell how many were rendered.
Result chooseBest (ZarvProcessor& levelling, int liveProgram, const CandidateBuilder& build,
                   const Leveller& level = autoLevel);

} // namespace Zarv::Randomise
