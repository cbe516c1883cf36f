// A host saving and restoring on threads of its own while the message thread changes the sound.
#include "engine/processor/ZarvProcessor.h"
#include "engine/sounds/BuiltInSounds.h"
#include "map/EffectCatalogue.h"
#include "randomiser/Generate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace juce
{
// The framework's own step of its message loop (declared in its Linux messaging code).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Everything of a saved state that is not a parameter: which sound it is.
std::string soundOf (const juce::ValueTree& tree)
{
    auto sound = juce::ValueTree ("Sound");
    sound.setProperty ("program", tree["program"], nullptr);
    sound.setProperty ("patchName", tree["patchName"], nullptr);
    sound.appendChild (tree.getChildWithName ("Map").createCopy(), nullptr);
    sound.appendChild (tree.getChildWithName ("Tables").createCopy(), nullptr);
    return sound.toXmlString().toStdString();
}

juce::ValueTree treeOf (const juce::MemoryBlock& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), int (state.getSize()));
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

void dispatchPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Saves the processor's state in a loop on a thread of its own, as a host may at any time.
class SavingHost
{
public:
    explicit SavingHost (ZarvProcessor& processor)
        : thread (
              [this, &processor]
              {
                  while (running.load())
                  {
                      juce::MemoryBlock state;
                      processor.getStateInformation (state);
                      saved.push_back (std::move (state));
                  }
              })
    {
    }

    std::vector<juce::MemoryBlock> stop()
    {
        running = false;
        thread.join();
        return std::move (saved);
    }

private:
    std::atomic<bool> running{true};
    std::vector<juce::MemoryBlock> saved;
    std::thread thread;
};

TEST (SoundHandOver, AHostSavingOnItsOwnThreadAlwaysGetsOneWholeSound)
{
    ZarvProcessor processor;
    std::set<std::string> moments; // every sound the message thread made, each as a whole
    const auto remember = [&] { moments.insert (soundOf (processor.createStateTree())); };
    remember();

    SavingHost host (processor);
    juce::Random random (29);
    for (int round = 0; round < 6; ++round)
    {
        processor.setCurrentProgram ((round * 5) % processor.getNumPrograms());
        remember();

        processor.pushMapUndo();
        Zarv::applyEffect (processor.map, (round * 7) % int (Zarv::effectCatalogue().size()), 0.8f,
                           {0.5f, 0.5f}, -1, unsigned (round + 1), {1.0f, 0.5f, 0.25f}, 1.0f);
        processor.updateChannelMaps();
        remember();

        processor.tables[1] = Zarv::makeTable (round % 2 == 0 ? "Organ" : "Noise");
        processor.tableNames[1] = round % 2 == 0 ? "Organ" : "Noise";
        processor.frameNoise[1] = {0.25f, 0.0f, 1.0f};
        processor.updateTables();
        remember();

        processor.setPatchName ("Edited " + juce::String (round));
        remember();

        if (round < 2)
        {
            const auto result = Zarv::Randomise::generate (processor, Zarv::Randomise::Character::Any,
                                                           int (Zarv::Randomise::Part::Map), random);
            ASSERT_TRUE (result.state.isValid());
            processor.applyPatchTree (result.state, result.name);
            remember();
        }
    }
    const auto saved = host.stop();

    ASSERT_FALSE (saved.empty());
    for (const auto& state : saved)
    {
        const auto tree = treeOf (state);
        ASSERT_TRUE (tree.isValid());
        EXPECT_EQ (moments.count (soundOf (tree)), 1u) << "a saved state mixes two sounds";
    }

    // A state saved on the host's thread restores to the very sound it names.
    for (std::size_t i = 0; i < saved.size(); i += std::max<std::size_t> (1, saved.size() / 8))
    {
        ZarvProcessor restored;
        restored.setStateInformation (saved[i].getData(), int (saved[i].getSize()));
        EXPECT_EQ (soundOf (restored.createStateTree()), soundOf (treeOf (saved[i])));
    }
}

// A host restoring states and programs on its own thread never touches what the message thread
// reads; its sound is heard and saved at once and reaches the members through the message thread.
TEST (SoundHandOver, ARestoreOnAHostThreadIsSavedAtOnceAndInstalledOnTheMessageThread)
{
    ZarvProcessor source;
    std::vector<juce::MemoryBlock> states;
    for (int program : {2, 7, 10})
    {
        source.setCurrentProgram (program);
        source.setPatchName ("Sound " + juce::String (program));
        states.emplace_back();
        source.getStateInformation (states.back());
    }

    ZarvProcessor processor;
    processor.setPlayConfigDetails (0, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    // The first rounds run while the message thread paints; the later ones, once it has stopped,
    // must save exactly what was restored.
    constexpr int kRounds = 12;
    constexpr int kPaintedRounds = 6;
    std::atomic<bool> hostDone{false};
    std::atomic<int> hostRounds{0};
    std::atomic<bool> paintingStopped{false};
    std::atomic<int> wholeSaves{0};
    std::thread host (
        [&]
        {
            for (int round = 0; round < kRounds; ++round)
            {
                if (round == kPaintedRounds)
                    while (!paintingStopped.load())
                        std::this_thread::yield();
                const auto& state = states[std::size_t (round) % states.size()];
                processor.setStateInformation (state.getData(), int (state.getSize()));
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
                const int program = round % processor.getNumPrograms();
                processor.setCurrentProgram (program);
                if (round >= kPaintedRounds && soundOf (treeOf (saved)) == soundOf (treeOf (state)) &&
                    processor.getCurrentProgram() == program)
                    ++wholeSaves;
                ++hostRounds;
            }
            hostDone = true;
        });

    // The message thread goes on as the editor does: reading the sound, painting, and taking
    // whatever the host handed over.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    std::uint64_t sum = 0;
    while (!hostDone.load())
    {
        for (auto pixel : processor.map.pixels)
            sum += pixel;
        sum += processor.tables[0].size() + std::size_t (processor.tableNames[2].length());
        if (hostRounds.load() < kPaintedRounds)
        {
            processor.map.at (3, 3, 0) = 255;
            processor.updateChannelMaps();
        }
        else
        {
            paintingStopped = true;
        }
        processor.processBlock (buffer, midi);
        dispatchPendingMessages();
    }
    host.join();
    dispatchPendingMessages();

    EXPECT_EQ (wholeSaves.load(), kRounds - kPaintedRounds);
    EXPECT_GT (sum, 0u);
    // The members end as the host left them: the last program, with no handed-over sound pending.
    const int lastProgram = (kRounds - 1) % processor.getNumPrograms();
    EXPECT_EQ (processor.currentProgram, lastProgram);
    EXPECT_EQ (processor.patchName, juce::String());
    ZarvProcessor expected;
    expected.setCurrentProgram (lastProgram);
    EXPECT_EQ (soundOf (processor.createStateTree()), soundOf (expected.createStateTree()));
    EXPECT_TRUE (processor.mapUndo.empty());
    processor.releaseResources();
}

} // namespace
