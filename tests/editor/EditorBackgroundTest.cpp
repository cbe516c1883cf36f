/*
 * Paints an EditorBackground at 1200 x 790 with one section label, one horizontal line and one
 * vertical line, then checks it. The checks cover sampled colours of the backdrop, header and
 * panels, the header's edges at scale 2, mouse clicks passing through, and the left-to-right order
 * of the logo's red, green and blue. Gradient samples are compared within a tolerance, while flat
 * panel fills must match exactly.
 */
#include "editor/EditorBackground.h"

#include "editor/EditorTestSupport.h"
#include "editor/LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using namespace Zarv::EditorTest;

// Compares red, green and blue separately within the tolerance and ignores alpha. On failure it
// prints the actual colour.
void expectNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << actual.toDisplayString (true);
}

struct BackgroundFixture : testing::Test
{
    Zarv::EditorBackground background;

    // The horizontal line spans x 1015 to 1168 at y 260 and the vertical one spans y 574 to 657 at
    // x 228. The first test samples (1100, 260) and (228, 600) on them and (1100, 261) just off.
    BackgroundFixture()
    {
        background.setBounds (0, 0, 1200, 790);
        background.sections.push_back ({{1017, 232, 50, 22}, "Loop"});
        background.lines.push_back ({1015, 260, 154, 1});
        background.lines.push_back ({228, 574, 1, 84});
    }
};
} // namespace

TEST_F (BackgroundFixture, BackdropHeaderAndPanels)
{
    const auto image = paintedImage (background);
    expectNear (image.getPixelAt (0, 0), juce::Colour (0xff5e5e64), 2); // backdrop gradient ends
    expectNear (image.getPixelAt (1199, 789), juce::Colour (0xff1c1c2c), 2);
    expectNear (image.getPixelAt (15, 40), juce::Colour (0xffc8c8c8), 2); // header gradient ends
    expectNear (image.getPixelAt (1184, 40), juce::Colour (0xff6a6a6a), 2);
    // Both points lie in the backdrop above the header, so they should show nearly the same
    // colour.
    expectNear (image.getPixelAt (600, 13), image.getPixelAt (600, 8), 3); // backdrop above the header
    EXPECT_EQ (image.getPixelAt (1100, 400), Zarv::Palette::panel);        // right column
    EXPECT_EQ (image.getPixelAt (600, 600), Zarv::Palette::panel);         // bottom row
    EXPECT_EQ (image.getPixelAt (40, 690), juce::Colour (0xff2a2a30));     // behind the wheels

    const auto line = Zarv::Palette::panel.overlaidWith (Zarv::Palette::ink.withAlpha (0.25f));
    expectNear (image.getPixelAt (1100, 260), line, 1);
    expectNear (image.getPixelAt (228, 600), line, 1);
    EXPECT_EQ (image.getPixelAt (1100, 261), Zarv::Palette::panel);
}

TEST_F (BackgroundFixture, HeaderScalesWithTheContent)
{
    // At scale 2 the image is 2400 x 1580. A pixel counts as header when its red exceeds 0x60, so
    // points just inside and just outside each corner test the scaled edges.
    const auto image = paintedImage (background, 2.0f);
    const auto header = [&] (int x, int y) { return image.getPixelAt (x, y).getRed() > 0x60; };
    // The header spans (30, 28) to (2370, 144) in window pixels at scale 2.
    EXPECT_TRUE (header (31, 29));
    EXPECT_FALSE (header (28, 29));
    EXPECT_FALSE (header (31, 26));
    EXPECT_TRUE (header (2368, 142));
    EXPECT_FALSE (header (2368, 146));
}

TEST_F (BackgroundFixture, ClicksPassThroughToNothing)
{
    juce::Component content;
    content.setBounds (0, 0, 1200, 790);
    content.addAndMakeVisible (background);
    // Content takes no clicks itself, so a null result shows the background also takes none. The
    // background is removed before content goes out of scope.
    content.setInterceptsMouseClicks (false, true);
    EXPECT_EQ (content.getComponentAt (1100, 400), nullptr);
    content.removeChildComponent (&background);
}

TEST_F (BackgroundFixture, LogoLettersCarryTheOscillatorColours)
{
    // Along the logo's baseline band the reddest, greenest and bluest pixels lie left to right.
    const auto image = paintedImage (background);
    int reddest = -1, greenest = -1, bluest = -1;
    int bestR = 0, bestG = 0, bestB = 0;
    // Scores each pixel as one channel minus the larger of the other two. The strict > keeps the
    // first column that reaches the best score.
    for (int x = 20; x < 200; ++x)
        for (int y = 25; y < 60; ++y)
        {
            const auto c = image.getPixelAt (x, y);
            const int r = c.getRed() - std::max (c.getGreen(), c.getBlue());
            const int g = c.getGreen() - std::max (c.getRed(), c.getBlue());
            const int b = c.getBlue() - std::max (c.getRed(), c.getGreen());
            if (r > bestR)
                bestR = r, reddest = x;
            if (g > bestG)
                bestG = g, greenest = x;
            if (b > bestB)
                bestB = b, bluest = x;
        }
    EXPECT_GT (bestR, 100);
    EXPECT_GT (bestG, 60);
    EXPECT_GT (bestB, 60);
    EXPECT_LT (reddest, greenest);
    EXPECT_LT (greenest, bluest);
}
