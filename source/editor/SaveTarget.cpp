#include "editor/SaveTarget.h"

namespace Zarv
{
std::optional<juce::File> saveTargetFor (const juce::File& chosen, const juce::String& extension)
{
    const auto target = chosen.withFileExtension (extension);
    if (target != chosen && target.exists())
        return std::nullopt;
    return target;
}

} // namespace Zarv
