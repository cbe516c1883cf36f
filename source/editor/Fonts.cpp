#include "editor/Fonts.h"

namespace Zarv
{
namespace
{
bool editorFamilyInstalled()
{
    // Asked once: the list of families does not change while the program runs.
    static const bool installed = juce::Font::findAllTypefaceNames().contains (kEditorTypefaceName);
    return installed;
}

int styleFlags (FontStyle style)
{
    switch (style)
    {
        case FontStyle::bold:
            return juce::Font::bold;
        case FontStyle::italic:
            return juce::Font::italic;
        case FontStyle::boldItalic:
            return juce::Font::bold | juce::Font::italic;
        case FontStyle::regular:
            break;
    }
    return juce::Font::plain;
}
} // namespace

juce::String styleName (FontStyle style)
{
    switch (style)
    {
        case FontStyle::bold:
            return "Bold";
        case FontStyle::italic:
            return "Italic";
        case FontStyle::boldItalic:
            return "Bold Italic";
        case FontStyle::regular:
            break;
    }
    return "Regular";
}

juce::Font makeFont (float height, FontStyle style)
{
    if (editorFamilyInstalled())
        return juce::Font (kEditorTypefaceName, styleName (style), height);
    return juce::Font (height, styleFlags (style));
}

} // namespace Zarv
