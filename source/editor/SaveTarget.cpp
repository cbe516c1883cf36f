#include "editor/SaveTarget.h"

namespace Zarv
{
juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File suggestedSaveFile (const juce::String& fileName)
{
    // A name made from the display name may hold characters no file name can.
    return documentsFolder().getChildFile (juce::File::createLegalFileName (fileName));
}

std::optional<juce::File> saveTargetFor (const juce::File& chosen, const juce::String& extension)
{
    const auto target = chosen.withFileExtension (extension);
    if (target != chosen && target.exists())
        return std::nullopt;
    return target;
}

} // namespace Zarv
