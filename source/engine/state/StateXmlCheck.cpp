/*
 * Decides whether a byte buffer holds a plain XML document, in two passes: a well-formed UTF-8
 * check, then one pass of a small reader that fails at the first thing it does not expect. The
 * reader accepts an optional declaration, one root element with double-quoted attributes, text,
 * the five named entities and numeric references to Unicode scalar values, and nesting up to a
 * given depth. Comments, CDATA, DOCTYPE, single-quoted values and a second root are all refused.
 * Both passes treat a zero byte like the end of the text.
 */
#include "engine/state/StateXmlCheck.h"

namespace Zarv
{
namespace
{
// Eight digits are enough for 10FFFF in hex (six digits) and 1114111 in decimal (seven) while
// keeping the value inside a 32-bit unsigned long.
constexpr int kMaxReferenceDigits = 8;
constexpr unsigned long kLastCodePoint = 0x10FFFF;

// The bytes a UTF-8 sequence takes from its lead byte; 0 for a byte that cannot start one.
int sequenceLength (unsigned char lead) noexcept
{
    // C0 and C1 could only start overlong two-byte forms, and F5 and up would exceed U+10FFFF, so
    // they return 0, as does a stray continuation byte 80 to BF.
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool isWellFormedUtf8 (const char* text, std::size_t length) noexcept
{
    for (std::size_t i = 0; i < length && text[i] != 0;)
    {
        const int n = sequenceLength (static_cast<unsigned char> (text[i]));
        // A sequence that would run past length fails, so a truncated last character such as a
        // lone E2 byte is refused.
        if (n == 0 || i + std::size_t (n) > length)
            return false;
        // Each following byte must have the form 10xxxxxx.
        for (int k = 1; k < n; ++k)
            if ((static_cast<unsigned char> (text[i + std::size_t (k)]) & 0xC0) != 0x80)
                return false;
        i += std::size_t (n);
    }
    return true;
}

bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameStart (char c) noexcept
{
    // Names are ASCII only, so a name with non-ASCII letters is refused.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool isNameChar (char c) noexcept
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

int digitValue (char c, bool hex) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads the plain document form one piece at a time; every step fails on anything else.
class PlainXmlReader
{
public:
    PlainXmlReader (const char* textToRead, std::size_t length) noexcept
        : text (textToRead)
        , size (length)
    {
    }

    bool readDocument (int maxDepth) noexcept
    {
        skipSpace();
        // take consumes "<?xml" only when it is present, so a document without a declaration goes
        // straight on.
        if (take ("<?xml") && !skipDeclaration())
            return false;
        skipSpace();
        if (peek() != '<')
            return false;

        // depth counts open elements. A start tag raises it unless it closes itself, an end tag
        // lowers it, and the loop stops once it is back at zero, so a self-closing root ends after
        // one pass.
        int depth = 0;
        do
        {
            if (peek() == '<' && peek (1) == '/')
            {
                if (!readEndTag() || --depth < 0)
                    return false;
            }
            else if (peek() == '<')
            {
                bool closesItself = false;
                // With maxDepth 1, <a><b/></a> passes but <a><b></b></a> fails, since b raises the
                // depth to 2.
                if (!readStartTag (closesItself) || (!closesItself && ++depth > maxDepth))
                    return false;
            }
            else if (!readText())
                return false;
        } while (depth > 0);

        skipSpace();
        return peek() == 0;
    }

private:
    // Returns 0 past the end, so every loop that stops on 0 also stops at length.
    char peek (std::size_t ahead = 0) const noexcept { return pos + ahead < size ? text[pos + ahead] : 0; }

    // Consumes nothing unless the whole literal matches, so failed attempts can be chained as
    // readReference does.
    bool take (const char* literal) noexcept
    {
        std::size_t k = 0;
        for (; literal[k] != 0; ++k)
            if (peek (k) != literal[k])
                return false;
        pos += k;
        return true;
    }

    void skipSpace() noexcept
    {
        while (isSpace (peek()))
            ++pos;
    }

    bool skipDeclaration() noexcept
    {
        // Skips the declaration up to "?>"; reaching the end or a '<' first fails.
        while (!take ("?>"))
        {
            if (peek() == 0 || peek() == '<')
                return false;
            ++pos;
        }
        return true;
    }

    bool readName() noexcept
    {
        if (!isNameStart (peek()))
            return false;
        while (isNameChar (peek()))
            ++pos;
        return true;
    }

    // "&amp;" and its kin, or a numeric reference to a Unicode scalar value.
    bool readReference() noexcept
    {
        ++pos; // '&'
        if (take ("amp;") || take ("lt;") || take ("gt;") || take ("quot;") || take ("apos;"))
            return true;
        if (!take ("#"))
            return false;
        // After "&#", an "x" switches to hex digits, so "&#x41;" and "&#65;" both give 65.
        const bool hex = take ("x");
        unsigned long value = 0;
        int digits = 0;
        for (int d = digitValue (peek(), hex); d >= 0; d = digitValue (peek(), hex))
        {
            if (++digits > kMaxReferenceDigits)
                return false;
            value = value * (hex ? 16 : 10) + unsigned (d);
            ++pos;
        }
        // Zero, values above U+10FFFF and surrogates D800 to DFFF are refused, as is a reference
        // with no digits or no closing ';'.
        const bool scalar = value >= 1 && value <= kLastCodePoint && (value < 0xD800 || value > 0xDFFF);
        return digits > 0 && scalar && take (";");
    }

    bool readAttributeValue() noexcept
    {
        if (!take ("\""))
            return false;
        for (;;)
        {
            const char c = peek();
            // A raw '<' is refused inside a value and '&' must start a valid reference; any other
            // byte, newlines included, is passed over.
            if (c == 0 || c == '<')
                return false;
            if (c == '"')
                return take ("\"");
            if (c == '&')
            {
                if (!readReference())
                    return false;
            }
            else
                ++pos;
        }
    }

    bool readStartTag (bool& closesItself) noexcept
    {
        ++pos; // '<'
        if (!readName())
            return false;
        for (;;)
        {
            // Attributes must be preceded by space: <a b="1"c="2"> fails at c.
            const bool spaced = isSpace (peek());
            skipSpace();
            if (take ("/>"))
            {
                closesItself = true;
                return true;
            }
            if (take (">"))
                return true;
            if (!spaced || !readName())
                return false;
            skipSpace();
            if (!take ("="))
                return false;
            skipSpace();
            if (!readAttributeValue())
                return false;
        }
    }

    bool readEndTag() noexcept
    {
        pos += 2; // "</"
        // readDocument has already seen "</"; spaces may come between the name and '>'.
        if (!readName())
            return false;
        skipSpace();
        return take (">");
    }

    bool readText() noexcept
    {
        // Called only while an element is open, so running out of text here means an element was
        // never closed.
        while (peek() != '<')
        {
            if (peek() == 0)
                return false;
            if (peek() == '&')
            {
                if (!readReference())
                    return false;
            }
            else
                ++pos;
        }
        return true;
    }

    // The buffer is borrowed and must outlive the reader.
    const char* text;
    std::size_t size;
    std::size_t pos = 0;
};

} // namespace

bool isSafeXmlText (const char* text, std::size_t length, int maxDepth) noexcept
{
    // UTF-8 is checked first over the whole buffer, so the reader sees only valid sequences and
    // its byte-wise tests treat non-ASCII bytes as ordinary text.
    return isWellFormedUtf8 (text, length) && PlainXmlReader (text, length).readDocument (maxDepth);
}

} // namespace Zarv
