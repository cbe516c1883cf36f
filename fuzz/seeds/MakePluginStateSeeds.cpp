// Writes the seed files of the PluginState fuzz target into the folder given: the state of every
// factory program, an edited sound, and damaged copies of it (the same cases the state tests use).
#include "engine/processor/StateTestFixtures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
// Larger damaged seeds slow every fuzzing run down; the tests cover those cases.
constexpr std::size_t kMaxDamagedSeedBytes = 64 * 1024;

int written = 0;

void writeSeed (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes,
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
    if (folder.getChildFile (fileName).replaceWithData (bytes.getData(), bytes.getSize()))
        ++written;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::printf ("usage: %s <folder>\n", argv[0]);
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    ZarvProcessor p;
    for (int program = 0; program < p.getNumPrograms(); ++program)
    {
        p.setCurrentProgram (program);
        juce::MemoryBlock bytes;
        p.getStateInformation (bytes);
        writeSeed (folder, "program " + juce::String (program).paddedLeft ('0', 2), bytes, bytes.getSize());
    }

    using namespace Zarv::StateTest;
    editSound (p);
    juce::MemoryBlock edited;
    p.getStateInformation (edited);
    writeSeed (folder, "edited sound", edited);

    for (const auto& damaged : damagedTrees())
    {
        auto tree = p.createStateTree();
        damaged.damage (tree);
        writeSeed (folder, juce::String ("tree ") + damaged.name, stateBytesOf (tree));
    }
    for (const auto& damaged : damagedBlocks())
        writeSeed (folder, juce::String ("block ") + damaged.name, damaged.damage (edited));

    std::printf ("%d seeds written\n", written);
    return written > 0 ? 0 : 1;
}
