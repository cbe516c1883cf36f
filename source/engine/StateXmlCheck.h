// A cheap look at plug-in state text before the framework's XML parser sees it.
#pragma once

#include <cstddef>

namespace Zarv
{
// The deepest element nesting a saved sound needs is three; anything far deeper is damage.
constexpr int kMaxStateXmlDepth = 32;

// True when the text up to its first 0 byte (or `length`) is one the framework's XML parser reads
// safely: well-formed UTF-8 (the parser steps over a multi-byte sequence by its lead byte alone,
// so a cut one walks past the end of the text), no "<!" markup (document types, entities,
// comments, CDATA: the framework never writes them, and the parser expands a self-referring
// entity until the stack overflows), no "<?" after the declaration (the parser loops forever on
// one followed by text inside an element) and no element nested deeper than maxDepth (the parser
// recurses per level).
bool isSafeXmlText (const char* text, std::size_t length, int maxDepth = kMaxStateXmlDepth) noexcept;

} // namespace Zarv
