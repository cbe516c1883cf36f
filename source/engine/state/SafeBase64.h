// Reading the framework's base-64 text ("<byte count>.<characters>") from outside sources safely.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace Zarv
{
// Plug-in state bytes a host or settings file may hand over: a saved sound with the largest map
// and tables is under 8 MB.
constexpr std::size_t kMaxPluginStateBytes = std::size_t (16) * 1024 * 1024;

// True when the framework's decoder may be given this text: it is of the form
// juce::MemoryBlock::toBase64Encoding writes and declares at most maxBytes, no more than its
// characters carry. Checks without decoding.
bool isSafeBase64Text (const juce::String& text, std::size_t maxBytes);

// The bytes of a text written by juce::MemoryBlock::toBase64Encoding, or nothing when the text
// is not of that form, declares more than maxBytes, or declares more bytes than its characters
// carry. The framework's own decoder trusts the declared count and allocates it unchecked.
std::optional<juce::MemoryBlock> decodeBase64Checked (const juce::String& text, std::size_t maxBytes);

// True when every attribute named "base64:..." in the element and its descendants holds safe text
// (isSafeBase64Text). juce::ValueTree::fromXml hands such attributes to the framework's decoder
// unchecked, so a tree read from outside XML is checked with this first.
bool binaryAttributesAreSafe (const juce::XmlElement& element, std::size_t maxBytes);

} // namespace Zarv
