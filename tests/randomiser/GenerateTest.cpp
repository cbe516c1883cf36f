#include "randomiser/Generate.h"

#include "engine/sounds/FactoryPatches.h"
#include "randomiser/Naming.h"
#include "randomiser/RandomiserTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using namespace Zarv::Randomise;
using Zarv::RandomiserTest::draftOf;
using Zarv::RandomiserTest::seedOf;
using Zarv::RandomiserTest::throughState;

// Values that went through a skewed range may move by a rounding step.
bool sameValue (float a, float b)
{
    return std::abs (a - b) <= 1e-5f * (1.0f + std::abs (a));
}

TEST (Generate, ProgramsOfACharacterNeverIncludeProgramZero)
{
    const int count = int (Zarv::factoryPatches().size());
    EXPECT_EQ (matchingPrograms (Character::Pluck, count), (std::vector<int>{1, 9, 11}));
    EXPECT_EQ (matchingPrograms (Character::Pad, count), (std::vector<int>{6}));
    EXPECT_EQ (matchingPrograms (Character::Bass, count), (std::vector<int>{3}));
    EXPECT_EQ (matchingPrograms (Character::Bell, count), (std::vector<int>{2}));
    EXPECT_EQ (matchingPrograms (Character::Percussion, count), (std::vector<int>{4, 8}));
    EXPECT_EQ (matchingPrograms (Character::Lead, count), (std::vector<int>{5}));
    EXPECT_EQ (matchingPrograms (Character::Evolving, count), (std::vector<int>{7, 10}));
    EXPECT_TRUE (matchingPrograms (Character::Any, count).empty());
    EXPECT_EQ (presetCharacter (0), Character::Lead);
    EXPECT_EQ (presetCharacter (12), Character::Any);
}

TEST (Generate, SameSeedAndSoundGiveTheSameResult)
{
    for (const int mask : {kAllParts, bitOf (Part::Map)})
    {
        ZarvProcessor first, second;
        juce::Random a (seedOf (9)), b (seedOf (9));
        const auto one = generate (first, Character::Any, mask, a);
        const auto two = generate (second, Character::Any, mask, b);
        ASSERT_TRUE (one.state.isValid());
        EXPECT_TRUE (one.state.isEquivalentTo (two.state)) << "mask " << mask;
        EXPECT_EQ (one.name, two.name);
        EXPECT_EQ (one.character, two.character);
        EXPECT_EQ (one.tries, two.tries);

        // The same live processor asked again, its levelling processor now playing something else.
        juce::Random c (seedOf (9));
        const auto three = generate (first, Character::Any, mask, c);
        EXPECT_TRUE (one.state.isEquivalentTo (three.state)) << "mask " << mask;
        EXPECT_EQ (one.name, three.name);
    }
}

// The state tree as the bytes a host would store.
juce::MemoryBlock bytesOf (const juce::ValueTree& state)
{
    juce::MemoryOutputStream out;
    state.writeToStream (out);
    return out.getMemoryBlock();
}

// One click from a seed gives the same sound whether it is the session's first click or follows
// others: nothing of the earlier clicks' renders lingers in the levelling processor. Pad and
// Evolving sounds are the ones that draw random LFOs and long noisy notes.
TEST (Generate, AClickIsTheSameAsTheFirstOrAfterOthers)
{
    ZarvProcessor session;
    // Clicks 17 and 31 of this run came out differently after the click before them while a
    // render could leave a random LFO target behind.
    for (const int click : {16, 17, 30, 31})
    {
        const auto character = click % 2 == 0 ? Character::Pad : Character::Evolving;
        juce::Random inSession (seedOf (100 + click));
        const auto later = generate (session, character, kAllParts, inSession);

        ZarvProcessor fresh;
        juce::Random first (seedOf (100 + click));
        const auto alone = generate (fresh, character, kAllParts, first);
        ASSERT_TRUE (alone.state.isValid()) << click;
        EXPECT_EQ (bytesOf (later.state), bytesOf (alone.state)) << "click " << click;
        EXPECT_EQ (later.name, alone.name) << click;
        EXPECT_EQ (later.tries, alone.tries) << click;
        EXPECT_EQ (later.measure.levelDb, alone.measure.levelDb) << click;
    }
}

// A mask that names no part, or bits past the last part, is refused before anything is rendered.
TEST (Generate, MaskOutsideThePartsIsRefusedWithoutRendering)
{
    for (const int mask : {0, -1, 64, 127, 1 << 20})
    {
        ZarvProcessor live;
        juce::Random random (seedOf (1));
        const auto result = generate (live, Character::Pluck, mask, random);
        EXPECT_FALSE (result.state.isValid()) << mask;
        EXPECT_FALSE (result.good);
        EXPECT_EQ (result.tries, 0);
        EXPECT_TRUE (result.name.isEmpty());
        EXPECT_EQ (live.levellingProcessor, nullptr) << "no levelling processor was even made";
    }
}

class SinglePart : public testing::TestWithParam<Part>
{
};

// Renewing one part changes that part's identifiers and content and nothing else but the level;
// the name is the current one with the part added.
TEST_P (SinglePart, OnlyThatPartAndTheLevelChange)
{
    const Part part = GetParam();
    ZarvProcessor live;
    live.setCurrentProgram (7);
    const auto before = draftOf (live.createStateTree());
    const auto& ids = partParamIds (part);
    const std::set<juce::String> own (ids.begin(), ids.end());

    bool anyChanged = false;
    for (int seed = 1; seed <= 3; ++seed)
    {
        juce::Random random (seedOf (seed));
        const auto result = generate (live, Character::Any, bitOf (part), random);
        ASSERT_TRUE (result.state.isValid());
        EXPECT_EQ (result.name, "Aurora pad (new " + partName (part).toLowerCase() + ")");
        EXPECT_NE (result.character, Character::Any);

        const auto after = draftOf (result.state);
        for (const auto& [id, value] : before.params)
        {
            if (own.count (id) != 0)
            {
                anyChanged = anyChanged || !sameValue (after.params.at (id), value);
            }
            else if (id != "patchLevel")
            {
                EXPECT_TRUE (sameValue (after.params.at (id), value)) << id << " changed";
            }
        }
        if (part == Part::Map)
        {
            anyChanged = anyChanged || after.map != before.map;
        }
        else
        {
            EXPECT_EQ (after.map, before.map);
        }
        if (part == Part::Oscillators)
        {
            anyChanged = anyChanged || after.tableNames != before.tableNames || after.tables != before.tables;
        }
        else
        {
            EXPECT_EQ (after.tables, before.tables);
            EXPECT_EQ (after.tableNames, before.tableNames);
            EXPECT_EQ (after.frameNoise, before.frameNoise);
        }
    }
    EXPECT_TRUE (anyChanged);
}

INSTANTIATE_TEST_SUITE_P (EveryPart, SinglePart, testing::ValuesIn (kParts),
                          [] (const auto& info)
                          { return partName (info.param).replace (" ", "").toStdString(); });

// A part taken from a factory program is played on the levelling processor first, so the program
// it was left on tells where parts came from: only from programs of the character, and only when
// the whole sound is renewed.
TEST (Generate, FactoryPartsOnlyFromTheCharactersProgramsAndOnlyForWholeSounds)
{
    ZarvProcessor live;
    auto& levelling = live.getLevellingProcessor();
    std::set<int> programsLeft;
    for (int seed = 1; seed <= 4; ++seed)
    {
        levelling.setCurrentProgram (0);
        juce::Random random (seedOf (seed));
        ASSERT_TRUE (generate (live, Character::Pad, kAllParts, random).state.isValid());
        programsLeft.insert (levelling.getCurrentProgram());
    }
    programsLeft.erase (0); // nothing taken in that click
    EXPECT_EQ (programsLeft, (std::set<int>{6})) << "Pad's only program is 6 (\"Talking pad\")";

    for (const auto part : kParts)
    {
        levelling.setCurrentProgram (0);
        juce::Random random (seedOf (40 + bitOf (part)));
        generate (live, Character::Pad, bitOf (part), random);
        EXPECT_EQ (levelling.getCurrentProgram(), 0) << partName (part);
    }
}

// A whole new sound is of the asked character and named from its lists; Any picks a character and
// names the sound after the one it picked.
TEST (Generate, WholeSoundsHonourTheCharacterAndItsNames)
{
    ZarvProcessor live;
    for (int c = 0; c < kCharacterCount; ++c)
    {
        const auto asked = Character (c);
        juce::Random random (seedOf (c + 20));
        const auto result = generate (live, asked, kAllParts, random);
        ASSERT_TRUE (result.state.isValid()) << characterName (asked);
        if (asked != Character::Any)
        {
            EXPECT_EQ (result.character, asked);
        }
        EXPECT_NE (result.character, Character::Any);

        const auto colour = result.name.upToFirstOccurrenceOf (" ", false, false);
        const auto noun = result.name.fromFirstOccurrenceOf (" ", false, false);
        EXPECT_TRUE (colourWords().contains (colour)) << result.name;
        EXPECT_TRUE (nounsOf (result.character).contains (noun)) << result.name;
        EXPECT_GE (result.tries, 1);
        EXPECT_LE (result.tries, kMaxCandidates);
        EXPECT_EQ (result.good, isGood (result.measure));
    }
}

// Whole new sounds replace everything but the output volume: a bell is set up like a bell.
TEST (Generate, WholeSoundFollowsTheCharactersRecipes)
{
    ZarvProcessor live;
    juce::Random random (seedOf (4));
    const auto result = generate (live, Character::Bell, kAllParts, random);
    const auto bell = draftOf (result.state);
    const float length = bell.params.at ("len");
    EXPECT_TRUE (length >= 3.0f && length <= 8.0f) << length;
    EXPECT_EQ (bell.params.at ("loopMode"), 0.0f);
    EXPECT_LE (bell.params.at ("atk"), 0.0051f);
}

} // namespace
