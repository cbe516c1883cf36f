// A stolen voice fades out over a few milliseconds beside the note that took its place, instead of
// stopping between two samples.
#include "engine/voices/Engine.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Zarv
{
namespace
{
constexpr double kStealFadeSeconds = 0.005;
// A fading voice computes no new cycles, so what it holds lasts two internal blocks.
constexpr int kMaxFadeSamples = 2 * Engine::kBlockSize;
} // namespace

void Engine::fadeOut (Voice& stolen) noexcept
{
    const auto index = size_t (&stolen - voices.data());
    // The twin's vectors trade places with the stolen voice's: nothing is copied or allocated. A
    // twin still fading from an earlier steal of this voice is cut short.
    std::swap (stolen, fadingVoices[index]);
    fadeGain[index] = 1.0f;
}

void Engine::runFadingVoice (Voice& voice, float& gain) noexcept
{
    mixLeft.fill (0.0f);
    mixRight.fill (0.0f);
    for (size_t o = 0; o < size_t (kOscillators); ++o)
    {
        // Playback as usual, but the cycle due now stays empty: the sound fades towards nothing.
        const int fadingOut = voice.currentSlot[o];
        const int fadingIn = 1 - fadingOut;
        if (voice.blockPhase == 0)
        {
            voice.tonalSlots[o][size_t (fadingIn)].length = 0;
            voice.noiseSlots[o][size_t (fadingIn)].length = 0;
        }
        const float level = settings.osc[o].level;
        playBlock (voice.noiseSlots[o][size_t (fadingOut)], voice.noiseSlots[o][size_t (fadingIn)],
                   voice.noisePhase[o], voice.noiseFreq[o], voice.blockPhase, level);
        playBlock (voice.tonalSlots[o][size_t (fadingOut)], voice.tonalSlots[o][size_t (fadingIn)],
                   voice.tonalPhase[o], voice.tonalFreq[o], voice.blockPhase, level);
        if (voice.blockPhase == 1)
            voice.currentSlot[o] = fadingIn;
    }
    voice.blockPhase = 1 - voice.blockPhase;

    const int fadeSamples =
        std::clamp (int (std::lround (kStealFadeSeconds * sampleRate)), 1, kMaxFadeSamples);
    const float step = 1.0f / float (fadeSamples);
    for (int i = 0; i < kBlockSize; ++i)
    {
        gain = std::max (0.0f, gain - step);
        mixLeft[size_t (i)] *= gain;
        mixRight[size_t (i)] *= gain;
    }
    applyAmpEnvelope (voice);
    if (gain <= 0.0f)
        voice.active = false;
}

} // namespace Zarv
