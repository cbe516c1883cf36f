#include "editor/OscillatorColours.h"

#include <array>

namespace Zarv
{
namespace
{
constexpr std::array<juce::uint32, 3> kOscillatorArgb{0xffe8283c, 0xff12a84a, 0xff1aa6e6};
constexpr std::array<juce::uint32, 3> kOscillatorLightArgb{0xfff294a8, 0xff96f09f, 0xff8ddcf0};

size_t slot (int oscillator)
{
    return size_t (juce::jlimit (0, 2, oscillator));
}
} // namespace

juce::Colour oscillatorColour (int oscillator)
{
    return juce::Colour (kOscillatorArgb[slot (oscillator)]);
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
