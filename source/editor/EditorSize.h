// The editor window's design size, its resize limits and the size it opens at.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace Zarv
{
constexpr int kEditorDesignWidth = 1200;
constexpr int kEditorDesignHeight = 790;
constexpr int kEditorMinWidth = 720;
constexpr int kEditorMinHeight = 474;
constexpr int kEditorMaxWidth = 2400;
constexpr int kEditorMaxHeight = 1580;
// Room left on the display for the host's or the desktop's own window decorations.
constexpr int kEditorDisplayMargin = 80;

// The size a new editor opens at on a main display whose user area has this height (none when the
// desktop reports no main display): the design size, shrunk to fit a shorter display but never
// below the resize limits, whatever height the display reports.
juce::Point<int> initialEditorSize (std::optional<int> userAreaHeight);

// The user-area height of the desktop's main display, if it has one.
std::optional<int> mainDisplayUserAreaHeight();

} // namespace Zarv
