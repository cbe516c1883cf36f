// Writes the seed files of the PluginState fuzz target into the folder given: the state of every
// factory program, an edited sound, and damaged copies of it (the same cases the state tests use),
// and the stored parameter values that once stopped a fuzzing run.
#include "SeedFolder.h"
#include "engine/processor/StateTestFixtures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
// Larger damaged seeds slow every fuzzing run down; the tests cover those cases.
constexpr std::size_t kMaxDamagedSeedBytes = 64 * 1024;

void writeSeed (ZarvFuzz::SeedFolder& folder, const juce::String& name, const juce::MemoryBlock& bytes,
                std::size_t maxBytes = kMaxDamagedSeedBytes)
{
    if (bytes.getSize() > maxBytes)
    {
        std::printf ("skipped %s (%zu bytes)\n", name.toRawUTF8(), bytes.getSize());
        return;
    }
    const auto fileName = name.toLowerCase()
                              .retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789 -")
                              .replaceCharacter (' ', '-');
    folder.write (fileName, bytes.getData(), bytes.getSize());
}

} // namespace

int main (int argc, char** argv)
{
    auto folder = ZarvFuzz::SeedFolder::fromArguments (argc, argv);
    if (!folder)
        return 2;
    juce::ScopedJuceInitialiser_GUI framework;

    ZarvProcessor p;
    for (int program = 0; program < p.getNumPrograms(); ++program)
    {
        p.setCurrentProgram (program);
        juce::MemoryBlock bytes;
        p.getStateInformation (bytes);
        writeSeed (*folder, "program " + juce::String (program).paddedLeft ('0', 2), bytes, bytes.getSize());
    }

    using namespace Zarv::StateTest;
    editSound (p);
    juce::MemoryBlock edited;
    p.getStateInformation (edited);
    writeSeed (*folder, "edited sound", edited);

    for (const auto& damaged : damagedTrees())
    {
        auto tree = p.createStateTree();
        damaged.damage (tree);
        writeSeed (*folder, juce::String ("tree ") + damaged.name, stateBytesOf (tree));
    }
    for (const auto& damaged : damagedBlocks())
        writeSeed (*folder, juce::String ("block ") + damaged.name, damaged.damage (edited));
    for (const auto& unreadable : unreadableParameterValues())
    {
        auto tree = p.createStateTree();
        setStoredAttack (tree, unreadable.text);
        writeSeed (*folder, juce::String ("regression parameter value ") + unreadable.name,
                   stateBytesOf (tree));
    }

    return folder->finish();
}
