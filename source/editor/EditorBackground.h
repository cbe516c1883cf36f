// What lies behind every control of the editor: backdrop, header with the logo, panels, section
// titles and separator lines.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace Zarv
{
class EditorBackground : public juce::Component
{
public:
    struct Section
    {
        juce::Rectangle<int> area;
        juce::String title;
    };

    // Takes no mouse input: a click between controls reaches nothing.
    EditorBackground();
    ~EditorBackground() override;

    void paint (juce::Graphics& g) override;

    // Filled by the editor as it places the controls, in its content's coordinates.
    juce::Rectangle<int> rightPanel{1007, 98, 170, 448};
    juce::Rectangle<int> bottomPanel{33, 562, 1144, 108};
    juce::Rectangle<int> wheelPanel{33, 680, 92, 96};
    std::vector<Section> sections;
    std::vector<juce::Rectangle<int>> lines;

private:
    void paintHeader (juce::Graphics& g, float width) const;
    void paintLogo (juce::Graphics& g);
    void paintPanels (juce::Graphics& g) const;

    // The logo's letters as filled outlines with their colours, built at the first paint.
    std::vector<std::pair<juce::Path, juce::Colour>> logoPieces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorBackground)
};

} // namespace Zarv
