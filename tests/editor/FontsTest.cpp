#include "editor/Fonts.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// The outline of a tall glyph: a style that silently fell back to the plain face draws the same.
juce::Rectangle<float> glyphBounds (const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "l", 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path.getBounds();
}
} // namespace

TEST (Fonts, EveryStyleHasItsOwnFaceAndTheAskedHeight)
{
    std::set<juce::String> shapes;
    for (const auto style : {Zarv::FontStyle::regular, Zarv::FontStyle::bold, Zarv::FontStyle::italic,
                             Zarv::FontStyle::boldItalic})
    {
        const auto font = Zarv::makeFont (40.0f, style);
        EXPECT_FLOAT_EQ (font.getHeight(), 40.0f);
        shapes.insert (glyphBounds (font).toString());
    }
    EXPECT_EQ (shapes.size(), 4u);
}

TEST (Fonts, AsksForTheEditorFamilyByNameWhenInstalled)
{
    if (!juce::Font::findAllTypefaceNames().contains (Zarv::kEditorTypefaceName))
        GTEST_SKIP() << "the editor's font family is not installed";
    const auto font = Zarv::makeFont (13.0f, Zarv::FontStyle::boldItalic);
    EXPECT_EQ (font.getTypefaceName(), juce::String (Zarv::kEditorTypefaceName));
    EXPECT_EQ (font.getTypefaceStyle(), juce::String ("Bold Italic"));
}
