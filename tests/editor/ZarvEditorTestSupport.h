// Reaches into a headless editor: its controls by component ID, its timer and its tool settings.
#pragma once

#include "editor/ZarvEditor.h"

#include <gtest/gtest.h>

namespace juce
{
// The framework's own step of its message loop (declared in its Linux messaging code).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

struct ZarvEditorTestAccess
{
    static void tick (ZarvEditor& editor) { editor.timerCallback(); }
    static ZarvEditor::MapTools& tools (ZarvEditor& editor) { return editor.tools; }
    static auto& bendWheel (ZarvEditor& editor) { return editor.bendWheel; }
    static auto& modWheel (ZarvEditor& editor) { return editor.modWheel; }
    static auto& oscPanel (ZarvEditor& editor, int index) { return *editor.oscPanels[size_t (index)]; }
    static auto& waveEditor (ZarvEditor& editor) { return editor.waveEditor; }
    static auto& mapCanvas (ZarvEditor& editor) { return editor.mapCanvas; }
    static juce::PopupMenu randomMenu (ZarvEditor& editor) { return editor.buildRandomMenu(); }
    static juce::Random& random (ZarvEditor& editor) { return editor.random; }
};

namespace Zarv::Testing
{
// Depth-first search for the component with this ID below root.
inline juce::Component* findComponent (juce::Component& root, const juce::String& id)
{
    for (auto* child : root.getChildren())
    {
        if (child->getComponentID() == id)
            return child;
        if (auto* found = findComponent (*child, id))
            return found;
    }
    return nullptr;
}

// Runs every message already posted to the message thread (asynchronous notifications).
inline void dispatchPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

template<typename Type>
Type& findControl (juce::Component& root, const juce::String& id)
{
    auto* found = dynamic_cast<Type*> (findComponent (root, id));
    if (found == nullptr)
        throw std::runtime_error (("no control " + id).toStdString());
    return *found;
}

inline void click (juce::Component& root, const juce::String& id)
{
    // What a mouse click does: a toggling button changes state (a radio button only turns on) and
    // reports the click through that change, otherwise the click is reported directly.
    auto& button = findControl<juce::Button> (root, id);
    if (button.getClickingTogglesState())
    {
        const auto shouldBeOn = button.getRadioGroupId() != 0 || !button.getToggleState();
        if (shouldBeOn != button.getToggleState())
        {
            button.setToggleState (shouldBeOn, juce::sendNotification);
            return;
        }
    }
    if (button.onClick)
        button.onClick();
}

// A processor and an editor on it, with nothing shown on a display.
class EditorFixture : public ::testing::Test
{
protected:
    ZarvProcessor processor;
    std::unique_ptr<ZarvEditor> editor = std::make_unique<ZarvEditor> (processor);

    template<typename Type>
    Type& control (const juce::String& id)
    {
        return findControl<Type> (*editor, id);
    }
    void clickOn (const juce::String& id) { click (*editor, id); }
    void tick() { ZarvEditorTestAccess::tick (*editor); }
    ZarvEditor::MapTools& tools() { return ZarvEditorTestAccess::tools (*editor); }
};

} // namespace Zarv::Testing
