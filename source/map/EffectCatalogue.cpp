/*
 * Holds the effect list shown in menus and runs an entry by looking its name up among the routine
 * tables. applyEffect checks the index and finds the routine whose name equals the entry's name.
 * It lets that routine work on a float copy of the map inside an EffectContext, then converts the
 * chosen channels back to bytes. The catalogue's names are the only link between an index and a
 * routine, so each one must match a routine's name exactly.
 */
#include "map/EffectCatalogue.h"

#include "map/EffectRoutines.h"

namespace Zarv
{
namespace
{
// Searches the warp-and-time table before the shape, colour and map table and returns the first
// routine whose name equals the given one; nullptr when none does.
EffectRoutine findRoutine (const juce::String& name)
{
    for (const auto* routines : {&warpAndTimeRoutines(), &shapeColourAndMapRoutines()})
        for (const auto& routine : *routines)
            if (name == routine.name)
                return routine.run;
    return nullptr;
}

// Pixels are stored as three interleaved values, so index % 3 is the channel of a value: index 7,
// for example, is channel 1 of pixel 2. Any negative chosen channel selects all three.
bool writesChannel (int chosenChannel, std::size_t index) noexcept
{
    return chosenChannel < 0 || std::size_t (chosenChannel) == index % 3;
}

} // namespace

const std::vector<EffectInfo>& effectCatalogue()
{
    // A function-local static, built once on first call (thread-safe since C++11) and returned by
    // reference, so callers may keep the reference.
    static const std::vector<EffectInfo> catalogue{
        {"Warp", "Twirl", "Spins the map around the focus"},
        {"Warp", "Glob", "Swells the map out from the focus, like a lens"},
        {"Warp", "Pinch", "Draws the map in towards the focus"},
        {"Warp", "Ripple", "Waves in pitch and time"},
        {"Warp", "Shatter", "Breaks the map into shards around the focus and knocks them apart"},
        {"Warp", "Melt", "Drips the map downwards, column by column"},
        {"Warp", "Scatter", "Jumbles nearby pixels: a grainy, broken-up sound"},
        {"Warp", "Kaleido", "Mirrors the start of the map across its length"},
        {"Warp", "Rise", "Moves everything up: brighter"},
        {"Warp", "Fall", "Moves everything down: darker"},
        {"Time", "Smear", "Drags every mark on to the right, so sounds hang on"},
        {"Time", "Echo", "Repeats the map later, fainter each time"},
        {"Time", "Stretch", "Spreads the start of the map across its length: slower"},
        {"Time", "Squeeze", "Squashes the map towards the start: faster"},
        {"Time", "Repeat", "Tiles the start of the map along its length"},
        {"Time", "Chop", "Gates the map on and off in even slices"},
        {"Time", "Hold", "Freezes the column at the focus from there to the end"},
        {"Time", "Reverse", "Plays the map backwards"},
        {"Time", "Fade out", "Fades the map away over time: a decay"},
        {"Shape", "Blur", "Softens every edge"},
        {"Shape", "Sharpen", "Hardens edges: brighter attacks and clearer bands"},
        {"Shape", "Glow", "Adds a halo of light around everything"},
        {"Shape", "Edges", "Keeps only the outlines"},
        {"Shape", "Thicken", "Grows every mark"},
        {"Shape", "Thin", "Shrinks every mark"},
        {"Shape", "Posterise", "Steps the levels: a sharper, more synthetic shape"},
        {"Shape", "Threshold", "Full on above the amount, off below it"},
        {"Shape", "Invert", "Swaps light and dark"},
        {"Shape", "Grain", "Speckles the map: a crackling, rough sound"},
        {"Shape", "Sparkle", "Scatters bright points: glints and blips"},
        {"Shape", "Fade highs", "Darkens towards the top: less treble"},
        {"Colour", "Rotate", "Moves every shape to the next oscillator: R to G, G to B, B to R"},
        {"Colour", "Swap R/B", "Swaps the shapes of osc R and osc B"},
        {"Colour", "Split", "Pulls R earlier and B later, so the oscillators fall apart in time"},
        {"Colour", "Unify", "Pulls the channels together: the oscillators share one shape"},
        {"Colour", "Separate", "Pushes the channels apart: each oscillator more its own"},
        {"Map", "Fill", "Fills the map with the brush colour"},
        {"Map", "Clear", "Clears the map to black (silence)"},
    };
    return catalogue;
}

void applyEffect (MapImage& map, int index, float amount, juce::Point<float> focus, int channel,
                  unsigned int seed, const std::array<float, 3>& colour, float aspect)
{
    const auto& catalogue = effectCatalogue();
    // An index outside the list returns before any copy of the map is made.
    if (index < 0 || index >= int (catalogue.size()))
        return;

    const EffectRoutine routine = findRoutine (catalogue[std::size_t (index)].name);
    // A catalogue name with no matching routine also leaves the map untouched.
    if (routine == nullptr)
        return;

    EffectContext context (map, amount, focus, seed, colour, aspect);
    routine (context);

    // Only the chosen channels are written back, and the others keep their original bytes. A value
    // the routine left alone round-trips exactly, because each byte became an exact float and
    // effectByte rounds it back.
    for (std::size_t k = 0; k < context.dst.size(); ++k)
        if (writesChannel (channel, k))
            map.pixels[k] = effectByte (context.dst[k]);
}

} // namespace Zarv
