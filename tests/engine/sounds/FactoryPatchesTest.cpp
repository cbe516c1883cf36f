/*
 * Checks the factory patch list against fixed expectations: its count, order and names, that the
 * list is built once, that every sound is a built-in name, and that every override is unique,
 * names a real parameter and sits inside its range. It also checks that every patch's map painter
 * is deterministic and distinct. Three helpers search a patch: findPatch looks it up by name,
 * names reports whether an identifier is overridden, and overrideOf returns that override's value.
 */
#include "engine/sounds/FactoryPatches.h"

#include "engine/processor/ParameterLayout.h"
#include "engine/sounds/BuiltInSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
// Linear search of the factory list by exact name, returning a pointer into that list or nullptr
// when nothing matches; the tests below dereference it directly, so each name they pass must
// exist.
const Zarv::FactoryPatch* findPatch (const juce::String& name)
{
    for (const auto& patch : Zarv::factoryPatches())
        if (patch.name == name)
            return &patch;
    return nullptr;
}

// True when any override pair has this identifier, whatever its value, so presence can be tested
// apart from the value.
bool names (const Zarv::FactoryPatch& patch, const juce::String& identifier)
{
    return std::any_of (patch.overrides.begin(), patch.overrides.end(),
                        [&] (const auto& entry) { return entry.first == identifier; });
}

// Overrides are (identifier, value) pairs, so lookup is a linear scan that returns the first
// match.
float overrideOf (const Zarv::FactoryPatch& patch, const juce::String& identifier)
{
    for (const auto& [id, value] : patch.overrides)
        if (id == identifier)
            return value;
    // A missing identifier is a non-fatal failure naming the patch, and the 0 returned lets the
    // calling loop go on to the remaining patches.
    ADD_FAILURE() << patch.name << " does not set " << identifier;
    return 0.0f;
}

TEST (FactoryPatches, TwelveInProgramOrderBuiltOnce)
{
    const juce::StringArray expected{"Init",  "Copper pluck", "Glass bell",  "Rubber bass",
                                     "Snare", "Breath flute", "Talking pad", "Aurora pad",
                                     "Zap",   "Hollow keys",  "Vowel scan",  "Sweep pluck"};
    const auto& patches = Zarv::factoryPatches();
    // ASSERT stops here on a count mismatch, so the loop below never indexes past either list.
    ASSERT_EQ (patches.size(), size_t (expected.size()));
    for (size_t i = 0; i < patches.size(); ++i)
        EXPECT_EQ (patches[i].name, expected[int (i)]) << "program " << i;
    // Two calls yielding the same address show that factoryPatches hands back one shared list
    // rather than building a new one.
    EXPECT_EQ (&Zarv::factoryPatches(), &patches);
}

// Any unknown name would silently fall back to "Classic", so a typo must fail here.
TEST (FactoryPatches, SoundsAreBuiltInNamesAndEveryPatchPaintsAMap)
{
    for (const auto& patch : Zarv::factoryPatches())
    {
        for (const auto& sound : patch.sounds)
            EXPECT_TRUE (Zarv::builtInSoundNames().contains (sound)) << patch.name << ": " << sound;
        EXPECT_TRUE (patch.mapMaker != nullptr) << patch.name;
    }
    // These index the sounds array directly, so each named patch must exist and hold enough sounds
    // for the index used.
    EXPECT_EQ (findPatch ("Snare")->sounds[2], "Noise");
    EXPECT_EQ (findPatch ("Breath flute")->sounds[2], "Noise");
    EXPECT_EQ (findPatch ("Vowel scan")->sounds[0], "Vocal");
    EXPECT_EQ (overrideOf (*findPatch ("Vowel scan"), "rScan"), 1.0f);
}

TEST (FactoryPatches, NoPatchNamesAParameterTwice)
{
    for (const auto& patch : Zarv::factoryPatches())
    {
        // A fresh set for each patch: an identifier may recur across patches, just not within one.
        std::set<juce::String> seen;
        // set::insert reports false in .second for a value already present, which flags the
        // repeat.
        for (const auto& entry : patch.overrides)
            EXPECT_TRUE (seen.insert (entry.first).second) << patch.name << " repeats " << entry.first;
    }
}

// The oscillators are switched off before a patch applies, so only named switches play.
TEST (FactoryPatches, OscillatorSwitches)
{
    // withB lists the patches that must name bOn, and withoutG lists the ones that must not name
    // gOn; every patch must set rOn to 1.
    const std::set<juce::String> withB{"Glass bell", "Rubber bass", "Snare", "Breath flute", "Aurora pad"};
    const std::set<juce::String> withoutG{"Init", "Snare", "Breath flute"};
    for (const auto& patch : Zarv::factoryPatches())
    {
        EXPECT_EQ (overrideOf (patch, "rOn"), 1.0f) << patch.name;
        EXPECT_EQ (names (patch, "bOn"), withB.count (patch.name) == 1) << patch.name;
        EXPECT_EQ (names (patch, "gOn"), withoutG.count (patch.name) == 0) << patch.name;
        // Any identifier ending in On counts as a switch here, and a patch may only list a switch
        // as on, never at 0.
        for (const auto& [id, value] : patch.overrides)
            if (id.endsWith ("On"))
            {
                EXPECT_EQ (value, 1.0f) << patch.name << " " << id;
            }
    }
}

TEST (FactoryPatches, InitIsMinimal)
{
    const auto& init = Zarv::factoryPatches().front();
    juce::StringArray identifiers;
    for (const auto& entry : init.overrides)
        identifiers.add (entry.first);
    // StringArray equality compares element by element, so Init must list exactly these four
    // identifiers in this order.
    EXPECT_EQ (identifiers, juce::StringArray ({"rOn", "rPos", "len", "patchLevel"}));
    EXPECT_EQ (overrideOf (init, "len"), 2.0f);
    EXPECT_EQ (overrideOf (init, "rPos"), 3.0f / 7.0f); // frame 3 of an eight-frame sound
}

// Hosts receive these values: each override must name a parameter and, but for the two values
// that deliberately sit past their range's end, lie inside its range.
TEST (FactoryPatches, OverridesNameParametersWithinTheirRanges)
{
    juce::AudioProcessorGraph owner; // any concrete processor can own the parameter tree
    juce::AudioProcessorValueTreeState tree (owner, nullptr, "Zarv", Zarv::createLayout());
    // Only these two (patch, identifier) pairs are exempt, and each must lie strictly above its
    // range end rather than merely at it.
    const std::set<std::pair<juce::String, juce::String>> pastTheEnd{{"Glass bell", "gFine"},
                                                                     {"Zap", "patchLevel"}};
    for (const auto& patch : Zarv::factoryPatches())
        for (const auto& [id, value] : patch.overrides)
        {
            auto* parameter = tree.getParameter (id);
            // ASSERT ends the whole test on an unknown identifier, since the range lookup that
            // follows needs a parameter.
            ASSERT_NE (parameter, nullptr) << patch.name << ": " << id;
            const auto range = tree.getParameterRange (id);
            if (pastTheEnd.count ({patch.name, id}) == 1)
            {
                EXPECT_GT (value, range.end) << patch.name << ": " << id;
                continue;
            }
            EXPECT_GE (value, range.start) << patch.name << ": " << id;
            EXPECT_LE (value, range.end) << patch.name << ": " << id;
            // snapToLegalValue moves a value onto the range's step grid, so a shift of more than
            // 1e-4 means the override lies between two legal steps.
            EXPECT_NEAR (range.snapToLegalValue (value), value, 1.0e-4f)
                << patch.name << ": " << id << " off its steps";
        }
}

// Each patch paints its own map, with its own map length, the same way every time.
TEST (FactoryPatches, MapMakersAreDistinctAndDeterministic)
{
    // Maps already painted, kept in program order so that each new map can be compared with every
    // earlier one.
    std::vector<Zarv::MapImage> maps;
    for (const auto& patch : Zarv::factoryPatches())
    {
        // Each painter gets its own patch's len override, so a patch without len fails through
        // overrideOf.
        const float length = overrideOf (patch, "len");
        Zarv::MapImage first;
        Zarv::MapImage second;
        // second starts filled with 0x5a while first starts default, so the two can only match if
        // the painter writes every pixel itself.
        std::fill (second.pixels.begin(), second.pixels.end(), std::uint8_t (0x5a));
        patch.mapMaker (first, length);
        patch.mapMaker (second, length);
        EXPECT_TRUE (first == second) << patch.name;
        // A default-constructed MapImage is the black reference.
        EXPECT_TRUE (first != Zarv::MapImage()) << patch.name << " paints black";
        for (size_t i = 0; i < maps.size(); ++i)
            EXPECT_TRUE (first != maps[i]) << patch.name << " paints the map of program " << i;
        // Moved only after every comparison above has used it.
        maps.push_back (std::move (first));
    }
}

} // namespace
