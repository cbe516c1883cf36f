/*
 * Converts between a processor's sound and a free-standing Draft, and names the character and part
 * enums. capturePatch reads every ranged parameter in real units plus the map, three tables, their
 * names and noise lists. applyPatch writes them back inside one ScopedSoundChange, then refreshes
 * the processor's tables and channel maps. partParamIds gives each part's fixed identifier list,
 * which copyParams and copyParamGroup use to move one part between drafts.
 */
#include "randomiser/Draft.h"

#include "engine/processor/ParameterLayout.h"
#include "engine/processor/ZarvProcessor.h"

namespace
{
constexpr const char* kVolumeId = "volume";

// Oscillator by oscillator, each in suffix order: all of oscillator 0's ten suffixes come before
// oscillator 1's.
std::vector<juce::String> oscillatorIds()
{
    std::vector<juce::String> ids;
    for (int o = 0; o < Zarv::kOscillatorCount; ++o)
        for (const auto& suffix : Zarv::Randomise::oscillatorParamSuffixes())
            ids.push_back (Zarv::paramId (o, suffix));
    return ids;
}
} // namespace

namespace Zarv::Randomise
{
juce::String characterName (Character character)
{
    // Indexed by the enum's value, so this order must match Character's declaration.
    static const char* const names[kCharacterCount] = {"Any",  "Pluck",      "Pad",  "Bass",
                                                       "Bell", "Percussion", "Lead", "Evolving"};
    const int index = int (character);
    // A value outside 0..kCharacterCount-1 gives a default-constructed string instead of reading
    // past the array.
    return juce::isPositiveAndBelow (index, kCharacterCount) ? juce::String (names[index]) : juce::String();
}

juce::String partName (Part part)
{
    switch (part)
    {
        case Part::Oscillators:
            return "Oscillators";
        case Part::Map:
            return "Map";
        case Part::SpectralControls:
            return "Spectral controls";
        case Part::Envelopes:
            return "Envelopes";
        case Part::Modulation:
            return "Modulation";
        case Part::Effects:
            return "Effects";
    }
    return {};
}

const std::vector<juce::String>& oscillatorParamSuffixes()
{
    static const std::vector<juce::String> suffixes{"On",    "Pos", "Oct",   "Semi", "Fine",
                                                    "Level", "Pan", "Noise", "Scan", "Thru"};
    return suffixes;
}

const std::vector<juce::String>& partParamIds (Part part)
{
    // Built once, on the first call, from the oscillator count and suffix list; every later call
    // returns the same vector.
    static const std::vector<juce::String> oscillators = oscillatorIds();
    static const std::vector<juce::String> none;
    static const std::vector<juce::String> spectral{"len",      "loopMode", "loopStart", "loopEnd",
                                                    "keytrack", "range",    "shift",     "width"};
    static const std::vector<juce::String> envelopes{"atk",     "dec",     "sus",     "rel",    "scanAtk",
                                                     "scanDec", "scanSus", "scanRel", "scanVel"};
    static const std::vector<juce::String> modulation{"mono",     "glide",  "velAmt", "velBright", "lfoRate",
                                                      "lfoShape", "lfoVib", "lfoPos", "lfoShift",  "lfoSync"};
    static const std::vector<juce::String> effects{"delayMix", "delayTime", "delaySync", "delayBeats",
                                                   "delayFb",  "reverbMix", "reverbSize"};
    switch (part)
    {
        case Part::Oscillators:
            return oscillators;
        case Part::Map:
            // The map is image data, not parameters; the Map part travels through Draft::map
            // instead.
            return none;
        case Part::SpectralControls:
            return spectral;
        case Part::Envelopes:
            return envelopes;
        case Part::Modulation:
            return modulation;
        case Part::Effects:
            return effects;
    }
    return none;
}

float& Draft::oscParam (int oscillator, const juce::String& suffix)
{
    // operator[] inserts a zero entry when the identifier is absent, so the reference is valid
    // while the draft lives.
    return params[paramId (oscillator, suffix)];
}

bool Draft::operator== (const Draft& other) const
{
    // Equal only when parameters, map, all three tables, their names and noise lists all match.
    return params == other.params && map == other.map && tables == other.tables &&
           tableNames == other.tableNames && frameNoise == other.frameNoise;
}

} // namespace Zarv::Randomise

namespace Zarv
{
Randomise::Draft capturePatch (ZarvProcessor& processor)
{
    Randomise::Draft draft;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            draft.params[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());

    draft.map = processor.map;
    for (size_t o = 0; o < 3; ++o)
    {
        draft.tables[o] = processor.tables[o];
        draft.tableNames[o] = processor.tableNames[o];
        // Resizes the processor's own list to one entry per frame before copying it, so the draft
        // and processor agree.
        processor.frameNoise[o].resize (size_t (frameCount (processor.tables[o])), 0.0f);
        draft.frameNoise[o] = processor.frameNoise[o];
    }
    return draft;
}

void applyPatch (ZarvProcessor& processor, const Randomise::Draft& draft)
{
    // Held for the whole function, so every parameter, table and map change falls inside one sound
    // change.
    const ZarvProcessor::ScopedSoundChange change (processor);
    for (const auto& [identifier, value] : draft.params)
    {
        if (identifier == kVolumeId)
            continue;
        if (auto* parameter = processor.apvts.getParameter (identifier))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    for (size_t o = 0; o < 3; ++o)
    {
        processor.tables[o] = draft.tables[o];
        processor.tableNames[o] = draft.tableNames[o];
        processor.frameNoise[o] = draft.frameNoise[o];
        processor.updateTables();
    }

    processor.map = draft.map;
    // The channel maps are rebuilt only after the new map is assigned.
    processor.updateChannelMaps();
}

void copyParams (Randomise::Draft& destination, const Randomise::Draft& source,
                 const std::vector<juce::String>& identifiers)
{
    for (const auto& identifier : identifiers)
        destination.params[identifier] = source.params.at (identifier);
}

void copyParamGroup (int mask, Randomise::Part part, const std::vector<juce::String>& identifiers,
                     Randomise::Draft& destination, const Randomise::Draft& source)
{
    if (Randomise::hasPart (mask, part))
        copyParams (destination, source, identifiers);
}

} // namespace Zarv
