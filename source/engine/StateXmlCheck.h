// A cheap look at plug-in state text before the framework's XML parser sees it.
#pragma once

#include <cstddef>

namespace Zarv
{
// The deepest element nesting a saved sound needs is three; anything far deeper is damage.
constexpr int kMaxStateXmlDepth = 32;

// True when the text (up to its first 0 byte) holds no "<!" markup (document types, entities,
// comments, CDATA: the framework never writes them, and its parser expands a self-referring entity
// until the stack overflows) and no element nests deeper than maxDepth (the parser recurses per level).
bool isPlainXmlWithinDepth (const char* text, std::size_t length, int maxDepth = kMaxStateXmlDepth) noexcept;

} // namespace Zarv
