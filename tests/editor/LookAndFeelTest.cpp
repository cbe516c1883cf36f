/*
 * Tests the LookAndFeel in two ways. It reads the colour table and font heights directly, and it
 * draws buttons, toggles and sliders into small images filled with a mid-grey backdrop, then
 * samples single pixels. The brightened helper works out the expected shade of a highlighted or
 * pressed button with its own formula. Every drawn component has the look set before painting and
 * cleared afterwards.
 */
#include "editor/LookAndFeel.h"

#include "editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// An opaque backdrop that no drawn colour matches, so an untouched pixel can be recognised
// exactly.
const juce::Colour kBackdrop{0xff808080};

juce::Image backdropImage (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (kBackdrop);
    return image;
}

// Brightening as the design gives it: each of red, green and blue becomes 255 - (255 - c) / (1 + a),
// truncated.
juce::uint32 brightened (juce::uint32 argb, float amount)
{
    // Alpha is kept as it is. Worked example: red 0x35 = 53 at amount 0.2 gives 255 - 202 / 1.2 =
    // 86.67, which truncates to 86.
    juce::uint32 out = argb & 0xff000000u;
    for (const int shift : {16, 8, 0})
    {
        const auto c = float ((argb >> shift) & 0xffu);
        out |= juce::uint32 (255.0f - (255.0f - c) / (1.0f + amount)) << shift;
    }
    return out;
}

struct LookFixture : testing::Test
{
    Zarv::LookAndFeel look;
};
} // namespace

TEST_F (LookFixture, SetsThePaletteColours)
{
    EXPECT_EQ (look.findColour (juce::ComboBox::textColourId).getARGB(), 0xe6ffffffu); // 0.9 -> 230
    EXPECT_EQ (look.findColour (juce::ComboBox::arrowColourId).getARGB(), 0x99ffffffu);
    EXPECT_EQ (look.findColour (juce::TextButton::textColourOffId).getARGB(), 0xe0ffffffu);
    EXPECT_EQ (look.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff6a6a7au);
    EXPECT_EQ (look.findColour (juce::Label::textColourId).getARGB(), 0xff4a4a50u);
    EXPECT_EQ (look.findColour (juce::TooltipWindow::backgroundColourId).getARGB(), 0xf0202026u);
}

// The colour passed to drawButtonBackground is always the button's own buttonColourId. The
// expected off or on shade must therefore come from the toggle state alone. The last case shows
// that pressed, at 0.2, wins over highlighted, at 0.08.
TEST_F (LookFixture, ButtonBackgroundUsesOnColourWhenToggledAndBrightensWhenPressed)
{
    struct Case
    {
        bool toggled, highlighted, down;
        juce::uint32 expected;
    };
    const juce::uint32 off = 0xff35353fu, on = 0xff6a6a7au;
    const Case cases[] = {
        {false, false, false, off},
        {false, true, false, brightened (off, 0.08f)},
        {false, false, true, brightened (off, 0.2f)},
        {true, false, false, on},
        {true, true, false, brightened (on, 0.08f)},
        {true, true, true, brightened (on, 0.2f)},
    };
    for (const auto& c : cases)
    {
        juce::TextButton button ("x");
        button.setLookAndFeel (&look);
        button.setSize (60, 24);
        // dontSendNotification changes the state without notifying listeners.
        button.setToggleState (c.toggled, juce::dontSendNotification);
        auto image = backdropImage (60, 24);
        {
            juce::Graphics g (image);
            look.drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId),
                                       c.highlighted, c.down);
        }
        SCOPED_TRACE (testing::Message() << c.toggled << c.highlighted << c.down);
        EXPECT_EQ (image.getPixelAt (30, 12).getARGB(), c.expected);
        EXPECT_EQ (image.getPixelAt (0, 0), kBackdrop); // the rounded corner leaves the backdrop
        button.setLookAndFeel (nullptr);
    }
}

// A 200 x 300 combo box and a button height of 80 still give 13, 12.5 and 14 point fonts, so the
// heights are fixed and not scaled to the control.
TEST_F (LookFixture, FontsKeepTheirHeightWhateverTheControlSize)
{
    juce::ComboBox box;
    box.setSize (200, 300);
    EXPECT_FLOAT_EQ (look.getComboBoxFont (box).getHeight(), 13.0f);
    juce::TextButton button;
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 80).getHeight(), 12.5f);
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 14.0f);
}

// Pixel (9, 10) lies inside the tick box. It takes the tick colour only when the button is on, and
// it keeps the backdrop when the button is off.
TEST_F (LookFixture, ToggleShowsItsTickOnlyWhenOn)
{
    const juce::Colour tick{0xff12a84a};
    for (const bool on : {true, false})
    {
        juce::ToggleButton button;
        button.setLookAndFeel (&look);
        button.setSize (80, 20); // box from y = 3
        button.setColour (juce::ToggleButton::tickColourId, tick);
        button.setToggleState (on, juce::dontSendNotification);
        auto image = backdropImage (80, 20);
        {
            juce::Graphics g (image);
            button.paintEntireComponent (g, false);
        }
        EXPECT_EQ (image.getPixelAt (9, 10) == tick, on);
        if (!on)
        {
            EXPECT_EQ (image.getPixelAt (9, 10), kBackdrop);
        }
    }
}

// The bar spans x 10..110 with the position at 60. Left of it (x 30) is the track colour, at it is
// white, and right of it (x 90) is the backdrop shaded by black at 0.3. Row 4 lies outside the
// bar. The vertical style is expected to give the same picture from these arguments.
TEST_F (LookFixture, LinearSliderIsABarFilledUpToThePosition)
{
    const juce::Colour track{0xffe8283c};
    for (const auto style : {juce::Slider::LinearHorizontal, juce::Slider::LinearVertical})
    {
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setColour (juce::Slider::trackColourId, track);
        auto image = backdropImage (120, 20);
        {
            juce::Graphics g (image);
            look.drawLinearSlider (g, 10, 0, 100, 20, 60.0f, 10.0f, 110.0f, style, slider);
        }
        EXPECT_EQ (image.getPixelAt (30, 10), track);
        EXPECT_EQ (image.getPixelAt (60, 10), juce::Colours::white);
        const auto shaded = kBackdrop.overlaidWith (juce::Colours::black.withAlpha (0.3f));
        EXPECT_NEAR (image.getPixelAt (90, 10).getRed(), shaded.getRed(), 1);
        EXPECT_EQ (image.getPixelAt (90, 4), kBackdrop);
    }
}

// Every one of the 36 pixels must keep the backdrop, so nothing at all is drawn in a box this
// small.
TEST_F (LookFixture, RotaryInASixPixelBoxDrawsNothing)
{
    juce::Slider slider;
    auto image = backdropImage (6, 6);
    {
        juce::Graphics g (image);
        look.drawRotarySlider (g, 0, 0, 6, 6, 0.5f, 1.2f * juce::MathConstants<float>::pi,
                               2.8f * juce::MathConstants<float>::pi, slider);
    }
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ (image.getPixelAt (x, y), kBackdrop) << x << "," << y;
}
