// Records where painted text lands: each glyph, its box and the clip it was drawn into, so tests
// check that labels are whole without reading pixels.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

namespace Zarv::EditorTest
{
class TextRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct Glyph
    {
        int number = 0;                // in the font's typeface
        juce::Rectangle<float> bounds; // the glyph's outline, in the painting component's coordinates
        juce::Rectangle<int> clip;     // what the component may paint, in the same coordinates
        float fontHeight = 0.0f;
        bool ellipsis = false; // the single-character ellipsis (the framework's own cut draws dots)
    };

    explicit TextRecorder (const juce::Image& target)
        : juce::LowLevelGraphicsSoftwareRenderer (target)
    {
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        const auto font = getFont();
        Glyph glyph;
        glyph.clip = getClipBounds();
        glyph.fontHeight = font.getHeight();
        glyph.number = glyphNumber;
        if (auto typeface = font.getTypefacePtr())
        {
            juce::Path outline;
            typeface->getOutlineForGlyph (glyphNumber, outline);
            outline.applyTransform (
                juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight())
                    .followedBy (transform));
            glyph.bounds = outline.getBounds();
            juce::Array<int> ellipsisGlyphs;
            juce::Array<float> offsets;
            typeface->getGlyphPositions (juce::String::charToString (juce::juce_wchar (0x2026)),
                                         ellipsisGlyphs, offsets);
            glyph.ellipsis = !ellipsisGlyphs.isEmpty() && ellipsisGlyphs[0] == glyphNumber;
        }
        glyphs.push_back (glyph);
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    std::vector<Glyph> glyphs;
};

// The glyphs a component's own painting draws (its children are not painted), at the given scale.
inline std::vector<TextRecorder::Glyph> glyphsPaintedBy (juce::Component& component, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB,
                       std::max (1, juce::roundToInt (float (component.getWidth()) * scale)),
                       std::max (1, juce::roundToInt (float (component.getHeight()) * scale)), true);
    TextRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paint (g);
        component.paintOverChildren (g);
    }
    return recorder.glyphs;
}

// A glyph is cut when it is the ellipsis of a shortened text or reaches past what its component
// may paint (half a pixel of anti-aliasing allowed).
inline bool isCut (const TextRecorder::Glyph& glyph)
{
    return glyph.ellipsis || !glyph.clip.toFloat().expanded (0.5f).contains (glyph.bounds);
}

// Whether the glyphs hold the whole text, in the typeface of `font`, as one run none of whose
// glyphs is cut: a text shortened with dots or clipped at its component's edge is not whole.
inline bool showsWhole (const std::vector<TextRecorder::Glyph>& glyphs, const juce::String& text,
                        const juce::Font& font)
{
    const auto trimmed = text.trim();
    juce::Array<int> numbers;
    juce::Array<float> offsets;
    font.getGlyphPositions (trimmed, numbers, offsets);
    std::vector<int> expected; // whitespace is laid out but never drawn
    for (int i = 0; i < std::min (numbers.size(), trimmed.length()); ++i)
        if (!juce::CharacterFunctions::isWhitespace (trimmed[i]))
            expected.push_back (numbers[i]);
    std::vector<int> drawn;
    for (const auto& glyph : glyphs)
        drawn.push_back (glyph.number);
    const auto run = std::search (drawn.begin(), drawn.end(), expected.begin(), expected.end());
    if (run == drawn.end())
        return expected.empty();
    const auto first = glyphs.begin() + (run - drawn.begin());
    return std::none_of (first, first + std::ptrdiff_t (expected.size()), isCut);
}

} // namespace Zarv::EditorTest
