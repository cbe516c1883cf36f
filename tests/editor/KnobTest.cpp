/*
 * Tests the Knob against a parameter tree that holds one skewed float parameter, "amount". It runs
 * from 0 to 10 with skew 0.5 and a default of 2.5. The fixture builds a knob at its layout size
 * and feeds its slider a press, one drag step and a release straight through the mouse handlers,
 * with no window. Parameterised drag cases check how far the parameter moves in normalised units.
 * Other tests cover the double-click reset, an identifier the tree lacks, the split between label
 * and slider, and the painted arc.
 */
#include "editor/Knob.h"

#include "editor/EditorTestSupport.h"
#include "editor/LookAndFeel.h"
#include "support/ParameterTreeHost.h"

#include <gtest/gtest.h>

namespace
{
using namespace Zarv::EditorTest;

constexpr float kDefault = 2.5f; // normalised 0.5 on the skewed range below
const juce::Colour kArc{0xff20c040};

// With skew 0.5 the normalised value is (v / 10) ^ 0.5, so the default 2.5 gives (0.25) ^ 0.5 =
// 0.5, and full travel gives 1.
juce::AudioProcessorValueTreeState::ParameterLayout skewedLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID{"amount", 1}, "Amount", juce::NormalisableRange<float> (0.0f, 10.0f, 0.0f, 0.5f),
        kDefault));
    return layout;
}

struct KnobFixture : testing::Test
{
    Zarv::Testing::ParameterTreeHost holder{skewedLayout()};
    // Declared after holder, so the tree exists before the reference into it is bound.
    juce::RangedAudioParameter& parameter = *holder.state.getParameter ("amount");

    // A knob at its layout size with the value popup off: the popup needs a desktop window.
    std::unique_ptr<Zarv::Knob> makeKnob (const juce::String& id)
    {
        auto knob = std::make_unique<Zarv::Knob> (holder.state, id, "Amount", kArc);
        knob->setBounds (0, 0, 44, 62);
        knob->slider.setPopupDisplayEnabled (false, false, nullptr);
        return knob;
    }

    // The drag always starts at (22, 24) on the slider and makes one drag step, so the whole
    // offset lands in a single move. The later events also carry the start point.
    static void drag (juce::Slider& slider, juce::Point<float> offset)
    {
        const juce::Point<float> start (22.0f, 24.0f);
        slider.mouseDown (mouseAt (slider, start));
        slider.mouseDrag (mouseAt (slider, start + offset, start));
        slider.mouseUp (mouseAt (slider, start + offset, start));
    }
};

struct DragCase
{
    const char* name;
    juce::Point<float> offset;
    float normalised; // of the parameter after the drag, starting from 0.5
};

struct KnobDrag : KnobFixture, testing::WithParamInterface<DragCase>
{
};

// The cases show the scale: 50 pixels up adds 0.2 and 25 down takes away 0.1, so 250 pixels span
// the whole range. Rightward movement counts like upward movement, so a move 30 left and 30 up
// cancels out. Moves past either end stop at 0 or 1.
const DragCase kDrags[] = {
    {"Up50", {0.0f, -50.0f}, 0.7f},          {"Down25", {0.0f, 25.0f}, 0.4f},
    {"Right100", {100.0f, 0.0f}, 0.9f},      {"LeftAndUpCancel", {-30.0f, -30.0f}, 0.5f},
    {"UpPastTheEnd", {0.0f, -400.0f}, 1.0f}, {"DownPastTheStart", {0.0f, 300.0f}, 0.0f},
};
} // namespace

// The slider value is checked in real units, converted from the expected normalised value. This
// shows that the slider and the parameter agree through the skew.
TEST_P (KnobDrag, MovesTheParameterInItsNormalisedUnits)
{
    auto knob = makeKnob ("amount");
    drag (knob->slider, GetParam().offset);
    EXPECT_NEAR (parameter.getValue(), GetParam().normalised, 1e-4f);
    EXPECT_NEAR (knob->slider.getValue(), parameter.convertFrom0to1 (GetParam().normalised), 1e-3);
}

INSTANTIATE_TEST_SUITE_P (Drags, KnobDrag, testing::ValuesIn (kDrags),
                          [] (const testing::TestParamInfo<DragCase>& info) { return info.param.name; });

// The drag first takes the parameter well away from 0.5, so the reset can be seen. After a
// double-click the slider shows 2.5 in real units and the parameter reads 0.5 normalised.
TEST_F (KnobFixture, DoubleClickReturnsToTheDefaultInRealUnits)
{
    auto knob = makeKnob ("amount");
    drag (knob->slider, {0.0f, -80.0f});
    ASSERT_GT (parameter.getValue(), 0.8f);

    knob->slider.mouseDoubleClick (mouseAt (knob->slider, {22.0f, 24.0f}, {22.0f, 24.0f}, 2));
    EXPECT_NEAR (knob->slider.getValue(), kDefault, 1e-4);
    EXPECT_NEAR (parameter.getValue(), 0.5f, 1e-4f);
}

// The knob still turns with an identifier the tree lacks, given a range of its own. The same
// 50-pixel drag gives 0.5 + 0.2 = 0.7, while the real parameter keeps 0.5.
TEST_F (KnobFixture, UnknownIdentifierTurnsButChangesNothing)
{
    auto knob = makeKnob ("missing");
    knob->slider.setRange (0.0, 1.0);
    knob->slider.setValue (0.5);
    drag (knob->slider, {0.0f, -50.0f});
    EXPECT_NEAR (knob->slider.getValue(), 0.7, 1e-4);
    EXPECT_FLOAT_EQ (parameter.getValue(), 0.5f);

    knob->slider.mouseDoubleClick (mouseAt (knob->slider, {22.0f, 24.0f}, {22.0f, 24.0f}, 2));
    EXPECT_NEAR (knob->slider.getValue(), 0.7, 1e-4); // no default to return to
}

// The label takes the bottom 14 pixels, or the whole height when the knob is shorter. For example,
// a height of 62 puts the label at y 48..62 and leaves the slider 48 high. Heights of 14 and 10
// leave the slider zero high.
TEST_F (KnobFixture, LabelTakesTheBottomFourteenPixelsOrTheWholeKnob)
{
    struct Case
    {
        int height, labelHeight, sliderHeight;
    };
    for (const auto& c : {Case{60, 14, 46}, Case{62, 14, 48}, Case{14, 14, 0}, Case{10, 10, 0}})
    {
        auto knob = makeKnob ("amount");
        knob->setSize (44, c.height);
        SCOPED_TRACE (c.height);
        EXPECT_EQ (knob->label.getBounds(),
                   juce::Rectangle<int> (0, c.height - c.labelHeight, 44, c.labelHeight));
        EXPECT_EQ (knob->slider.getBounds(), juce::Rectangle<int> (0, 0, 44, c.sliderHeight));
    }
}

// At value 10 the arc reaches twelve o'clock in the arc colour. At 0 that same pixel shows only
// the track: the panel colour darkened by black at 0.28.
TEST_F (KnobFixture, PaintsDiscTrackAndValueArc)
{
    Zarv::LookAndFeel look;
    auto knob = makeKnob ("amount");
    knob->setLookAndFeel (&look);
    knob->setSize (60, 74); // slider 60 x 60: r = 27, centre (30, 30), arc radius about 24.8
    knob->slider.setValue (10.0);

    // The image is the same size as the knob and is cleared before each paint, so no pixel carries
    // over from the earlier paint.
    juce::Image image (juce::Image::ARGB, 60, 74, true);
    {
        juce::Graphics g (image);
        g.fillAll (Zarv::Palette::panel);
        knob->paintEntireComponent (g, false);
    }
    EXPECT_EQ (image.getPixelAt (30, 30 + 10), juce::Colour (0xff3a3a42)); // the disc below the pointer
    EXPECT_EQ (image.getPixelAt (30, 30 - 25), kArc);                      // the arc at twelve o'clock

    knob->slider.setValue (0.0);
    {
        juce::Graphics g (image);
        g.fillAll (Zarv::Palette::panel);
        knob->paintEntireComponent (g, false);
    }
    const auto track = Zarv::Palette::panel.overlaidWith (juce::Colours::black.withAlpha (0.28f));
    const auto pixel = image.getPixelAt (30, 30 - 25);
    EXPECT_NEAR (pixel.getRed(), track.getRed(), 2);
    EXPECT_NEAR (pixel.getGreen(), track.getGreen(), 2);
    knob->setLookAndFeel (nullptr);
}
