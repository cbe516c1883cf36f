/*
 * Paints the editor's fixed backdrop behind its controls: a diagonal gradient, a grey header band,
 * the shaded logo, the flat panels with their wheel labels, the section titles and the thin
 * divider lines. Each layer is drawn over the ones before it. paint only reads the panel
 * rectangles, sections and lines. The logo's letter paths are built on the first paint and kept
 * for later ones.
 */
#include "editor/EditorBackground.h"

#include "editor/Fonts.h"
#include "editor/LookAndFeel.h"
#include "editor/SectionTitle.h"

namespace Zarv
{
namespace
{
const juce::Colour kBackdropTop{0xff5e5e64};
const juce::Colour kBackdropBottom{0xff1c1c2c};
const juce::Colour kHeaderLeft{0xffc8c8c8};
const juce::Colour kHeaderRight{0xff6a6a6a};
const juce::Colour kWheelPanel{0xff2a2a30};
const juce::Colour kLogoTail{0xff505050};

constexpr float kHeaderInset = 15.0f;
constexpr float kHeaderTop = 14.0f;
constexpr float kHeaderHeight = 58.0f;
constexpr float kLogoHeight = 46.0f;
constexpr float kLogoStartX = 32.0f;
constexpr float kLogoBaseline = 59.0f;
constexpr float kLogoThickening = 1.8f;
constexpr float kLogoGlossTop = 24.0f;
constexpr float kLogoGlossBottom = 46.0f;

// The product's shown name, drawn letter by letter in the oscillator colours, then the rest.
const char* const kLogoText = "Zarv";
constexpr int kColouredLetters = 3;

// Lays the text out on kLogoBaseline, then adds a 1.8-wide rounded stroke of its outline, so the
// filled letters grow by about 0.9 on each side.
juce::Path thickenedText (const juce::Font& font, const juce::String& text, float x)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, x, kLogoBaseline);
    juce::Path path;
    glyphs.createPath (path);

    juce::Path outline;
    juce::PathStrokeType (kLogoThickening, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, path);
    path.addPath (outline);
    return path;
}
} // namespace

EditorBackground::EditorBackground()
{
    // Clicks pass through to the controls laid over the backdrop.
    setInterceptsMouseClicks (false, false);
}

EditorBackground::~EditorBackground() = default;

void EditorBackground::paint (juce::Graphics& g)
{
    const float width = float (getWidth());
    const float height = float (getHeight());

    g.setGradientFill (
        juce::ColourGradient (kBackdropTop, 0.0f, 0.0f, kBackdropBottom, width, height, false));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, width, height));

    paintHeader (g, width);
    paintLogo (g);
    paintPanels (g);

    drawSectionTitle (g, {rightPanel.getX() + 10, rightPanel.getY() + 2, rightPanel.getWidth(), 24},
                      "Spectral controls", Palette::ink);
    for (const auto& section : sections)
        drawSectionTitle (g, section.area, section.title, Palette::ink);

    g.setColour (Palette::ink.withAlpha (0.25f));
    for (const auto& line : lines)
        g.fillRect (line);
}

void EditorBackground::paintHeader (juce::Graphics& g, float width) const
{
    // The band spans x from 15 to width minus 15, and its gradient runs along that same span.
    g.setGradientFill (juce::ColourGradient (kHeaderLeft, kHeaderInset, 0.0f, kHeaderRight,
                                             width - kHeaderInset, 0.0f, false));
    g.fillRect (
        juce::Rectangle<float> (kHeaderInset, kHeaderTop, width - 2.0f * kHeaderInset, kHeaderHeight));
}

void EditorBackground::paintLogo (juce::Graphics& g)
{
    // Built only once and then kept in logoPieces, which is why this method is not const.
    if (logoPieces.empty())
    {
        const auto font = makeFont (kLogoHeight, FontStyle::boldItalic);
        const juce::String name (kLogoText);
        float x = kLogoStartX;
        // For the four-letter name, i runs from 0 to 3. Z, a and r each take channel colour i. At
        // i = 3, the rest of the name, v, takes the tail colour. A name shorter than three letters
        // stops at its own length.
        for (int i = 0; i <= kColouredLetters && i < name.length(); ++i)
        {
            const auto piece = i < kColouredLetters ? name.substring (i, i + 1) : name.substring (i);
            const auto colour = i < kColouredLetters ? Palette::channel (i) : kLogoTail;
            logoPieces.emplace_back (thickenedText (font, piece, x), colour);
            // Each piece starts one pixel past the end of the one before it.
            x += font.getStringWidthFloat (piece) + 1.0f;
        }
    }

    // Both ends share the same x, so the gloss fades from top to bottom: 28% white at y 24, clear
    // at y 46.
    const juce::ColourGradient gloss (juce::Colours::white.withAlpha (0.28f), 0.0f, kLogoGlossTop,
                                      juce::Colours::white.withAlpha (0.0f), 0.0f, kLogoGlossBottom, false);
    for (const auto& [path, colour] : logoPieces)
    {
        // Two soft shadows below right, a highlight above left, then the letter and its gloss.
        g.setColour (juce::Colours::black.withAlpha (0.18f));
        g.fillPath (path, juce::AffineTransform::translation (3.0f, 3.0f));
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillPath (path, juce::AffineTransform::translation (1.5f, 1.5f));
        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.fillPath (path, juce::AffineTransform::translation (-1.0f, -1.0f));
        g.setColour (colour);
        g.fillPath (path);
        g.setGradientFill (gloss);
        g.fillPath (path);
    }
}

void EditorBackground::paintPanels (juce::Graphics& g) const
{
    g.setColour (Palette::panel);
    g.fillRect (rightPanel);
    g.fillRect (bottomPanel);
    g.setColour (kWheelPanel);
    g.fillRect (wheelPanel);

    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.setFont (makeFont (10.0f));
    // The two labels sit side by side, 4 and 46 in from the wheel panel's left edge. Each is 42
    // wide and 11 high, 13 up from the panel's bottom.
    g.drawText ("PITCH", juce::Rectangle<int> (wheelPanel.getX() + 4, wheelPanel.getBottom() - 13, 42, 11),
                juce::Justification::centred, false);
    g.drawText ("MOD", juce::Rectangle<int> (wheelPanel.getX() + 46, wheelPanel.getBottom() - 13, 42, 11),
                juce::Justification::centred, false);
}

} // namespace Zarv
