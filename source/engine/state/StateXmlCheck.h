// A strict look at plug-in state text before the framework's XML parser sees it.
#pragma once

#include <cstddef>

namespace Zarv
{
// The deepest element nesting a saved sound needs is three; anything far deeper is damage.
constexpr int kMaxStateXmlDepth = 32;

// True when the text up to `length` (or a 0 byte) is well-formed UTF-8 holding one document of
// the plain form the framework writes: an optional "<?xml ...?>" declaration, then one root
// element whose elements have double-quoted attributes, the five named or numeric character
// references and text, nested at most maxDepth deep, followed by nothing but white space.
// The framework's parser is safe only on such text: on other text it reads past the end of its
// buffer (a cut multi-byte character), loops forever (a processing instruction before text inside
// an element), or recurses until the stack overflows (a self-referring entity, deep nesting).
bool isSafeXmlText (const char* text, std::size_t length, int maxDepth = kMaxStateXmlDepth) noexcept;

} // namespace Zarv
