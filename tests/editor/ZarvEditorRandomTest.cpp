/*
 * Tests how the editor installs randomiser results, keeps the patch history, and builds the More
 * menu. The first fixture builds Result values by hand from a second processor, so install rules,
 * status wording and history limits are checked without rendering anything. The second fixture
 * seeds the real randomiser and compares every parameter before and after a choice, to see what
 * each menu entry changes. History lives on the processor: an install pushes the previous sound
 * onto patchBack and empties patchForward, and going back or redoing moves one state between the
 * two.
 */
#include "editor/EditorTestSupport.h"
#include "editor/ZarvEditorTestSupport.h"
#include "engine/processor/StateTestFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <string>

using Zarv::Randomise::Character;
using Zarv::Randomise::Result;
using Zarv::Testing::EditorFixture;

namespace
{
class ZarvEditorRandom : public EditorFixture
{
protected:
    // A separate processor used only to build result states, so building them never changes the
    // processor under test.
    ZarvProcessor source;

    // A levelled result whose sound is factory program `program` with "atk" set to `attack`, so
    // every result differs, and a volume the install must not take.
    Result resultOf (int program, float attack, bool good = true, Character character = Character::Any)
    {
        source.setCurrentProgram (program);
        Zarv::StateTest::setParameter (source, "atk", attack);
        // The -30 volume must not survive an install. The -3.5 patchLevel is the level the status
        // line reports.
        Zarv::StateTest::setParameter (source, "volume", -30.0f);
        Zarv::StateTest::setParameter (source, "patchLevel", -3.5f);
        Result result;
        result.state = source.createStateTree();
        result.name = "Result " + juce::String (attack);
        result.character = character;
        result.good = good;
        // The try count shows up only in the status text for results that are not good, where 8 is
        // quoted.
        result.tries = good ? 3 : 8;
        return result;
    }

    // Reads the raw attack, which is what tells the installed results apart.
    float attack() { return processor.getRawValue ("atk"); }
    juce::String status() { return control<juce::Label> ("statusLabel").getText(); }
};

TEST_F (ZarvEditorRandom, InstallKeepsTheVolumeAndNamesThePatch)
{
    const auto volume = processor.getRawValue ("volume");
    // An install takes every parameter from the result except volume, and names the patch after
    // the result. The earlier sound goes into history, which enables the back button.
    editor->applyLevelledPatch (resultOf (3, 0.5f));
    EXPECT_FLOAT_EQ (attack(), 0.5f);
    EXPECT_FLOAT_EQ (processor.getRawValue ("volume"), volume);
    EXPECT_EQ (processor.patchName, "Result 0.5");
    EXPECT_EQ (control<juce::ComboBox> ("programBox").getText(), "Result 0.5");
    EXPECT_TRUE (control<juce::Button> ("backButton").isEnabled());
}

TEST_F (ZarvEditorRandom, StatusTellsTheNameCharacterAndLevel)
{
    editor->applyLevelledPatch (resultOf (1, 0.1f, true, Character::Pluck));
    // A good result reports its name, its character in lower case, and the level taken from
    // patchLevel.
    EXPECT_EQ (status(), "Result 0.1 (pluck), levelled to -3.5 dB");
    editor->applyLevelledPatch (resultOf (1, 0.2f, false));
    // A result that is not good reports its try count in place of a level.
    EXPECT_EQ (status(),
               "Result 0.2: the closest of 8 tries; it may be quieter or brighter than the factory sounds");
}

TEST_F (ZarvEditorRandom, HistoryKeepsTheLastThirty)
{
    const auto first = processor.createStateTree();
    // Thirty-one installs against a 30-state history drop the state from before the first install.
    // i % 12 cycles through the twelve factory programs, and the attack of 0.01 × i makes each
    // result distinct.
    for (int i = 1; i <= 31; ++i)
        editor->applyLevelledPatch (resultOf (i % 12, 0.01f * float (i)));
    ASSERT_EQ (processor.patchBack.size(), 30u);
    // The oldest kept is the sound before the second install; the first state is gone.
    EXPECT_FALSE (processor.patchBack.front().isEquivalentTo (first));
    EXPECT_FLOAT_EQ (float (processor.patchBack.front().getChildWithProperty ("id", "atk")["value"]), 0.01f);

    // Thirty steps back end on the first result (attack 0.01), and history is empty.
    for (int i = 0; i < 30; ++i)
        editor->goBack();
    EXPECT_FLOAT_EQ (attack(), 0.01f);
    EXPECT_TRUE (processor.patchBack.empty());
    const auto before = processor.createStateTree();
    // goBack with no history changes nothing.
    editor->goBack(); // nothing further back
    EXPECT_TRUE (processor.createStateTree().isEquivalentTo (before));
    // The button is greyed by the tick, not by goBack.
    tick();
    EXPECT_FALSE (control<juce::Button> ("backButton").isEnabled());
}

TEST_F (ZarvEditorRandom, BackAndRedoWalkTheHistory)
{
    editor->applyLevelledPatch (resultOf (2, 0.2f));
    editor->applyLevelledPatch (resultOf (4, 0.4f));
    const auto volume = processor.getRawValue ("volume");

    // Back restores result 0.2 with its name and a "Back to" status, and moves the newer sound
    // onto patchForward. Redo brings it back with "Forward to", keeps the volume, and leaves two
    // back entries and no forward entry.
    Zarv::Testing::click (*editor, "backButton");
    EXPECT_FLOAT_EQ (attack(), 0.2f);
    EXPECT_EQ (processor.patchName, "Result 0.2");
    EXPECT_EQ (status(), "Back to Result 0.2");
    EXPECT_EQ (processor.patchForward.size(), 1u);

    editor->applyRandomChoice (ZarvEditor::kRedoItem);
    EXPECT_FLOAT_EQ (attack(), 0.4f);
    EXPECT_EQ (processor.patchName, "Result 0.4");
    EXPECT_EQ (status(), "Forward to Result 0.4");
    EXPECT_FLOAT_EQ (processor.getRawValue ("volume"), volume);
    EXPECT_EQ (processor.patchBack.size(), 2u);
    EXPECT_TRUE (processor.patchForward.empty());
}

TEST_F (ZarvEditorRandom, ResultStaysInTheStatusLineUntilThePointerReallyMovesOverTheMap)
{
    using Zarv::EditorTest::mouseAt;
    auto& canvas = ZarvEditorTestAccess::mapCanvas (*editor);
    const juce::Point<float> underTheMenu (120.0f, 80.0f);
    // The move and exit leave the canvas's last pointer position at (300, 300) before the pointer
    // leaves.
    canvas.mouseMove (mouseAt (canvas, {300.0f, 300.0f}));
    canvas.mouseExit (mouseAt (canvas, {300.0f, 300.0f})); // off to the "More" button

    // A menu closing over the canvas: the framework enters the canvas and repeats the pointer's
    // position as a move, though the pointer stood still.
    editor->applyLevelledPatch (resultOf (2, 0.2f, false));
    const auto result = status();
    // The enter and move at one point copy what the framework does after a menu closes. That must
    // not replace the result text.
    canvas.mouseEnter (mouseAt (canvas, underTheMenu));
    canvas.mouseMove (mouseAt (canvas, underTheMenu));
    EXPECT_EQ (status(), result);

    // A move of one pixel counts as real movement, so the map's hover text replaces the result.
    canvas.mouseMove (mouseAt (canvas, underTheMenu + juce::Point<float> (1.0f, 0.0f)));
    EXPECT_NE (status(), result);
    EXPECT_TRUE (status().contains ("  |  ")) << status(); // the hover text of the map point
}

TEST_F (ZarvEditorRandom, NewInstallClearsRedo)
{
    editor->applyLevelledPatch (resultOf (2, 0.2f));
    editor->goBack();
    // Installing after a step back empties patchForward, so redo has nothing to replay and the
    // attack stays 0.5.
    editor->applyLevelledPatch (resultOf (5, 0.5f));
    EXPECT_TRUE (processor.patchForward.empty());
    editor->applyRandomChoice (ZarvEditor::kRedoItem);
    EXPECT_FLOAT_EQ (attack(), 0.5f);
}

TEST_F (ZarvEditorRandom, UnusableResultChangesNothingButTheStatus)
{
    editor->applyLevelledPatch (resultOf (2, 0.2f));
    const auto sound = processor.createStateTree();
    // A Result given only a name and a try count. Installing it leaves the sound and history
    // untouched and reports the try count.
    Result unusable;
    unusable.name = "Nothing";
    unusable.tries = 8;
    editor->applyLevelledPatch (unusable);
    EXPECT_TRUE (processor.createStateTree().isEquivalentTo (sound));
    EXPECT_EQ (processor.patchBack.size(), 1u);
    EXPECT_EQ (status(), "No usable sound was found in 8 tries; the sound is unchanged");
}

// The items in menu order as "id text", "-" for a separator, "[...]" around a submenu, "!" before a
// disabled item.
juce::StringArray itemsOf (const juce::PopupMenu& menu)
{
    juce::StringArray items;
    // Recurses into submenus, so the whole menu becomes one flat, comparable string.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            items.add ("-");
        else if (item.subMenu != nullptr)
            items.add (item.text + " [" + itemsOf (*item.subMenu).joinIntoString (", ") + "]");
        else
            items.add ((item.isEnabled ? "" : "!") + juce::String (item.itemID) + " " + item.text);
    }
    return items;
}

TEST_F (ZarvEditorRandom, MenuOffersRedoOnlyAfterAStepBack)
{
    const juce::String parts =
        "New part only [100 Oscillators, 101 Map, 102 Spectral controls, 103 Envelopes, "
        "104 Modulation, 105 Effects]";
    const auto menu = [this]
    { return itemsOf (ZarvEditorTestAccess::randomMenu (*editor)).joinIntoString (" | "); };
    // Redo is id 4 and shows as disabled ("!") until a step back fills patchForward. The six part
    // items take ids 100 to 105 inside their own submenu.
    EXPECT_EQ (menu(), "1 Vary a little | 2 Vary a lot | 3 Crossbreed with a factory patch | " + parts +
                           " | - | !4 Redo");
    editor->applyLevelledPatch (resultOf (2, 0.2f));
    editor->goBack();
    EXPECT_EQ (menu(), "1 Vary a little | 2 Vary a lot | 3 Crossbreed with a factory patch | " + parts +
                           " | - | 4 Redo");
}

// The randomiser really runs from here on: each call renders its candidates offline.
class ZarvEditorRandomiser : public EditorFixture
{
protected:
    // A fixed seed: the same candidates every run.
    void SetUp() override { ZarvEditorTestAccess::random (*editor).setSeed (20261214); }

    // The raw value of every parameter that has an id, keyed by that id.
    std::map<juce::String, float> parameters()
    {
        std::map<juce::String, float> values;
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                values[withId->paramID] = processor.getRawValue (withId->paramID);
        return values;
    }

    // Everything but "patchLevel", which levelling sets; a value that only went through the
    // parameter's normalised form and back moves by a rounding step, which is no change.
    static std::set<juce::String> changedBetween (const std::map<juce::String, float>& a,
                                                  const std::map<juce::String, float>& b)
    {
        // The tolerance scales with size: a value of 100 may move by 0.01, and any value of
        // magnitude below 1 by 1e-4.
        std::set<juce::String> changed;
        for (const auto& [id, value] : a)
            if (id != "patchLevel" &&
                std::abs (b.at (id) - value) > 1.0e-4f * std::max (1.0f, std::abs (value)))
                changed.insert (id);
        return changed;
    }
};

TEST_F (ZarvEditorRandomiser, RandomButtonInstallsANewSoundOfTheCharacter)
{
    const auto volume = processor.getRawValue ("volume");
    // Character ids are the enum value plus one, because the box's ids start at 1.
    control<juce::ComboBox> ("characterBox").setSelectedId (int (Character::Pluck) + 1);
    clickOn ("randomButton");
    // On failure the status text is printed, showing why nothing was installed.
    ASSERT_EQ (processor.patchBack.size(), 1u) << control<juce::Label> ("statusLabel").getText();
    EXPECT_FLOAT_EQ (processor.getRawValue ("volume"), volume);
    EXPECT_NE (processor.patchName, "");
    EXPECT_TRUE (
        control<juce::Label> ("statusLabel").getText().startsWith (processor.patchName + " (pluck)"));
    EXPECT_TRUE (control<juce::Button> ("backButton").isEnabled());
}

struct PartCase
{
    const char* name;
    Zarv::Randomise::Part part;
};

void PrintTo (const PartCase& c, std::ostream* out)
{
    *out << c.name;
}

class NewPartOnly : public ZarvEditorRandomiser, public testing::WithParamInterface<PartCase>
{
};

TEST_P (NewPartOnly, RenewsOnlyThatPart)
{
    const auto part = GetParam().part;
    // Finds the position of the bit that bitOf gives; a result of 4 gives bit 2 and menu id
    // kFirstPartItem + 2.
    int bit = 0;
    while ((1 << bit) != Zarv::Randomise::bitOf (part))
        ++bit;
    const auto before = parameters();
    const auto mapBefore = processor.map;
    editor->applyRandomChoice (ZarvEditor::kFirstPartItem + bit);
    ASSERT_EQ (processor.patchBack.size(), 1u) << control<juce::Label> ("statusLabel").getText();

    const auto& ids = Zarv::Randomise::partParamIds (part);
    // Every parameter that changed, apart from patchLevel, must be in the part's own id list.
    for (const auto& id : changedBetween (before, parameters()))
        EXPECT_TRUE (std::find (ids.begin(), ids.end(), id) != ids.end())
            << id << " changed from " << before.at (id) << " to " << processor.getRawValue (id);
    // The map is not a parameter, so it is checked on its own; only the Map part may change it.
    if (part != Zarv::Randomise::Part::Map)
    {
        EXPECT_TRUE (processor.map == mapBefore);
    }
}

// Three of the six parts are run, each rendering candidates with the fixed seed.
INSTANTIATE_TEST_SUITE_P (ZarvEditorRandomiser, NewPartOnly,
                          testing::Values (PartCase{"Map", Zarv::Randomise::Part::Map},
                                           PartCase{"Envelopes", Zarv::Randomise::Part::Envelopes},
                                           PartCase{"Effects", Zarv::Randomise::Part::Effects}),
                          [] (const testing::TestParamInfo<PartCase>& info)
                          { return std::string (info.param.name); });

TEST_F (ZarvEditorRandomiser, VaryAndCrossbreedAreInstalledAndWalkedBack)
{
    const auto original = processor.createStateTree();
    // Three choices install three results. Three steps back restore the original attack and the
    // map.
    editor->applyRandomChoice (ZarvEditor::kVaryLittleItem);
    editor->applyRandomChoice (ZarvEditor::kVaryLotItem);
    editor->applyRandomChoice (ZarvEditor::kCrossbreedItem);
    ASSERT_EQ (processor.patchBack.size(), 3u) << control<juce::Label> ("statusLabel").getText();
    // Every result has character Any: no character in parentheses.
    EXPECT_FALSE (control<juce::Label> ("statusLabel").getText().contains ("("));
    for (int i = 0; i < 3; ++i)
        editor->goBack();
    EXPECT_FLOAT_EQ (processor.getRawValue ("atk"),
                     float (original.getChildWithProperty ("id", "atk")["value"]));
    // The map is compared with a newly built processor's map, so the fixture's processor must have
    // started from that default map.
    EXPECT_TRUE (processor.map == ZarvProcessor().map);
}

} // namespace
