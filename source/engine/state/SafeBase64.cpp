#include "engine/state/SafeBase64.h"

namespace Zarv
{
namespace
{
constexpr int kMaxCountDigits = 10;
// The prefix by which juce::NamedValueSet marks an attribute holding a binary value.
constexpr const char* kBinaryAttributePrefix = "base64:";

// The framework's decoder takes six bits from every character of '+' .. 'z' and skips the rest.
bool carriesBits (juce::juce_wchar c) noexcept
{
    return c >= '+' && c <= 'z';
}

// The declared byte count: decimal digits only, as the framework writes it.
std::optional<std::uint64_t> readDeclaredCount (juce::String::CharPointerType text,
                                                juce::String::CharPointerType dot) noexcept
{
    if (text == dot)
        return std::nullopt;
    std::uint64_t count = 0;
    int digits = 0;
    for (auto p = text; p != dot; ++p)
    {
        const auto c = *p;
        if (c < '0' || c > '9' || ++digits > kMaxCountDigits)
            return std::nullopt;
        count = count * 10 + std::uint64_t (c - '0');
    }
    return count;
}

} // namespace

bool isSafeBase64Text (const juce::String& text, std::size_t maxBytes)
{
    const auto start = text.getCharPointer();
    const auto dot = juce::CharacterFunctions::find (start, juce::juce_wchar ('.'));
    if (dot.isEmpty())
        return false;

    const auto declared = readDeclaredCount (start, dot);
    if (!declared || *declared > maxBytes)
        return false;

    std::uint64_t carriedBits = 0;
    for (auto p = dot + 1; !p.isEmpty(); ++p)
        if (carriesBits (*p))
            carriedBits += 6;
    return *declared * 8 <= carriedBits;
}

std::optional<juce::MemoryBlock> decodeBase64Checked (const juce::String& text, std::size_t maxBytes)
{
    juce::MemoryBlock bytes;
    if (!isSafeBase64Text (text, maxBytes) || !bytes.fromBase64Encoding (text))
        return std::nullopt;
    return bytes;
}

bool binaryAttributesAreSafe (const juce::XmlElement& element, std::size_t maxBytes)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (element.getAttributeName (i).startsWith (kBinaryAttributePrefix) &&
            !isSafeBase64Text (element.getAttributeValue (i), maxBytes))
            return false;
    for (const auto* child : element.getChildIterator())
        if (!binaryAttributesAreSafe (*child, maxBytes))
            return false;
    return true;
}

} // namespace Zarv
