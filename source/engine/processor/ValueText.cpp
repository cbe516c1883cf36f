#include "engine/processor/ValueText.h"

#include <cmath>
#include <initializer_list>

namespace Zarv
{
namespace
{
constexpr float kDelayShortestSeconds = 0.01f;
constexpr float kDelayRangeRatio = 200.0f; // longest delay over shortest
constexpr float kPanCentreBand = 0.01f;    // pans closer to the centre than this show "C"

juce::String withSign (float value, const juce::String& number)
{
    return (value > 0.0f ? "+" : "") + number;
}

int percentOf (float fraction)
{
    return juce::roundToInt (fraction * 100.0f);
}

juce::String timeText (float seconds)
{
    if (seconds < 1.0f)
        return juce::String (juce::roundToInt (seconds * 1000.0f)) + " ms";
    return juce::String (seconds, 2) + " s";
}

juce::String panText (float pan)
{
    if (std::abs (pan) < kPanCentreBand)
        return "C";
    return (pan < 0.0f ? "L" : "R") + juce::String (percentOf (std::abs (pan)));
}

juce::String scanText (float scan)
{
    return (scan < 0.0f ? "Inv " : "") + juce::String (percentOf (std::abs (scan))) + "%";
}

// A typed number and the unit that follows it.
struct Reading
{
    double number = 0.0;
    juce::String unit; // lower case, trimmed
};

// Lower case, trimmed, with a typographic minus or a decimal comma read as the ASCII ones.
juce::String tidied (const juce::String& text)
{
    return text.replace (juce::String::charToString (0x2212), "-")
        .replaceCharacter (',', '.')
        .trim()
        .toLowerCase();
}

// A plain decimal number (optional sign, digits, optional fraction) at the start of a tidied text.
std::optional<Reading> readNumber (const juce::String& text)
{
    int end = 0;
    if (text[end] == '+' || text[end] == '-')
        ++end;

    int digits = 0;
    for (bool seenPoint = false;
         juce::CharacterFunctions::isDigit (text[end]) || (text[end] == '.' && !seenPoint); ++end)
    {
        if (text[end] == '.')
            seenPoint = true;
        else
            ++digits;
    }

    if (digits == 0)
        return std::nullopt;

    const double number = text.substring (0, end).getDoubleValue();
    if (!std::isfinite (number))
        return std::nullopt;
    return Reading{number, text.substring (end).trim()};
}

bool isOneOf (const juce::String& unit, std::initializer_list<const char*> accepted)
{
    for (auto* candidate : accepted)
        if (unit == candidate)
            return true;
    return false;
}

// The number when its unit is one of the accepted ones (an empty unit is always accepted).
std::optional<double> readIn (const juce::String& text, std::initializer_list<const char*> units)
{
    const auto reading = readNumber (text);
    if (!reading || !(reading->unit.isEmpty() || isOneOf (reading->unit, units)))
        return std::nullopt;
    return reading->number;
}

std::optional<double> readSeconds (const juce::String& text)
{
    const auto reading = readNumber (text);
    if (!reading)
        return std::nullopt;
    if (reading->unit == "ms")
        return reading->number / 1000.0;
    if (reading->unit.isEmpty() || isOneOf (reading->unit, {"s", "sec", "secs", "second", "seconds"}))
        return reading->number;
    return std::nullopt;
}

// The value times the factor, when there is a value.
std::optional<double> scaled (std::optional<double> value, double factor)
{
    if (!value)
        return std::nullopt;
    return *value * factor;
}

std::optional<double> readPercent (const juce::String& text)
{
    return scaled (readIn (text, {"%"}), 0.01);
}

// "L50", "C", "R100"; a bare number counts negative to the left.
std::optional<double> readPan (const juce::String& text)
{
    if (isOneOf (text, {"c", "centre", "center"}))
        return 0.0;

    double side = 1.0;
    juce::String number = text;
    if (text.startsWithChar ('l') || text.startsWithChar ('r'))
    {
        side = text.startsWithChar ('l') ? -1.0 : 1.0;
        number = text.substring (1).trim();
    }

    return scaled (readPercent (number), side);
}

// "Inv 25%" or "-25%" for an inverted scan.
std::optional<double> readScan (const juce::String& text)
{
    const bool inverted = text.startsWith ("inv");
    return scaled (readPercent (inverted ? text.substring (3).trim() : text), inverted ? -1.0 : 1.0);
}

// Oscillator octave, semitone and fine tuning share this text; any unit after the number is
// accepted because hosts may show each parameter's own label beside it.
std::optional<double> readInteger (const juce::String& text)
{
    if (const auto reading = readNumber (text))
        return reading->number;
    return std::nullopt;
}

std::optional<double> readDelayPosition (const juce::String& text)
{
    const auto seconds = readSeconds (text);
    if (!seconds)
        return std::nullopt;

    // Single-precision rounding can leave the position's time a hair short of what was typed,
    // enough to turn a typed "1.00 s" into "1000 ms"; nudge it up to the typed time.
    auto position = delayPositionForSeconds (*seconds);
    for (int nudge = 0; nudge < 8 && position < 1.0f && delaySecondsForPosition (position) < float (*seconds);
         ++nudge)
        position = std::nextafter (position, 2.0f);
    return position;
}

} // namespace

float delaySecondsForPosition (float position)
{
    return std::pow (kDelayRangeRatio, position) * kDelayShortestSeconds;
}

float delayPositionForSeconds (double seconds)
{
    if (seconds <= 0.0)
        return 0.0f; // below the shortest delay: the range clamps it to the start
    return float (std::log (seconds / kDelayShortestSeconds) / std::log (double (kDelayRangeRatio)));
}

juce::String valueToText (ValueText kind, float value)
{
    switch (kind)
    {
        case ValueText::time:
            return timeText (value);
        case ValueText::delayTime:
            return timeText (delaySecondsForPosition (value));
        case ValueText::percent:
            return juce::String (percentOf (value)) + "%";
        case ValueText::decibels:
            return juce::String (juce::roundToInt (value)) + " dB";
        case ValueText::decibelsTenths:
            return juce::String (value, 1) + " dB";
        case ValueText::hertz:
            return juce::String (value, 2) + " Hz";
        case ValueText::cents:
            return juce::String (juce::roundToInt (value)) + " ct";
        case ValueText::octaves:
            return juce::String (value, 2) + " oct";
        case ValueText::signedOctaves:
            return withSign (value, juce::String (value, 2)) + " oct";
        case ValueText::beats:
            return juce::String (value, 2) + " beat";
        case ValueText::signedInteger:
            return withSign (value, juce::String (juce::roundToInt (value)));
        case ValueText::pan:
            return panText (value);
        case ValueText::scan:
            return scanText (value);
    }
    jassertfalse;
    return {};
}

std::optional<float> textToValue (ValueText kind, const juce::String& text)
{
    const auto typed = tidied (text);
    std::optional<double> value;
    switch (kind)
    {
        case ValueText::time:
            value = readSeconds (typed);
            break;
        case ValueText::delayTime:
            value = readDelayPosition (typed);
            break;
        case ValueText::percent:
            value = readPercent (typed);
            break;
        case ValueText::decibels:
        case ValueText::decibelsTenths:
            value = readIn (typed, {"db"});
            break;
        case ValueText::hertz:
            value = readIn (typed, {"hz"});
            break;
        case ValueText::cents:
            value = readIn (typed, {"ct", "cent", "cents"});
            break;
        case ValueText::octaves:
        case ValueText::signedOctaves:
            value = readIn (typed, {"oct", "octave", "octaves"});
            break;
        case ValueText::beats:
            value = readIn (typed, {"beat", "beats"});
            break;
        case ValueText::signedInteger:
            value = readInteger (typed);
            break;
        case ValueText::pan:
            value = readPan (typed);
            break;
        case ValueText::scan:
            value = readScan (typed);
            break;
    }
    if (!value)
        return std::nullopt;
    return float (*value);
}

} // namespace Zarv
