#include "engine/state/SafeBase64.h"

namespace Zarv
{
namespace
{
constexpr int kMaxCountDigits = 10;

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

std::optional<juce::MemoryBlock> decodeBase64Checked (const juce::String& text, std::size_t maxBytes)
{
    const auto start = text.getCharPointer();
    const auto dot = juce::CharacterFunctions::find (start, juce::juce_wchar ('.'));
    if (dot.isEmpty())
        return std::nullopt;

    const auto declared = readDeclaredCount (start, dot);
    if (!declared || *declared > maxBytes)
        return std::nullopt;

    std::uint64_t carriedBits = 0;
    for (auto p = dot + 1; !p.isEmpty(); ++p)
        if (carriesBits (*p))
            carriedBits += 6;
    if (*declared * 8 > carriedBits)
        return std::nullopt;

    juce::MemoryBlock bytes;
    if (!bytes.fromBase64Encoding (text))
        return std::nullopt;
    return bytes;
}

} // namespace Zarv
