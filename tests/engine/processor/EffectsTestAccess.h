// Test access to the processor's effect state, shared by the effect tests.
#pragma once

#include "engine/processor/ZarvProcessor.h"

// The processor grants this type access to its effect state.
struct EffectsTestAccess
{
    static ZarvProcessor::FxSettings& fx (ZarvProcessor& p) { return p.fx; }
    static double tempo (const ZarvProcessor& p) { return p.tempo; }
    static const Zarv::DelayLine& delayLine (const ZarvProcessor& p, int c)
    {
        return p.delayLines[(size_t)c];
    }
    static const Zarv::DelayLine& preDelay (const ZarvProcessor& p) { return p.reverb.preDelay; }
    static const Zarv::DelayLine& reverbLine (const ZarvProcessor& p, int m)
    {
        return p.reverb.lines[(size_t)m];
    }
    static float reverbBaseLength (const ZarvProcessor& p, int m) { return p.reverbBaseLength[(size_t)m]; }
    static int limiterLength (const ZarvProcessor& p) { return p.limiterLength; }
};
