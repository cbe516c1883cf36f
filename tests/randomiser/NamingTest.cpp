/*
 * Checks the randomiser's naming rules. New names are a colour word plus one of the character's
 * nouns. Renewing a part adds a suffix naming it, varying a sound gives a "(varied)" form, and
 * crossbreeding two sounds joins words from both names. Names come from seeded juce::Random
 * wrapped in R, so the order of the draws is part of the contract, and NounIsDrawnFirst replays
 * the same generator to predict a name exactly.
 */
#include "randomiser/Naming.h"

#include "randomiser/RandomiserTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace Zarv::Randomise;

TEST (Naming, NewNamesAreAColourWordAndANounOfTheCharacter)
{
    // There are twenty colour words, and the first and last entries are pinned.
    EXPECT_EQ (colourWords().size(), 20);
    EXPECT_EQ (colourWords()[0], "Amber");
    EXPECT_EQ (colourWords()[19], "Copper");
    EXPECT_EQ (nounsOf (Character::Bass)[2], "low end");

    for (int c = 0; c < kCharacterCount; ++c)
    {
        const auto character = Character (c);
        juce::StringArray seenNouns;
        // 200 seeds must be enough for every noun of each character to appear at least once; the
        // check after the loop counts them.
        for (int seed = 1; seed <= 200; ++seed)
        {
            juce::Random random (Zarv::RandomiserTest::seedOf (seed));
            R r{random};
            const auto name = makeName (character, r);
            // The colour is everything before the first space and the noun everything after it, so
            // a noun of two words such as "low end" stays whole.
            const auto colour = name.upToFirstOccurrenceOf (" ", false, false);
            const auto noun = name.fromFirstOccurrenceOf (" ", false, false);
            EXPECT_TRUE (colourWords().contains (colour)) << name;
            EXPECT_TRUE (nounsOf (character).contains (noun)) << name;
            seenNouns.addIfNotAlreadyThere (noun);
        }
        EXPECT_EQ (seenNouns.size(), nounsOf (character).size()) << characterName (character);
    }
    juce::Random random (1);
    R r{random};
    // For Character::Any the test asks only that the name ends in " sound".
    EXPECT_TRUE (makeName (Character::Any, r).endsWith (" sound"));
}

// The noun is drawn before the colour word.
TEST (Naming, NounIsDrawnFirst)
{
    juce::Random random (42), replay (42);
    R r{random};
    const auto name = makeName (Character::Pluck, r);
    // Replaying seed 42 means nextInt(5) picks among the Pluck nouns first and nextInt(20) picks
    // the colour second; drawing them the other way round would give a different name.
    const auto noun = nounsOf (Character::Pluck)[replay.nextInt (5)];
    const auto colour = colourWords()[replay.nextInt (20)];
    EXPECT_EQ (name, colour + " " + noun);
}

// One row of the renewedPartName table: the case's test name, the starting name, the part bitmask
// and the expected result.
struct DerivedCase
{
    const char* what;
    juce::String current;
    int mask;
    juce::String expected;
};

class RenewedPartName : public testing::TestWithParam<DerivedCase>
{
};

TEST_P (RenewedPartName, NamesTheHighestPartAndKeepsEarlierSuffixes)
{
    EXPECT_EQ (renewedPartName (GetParam().current, GetParam().mask), GetParam().expected);
}

// Bits 1 to 32 each name one part; the last case sets bits 1, 2 and 8 and expects only the highest
// one, envelopes.
INSTANTIATE_TEST_SUITE_P (
    Masks, RenewedPartName,
    testing::Values (DerivedCase{"Oscillators", "Copper pluck", 1, "Copper pluck (new oscillators)"},
                     DerivedCase{"Map", "Copper pluck", 2, "Copper pluck (new map)"},
                     DerivedCase{"Spectral", "Init", 4, "Init (new spectral controls)"},
                     DerivedCase{"Envelopes", "Init", 8, "Init (new envelopes)"},
                     DerivedCase{"Modulation", "Init", 16, "Init (new modulation)"},
                     DerivedCase{"Effects", "Copper pluck (new map)", 32,
                                 "Copper pluck (new map) (new effects)"},
                     DerivedCase{"SeveralBitsTakeTheHighest", "Zap", 1 | 2 | 8, "Zap (new envelopes)"}),
    [] (const auto& info) { return std::string (info.param.what); });

// Everything from the first " (" on is dropped before " (varied)" is added, so varying a sound
// again never stacks suffixes.
TEST (Naming, VariedNamesDropEverythingFromTheFirstBracket)
{
    EXPECT_EQ (variedName ("Copper pluck"), "Copper pluck (varied)");
    EXPECT_EQ (variedName ("Copper pluck (new map)"), "Copper pluck (varied)");
    EXPECT_EQ (variedName ("Copper pluck (varied)"), "Copper pluck (varied)");
    EXPECT_EQ (variedName ("Copper pluck (new map) (new effects)"), "Copper pluck (varied)");
    EXPECT_EQ (variedName ("Zap"), "Zap (varied)");
}

// The first word of the first name is joined to the last word of the second; a one-word second
// name, or one whose last word is empty, is used whole.
TEST (Naming, CrossbredNamesJoinTheFirstWordAndTheProgramsLastWords)
{
    EXPECT_EQ (crossbredName ("Amber pluck", "Glass bell"), "Amber bell");
    EXPECT_EQ (crossbredName ("Init", "Snare"), "Init Snare");
    EXPECT_EQ (crossbredName ("Amber pluck", "Zap"), "Amber Zap");
    EXPECT_EQ (crossbredName ("Jade low end (varied)", "Aurora pad"), "Jade pad");
    EXPECT_EQ (crossbredName ("Teal haze", "Trailing "), "Teal Trailing ") << "nothing after the space";
}

} // namespace
