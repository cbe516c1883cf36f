// Reading a number stored as text in a saved sound without handing the framework damaged text.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Zarv
{
// Longer than any number the framework writes (17 significant digits, a sign, a point and a
// three-digit exponent), far shorter than text that makes its parser misbehave.
constexpr int kMaxStoredNumberLength = 40;
// The framework writes exponents of at most three digits (1e-308 ... 1e308 and below).
constexpr int kMaxStoredExponentDigits = 3;

// True when the text is a plain decimal number: an optional sign, digits with an optional
// fraction (at least one digit in all), and an optional exponent ("e" or "E", an optional sign,
// one to kMaxStoredExponentDigits digits), kMaxStoredNumberLength characters at most and nothing
// else, no white space either. The framework's text-to-number parser is given nothing else: on a
// long exponent its arithmetic overflows a signed int, and on a long digit string it writes a
// wrong exponent, so either gives a wrong number.
bool isPlainDecimalText (const juce::String& text) noexcept;

// The finite number a stored value holds: a number, or a text that passes isPlainDecimalText and
// reads as a finite number. Nothing for any other value (text of any other form, binary data,
// infinities, NaN).
std::optional<double> readStoredNumber (const juce::var& value);

} // namespace Zarv
