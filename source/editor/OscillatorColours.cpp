/*
 * Gives each oscillator its colour, light ground and letter, with the index first clamped to 0..2.
 */
#include "editor/OscillatorColours.h"

#include "editor/LookAndFeel.h"

#include <array>

namespace Zarv
{
namespace
{
constexpr std::array<juce::uint32, 3> kOscillatorLightArgb{0xfff294a8, 0xff96f09f, 0xff8ddcf0};

// Out-of-range indices are clamped, so 5 gives slot 2 and -1 gives slot 0, which keeps the array
// and "RGB" lookups in bounds.
size_t slot (int oscillator)
{
    return size_t (juce::jlimit (0, 2, oscillator));
}
} // namespace

juce::Colour oscillatorColour (int oscillator)
{
    return Palette::channel (int (slot (oscillator)));
}

juce::Colour oscillatorLightColour (int oscillator)
{
    return juce::Colour (kOscillatorLightArgb[slot (oscillator)]);
}

juce::String oscillatorLetter (int oscillator)
{
    return juce::String::charToString ("RGB"[slot (oscillator)]);
}

} // namespace Zarv
