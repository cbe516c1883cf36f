/*
 * Exercises isSafeXmlText, which these cases show accepts only a narrow form of XML: an optional
 * leading xml declaration, one root element with double-quoted attributes, the five named
 * entities, numeric references to valid code points, well-formed UTF-8 and at most 32 levels of
 * nesting. Comments, CDATA, DOCTYPE, other processing instructions, text after the root and
 * unclosed tags are refused. The second test shows that the scan ends at the given length or at
 * the first zero byte, whichever comes first.
 */
#include "engine/state/StateXmlCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Joins times copies of piece; used for 32 and 33 levels of nesting and for a thousand siblings.
std::string repeated (const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}
} // namespace

TEST (StateXmlCheck, OnlyThePlainDocumentFormPasses)
{
    const std::pair<std::string, bool> cases[]{
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Zarv program=\"1\"><PARAM id=\"a\" value=\"1\"/>"
         "<Tables><Table osc=\"0\"/></Tables></Zarv>",
         true},
        {"<Zarv patchName=\"a &lt;b&gt; /&gt; &amp;&quot;&apos; &#10;&#x20AC;\"/>", true},
        {"\n<Zarv>\n  <Map png=\"3.ABCD\" />\n</Zarv>\n", true},
        {"<Zarv>text &amp; more</Zarv>", true},
        {repeated ("<a>", 32) + repeated ("</a>", 32), true},
        {repeated ("<a>", 33) + repeated ("</a>", 33), false},
        {"<r>" + repeated ("<a/>", 1000) + "</r>", true},              // siblings, not nesting
        {"<Zarv patchName=\"\xe2\x82\xac \xf0\x9f\x8e\xb9\"/>", true}, // euro sign, keyboard

        {"<!DOCTYPE Zarv [<!ENTITY a \"&&a;\">]><Zarv x=\"&a;\"/>", false},
        {"<Zarv><!-- note --></Zarv>", false},
        {"<Zarv><![CDATA[x]]></Zarv>", false},
        {"<?xml version=\"1.0\"?> <?other?><Zarv/>", false},
        {"<Zarv><?pi?>text</Zarv>", false},
        {"<?q16=\"ersion=\"1.0\"?><Zarv><?a?>b</Zarv>", false},
        {"<?xml <Zarv/> ?><Zarv/>", false},
        {"<Zarv/><?pi?>", false},
        {"<Zarv/>after", false},
        {"<Zarv>", false},
        {"<Zarv/", false},
        {"<Zarv></Zarv", false},
        {"</Zarv>", false},
        {"", false},
        {"<Zarv a=\"<\"/>", false},
        {"<Zarv a='1'/>", false},
        {"<Zarv a=1/>", false},
        {"<Zarv a/>", false},
        {"<Zarv a=\"1\"b=\"2\"/>", false},
        {"<Zarv a=\"&a;\"/>", false},
        {"<Zarv a=\"&amp\"/>", false},
        {"<Zarv a=\"&#0;\"/>", false},
        {"<Zarv a=\"&#xD800;\"/>", false},
        {"<Zarv a=\"&#x110000;\"/>", false},
        {"<Zarv a=\"&#999999999999;\"/>", false},
        {"<1Zarv/>", false},
        {"<Zarv patchName=\"\xe2\x82\"/>", false}, // cut sequence
        {"<Zarv patchName=\"\xff\xff\xff\xff\xff\xff\xff\"", false},
        {"<Zarv patchName=\"\xc0\x80\"/>", false}, // overlong
        {std::string ("<Zarv a=\"\xe2") + '\0' + "\x82\xac\"/>", false},
    };
    for (const auto& [text, plain] : cases)
    {
        // Only the first 80 characters are traced, since some cases run to thousands.
        SCOPED_TRACE (text.substr (0, 80));
        // The length is passed explicitly, so a text with an embedded zero byte, as in the last
        // case, is read only up to that byte and is left with a cut sequence.
        EXPECT_EQ (Zarv::isSafeXmlText (text.data(), text.size()), plain);
    }
}

TEST (StateXmlCheck, StopsAtTheGivenLengthAndAtZero)
{
    const std::string trailing = "<a/><<<<!DOCTYPE";
    // Only the first four bytes, a complete empty element, are read, so the junk after them is
    // never seen.
    EXPECT_TRUE (Zarv::isSafeXmlText (trailing.data(), 4));
    // With the full length the trailing junk is read, and the text is refused.
    EXPECT_FALSE (Zarv::isSafeXmlText (trailing.data(), trailing.size()));
    const std::string cut = std::string ("<a/>") + '\0' + "<<<<!DOCTYPE";
    // The zero byte ends the text even though the length covers the junk after it.
    EXPECT_TRUE (Zarv::isSafeXmlText (cut.data(), cut.size()));
}
