/*
 * Defines the twelve factory programs as one list that make builds and factoryPatches keeps. Each
 * entry pairs a name with parameter overrides in real units, the built-in sound names for
 * oscillators R, G and B, and the FactoryMaps painter that draws its map. The sound names are
 * later matched exactly by makeTable, which falls back to Classic. The oscillator positions use
 * the k/7 constants so that each lands on a single frame of its table.
 */
#include "engine/sounds/FactoryPatches.h"

#include "engine/sounds/FactoryMaps.h"

namespace Zarv
{
namespace
{
// Oscillator positions k/7 select frame k of an eight-frame built-in sound.
constexpr float kFrame1 = 1.0f / 7.0f;
// In Classic this is frame 3, the sawtooth; seven of the twelve programs use it for at least one
// oscillator.
constexpr float kFrame3 = 3.0f / 7.0f;
// In Classic, frame 5 is the square wave; Rubber bass puts G on it and Zap puts R on it.
constexpr float kFrame5 = 5.0f / 7.0f;
// In Classic, frame 6 is the pulse of width 0.25, used by Zap's G oscillator.
constexpr float kFrame6 = 6.0f / 7.0f;

// Entries appear in program order, so index 0 is Init. A parameter a program leaves out keeps its
// default. An oscillator with no On override stays off, as with G and B of Init or G of Snare.
// Overrides apply in list order, so a repeated identifier would end on its last value. Sound names
// must match kSounds exactly; a misspelt one quietly gives Classic. Each program's painter is the
// one of the same name in FactoryMaps.
std::vector<FactoryPatch> make()
{
    // Two values lie past their parameter's range on purpose ("gFine" 55 of "Glass bell",
    // "patchLevel" 27 of "Zap"); applying a patch pins them at the range's limit.
    // clang-format off
    return {
        {"Init",
         {
             {"rOn", 1}, {"rPos", kFrame3}, {"len", 2}, {"patchLevel", 1}
         },
         {"Classic", "Classic", "Classic"}, paintInitMap},
        {"Copper pluck",
         {
             {"rOn", 1}, {"rPos", kFrame3}, {"rLevel", 0.8f}, {"rPan", -0.3f}, {"gOn", 1},
             {"gPos", kFrame3}, {"gFine", 7}, {"gLevel", 0.6f}, {"gPan", 0.3f}, {"len", 2.5f},
             {"rel", 0.35f}, {"velBright", 0.5f}, {"patchLevel", 2.5f}
         },
         {"Classic", "Classic", "Classic"}, paintCopperPluckMap},
        {"Glass bell",
         {
             {"rOn", 1}, {"rPos", 0}, {"rLevel", 1}, {"gOn", 1}, {"gPos", 0}, {"gOct", 1},
             {"gSemi", 5}, {"gFine", 55}, {"gLevel", 0.55f}, {"gPan", -0.5f}, {"bOn", 1},
             {"bPos", 0}, {"bOct", 2}, {"bSemi", 5}, {"bFine", 20}, {"bLevel", 0.35f},
             {"bPan", 0.5f}, {"len", 6}, {"rel", 1.4f}, {"reverbMix", 0.35f}, {"velBright", 0.4f},
             {"patchLevel", -3}
         },
         {"Classic", "Classic", "Classic"}, paintGlassBellMap},
        {"Rubber bass",
         {
             {"rOn", 1}, {"rPos", kFrame3}, {"rOct", -1}, {"rLevel", 1}, {"gOn", 1},
             {"gPos", kFrame5}, {"gOct", -1}, {"gFine", -5}, {"gLevel", 0.6f}, {"bOn", 1},
             {"bPos", 0}, {"bOct", -2}, {"bLevel", 0.5f}, {"bThru", 0}, {"len", 1.2f},
             {"rel", 0.08f}, {"mono", 1}, {"glide", 0.06f}, {"velBright", 0.5f},
             {"reverbMix", 0.05f}, {"patchLevel", -2.4f}
         },
         {"Classic", "Classic", "Classic"}, paintRubberBassMap},
        {"Snare",
         {
             {"rOn", 1}, {"rPos", 0}, {"rOct", -1}, {"rLevel", 1}, {"bOn", 1}, {"bLevel", 0.9f},
             {"len", 0.5f}, {"keytrack", 0}, {"atk", 0.001f}, {"rel", 0.12f}, {"reverbMix", 0.2f},
             {"velBright", 0.4f}, {"patchLevel", 11.3f}
         },
         {"Classic", "Classic", "Noise"}, paintSnareMap},
        {"Breath flute",
         {
             {"rOn", 1}, {"rPos", kFrame1}, {"rLevel", 1}, {"bOn", 1}, {"bLevel", 0.5f},
             {"bPan", 0.15f}, {"len", 2.5f}, {"loopMode", 1}, {"loopStart", 0.3f},
             {"loopEnd", 0.8f}, {"atk", 0.05f}, {"rel", 0.3f}, {"lfoRate", 5}, {"lfoVib", 10},
             {"reverbMix", 0.3f}, {"velBright", 0.2f}, {"patchLevel", -1.2f}
         },
         {"Classic", "Classic", "Noise"}, paintBreathFluteMap},
        {"Talking pad",
         {
             {"rOn", 1}, {"rPos", kFrame3}, {"rLevel", 0.8f}, {"rPan", -0.6f}, {"gOn", 1},
             {"gPos", kFrame3}, {"gFine", 9}, {"gLevel", 0.8f}, {"gPan", 0.6f}, {"len", 6},
             {"loopMode", 2}, {"loopStart", 0.05f}, {"loopEnd", 0.95f}, {"keytrack", 0},
             {"atk", 0.25f}, {"rel", 1}, {"reverbMix", 0.3f}, {"delayMix", 0.2f},
             {"delayTime", 0.69f}, {"patchLevel", 5.8f}
         },
         {"Classic", "Classic", "Classic"}, paintTalkingPadMap},
        {"Aurora pad",
         {
             {"rOn", 1}, {"rPos", kFrame3}, {"rFine", -7}, {"rLevel", 0.7f}, {"rPan", -0.7f},
             {"gOn", 1}, {"gPos", kFrame3}, {"gFine", 7}, {"gLevel", 0.7f}, {"gPan", 0.7f},
             {"bOn", 1}, {"bPos", 0.3f}, {"bOct", 1}, {"bLevel", 0.4f}, {"bNoise", 0.25f},
             {"len", 10}, {"loopMode", 2}, {"loopStart", 0.1f}, {"loopEnd", 0.9f}, {"atk", 1.2f},
             {"rel", 2.5f}, {"lfoRate", 0.15f}, {"lfoPos", 0.4f}, {"reverbMix", 0.45f},
             {"delayMix", 0.25f}, {"delayTime", 0.72f}, {"patchLevel", 5.3f}
         },
         {"Classic", "Classic", "Sweep"}, paintAuroraPadMap},
        {"Zap",
         {
             {"rOn", 1}, {"rPos", kFrame5}, {"rLevel", 0.8f}, {"rPan", -0.35f}, {"gOn", 1},
             {"gPos", kFrame6}, {"gOct", 1}, {"gLevel", 1}, {"gPan", 0.5f}, {"len", 0.6f},
             {"atk", 0.001f}, {"rel", 0.2f}, {"delayMix", 0.3f}, {"delayTime", 0.56f},
             {"delayFb", 0.4f}, {"patchLevel", 27}
         },
         {"Classic", "Classic", "Classic"}, paintZapMap},
        {"Hollow keys",
         {
             {"rOn", 1}, {"rPos", kFrame3}, {"rLevel", 0.6f}, {"rPan", -0.3f}, {"gOn", 1},
             {"gPos", kFrame3}, {"gFine", 5}, {"gLevel", 1}, {"gPan", 0.3f}, {"len", 4},
             {"loopMode", 2}, {"loopStart", 0.25f}, {"loopEnd", 0.95f}, {"atk", 0.01f},
             {"rel", 0.4f}, {"reverbMix", 0.25f}, {"patchLevel", 7.6f}
         },
         {"Classic", "Classic", "Classic"}, paintHollowKeysMap},
        {"Vowel scan",
         {
             {"rOn", 1}, {"rPos", 0}, {"rScan", 1}, {"rLevel", 0.9f}, {"gOn", 1},
             {"gPos", kFrame3}, {"gOct", -1}, {"gLevel", 0.35f}, {"scanAtk", 1.2f},
             {"scanDec", 2.5f}, {"scanSus", 0.35f}, {"scanRel", 1.5f}, {"len", 4}, {"atk", 0.08f},
             {"rel", 1.2f}, {"reverbMix", 0.3f}, {"lfoVib", 6}, {"lfoRate", 5},
             {"patchLevel", 0.9f}
         },
         {"Vocal", "Classic", "Classic"}, paintVowelScanMap},
        {"Sweep pluck",
         {
             {"rOn", 1}, {"rPos", 0}, {"rScan", -0.95f}, {"rLevel", 0.9f}, {"gOn", 1},
             {"gPos", 0.3f}, {"gScan", -0.6f}, {"gFine", 8}, {"gLevel", 0.6f}, {"gPan", 0.35f},
             {"rPan", -0.35f}, {"scanAtk", 0.001f}, {"scanDec", 0.45f}, {"scanSus", 0},
             {"scanVel", 0.6f}, {"len", 2}, {"rel", 0.4f}, {"reverbMix", 0.2f}, {"delayMix", 0.2f},
             {"delayTime", 0.6f}, {"patchLevel", 7.3f}
         },
         {"Sweep", "Stack", "Classic"}, paintSweepPluckMap},
   };
    // clang-format on
}

} // namespace

// Returns the same vector on every call. The first call builds it, and a function-local static is
// initialised only once, even with concurrent callers.
const std::vector<FactoryPatch>& factoryPatches()
{
    // The vector is const and never resized, so references to its entries stay valid for the rest
    // of the program.
    static const std::vector<FactoryPatch> patches = make();
    return patches;
}

} // namespace Zarv
