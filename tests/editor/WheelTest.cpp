/*
 * Drives Zarv::Wheel through mouse events and painting. A drag maps vertical travel to the value:
 * full travel covers the whole range, clamped to -1..1 on a bipolar wheel and 0..1 on a unipolar
 * one. Each drag step is reported through onChange. On release a bipolar wheel springs back to 0
 * and reports it, while a unipolar wheel stays where it was left. Painting checks that the marker
 * sits where the value puts it and that centre ticks appear only on the bipolar wheel.
 */
#include "editor/Wheel.h"

#include "editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace Zarv::EditorTest;

constexpr int kWheelWidth = 34;
constexpr int kWheelHeight = 76; // travel 68
// The marker's colour: blue on a bipolar wheel, red on a unipolar one.
const juce::Colour kBlueMarker{0xff1aa6e6};
const juce::Colour kRedMarker{0xffe8283c};

struct DragCase
{
    const char* name;
    bool bipolar;
    int height;
    float start;
    float dy; // positive downwards
    float expected;
};

// With 68 pixels of travel, bipolar -17 pixels gives 17 / 68 * 2 = 0.5, and unipolar -34 gives 34
// / 68 = 0.5. -68 on a bipolar wheel would reach 2 and is clamped to 1. A 20-pixel wheel still
// gets 20 pixels of travel, and -33.6 counts as 34 pixels.
const DragCase kDrags[] = {
    {"BipolarFullTravelUpClamps", true, kWheelHeight, 0.0f, -68.0f, 1.0f},
    {"BipolarHalfTravelDown", true, kWheelHeight, 0.0f, -(-34.0f), -1.0f},
    {"BipolarQuarterUp", true, kWheelHeight, 0.0f, -17.0f, 0.5f},
    {"UnipolarFullTravelDownFromPointThree", false, kWheelHeight, 0.3f, 68.0f, 0.0f},
    {"UnipolarHalfUp", false, kWheelHeight, 0.0f, -34.0f, 0.5f},
    {"ShortWheelUsesTwentyPixelsOfTravel", false, 20, 0.0f, -10.0f, 0.5f},
    {"DragRoundsToWholePixels", false, kWheelHeight, 0.0f, -33.6f, 0.5f},
};

struct WheelDrag : testing::TestWithParam<DragCase>
{
};
} // namespace

TEST_P (WheelDrag, MapsTheDragToTheValueAndReportsIt)
{
    const auto& c = GetParam();
    Zarv::Wheel wheel (c.bipolar);
    wheel.setSize (kWheelWidth, c.height);
    wheel.value = c.start;
    std::vector<float> reported;
    wheel.onChange = [&] (float v) { reported.push_back (v); };

    // Pressing at the centre starts a drag without a report. The 3-pixel sideways part of the drag
    // checks that only vertical travel counts.
    const juce::Point<float> down (17.0f, float (c.height) / 2.0f);
    wheel.mouseDown (mouseAt (wheel, down));
    EXPECT_TRUE (wheel.dragging);
    EXPECT_TRUE (reported.empty());
    wheel.mouseDrag (mouseAt (wheel, down + juce::Point<float> (3.0f, c.dy), down));

    EXPECT_NEAR (wheel.value, c.expected, 1e-6f);
    ASSERT_EQ (reported.size(), 1u);
    EXPECT_NEAR (reported[0], c.expected, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P (Drags, WheelDrag, testing::ValuesIn (kDrags),
                          [] (const testing::TestParamInfo<DragCase>& info) { return info.param.name; });

TEST (Wheel, BipolarSpringsBackToZeroWithOneCall)
{
    Zarv::Wheel wheel (true);
    wheel.setSize (kWheelWidth, kWheelHeight);
    std::vector<float> reported;
    wheel.onChange = [&] (float v) { reported.push_back (v); };

    const juce::Point<float> down (17.0f, 40.0f);
    wheel.mouseDown (mouseAt (wheel, down));
    wheel.mouseDrag (mouseAt (wheel, {17.0f, 20.0f}, down));
    wheel.mouseDrag (mouseAt (wheel, {17.0f, 20.0f}, down)); // unchanged steps are still reported
    // Only what the release reports is of interest.
    reported.clear();
    wheel.mouseUp (mouseAt (wheel, {17.0f, 20.0f}, down));

    EXPECT_FALSE (wheel.dragging);
    EXPECT_EQ (wheel.value, 0.0f);
    EXPECT_EQ (reported, std::vector<float>{0.0f});
}

TEST (Wheel, UnipolarStaysWhereLeftWithoutACall)
{
    Zarv::Wheel wheel (false);
    wheel.setSize (kWheelWidth, kWheelHeight);
    int calls = 0;
    wheel.onChange = [&] (float) { ++calls; };

    const juce::Point<float> down (17.0f, 40.0f);
    wheel.mouseDown (mouseAt (wheel, down));
    // 34 pixels up, from 40 to 6, gives 34 / 68 = 0.5. It is reported once during the drag and not
    // again on release.
    wheel.mouseDrag (mouseAt (wheel, {17.0f, 6.0f}, down));
    wheel.mouseUp (mouseAt (wheel, {17.0f, 6.0f}, down));

    EXPECT_EQ (calls, 1);
    EXPECT_NEAR (wheel.value, 0.5f, 1e-6f);
    EXPECT_FALSE (wheel.dragging);
}

TEST (Wheel, MarkerSitsWhereTheValuePutsIt)
{
    struct Case
    {
        bool bipolar;
        float value;
        int markerTop; // drum height 68
    };
    for (const auto& c :
         {Case{true, 0.0f, 36}, Case{false, 0.0f, 68}, Case{true, 1.0f, 4}, Case{false, 1.0f, 4}})
    {
        Zarv::Wheel wheel (c.bipolar);
        wheel.setSize (kWheelWidth, kWheelHeight);
        wheel.value = c.value;
        const auto image = paintedImage (wheel);
        const auto marker = c.bipolar ? kBlueMarker : kRedMarker;

        SCOPED_TRACE (std::to_string (c.bipolar) + " " + std::to_string (c.value));
        EXPECT_EQ (image.getPixelAt (17, c.markerTop + 1), marker);
        EXPECT_EQ (image.getPixelAt (17, c.markerTop + 2), marker);
        EXPECT_NE (image.getPixelAt (17, c.markerTop - 2), marker);
        EXPECT_NE (image.getPixelAt (17, c.markerTop + 5), marker);
        EXPECT_EQ (image.getPixelAt (2, 12), juce::Colour (0xff111114)); // the body beside the drum
    }
}

TEST (Wheel, OnlyTheBipolarWheelShowsCentreTicks)
{
    for (const bool bipolar : {true, false})
    {
        Zarv::Wheel wheel (bipolar);
        wheel.setSize (kWheelWidth, kWheelHeight);
        wheel.value = bipolar ? 1.0f : 0.0f; // marker away from the centre
        const auto image = paintedImage (wheel);
        // The tick straddles rows 37 and 38 at half cover each.
        for (const int x : {2, kWheelWidth - 3})
            EXPECT_EQ (image.getPixelAt (x, 37).getRed() > 0x11 + 20, bipolar) << x;
    }
}
