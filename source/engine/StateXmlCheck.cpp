#include "engine/StateXmlCheck.h"

namespace Zarv
{
namespace
{
// The index of the '>' that ends the markup starting at `from`, skipping quoted values; `length`
// when there is none.
std::size_t endOfMarkup (const char* text, std::size_t from, std::size_t length) noexcept
{
    char quote = 0;
    for (std::size_t i = from; i < length && text[i] != 0; ++i)
    {
        const char c = text[i];
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
            return i;
    }
    return length;
}

// The bytes a UTF-8 sequence takes from its lead byte; 0 for a byte that cannot start one.
int sequenceLength (unsigned char lead) noexcept
{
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
        if (n == 0 || i + std::size_t (n) > length)
            return false;
        for (int k = 1; k < n; ++k)
            if ((static_cast<unsigned char> (text[i + std::size_t (k)]) & 0xC0) != 0x80)
                return false;
        i += std::size_t (n);
    }
    return true;
}

} // namespace

bool isSafeXmlText (const char* text, std::size_t length, int maxDepth) noexcept
{
    if (!isWellFormedUtf8 (text, length))
        return false;

    int depth = 0;
    bool elementSeen = false;
    for (std::size_t i = 0; i < length && text[i] != 0;)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        const char next = i + 1 < length ? text[i + 1] : 0;
        if (next == '!' || (next == '?' && elementSeen))
            return false;

        const auto end = endOfMarkup (text, i + 1, length);
        if (next == '/')
            depth = depth > 0 ? depth - 1 : 0;
        else if (next != '?')
        {
            elementSeen = true;
            if (++depth > maxDepth)
                return false;
            if (end < length && text[end - 1] == '/')
                --depth; // an empty element closes itself
        }
        i = end + 1;
    }
    return true;
}

} // namespace Zarv
