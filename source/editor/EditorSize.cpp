// The editor window's opening size.
#include "editor/EditorSize.h"

namespace Zarv
{
juce::Point<int> initialEditorSize (std::optional<int> userAreaHeight)
{
    auto scale = 1.0f;
    if (userAreaHeight.has_value())
        scale =
            juce::jmin (1.0f, float (*userAreaHeight - kEditorDisplayMargin) / float (kEditorDesignHeight));

    // The aspect is fixed, so the smallest allowed scale is the one of the minimum size; a very
    // short (or nonsensical) display must not open the editor below its own limits.
    constexpr auto minimumScale = float (kEditorMinWidth) / float (kEditorDesignWidth);
    scale = juce::jmax (minimumScale, scale);

    return {int (float (kEditorDesignWidth) * scale), int (float (kEditorDesignHeight) * scale)};
}

std::optional<int> mainDisplayUserAreaHeight()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea.getHeight();
    return std::nullopt;
}

} // namespace Zarv
