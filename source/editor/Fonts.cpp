/*
 * Resolves the editor's font family once per run and turns a height and style into a font.
 * fontChoice takes the named editor family and gives each style its standard face name. Failing
 * that, it takes the first installed fallback family and gives each style the face that
 * faceForStyle finds among that family's faces. Failing both, it leaves everything empty. makeFont
 * then uses the chosen family and face, or the default font with styleFlags when either one is
 * empty.
 */
#include "editor/Fonts.h"

#include <array>

namespace Zarv
{
namespace
{
// Families tried when the editor's own is missing, each common on some platform.
constexpr const char* kFallbackFamilies[] = {"Arial", "DejaVu Sans", "Segoe UI"};

// Translates a style into the framework's bold and italic flags; used for the default-font path
// and to tell faceForStyle what a style asks for.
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

struct FontChoice
{
    juce::String family;                 // empty: the platform's default with style flags
    std::array<juce::String, 4> faces{}; // by FontStyle; empty where the family has no such face
};

// Chosen once: the installed families do not change while the program runs, and fonts are made
// at every paint.
const FontChoice& fontChoice()
{
    // A function-local static, so the lambda runs once, on the first call, and the language makes
    // that first initialisation thread-safe.
    static const FontChoice choice = []
    {
        FontChoice c;
        const auto installed = juce::Font::findAllTypefaceNames();
        if (installed.contains (kEditorTypefaceName))
        {
            c.family = kEditorTypefaceName;
            for (const auto style :
                 {FontStyle::regular, FontStyle::bold, FontStyle::italic, FontStyle::boldItalic})
                c.faces[size_t (style)] = styleName (style);
            return c;
        }
        // Fallbacks are tried in list order, and the first one installed wins even if it lacks
        // some styles; those faces stay empty.
        for (const auto* family : kFallbackFamilies)
            if (installed.contains (family))
            {
                c.family = family;
                const auto faces = juce::Font::findAllTypefaceStyles (family);
                for (const auto style :
                     {FontStyle::regular, FontStyle::bold, FontStyle::italic, FontStyle::boldItalic})
                    c.faces[size_t (style)] = faceForStyle (faces, style);
                return c;
            }
        return c;
    }();
    return choice;
}
} // namespace

juce::String faceForStyle (const juce::StringArray& faces, FontStyle style)
{
    const bool wantBold = (styleFlags (style) & juce::Font::bold) != 0;
    const bool wantSlant = (styleFlags (style) & juce::Font::italic) != 0;
    // The first match in the family's own order wins. For boldItalic, "Bold Oblique" matches,
    // while "Semibold Italic" and "Light Italic" are rejected by the other-word check.
    for (const auto& face : faces)
    {
        const bool bold = face.containsIgnoreCase ("Bold");
        const bool slant = face.containsIgnoreCase ("Italic") || face.containsIgnoreCase ("Oblique");
        const bool other = face.containsIgnoreCase ("Light") || face.containsIgnoreCase ("Condensed") ||
                           face.containsIgnoreCase ("Semi") || face.containsIgnoreCase ("Extra") ||
                           face.containsIgnoreCase ("Black");
        if (bold == wantBold && slant == wantSlant && !other)
            return face;
    }
    return {};
}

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
    const auto& choice = fontChoice();
    const auto& face = choice.faces[size_t (style)];
    // A family that lacks one style sends only that style to the default font; the others keep the
    // family.
    if (choice.family.isNotEmpty() && face.isNotEmpty())
        return juce::Font (choice.family, face, height);
    return juce::Font (height, styleFlags (style));
}

} // namespace Zarv
