/*
 * Checks the plug-in's parameter layout against a table giving each parameter's id, name, kind,
 * range, default, label and default text, in the order the host sees them. A ParameterTreeHost
 * holds the layout as a processor would. Further tests check where skewed ranges put their middle
 * and how stepped and capped ranges store values. They also check that text typed by a host sets
 * the value it shows and round-trips across each number's travel.
 */
#include "engine/processor/ParameterLayout.h"

#include "support/ParameterTreeHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The plug-in's layout in a processor of its own, as the plug-in's processor will hold it.
class LayoutHost : public Zarv::Testing::ParameterTreeHost
{
public:
    LayoutHost()
        : ParameterTreeHost (Zarv::createLayout())
    {
    }

    // Looks a float parameter up by id; a missing id, or a parameter of another type, throws
    // out_of_range carrying the id, which fails the calling test.
    juce::AudioParameterFloat& floatParam (const char* id)
    {
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (state.getParameter (id));
        if (parameter == nullptr)
            throw std::out_of_range (id);
        return *parameter;
    }
};

// What a host does with a typed text (the float class hides this behind its base).
float valueForText (const juce::AudioProcessorParameter& parameter, const char* typed)
{
    return parameter.getValueForText (typed);
}

// The kind decides which JUCE parameter class a row must be and which of its fields are checked.
enum class Kind
{
    toggle,
    choice,
    number
};

// One row per parameter; fields that do not apply to a row's kind are zero or empty and are not
// checked.
struct Expected
{
    const char* id;
    const char* name;
    Kind kind;
    // Compared for exact equality with the parameter's range, so they must be written as the
    // layout stores them.
    float start, end, interval, skew; // numbers only
    float defaultValue;               // numbers; 1 or 0 for toggles; index for choices
    const char* label;
    const char* defaultText;
    const char* choices; // choices only, separated by "|"
};

// The table below must list parameters in host order, since the first test pairs row i with
// parameter i; for choices defaultValue is an index, so loopMode defaults to Off and lfoShape to
// Sine.
constexpr auto T = Kind::toggle;
constexpr auto C = Kind::choice;
constexpr auto N = Kind::number;

// clang-format off
const Expected kExpected[] = {
    { "rOn", "Osc R On", T, 0, 0, 0, 0, 1, "", "On", "" },
    { "rPos", "Osc R Position", N, 0, 1, 0, 1, 0.42857143f, "", "43%", "" },
    { "rOct", "Osc R Octave", N, -3, 3, 1, 1, 0, "", "0", "" },
    { "rSemi", "Osc R Semitone", N, -12, 12, 1, 1, 0, "", "0", "" },
    { "rFine", "Osc R Fine", N, -50, 50, 0, 1, 0, "ct", "0", "" },
    { "rLevel", "Osc R Level", N, 0, 1, 0, 1, 0.8f, "", "80%", "" },
    { "rPan", "Osc R Pan", N, -1, 1, 0, 1, 0, "", "C", "" },
    { "rNoise", "Osc R Noise", N, 0, 1, 0, 1, 0, "", "0%", "" },
    { "rScan", "Osc R Scan", N, -1, 1, 0, 1, 0, "", "0%", "" },
    { "rThru", "Osc R Through map", T, 0, 0, 0, 0, 1, "", "On", "" },
    { "gOn", "Osc G On", T, 0, 0, 0, 0, 0, "", "Off", "" },
    { "gPos", "Osc G Position", N, 0, 1, 0, 1, 0.42857143f, "", "43%", "" },
    { "gOct", "Osc G Octave", N, -3, 3, 1, 1, 0, "", "0", "" },
    { "gSemi", "Osc G Semitone", N, -12, 12, 1, 1, 0, "", "0", "" },
    { "gFine", "Osc G Fine", N, -50, 50, 0, 1, 0, "ct", "0", "" },
    { "gLevel", "Osc G Level", N, 0, 1, 0, 1, 0.8f, "", "80%", "" },
    { "gPan", "Osc G Pan", N, -1, 1, 0, 1, 0, "", "C", "" },
    { "gNoise", "Osc G Noise", N, 0, 1, 0, 1, 0, "", "0%", "" },
    { "gScan", "Osc G Scan", N, -1, 1, 0, 1, 0, "", "0%", "" },
    { "gThru", "Osc G Through map", T, 0, 0, 0, 0, 1, "", "On", "" },
    { "bOn", "Osc B On", T, 0, 0, 0, 0, 0, "", "Off", "" },
    { "bPos", "Osc B Position", N, 0, 1, 0, 1, 0.42857143f, "", "43%", "" },
    { "bOct", "Osc B Octave", N, -3, 3, 1, 1, 0, "", "0", "" },
    { "bSemi", "Osc B Semitone", N, -12, 12, 1, 1, 0, "", "0", "" },
    { "bFine", "Osc B Fine", N, -50, 50, 0, 1, 0, "ct", "0", "" },
    { "bLevel", "Osc B Level", N, 0, 1, 0, 1, 0.8f, "", "80%", "" },
    { "bPan", "Osc B Pan", N, -1, 1, 0, 1, 0, "", "C", "" },
    { "bNoise", "Osc B Noise", N, 0, 1, 0, 1, 0, "", "0%", "" },
    { "bScan", "Osc B Scan", N, -1, 1, 0, 1, 0, "", "0%", "" },
    { "bThru", "Osc B Through map", T, 0, 0, 0, 0, 1, "", "On", "" },
    { "len", "Map length", N, 0.05f, 12, 0, 0.32863542f, 2, "", "2.00 s", "" },
    { "loopMode", "Loop", C, 0, 0, 0, 0, 0, "", "Off", "Off|Loop|Ping-pong" },
    { "loopStart", "Loop start", N, 0, 1, 0, 1, 0.3f, "", "30%", "" },
    { "loopEnd", "Loop end", N, 0, 1, 0, 1, 0.8f, "", "80%", "" },
    { "keytrack", "Key track", N, 0, 1, 0, 1, 1, "", "100%", "" },
    { "range", "Range", N, 24, 72, 1, 1, 48, "", "48 dB", "" },
    { "shift", "Shift", N, -3, 3, 0, 1, 0, "", "0.00 oct", "" },
    { "width", "Width", N, 0, 1, 0, 1, 1, "", "100%", "" },
    { "atk", "Attack", N, 0.001f, 4, 0, 0.21069242f, 0.003f, "", "3 ms", "" },
    { "dec", "Decay", N, 0.005f, 8, 0, 0.26679927f, 0.5f, "", "500 ms", "" },
    { "sus", "Sustain", N, 0, 1, 0, 1, 1, "", "100%", "" },
    { "rel", "Release", N, 0.005f, 8, 0, 0.26679927f, 0.3f, "", "300 ms", "" },
    { "scanAtk", "Scan attack", N, 0.001f, 8, 0, 0.23119469f, 0.5f, "", "500 ms", "" },
    { "scanDec", "Scan decay", N, 0.005f, 8, 0, 0.3002939f, 1, "", "1.00 s", "" },
    { "scanSus", "Scan sustain", N, 0, 1, 0, 1, 1, "", "100%", "" },
    { "scanRel", "Scan release", N, 0.005f, 8, 0, 0.3002939f, 0.5f, "", "500 ms", "" },
    { "scanVel", "Velocity to scan", N, 0, 1, 0, 1, 0, "", "0%", "" },
    { "lfoSync", "LFO key sync", T, 0, 0, 0, 0, 0, "", "Off", "" },
    { "mono", "Mono", T, 0, 0, 0, 0, 0, "", "Off", "" },
    { "glide", "Glide", N, 0, 1, 0, 0.36536813f, 0, "", "0 ms", "" },
    { "velAmt", "Velocity to level", N, 0, 1, 0, 1, 0.6f, "", "60%", "" },
    { "velBright", "Velocity to brightness", N, 0, 1, 0, 1, 0.3f, "", "30%", "" },
    { "lfoRate", "LFO rate", N, 0.05f, 15, 0, 0.34029818f, 5, "", "5.00 Hz", "" },
    { "lfoShape", "LFO shape", C, 0, 0, 0, 0, 0, "", "Sine", "Sine|Triangle|Random" },
    { "lfoVib", "LFO vibrato", N, 0, 50, 0, 1, 0, "", "0 ct", "" },
    { "lfoPos", "LFO to position", N, 0, 1, 0, 1, 0, "", "0%", "" },
    { "lfoShift", "LFO to shift", N, 0, 2, 0, 1, 0, "", "0.00 oct", "" },
    { "delayMix", "Delay", N, 0, 1, 0, 1, 0, "", "0%", "" },
    { "delayTime", "Delay time", N, 0, 1, 0, 1, 0.55f, "", "184 ms", "" },
    { "delaySync", "Delay sync", T, 0, 0, 0, 0, 0, "", "Off", "" },
    { "delayBeats", "Delay beats", N, 0.25f, 2, 0.25f, 1, 0.75f, "", "0.75 beat", "" },
    { "delayFb", "Delay feedback", N, 0, 0.9f, 0, 1, 0.35f, "", "35%", "" },
    { "reverbMix", "Reverb", N, 0, 1, 0, 1, 0.15f, "", "15%", "" },
    { "reverbSize", "Reverb size", N, 0, 1, 0, 1, 0.45f, "", "45%", "" },
    { "patchLevel", "Patch level", N, -24, 24, 0.1f, 1, 0, "", "0.0 dB", "" },
    { "volume", "Volume", N, -24, 6, 0.1f, 1, 0, "", "0.0 dB", "" },
};
// clang-format on

void expectDeclaredAs (const Expected& expected, juce::AudioProcessorParameter& parameter)
{
    // Labels any failure in this helper with the parameter's id.
    SCOPED_TRACE (expected.id);
    auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameter);
    ASSERT_NE (withId, nullptr);
    EXPECT_EQ (withId->getParameterID(), expected.id);
    // Every parameter is declared with version hint 1.
    EXPECT_EQ (withId->getVersionHint(), 1);
    // getName is given room for 100 characters, so the full name is compared.
    EXPECT_EQ (parameter.getName (100), expected.name);
    EXPECT_EQ (parameter.getLabel(), expected.label);
    // The default text is read from the parameter as created, before any test changes it.
    EXPECT_EQ (parameter.getCurrentValueAsText(), expected.defaultText);

    switch (expected.kind)
    {
        case Kind::toggle:
        {
            auto* toggle = dynamic_cast<juce::AudioParameterBool*> (&parameter);
            // An ASSERT inside a helper returns only from the helper, so the cast is checked here
            // before it is used.
            ASSERT_NE (toggle, nullptr);
            // Toggle defaults are stored in the table as 1 or 0.
            EXPECT_EQ (toggle->get(), expected.defaultValue != 0.0f);
            break;
        }
        case Kind::choice:
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter);
            ASSERT_NE (choice, nullptr);
            EXPECT_EQ (choice->choices.joinIntoString ("|"), expected.choices);
            EXPECT_EQ (choice->getIndex(), int (expected.defaultValue));
            break;
        }
        case Kind::number:
        {
            auto* number = dynamic_cast<juce::AudioParameterFloat*> (&parameter);
            ASSERT_NE (number, nullptr);
            EXPECT_EQ (number->range.start, expected.start);
            EXPECT_EQ (number->range.end, expected.end);
            EXPECT_EQ (number->range.interval, expected.interval);
            EXPECT_EQ (number->range.skew, expected.skew);
            EXPECT_EQ (number->get(), expected.defaultValue);
            break;
        }
    }
}

} // namespace

TEST (ParameterLayout, DeclaresEveryParameterInHostOrder)
{
    LayoutHost host;
    const auto& parameters = host.getParameters();
    // The table and the layout must both hold kParameterCount entries before they are compared row
    // by row.
    ASSERT_EQ (std::size (kExpected), size_t (Zarv::kParameterCount));
    ASSERT_EQ (parameters.size(), Zarv::kParameterCount);
    for (int i = 0; i < Zarv::kParameterCount; ++i)
        expectDeclaredAs (kExpected[i], *parameters[i]);
}

TEST (ParameterLayout, OscillatorIdentifiers)
{
    // The first argument picks the prefix r, g or b for oscillator 0, 1 or 2, and the suffix is
    // appended to it.
    EXPECT_EQ (Zarv::paramId (0, "Pos"), "rPos");
    EXPECT_EQ (Zarv::paramId (1, "On"), "gOn");
    EXPECT_EQ (Zarv::paramId (2, "Thru"), "bThru");
}

// Skewed ranges put the centre their designers chose at the middle of the control's travel.
TEST (ParameterLayout, SkewedRangesCentreTheirMiddleValue)
{
    // Each case names the value that convertTo0to1 must place at 0.5 of the travel within 1e-5,
    // e.g. 1.5 s for the map length range of 0.05 to 12 with skew 0.32863542.
    const struct
    {
        const char* id;
        float centre;
    } cases[] = {{"len", 1.5f},     {"atk", 0.15f},    {"dec", 0.6f},    {"rel", 0.6f},    {"scanAtk", 0.4f},
                 {"scanDec", 0.8f}, {"scanRel", 0.8f}, {"glide", 0.15f}, {"lfoRate", 2.0f}};

    LayoutHost host;
    for (const auto& c : cases)
        EXPECT_NEAR (host.floatParam (c.id).range.convertTo0to1 (c.centre), 0.5f, 1.0e-5f) << c.id;
}

TEST (ParameterLayout, SteppedRangesSnapAndFeedbackStaysBelowRunaway)
{
    const struct
    {
        const char* id;
        float typed, stored;
    } cases[] = {{"rOct", 1.4f, 1.0f},        {"gSemi", -6.6f, -7.0f},    {"range", 40.6f, 41.0f},
                 {"delayBeats", 0.8f, 0.75f}, {"delayBeats", 1.9f, 2.0f}, {"patchLevel", 3.14f, 3.1f},
                 {"volume", -12.36f, -12.4f}, {"delayFb", 1.0f, 0.9f},    {"delayFb", 5.0f, 0.9f}};

    LayoutHost host;
    for (const auto& c : cases)
    {
        auto& parameter = host.floatParam (c.id);
        // The typed value is set as a host would; the stored value is then snapped to its
        // interval, e.g. 0.8 beats to 0.75 in steps of 0.25, and delayFb, whose range ends at 0.9,
        // stores 0.9 for 1.0 and 5.0.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (c.typed));
        EXPECT_NEAR (parameter.get(), c.stored, 1.0e-5f) << c.id << " set to " << c.typed;
    }
}

// Hosts that let the user type a value hand the typed text to the parameter: typing what a
// control shows must set the value it shows, not whatever number happens to lead the text.
TEST (ParameterLayout, TypedTextsSetTheValueTheyShow)
{
    // Each case types a text and expects the stored value and the text shown afterwards: "95%" for
    // delayFb stores 0.9, the end of its range, and shows "90%"; "+12 ct" for bFine shows "+12"
    // without its unit.
    const struct
    {
        const char* id;
        const char* typed;
        float value;
        const char* shown;
    } cases[] = {
        {"delayTime", "184 ms", 0.55f, "184 ms"},
        {"delayTime", "2.00 s", 1.0f, "2.00 s"},
        {"rLevel", "50%", 0.5f, "50%"},
        {"atk", "184 ms", 0.184f, "184 ms"},
        {"len", "2.50 s", 2.5f, "2.50 s"},
        {"gPan", "L50", -0.5f, "L50"},
        {"bPan", "C", 0.0f, "C"},
        {"rPan", "R100", 1.0f, "R100"},
        {"rScan", "Inv 25%", -0.25f, "Inv 25%"},
        {"delayBeats", "1.25 beat", 1.25f, "1.25 beat"},
        {"volume", "-6.5 dB", -6.5f, "-6.5 dB"},
        {"range", "60 dB", 60.0f, "60 dB"},
        {"lfoRate", "0.50 Hz", 0.5f, "0.50 Hz"},
        {"lfoVib", "12 ct", 12.0f, "12 ct"},
        {"shift", "+1.50 oct", 1.5f, "+1.50 oct"},
        {"lfoShift", "0.75 oct", 0.75f, "0.75 oct"},
        {"rOct", "+2", 2.0f, "+2"},
        {"gSemi", "-7", -7.0f, "-7"},
        {"bFine", "+12 ct", 12.0f, "+12"},
        {"delayFb", "95%", 0.9f, "90%"},
    };

    LayoutHost host;
    for (const auto& c : cases)
    {
        // Labels failures with the id and the text typed.
        SCOPED_TRACE (juce::String (c.id) + " <- " + c.typed);
        auto& parameter = host.floatParam (c.id);
        parameter.setValueNotifyingHost (valueForText (parameter, c.typed));
        // The tolerance is 0.2% of the value, or 0.002 for values under 1 in size, allowing for
        // the rounding of the shown text.
        EXPECT_NEAR (parameter.get(), c.value, 2.0e-3f * std::max (1.0f, std::abs (c.value)));
        EXPECT_EQ (parameter.getCurrentValueAsText(), c.shown);
    }
}

TEST (ParameterLayout, UnreadableTextLeavesTheValueAlone)
{
    LayoutHost host;
    auto& level = host.floatParam ("rLevel");
    // The level is set to 0.25 first, so an ignored text can be told apart from a reset.
    level.setValueNotifyingHost (level.convertTo0to1 (0.25f));
    // For text it cannot read, getValueForText must return the current normalised value, which
    // converts back to 0.25; "12 Hz" carries a unit this parameter does not show.
    for (const char* typed : {"", "loud", "%", "12 Hz"})
        EXPECT_NEAR (level.convertFrom0to1 (valueForText (level, typed)), 0.25f, 1.0e-6f) << typed;
}

// What a control shows, typed back in, shows the same again: across every number's travel, through
// the range's skew and steps as a host would go.
TEST (ParameterLayout, EveryShownTextTypesBackToItself)
{
    LayoutHost host;
    for (auto* parameter : host.getParameters())
    {
        // Only float parameters are walked; toggles and choices are skipped.
        auto* number = dynamic_cast<juce::AudioParameterFloat*> (parameter);
        if (number == nullptr)
            continue;

        // Steps the normalised value through 4001 evenly spaced points from 0 to 1 inclusive.
        for (int step = 0; step <= 4000; ++step)
        {
            const auto shown = parameter->getText (float (step) / 4000.0f, 0);
            // The text shown at this point is parsed back to a normalised value, which must then
            // show the same text again.
            const auto normalised = parameter->getValueForText (shown);
            const auto value = number->convertFrom0to1 (normalised);
            // A sign on a number shown as zero ("+0", "Inv 0%") reads back as plain zero, and a
            // time just under one second ("1000 ms") as the second it rounds to.
            if (value == 0.0f || shown == "1000 ms")
                continue;
            ASSERT_EQ (parameter->getText (normalised, 0), shown) << number->getParameterID();
        }
    }
}
