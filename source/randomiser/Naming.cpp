/*
 * Builds the display names of randomiser results. makeName joins a colour word to a noun drawn for
 * the character. The other functions derive a name from the current one by string edits, adding a
 * part suffix or a varied marker, or joining in the second half of another name.
 */
#include "randomiser/Naming.h"

namespace Zarv::Randomise
{
const juce::StringArray& colourWords()
{
    // Built once on first call; the returned reference stays valid for the program's life.
    static const juce::StringArray words{"Amber",    "Cobalt",  "Crimson", "Teal",    "Violet",
                                         "Indigo",   "Saffron", "Jade",    "Scarlet", "Ochre",
                                         "Cerulean", "Magenta", "Umber",   "Ivory",   "Coral",
                                         "Viridian", "Cyan",    "Russet",  "Lilac",   "Copper"};
    return words;
}

juce::StringArray nounsOf (Character character)
{
    switch (character)
    {
        case Character::Pluck:
            return {"pluck", "pick", "drop", "twang", "snap"};
        case Character::Pad:
            return {"pad", "haze", "veil", "cloud", "wash"};
        case Character::Bass:
            return {"bass", "thump", "low end", "growl"};
        case Character::Bell:
            return {"bell", "chime", "glass", "gong"};
        case Character::Percussion:
            return {"hit", "tick", "clap", "knock"};
        case Character::Lead:
            return {"lead", "line", "voice", "whistle"};
        case Character::Evolving:
            return {"drift", "tide", "bloom", "aurora"};
        case Character::Any:
            break;
    }
    return {"sound"};
}

juce::String makeName (Character character, R& random)
{
    const auto nouns = nounsOf (character);
    // The noun is drawn before the colour word.
    const auto& noun = nouns[random.nextInt (nouns.size())];
    const auto& colour = colourWords()[random.nextInt (colourWords().size())];
    return colour + " " + noun;
}

juce::String renewedPartName (const juce::String& currentName, int mask)
{
    jassert (mask >= 1 && mask <= kAllParts);
    // Walks kParts from the end, so the last listed part present in the mask names the suffix.
    for (auto part = kParts.rbegin(); part != kParts.rend(); ++part)
        if (hasPart (mask, *part))
            return currentName + " (new " + partName (*part).toLowerCase() + ")";
    return currentName;
}

juce::String variedName (const juce::String& currentName)
{
    // Everything from the first " (" on is dropped, so "Amber pluck (new map)" becomes "Amber
    // pluck (varied)" and markers do not pile up; a name without " (" is kept whole.
    return currentName.upToFirstOccurrenceOf (" (", false, false) + " (varied)";
}

juce::String crossbredName (const juce::String& currentName, const juce::String& programName)
{
    // This is empty when the program name has no space, hence the fallback to the whole name.
    auto programPart = programName.fromFirstOccurrenceOf (" ", false, false);
    if (programPart.isEmpty())
        programPart = programName;
    return currentName.upToFirstOccurrenceOf (" ", false, false) + " " + programPart;
}

} // namespace Zarv::Randomise
