/*
 * Decides whether a stored value can be read as a number. Text is first walked with a character
 * pointer through sign, digits, fraction and exponent and must match that form exactly before it
 * is converted; number and bool values are converted directly. Any result that is not finite is
 * refused.
 */
#include "engine/state/StoredNumber.h"

#include <cmath>

namespace Zarv
{
namespace
{
// Steps over the digits at p; the count taken.
int skipDigits (juce::String::CharPointerType& p) noexcept
{
    int count = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        ++count;
    return count;
}

void skipSign (juce::String::CharPointerType& p) noexcept
{
    // At most one sign is taken, so "+-1" stops on the second sign and fails later.
    if (*p == '+' || *p == '-')
        ++p;
}

} // namespace

bool isPlainDecimalText (const juce::String& text) noexcept
{
    if (text.isEmpty() || text.length() > kMaxStoredNumberLength)
        return false;

    auto p = text.getCharPointer();
    skipSign (p);
    int mantissaDigits = skipDigits (p);
    if (*p == '.')
    {
        ++p;
        mantissaDigits += skipDigits (p);
    }
    // Digits may sit on either side of the point: "5." and ".5" pass, but "." and "-e5" fail here.
    if (mantissaDigits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        skipSign (p);
        const int exponentDigits = skipDigits (p);
        if (exponentDigits == 0 || exponentDigits > kMaxStoredExponentDigits)
            return false;
    }
    // The pointer must end on the terminating 0: "-1.5e+10" goes sign, 1 digit, point, 1 digit, e,
    // sign, 2 digits, end, so it passes, while "1.5 " fails on the space.
    return p.isEmpty();
}

std::optional<double> readStoredNumber (const juce::var& value)
{
    double number = 0.0;
    if (value.isString())
    {
        const auto text = value.toString();
        if (!isPlainDecimalText (text))
            return std::nullopt;
        number = text.getDoubleValue();
    }
    else if (value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
        number = double (value);
    else
        return std::nullopt;

    // The form check still allows an exponent such as e999, and a double value may already hold
    // infinity or NaN; both are refused here.
    if (!std::isfinite (number))
        return std::nullopt;
    return number;
}

} // namespace Zarv
