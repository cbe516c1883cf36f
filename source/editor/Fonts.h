// The editor's fonts: one height and one of four styles, drawn in the same face on every machine.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Zarv
{
enum class FontStyle
{
    regular,
    bold,
    italic,
    boldItalic
};

// The family asked for by name; its faces carry the usual style names, so "Bold Italic" really is
// bold and italic rather than the plain face a missing style name falls back to.
constexpr const char* kEditorTypefaceName = "Liberation Sans";

// A font of the given height and style in the editor's family; when that family is not installed,
// in a common sans-serif family's face of that style, whatever the family calls it, and failing
// that in the platform's default sans-serif with the matching bold and italic flags.
juce::Font makeFont (float height, FontStyle style = FontStyle::regular);

// Among a family's face names, the plain face of the style: faces name their slant "Italic" or
// "Oblique" and their plain face "Regular", "Book" or otherwise, so the names are matched by what
// they say. Empty when the family has no such face.
juce::String faceForStyle (const juce::StringArray& faces, FontStyle style);

// The style's name as the family's faces carry it ("Regular", "Bold", "Italic", "Bold Italic").
juce::String styleName (FontStyle style);

} // namespace Zarv
