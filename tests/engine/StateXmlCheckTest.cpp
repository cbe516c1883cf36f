/*
 * Checks that Zarv::isSafeXmlText accepts only plain, shallow XML and stops reading where it is
 * told to. Nesting may go 32 tags deep but not 33. A document type, comments, CDATA and processing
 * instructions after the declaration are refused, and so is broken or overlong UTF-8. Empty text
 * passes.
 */
#include "engine/StateXmlCheck.h"

#include <gtest/gtest.h>

#include <string>

TEST (StateXmlCheck, PlainShallowTextOnly)
{
    // Repeats one tag depth times. "<a>" opens each copy inside the last one, while "<a/>" and
    // "<a></a>" leave every copy at depth one.
    const auto nested = [] (int depth, const std::string& open)
    {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        return text;
    };
    const std::pair<std::string, bool> cases[]{
        {"<Zarv program=\"1\"><PARAM id=\"a\" value=\"1\"/><Tables><Table osc=\"0\"/></Tables></Zarv>", true},
        {"<?xml version=\"1.0\"?><Zarv/>", true},
        {"<Zarv patchName=\"a &lt;b&gt; /&gt; c\"/>", true},
        {"<Zarv a=\"<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\"/>", true}, // quoted text is not markup
        {nested (32, "<a>"), true},
        {nested (33, "<a>"), false},
        {nested (1000, "<a/>"), true}, // siblings, not nesting
        {nested (1000, "<a></a>"), true},
        {"<!DOCTYPE Zarv [<!ENTITY a \"&&a;\">]><Zarv x=\"&a;\"/>", false},
        {"<Zarv><!-- note --></Zarv>", false},
        {"<Zarv><![CDATA[x]]></Zarv>", false},
        {"<?xml version=\"1.0\"?> <?other?><Zarv/>", true},
        {"<Zarv><?pi?>text</Zarv>", false},
        {"<Zarv/><?pi?>", false},
        {"", true},
        {"<Zarv patchName=\"\xe2\x82\xac \xf0\x9f\x8e\xb9\"/>", true}, // euro sign, keyboard
        {"<Zarv patchName=\"\xe2\x82\"/>", false},                     // cut sequence
        {"<Zarv patchName=\"\xff\xff\xff\xff\xff\xff\xff\"", false},
        {"<Zarv patchName=\"\xc0\x80\"/>", false}, // overlong
        {std::string ("<Zarv a=\"\xe2") + '\0' + "\x82\xac\"/>", false},
    };
    for (const auto& [text, plain] : cases)
    {
        // Each case is named by its first 80 characters, so the 1000-tag texts don't swamp a
        // failure message.
        SCOPED_TRACE (text.substr (0, 80));
        EXPECT_EQ (Zarv::isSafeXmlText (text.data(), text.size()), plain);
    }
}

TEST (StateXmlCheck, StopsAtTheGivenLengthAndAtZero)
{
    const std::string deep (200, '<');
    // Only the first 10 of the 200 '<' are read, so the given length bounds the scan and unclosed
    // depth past it is never seen.
    EXPECT_TRUE (Zarv::isSafeXmlText (deep.data(), 10));
    const std::string cut = std::string ("<a>") + '\0' + deep;
    // The zero after "<a>" ends the text, even though the size passed still counts the 200 '<'
    // behind it.
    EXPECT_TRUE (Zarv::isSafeXmlText (cut.data(), cut.size()));
}
