/*
 * Checks decodeBase64Checked on JUCE's text form of a block (a size, a dot, then the characters)
 * and binaryAttributesAreSafe on whole XML documents. Decoding succeeds only when the size is
 * plain unsigned decimal, no larger than the cap, and actually carried by the characters. The
 * document check applies that rule only to attributes whose names start with base64:, at any
 * depth.
 */
#include "engine/state/SafeBase64.h"

#include <gtest/gtest.h>

TEST (SafeBase64, ReadsTheFrameworksTextAndRefusesWhatItCannotCarry)
{
    const char source[] = "Zarv state bytes";
    const auto valid = juce::MemoryBlock (source, sizeof source).toBase64Encoding();
    // The source is 17 bytes with its terminating zero, well under the cap of 1000.
    const auto decoded = Zarv::decodeBase64Checked (valid, 1000);
    ASSERT_TRUE (decoded.has_value());
    EXPECT_EQ (*decoded, juce::MemoryBlock (source, sizeof source));

    struct Case
    {
        juce::String text;
        std::size_t cap;
        bool decodes;
    };
    // Each case gives the text, the cap, and whether decoding should succeed; a cap equal to the
    // size passes, and one below it fails.
    const Case cases[]{
        {valid, sizeof source, true},
        {valid, sizeof source - 1, false},    // over the field's cap
        {"0.", 10, true},                     // an empty block
        {"2000000000.ABCD", 1u << 31, false}, // asks for gigabytes it does not carry
        {"3.ABCD", 10, true},                 // four characters carry three bytes
        {"4.ABCD", 10, false},
        {"4.AB CD\nEF", 10, true}, // characters outside the alphabet carry nothing
        {"4.AB  \n  ", 10, false},
        {"-5.ABCD", 10, false},
        {"+3.ABCD", 10, false},
        {" 3.ABCD", 10, false},
        {"99999999999999999999.AB", ~std::size_t (0), false},
        {"ABCD", 10, false},
        {".ABCD", 10, false},
        {"", 10, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (Zarv::decodeBase64Checked (c.text, c.cap).has_value(), c.decodes);
    }
}

TEST (SafeBase64, BinaryAttributesAnywhereInTheDocumentAreChecked)
{
    const auto check = [] (const char* text)
    {
        const auto xml = juce::parseXML (juce::String (text));
        return xml != nullptr && Zarv::binaryAttributesAreSafe (*xml, 100);
    };
    // Attributes without the base64: prefix are left alone, so -5 and four billion pass here.
    EXPECT_TRUE (check ("<Zarv program=\"-5.AAAA\"><Map png=\"4000000000.AAAA\"/></Zarv>"));
    EXPECT_TRUE (check ("<Zarv base64:x=\"3.ABCD\"/>"));
    EXPECT_FALSE (check ("<Zarv base64:x=\"-5.AAAA\"/>"));
    EXPECT_FALSE (check ("<Zarv base64:x=\"101.AAAA\"/>"));
    // A base64: attribute two levels down is still checked and refused.
    EXPECT_FALSE (check ("<Zarv><Tables><Table base64:q16=\"4000000000.AAAA\"/></Tables></Zarv>"));
}
