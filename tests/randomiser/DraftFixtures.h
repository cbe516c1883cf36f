// Parameter access and factory drafts shared by the randomiser tests.
#pragma once

#include "engine/processor/ZarvProcessor.h"
#include "randomiser/Draft.h"

namespace Zarv::RandomiserTest
{
inline void setParameter (ZarvProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The parameter's value in real units.
inline float valueOf (ZarvProcessor& p, const juce::String& id)
{
    auto* parameter = p.apvts.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

inline Randomise::Draft factoryDraft (int program)
{
    ZarvProcessor processor;
    processor.setCurrentProgram (program);
    return capturePatch (processor);
}
} // namespace Zarv::RandomiserTest
