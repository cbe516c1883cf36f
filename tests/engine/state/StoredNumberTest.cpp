/*
 * Pins down isPlainDecimalText and readStoredNumber. Accepted text is an optional sign and digits
 * with at most one point and at least one digit. It may end in an e or E exponent with an optional
 * sign and up to three digits. It holds no spaces, commas, hex, words or suffixes and is at most
 * kMaxStoredNumberLength characters long. readStoredNumber takes numeric vars and such text as a
 * double and refuses anything that is not finite, as well as binary and void vars.
 */
#include "engine/state/StoredNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (StoredNumber, OnlyPlainDecimalTextIsAccepted)
{
    struct Case
    {
        juce::String text;
        bool accepted;
    };
    // Each case gives the text and whether it counts as plain decimal text.
    const Case cases[]{
        {"0", true},
        {"-6", true},
        {"+2048", true},
        {"0.25", true},
        {".5", true},
        {"5.", true},
        {"-0.0", true},
        {"1e-05", true},
        {"9.9999461011147595e-41", true},
        {"1E+308", true},
        {"1e999", true}, // plain, and read as infinite: the caller refuses it
        {juce::String::repeatedString ("1", Zarv::kMaxStoredNumberLength), true},
        {juce::String::repeatedString ("1", Zarv::kMaxStoredNumberLength + 1), false},
        {"4E999999523162842", false},
        {"1e1234", false},
        {"1e", false},
        {"0.5e-", false},
        {"-", false},
        {"+", false},
        {".", false},
        {"-.e5", false},
        {"e5", false},
        {"", false},
        {" 1", false},
        {"1 ", false},
        {"1,5", false},
        {"1.2.3", false},
        {"1e5.5", false},
        {"--1", false},
        {"0x10", false},
        {"nan", false},
        {"-inf", false},
        {"1f", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (Zarv::isPlainDecimalText (c.text), c.accepted);
    }
}

// Whatever the framework writes for a stored float is read back as that float.
TEST (StoredNumber, EveryFloatTheFrameworkWritesReadsBack)
{
    // The values cover both zeros, the ends of the float range, the smallest normal and subnormal
    // numbers, and decimals such as 0.1 that have no exact binary form.
    const float values[]{0.0f,
                         -0.0f,
                         0.25f,
                         -6.0f,
                         20000.0f,
                         1.0e-5f,
                         0.1f,
                         std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::lowest(),
                         std::numeric_limits<float>::min(),
                         std::numeric_limits<float>::denorm_min(),
                         3.0e38f,
                         -1.17549e-39f};
    for (const float value : values)
    {
        // juce::var holds the float as a double, and its text is what the framework stores.
        const auto text = juce::var (value).toString();
        SCOPED_TRACE (text);
        EXPECT_TRUE (Zarv::isPlainDecimalText (text));
        const auto read = Zarv::readStoredNumber (text);
        ASSERT_TRUE (read.has_value());
        // EXPECT_EQ compares with ==, so -0.0f and 0.0f count as equal here and the sign of zero
        // is not checked.
        EXPECT_EQ (float (*read), value);
    }
}

TEST (StoredNumber, OnlyFiniteNumbersAreRead)
{
    // Numeric vars are read as they are; a string var has to pass the same text check first.
    EXPECT_EQ (Zarv::readStoredNumber (juce::var (3)), 3.0);
    EXPECT_EQ (Zarv::readStoredNumber (juce::var (-0.5)), -0.5);
    EXPECT_EQ (Zarv::readStoredNumber (juce::var ("0.25")), 0.25);
    EXPECT_FALSE (Zarv::readStoredNumber (juce::var (std::numeric_limits<double>::infinity())));
    EXPECT_FALSE (Zarv::readStoredNumber (juce::var (std::nan (""))));
    // The text passes the plain check but reads as infinite, so it is refused here.
    EXPECT_FALSE (Zarv::readStoredNumber (juce::var ("1e999")));
    EXPECT_FALSE (Zarv::readStoredNumber (juce::var ("4E999999523162842")));
    // A binary var is refused even when its bytes spell a number.
    EXPECT_FALSE (Zarv::readStoredNumber (juce::var (juce::MemoryBlock ("0.5", 3))));
    EXPECT_FALSE (Zarv::readStoredNumber (juce::var()));
}
