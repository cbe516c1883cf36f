// Readable names for the cases of parameterised suites, so `ctest -R` can pick one by what it is.
#pragma once

#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>

namespace ZarvTest
{

// A number as it would be written, in characters a test name may hold: 0.5 → "0p5", −2 → "minus2",
// NaN → "nan", infinity → "inf".
inline std::string numberName (double value)
{
    if (std::isnan (value))
        return std::signbit (value) ? "minusNan" : "nan";
    if (std::isinf (value))
        return value < 0.0 ? "minusInf" : "inf";

    std::ostringstream text;
    text << value;
    std::string name;
    for (char c : text.str())
        if (c == '-')
            name += "minus";
        else if (c != '+')
            name += c == '.' ? 'p' : c;
    return name;
}

// Words joined by underscores, with every character a test name may not hold dropped.
inline std::string caseName (std::initializer_list<std::string> words)
{
    std::string name;
    for (const auto& word : words)
    {
        if (!name.empty())
            name += '_';
        for (char c : word)
            if (std::isalnum ((unsigned char)c))
                name += c;
            else if (c == ' ' || c == '_')
                name += '_';
    }
    return name;
}

} // namespace ZarvTest
