/*
 * Tests the ValueText conversions between a parameter's value and the text a control shows, and
 * back from text a user types. A table fixes the display for chosen values of each kind; sweeps
 * check that every shown text reads back to a value that shows the same text; typed variants check
 * the tolerance of the reader for case, spacing, decimal commas, missing units and sign forms; and
 * malformed text or a foreign unit must be rejected. The delay-time kind shows a position through
 * the delay mapping, which is tested at its ends and for its inverse.
 */
#include "engine/processor/ValueText.h"

#include <gtest/gtest.h>

using Zarv::ValueText;

namespace
{
// One expected display: a kind, a value in that kind's units, and the exact text.
struct Shown
{
    ValueText kind;
    float value;
    const char* text;
};

// clang-format off
const Shown kShown[] = {
    { ValueText::time, 0.003f, "3 ms" },          { ValueText::time, 0.5f, "500 ms" },
    { ValueText::time, 2.0f, "2.00 s" },          { ValueText::time, 0.9994f, "999 ms" },
    { ValueText::time, 12.0f, "12.00 s" },        { ValueText::time, 0.0f, "0 ms" },
    { ValueText::delayTime, 0.0f, "10 ms" },      { ValueText::delayTime, 1.0f, "2.00 s" },
    { ValueText::delayTime, 0.55f, "184 ms" },    { ValueText::delayTime, 0.5f, "141 ms" },
    { ValueText::percent, 3.0f / 7.0f, "43%" },   { ValueText::percent, 0.0f, "0%" },
    { ValueText::percent, 0.9f, "90%" },          { ValueText::percent, 1.0f, "100%" },
    { ValueText::decibels, 48.0f, "48 dB" },      { ValueText::decibels, 24.4f, "24 dB" },
    { ValueText::decibelsTenths, -24.0f, "-24.0 dB" }, { ValueText::decibelsTenths, 0.0f, "0.0 dB" },
    { ValueText::decibelsTenths, 5.9f, "5.9 dB" },
    { ValueText::hertz, 5.0f, "5.00 Hz" },        { ValueText::hertz, 0.05f, "0.05 Hz" },
    { ValueText::cents, 0.0f, "0 ct" },           { ValueText::cents, 49.6f, "50 ct" },
    { ValueText::octaves, 0.0f, "0.00 oct" },     { ValueText::octaves, 1.25f, "1.25 oct" },
    { ValueText::signedOctaves, 1.5f, "+1.50 oct" }, { ValueText::signedOctaves, 0.0f, "0.00 oct" },
    { ValueText::signedOctaves, -3.0f, "-3.00 oct" },
    { ValueText::beats, 0.75f, "0.75 beat" },     { ValueText::beats, 2.0f, "2.00 beat" },
    { ValueText::signedInteger, 3.0f, "+3" },     { ValueText::signedInteger, 0.0f, "0" },
    { ValueText::signedInteger, -2.0f, "-2" },    { ValueText::signedInteger, 0.5f, "+0" },
    { ValueText::signedInteger, 2.5f, "+2" },     { ValueText::signedInteger, -50.0f, "-50" },
    { ValueText::pan, 0.005f, "C" },              { ValueText::pan, -0.5f, "L50" },
    { ValueText::pan, 1.0f, "R100" },             { ValueText::pan, 0.0f, "C" },
    { ValueText::pan, -0.01f, "L1" },
    { ValueText::scan, -0.25f, "Inv 25%" },       { ValueText::scan, 0.0f, "0%" },
    { ValueText::scan, 1.0f, "100%" },            { ValueText::scan, -1.0f, "Inv 100%" },
};
// clang-format on

} // namespace

TEST (ValueText, ShowsValuesAsDesigned)
{
    for (const auto& shown : kShown)
        EXPECT_EQ (Zarv::valueToText (shown.kind, shown.value), shown.text)
            << "kind " << int (shown.kind) << " value " << shown.value;
}

// Every text a control can show reads back to a value that shows the same text.
TEST (ValueText, ShownTextsReadBackToThemselves)
{
    // The steps are uneven fractions so that the sweeps land between display steps and on rounding
    // edges.
    const struct
    {
        ValueText kind;
        float from, to, step;
    } sweeps[] = {
        {ValueText::time, 0.001f, 12.0f, 0.0007f},        {ValueText::delayTime, 0.0f, 1.0f, 0.0003f},
        {ValueText::percent, 0.0f, 1.0f, 0.0011f},        {ValueText::decibels, 24.0f, 72.0f, 1.0f},
        {ValueText::decibelsTenths, -24.0f, 24.0f, 0.1f}, {ValueText::hertz, 0.05f, 15.0f, 0.0013f},
        {ValueText::cents, 0.0f, 50.0f, 0.13f},           {ValueText::octaves, 0.0f, 2.0f, 0.0017f},
        {ValueText::signedOctaves, -3.0f, 3.0f, 0.0017f}, {ValueText::beats, 0.25f, 2.0f, 0.25f},
        {ValueText::signedInteger, -50.0f, 50.0f, 0.37f}, {ValueText::pan, -1.0f, 1.0f, 0.0013f},
        {ValueText::scan, -1.0f, 1.0f, 0.0013f},
    };

    for (const auto& sweep : sweeps)
    {
        int mismatches = 0;
        // The value accumulates in float, so the last step may stop short of the sweep's upper
        // bound.
        for (float value = sweep.from; value <= sweep.to; value += sweep.step)
        {
            const auto shown = Zarv::valueToText (sweep.kind, value);
            const auto read = Zarv::textToValue (sweep.kind, shown);
            ASSERT_TRUE (read.has_value()) << shown;
            // Two texts stand for a value that the other text shows: a time just under one second
            // shows "1000 ms" and reads as 1 s; a sign on a number shown as zero ("+0", "Inv 0%")
            // reads as zero.
            const bool readsAsAnotherText = shown == "1000 ms" || *read == 0.0f;
            if (Zarv::valueToText (sweep.kind, *read) != shown && !readsAsAnotherText)
                ADD_FAILURE() << "kind " << int (sweep.kind) << ": " << shown << " reads back as "
                              << Zarv::valueToText (sweep.kind, *read) << " (" << ++mismatches << ")";
            // Each kind stops after six mismatches so that a broken kind cannot flood the output.
            if (mismatches > 5)
                break;
        }
    }
}

TEST (ValueText, ReadsTypedVariants)
{
    const struct
    {
        ValueText kind;
        const char* typed;
        float value;
    } cases[] = {
        {ValueText::time, "184 ms", 0.184f},
        {ValueText::time, "2.5 s", 2.5f},
        {ValueText::time, "1.5", 1.5f},
        {ValueText::time, " 20MS ", 0.02f},
        {ValueText::time, "0,5 s", 0.5f},
        {ValueText::percent, "50%", 0.5f},
        {ValueText::percent, "50 %", 0.5f},
        {ValueText::percent, "50", 0.5f},
        {ValueText::percent, "+12.5%", 0.125f},
        {ValueText::decibelsTenths, "-6.5 dB", -6.5f},
        {ValueText::decibelsTenths,
         "\xe2\x88\x92"
         "3 dB",
         -3.0f}, // typographic minus
        {ValueText::decibels, "60db", 60.0f},
        {ValueText::hertz, "2 Hz", 2.0f},
        {ValueText::cents, "7 cents", 7.0f},
        {ValueText::octaves, "1 oct", 1.0f},
        {ValueText::signedOctaves, "+0.50 oct", 0.5f},
        {ValueText::signedOctaves, "-1.25", -1.25f},
        {ValueText::beats, "1.5 beats", 1.5f},
        {ValueText::signedInteger, "+3", 3.0f},
        {ValueText::signedInteger, "-12 st", -12.0f},
        {ValueText::signedInteger, "+7 ct", 7.0f},
        {ValueText::pan, "L50", -0.5f},
        {ValueText::pan, "r 25", 0.25f},
        {ValueText::pan, "C", 0.0f},
        {ValueText::pan, "-30", -0.3f},
        {ValueText::pan, "R100%", 1.0f},
        {ValueText::scan, "Inv 25%", -0.25f},
        {ValueText::scan, "inv25", -0.25f},
        {ValueText::scan, "-40%", -0.4f},
        {ValueText::scan, "40%", 0.4f},
    };

    for (const auto& c : cases)
    {
        // The typed text is decoded as UTF-8 so that multibyte characters reach the reader intact.
        const auto read = Zarv::textToValue (c.kind, juce::String::fromUTF8 (c.typed));
        ASSERT_TRUE (read.has_value()) << c.typed;
        EXPECT_NEAR (*read, c.value, 1.0e-6f) << c.typed;
    }

    // A typed delay time gives a position, and the position maps back to the typed seconds.
    const auto delay = Zarv::textToValue (ValueText::delayTime, "184 ms");
    ASSERT_TRUE (delay.has_value());
    EXPECT_NEAR (Zarv::delaySecondsForPosition (*delay), 0.184f, 1.0e-6f);
}

TEST (ValueText, RejectsTextWithoutAValueOrWithAForeignUnit)
{
    const struct
    {
        ValueText kind;
        const char* typed;
    } cases[] = {
        {ValueText::percent, ""},        {ValueText::percent, "abc"},    {ValueText::percent, "%"},
        {ValueText::percent, "."},       {ValueText::time, "12 Hz"},     {ValueText::time, "fast"},
        {ValueText::hertz, "5 ms"},      {ValueText::decibels, "1e999"}, {ValueText::pan, "L"},
        {ValueText::pan, "left"},        {ValueText::scan, "Inv"},       {ValueText::beats, "1/4"},
        {ValueText::signedInteger, "+"}, {ValueText::delayTime, "x"},
    };

    for (const auto& c : cases)
        EXPECT_FALSE (Zarv::textToValue (c.kind, c.typed).has_value()) << c.typed;
}

TEST (ValueText, DelayPositionsSpanTenMillisecondsToTwoSeconds)
{
    EXPECT_FLOAT_EQ (Zarv::delaySecondsForPosition (0.0f), 0.01f);
    EXPECT_FLOAT_EQ (Zarv::delaySecondsForPosition (1.0f), 2.0f);
    EXPECT_NEAR (Zarv::delayPositionForSeconds (Zarv::delaySecondsForPosition (0.55f)), 0.55f, 1.0e-6f);
    // Zero seconds lies below the 10 ms floor and reads as position 0.
    EXPECT_EQ (Zarv::delayPositionForSeconds (0.0), 0.0f);
}
