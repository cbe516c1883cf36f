// Reading the framework's base-64 text ("<byte count>.<characters>") from outside sources safely.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace Zarv
{
// The bytes of a text written by juce::MemoryBlock::toBase64Encoding, or nothing when the text
// is not of that form, declares more than maxBytes, or declares more bytes than its characters
// carry. The framework's own decoder trusts the declared count and allocates it unchecked.
std::optional<juce::MemoryBlock> decodeBase64Checked (const juce::String& text, std::size_t maxBytes);

} // namespace Zarv
