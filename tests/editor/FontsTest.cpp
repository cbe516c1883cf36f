/*
 * Checks the editor's font helpers. makeFont must give each of the four styles the asked height
 * and its own glyph outline, and must ask for the editor family by name when that family is
 * installed. faceForStyle must pick the right face name for each style from lists of faces, and an
 * empty name where a family has no such face.
 */
#include "editor/Fonts.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace
{
// The outline of a tall glyph: a style that silently fell back to the plain face draws the same.
juce::Rectangle<float> glyphBounds (const juce::Font& font)
{
    // The path bounds of one "l", as a string. Four different strings in the set mean four
    // different faces.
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
    // Skipped on machines without the family, since makeFont then cannot name it.
    if (!juce::Font::findAllTypefaceNames().contains (Zarv::kEditorTypefaceName))
        GTEST_SKIP() << "the editor's font family is not installed";
    const auto font = Zarv::makeFont (13.0f, Zarv::FontStyle::boldItalic);
    EXPECT_EQ (font.getTypefaceName(), juce::String (Zarv::kEditorTypefaceName));
    EXPECT_EQ (font.getTypefaceStyle(), juce::String ("Bold Italic"));
}

TEST (Fonts, FallbackFamiliesFindTheirOwnFaceNames)
{
    using Zarv::FontStyle;
    struct Case
    {
        const char* family;
        juce::StringArray faces;
        std::array<const char*, 4> expected; // regular, bold, italic, bold italic
    };
    // DejaVu-like needs Book over ExtraLight and plain Bold over Condensed Bold. UprightOnly has
    // no slanted face, so its italic styles expect an empty name.
    const Case cases[] = {
        {"DejaVu-like",
         {"ExtraLight", "Book", "Condensed Bold", "Bold", "Oblique", "Bold Oblique", "Condensed Oblique"},
         {"Book", "Bold", "Oblique", "Bold Oblique"}},
        {"Arial-like",
         {"Black", "Bold Italic", "Italic", "Bold", "Regular"},
         {"Regular", "Bold", "Italic", "Bold Italic"}},
        {"UprightOnly", {"Regular", "Bold"}, {"Regular", "Bold", "", ""}},
    };
    for (const auto& c : cases)
        for (const auto style :
             {FontStyle::regular, FontStyle::bold, FontStyle::italic, FontStyle::boldItalic})
            EXPECT_EQ (Zarv::faceForStyle (c.faces, style), juce::String (c.expected[size_t (style)]))
                << c.family << " " << int (style);
}
