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

} // namespace

bool isPlainXmlWithinDepth (const char* text, std::size_t length, int maxDepth) noexcept
{
    int depth = 0;
    for (std::size_t i = 0; i < length && text[i] != 0;)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        const char next = i + 1 < length ? text[i + 1] : 0;
        if (next == '!')
            return false;

        const auto end = endOfMarkup (text, i + 1, length);
        if (next == '/')
            depth = depth > 0 ? depth - 1 : 0;
        else if (next != '?')
        {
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
