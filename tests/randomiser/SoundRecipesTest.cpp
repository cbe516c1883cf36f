/*
 * Checks the four per-part randomising recipes against hand-written tables of allowed values,
 * built per part and per character. recipeCases pairs each recipe with its Part and its table
 * builder, and the parameterised suite runs every case once for each of the seven characters. Each
 * test starts from a copy of newSound(), seeds a juce::Random through seedOf, wraps it in R, and
 * then inspects the params the recipe wrote. Other tests check values that depend on each other,
 * and check that equal seeds give equal output. Each table must hold as many identifiers as
 * partParamIds gives for its part.
 */
#include "randomiser/SoundRecipes.h"

#include "randomiser/RandomiserTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace
{
using Zarv::Randomise::Character;
using Zarv::Randomise::Draft;
using Zarv::Randomise::Part;
using Zarv::RandomiserTest::newSound;

// The values a recipe may give one identifier: a union of closed intervals (a point is [x, x]).
using Allowed = std::vector<std::pair<float, float>>;
using Table = std::map<juce::String, Allowed>;

// The identifier must stay exactly zero for this character.
const Allowed kZero{{0.0f, 0.0f}};
// An on/off value: only exactly 0 or exactly 1 passes, so 0.5 fails both intervals.
const Allowed kSwitch{{0.0f, 0.0f}, {1.0f, 1.0f}};

// Off or in range, e.g. orZero (0.1f, 0.7f) accepts 0 and 0.35 but rejects 0.05.
Allowed orZero (float low, float high)
{
    return {{0.0f, 0.0f}, {low, high}};
}

// Bounds are inclusive, so a point interval matches only that exact float, and an empty Allowed
// accepts nothing.
bool isAllowed (const Allowed& allowed, float value)
{
    for (const auto& [low, high] : allowed)
        if (value >= low && value <= high)
            return true;
    return false;
}

// Allowed values for the SpectralControls part; lengths.at throws std::out_of_range for a
// character missing from the map.
Table mapParamsOf (Character c)
{
    const std::map<Character, std::pair<float, float>> lengths{
        {Character::Pluck, {0.8f, 3.0f}},      {Character::Pad, {3.0f, 10.0f}},
        {Character::Bass, {0.5f, 1.5f}},       {Character::Bell, {3.0f, 8.0f}},
        {Character::Percussion, {0.3f, 1.0f}}, {Character::Lead, {1.0f, 4.0f}},
        {Character::Evolving, {4.0f, 12.0f}}};
    // The loop mode stays 0 unless the character is a pad or evolving sound (modes 0, 1, 2) or a
    // lead (0 or 2).
    Allowed loop = kZero;
    if (c == Character::Pad || c == Character::Evolving)
        loop = {{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 2.0f}};
    if (c == Character::Lead)
        loop = {{0.0f, 0.0f}, {2.0f, 2.0f}};
    // Most characters need keytrack in [0.5, 1]; percussion swaps this for [0, 0.4], and pads also
    // accept exactly 0.
    Allowed keytrack{{1.0f, 1.0f}, {0.5f, 1.0f}};
    if (c == Character::Percussion)
        keytrack = {{0.0f, 0.4f}};
    if (c == Character::Pad)
        keytrack.push_back ({0.0f, 0.0f});

    // Eight identifiers; the count must equal partParamIds (SpectralControls) or the first test
    // stops at its size check.
    return {{"len", {lengths.at (c)}},       {"loopMode", loop},       {"loopStart", {{0.05f, 0.45f}}},
            {"loopEnd", {{0.6f, 0.98f}}},    {"keytrack", keytrack},   {"range", {{36.0f, 60.0f}}},
            {"shift", orZero (-0.4f, 0.4f)}, {"width", {{0.6f, 1.0f}}}};
}

// Envelope bounds per character, kept as rows whose columns are matched by position to the names
// in ids below.
Table envelopesOf (Character c)
{
    // atk, dec, sus, rel, scanAtk, scanDec, scanSus, scanRel as [low, high].
    using Row = std::array<std::pair<float, float>, 8>;
    // Point rows such as scanAtk {0.001, 0.001} demand that exact value, and Bell and Percussion
    // must leave scanSus at exactly 0.
    const std::map<Character, Row> rows{{Character::Pluck,
                                         {{{0.001f, 0.01f},
                                           {0.3f, 1.5f},
                                           {0.0f, 0.3f},
                                           {0.2f, 0.8f},
                                           {0.001f, 0.001f},
                                           {0.2f, 1.0f},
                                           {0.0f, 0.3f},
                                           {0.2f, 0.6f}}}},
                                        {Character::Pad,
                                         {{{0.3f, 2.0f},
                                           {1.0f, 3.0f},
                                           {0.7f, 1.0f},
                                           {1.0f, 4.0f},
                                           {0.5f, 3.0f},
                                           {1.0f, 5.0f},
                                           {0.3f, 1.0f},
                                           {1.0f, 3.0f}}}},
                                        {Character::Bass,
                                         {{{0.001f, 0.01f},
                                           {0.2f, 0.8f},
                                           {0.4f, 1.0f},
                                           {0.05f, 0.2f},
                                           {0.001f, 0.001f},
                                           {0.05f, 0.4f},
                                           {0.0f, 0.3f},
                                           {0.05f, 0.3f}}}},
                                        {Character::Bell,
                                         {{{0.001f, 0.005f},
                                           {1.5f, 5.0f},
                                           {0.0f, 0.15f},
                                           {1.0f, 3.0f},
                                           {0.001f, 0.001f},
                                           {0.5f, 3.0f},
                                           {0.0f, 0.0f},
                                           {0.5f, 2.0f}}}},
                                        {Character::Percussion,
                                         {{{0.001f, 0.003f},
                                           {0.1f, 0.5f},
                                           {0.0f, 0.0f},
                                           {0.05f, 0.3f},
                                           {0.001f, 0.001f},
                                           {0.05f, 0.3f},
                                           {0.0f, 0.0f},
                                           {0.05f, 0.3f}}}},
                                        {Character::Lead,
                                         {{{0.005f, 0.08f},
                                           {0.3f, 1.5f},
                                           {0.6f, 1.0f},
                                           {0.1f, 0.5f},
                                           {0.01f, 0.5f},
                                           {0.3f, 2.0f},
                                           {0.3f, 1.0f},
                                           {0.2f, 1.0f}}}},
                                        {Character::Evolving,
                                         {{{0.5f, 3.0f},
                                           {2.0f, 6.0f},
                                           {0.6f, 1.0f},
                                           {1.5f, 5.0f},
                                           {1.0f, 6.0f},
                                           {2.0f, 8.0f},
                                           {0.2f, 1.0f},
                                           {1.0f, 4.0f}}}}};
    // The order here must match the column order of every row, or each bound lands on the wrong
    // identifier.
    const char* ids[] = {"atk", "dec", "sus", "rel", "scanAtk", "scanDec", "scanSus", "scanRel"};
    Table table;
    // Eight is the row width; scanVel is added separately, giving nine entries in all.
    for (size_t i = 0; i < 8; ++i)
        table[ids[i]] = {rows.at (c)[i]};
    // The same for every character: off, or in [0.1, 0.7].
    table["scanVel"] = orZero (0.1f, 0.7f);
    return table;
}

// Modulation bounds; mono and glide are open only to bass and lead, and vibrato only to lead and
// the pad-like sounds.
Table modulationOf (Character c)
{
    const bool padLike = c == Character::Pad || c == Character::Evolving;
    const bool monoAllowed = c == Character::Bass || c == Character::Lead;
    Allowed vibrato = kZero;
    if (c == Character::Lead)
        vibrato = orZero (5.0f, 15.0f);
    if (padLike)
        vibrato = orZero (2.0f, 6.0f);
    // Position depth is off or in [0.03, 0.15]; Evolving widens the union with [0.1, 0.5] and Pad
    // with [0.05, 0.3].
    Allowed position = orZero (0.03f, 0.15f);
    if (c == Character::Evolving)
        position.push_back ({0.1f, 0.5f});
    if (c == Character::Pad)
        position.push_back ({0.05f, 0.3f});

    // Ten identifiers; lfoRate is one interval picked by padLike, so a Bass rate must fall in
    // [4.5, 6.5].
    return {{"mono", monoAllowed ? kSwitch : kZero},
            {"glide", monoAllowed ? orZero (0.02f, 0.15f) : kZero},
            {"velAmt", {{0.3f, 0.9f}}},
            {"velBright", {{0.1f, 0.6f}}},
            {"lfoShape", {{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 2.0f}}},
            {"lfoRate", {padLike ? std::pair{0.05f, 1.0f} : std::pair{4.5f, 6.5f}}},
            {"lfoVib", vibrato},
            {"lfoPos", position},
            {"lfoShift", padLike || c == Character::Lead ? orZero (0.05f, 0.4f) : kZero},
            {"lfoSync", kSwitch}};
}

// Effect bounds; only the reverb mix depends on the character, and Bass must keep the delay mix at
// zero.
Table effectsOf (Character c)
{
    const std::map<Character, std::pair<float, float>> reverb{
        {Character::Pluck, {0.1f, 0.35f}},      {Character::Pad, {0.25f, 0.55f}},
        {Character::Bass, {0.0f, 0.1f}},        {Character::Bell, {0.25f, 0.5f}},
        {Character::Percussion, {0.05f, 0.3f}}, {Character::Lead, {0.15f, 0.35f}},
        {Character::Evolving, {0.3f, 0.6f}}};
    return {{"reverbMix", {reverb.at (c)}},
            {"reverbSize", {{0.3f, 0.8f}}},
            {"delayMix", c == Character::Bass ? kZero : orZero (0.1f, 0.3f)},
            {"delayTime", {{0.5f, 0.8f}}},
            {"delayFb", {{0.2f, 0.5f}}},
            {"delaySync", kSwitch},
            {"delayBeats", {{0.5f, 0.5f}, {0.75f, 0.75f}, {1.0f, 1.0f}}}};
}

// Binds one recipe to the part it owns and to the table it is judged by; name labels failure
// messages.
struct RecipeCase
{
    const char* name;
    Part part;
    std::function<void (Draft&, Character, Zarv::Randomise::R&)> recipe;
    std::function<Table (Character)> table;
};

// Built once on first call; the returned reference stays valid for the whole run.
const std::vector<RecipeCase>& recipeCases()
{
    static const std::vector<RecipeCase> cases{
        {"MapParams", Part::SpectralControls, Zarv::Randomise::randomiseMapParams, mapParamsOf},
        {"Envelopes", Part::Envelopes, Zarv::Randomise::randomiseEnvelopes, envelopesOf},
        {"Modulation", Part::Modulation, Zarv::Randomise::randomiseModulation, modulationOf},
        {"Effects", Part::Effects, Zarv::Randomise::randomiseEffects, effectsOf}};
    return cases;
}

// Parameterised on the character; the instantiation below supplies all seven.
class SoundRecipes : public testing::TestWithParam<Character>
{
};

// Over many seeds every value stays inside its character's table, each recipe writes every
// identifier of its own part, and nothing else of the sound changes.
TEST_P (SoundRecipes, ValuesStayInsideTheirTablesAndOnlyTheirPartChanges)
{
    const auto character = GetParam();
    for (const auto& recipeCase : recipeCases())
    {
        const auto table = recipeCase.table (character);
        const auto& ids = Zarv::Randomise::partParamIds (recipeCase.part);
        // A table of the wrong size ends the test here, before any seed runs.
        ASSERT_EQ (table.size(), ids.size()) << recipeCase.name;

        // Sixty seeds, spread apart by seedOf, so each draws a different stream.
        for (int seed = 1; seed <= 60; ++seed)
        {
            juce::Random random (Zarv::RandomiserTest::seedOf (seed));
            Zarv::Randomise::R r{random};
            Draft candidate = newSound();
            // Every param is set to -99, which no table allows. So an identifier the recipe leaves
            // unwritten fails its table, and any identifier outside the table must still read -99.
            for (auto& [id, value] : candidate.params)
                value = -99.0f; // a value no recipe writes
            recipeCase.recipe (candidate, character, r);

            for (const auto& [id, value] : candidate.params)
            {
                const auto entry = table.find (id);
                // Identifiers not in the table belong to other parts and must come back untouched.
                const bool fits = entry == table.end() ? value == -99.0f : isAllowed (entry->second, value);
                EXPECT_TRUE (fits) << recipeCase.name << " seed " << seed << ": " << id << " = " << value;
            }
            // Recipes may write params only; the map and the tables must equal the fresh sound's.
            EXPECT_EQ (candidate.map, newSound().map);
            EXPECT_EQ (candidate.tables, newSound().tables);
        }
    }
}

// Rules that tie one value to another.
TEST_P (SoundRecipes, LinkedValuesFollowEachOther)
{
    const auto character = GetParam();
    const bool padLike = character == Character::Pad || character == Character::Evolving;
    for (int seed = 1; seed <= 60; ++seed)
    {
        juce::Random random (Zarv::RandomiserTest::seedOf (seed));
        Zarv::Randomise::R r{random};
        Draft candidate = newSound();
        // Both recipes draw from the same R in this order, so each seed fixes one pair of results.
        Zarv::Randomise::randomiseMapParams (candidate, character, r);
        Zarv::Randomise::randomiseModulation (candidate, character, r);
        const auto& p = candidate.params;

        // The range must be a whole number, e.g. 48, not 47.6.
        EXPECT_EQ (p.at ("range"), std::round (p.at ("range")));
        // Glide is positive exactly when mono is on. For a Pad, mono 0 and glide 0 give false ==
        // false, which passes.
        EXPECT_EQ (p.at ("glide") > 0.0f, p.at ("mono") == 1.0f) << "seed " << seed;
        // Outside Pad and Evolving, any nonzero vibrato requires lfoShape 0.
        EXPECT_TRUE (padLike || p.at ("lfoVib") == 0.0f || p.at ("lfoShape") == 0.0f)
            << "vibrato on a plain sound is a sine";
    }
}

// Every value is drawn from the source handed in, so one seed gives one set of values.
TEST_P (SoundRecipes, SameSeedSameValues)
{
    for (const auto& recipeCase : recipeCases())
    {
        Draft first = newSound(), second = newSound();
        // Two generators with the same seed, one per draft.
        juce::Random a (77), b (77);
        Zarv::Randomise::R ra{a}, rb{b};
        recipeCase.recipe (first, GetParam(), ra);
        recipeCase.recipe (second, GetParam(), rb);
        EXPECT_EQ (first.params, second.params) << recipeCase.name;
        // Equal next draws show that both recipes took the same number of draws from their
        // generators.
        EXPECT_EQ (a.nextInt (1000000), b.nextInt (1000000)) << recipeCase.name;
    }
}

// Cases are named after each character through CharacterName.
INSTANTIATE_TEST_SUITE_P (EveryCharacter, SoundRecipes,
                          testing::ValuesIn (Zarv::RandomiserTest::kResolvedCharacters),
                          Zarv::RandomiserTest::CharacterName{});

} // namespace
