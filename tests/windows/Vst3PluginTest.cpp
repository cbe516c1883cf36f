// The Windows VST3 plug-in as a host sees it: its factory, a note rendered at 48 kHz, and its editor
// opened in a window while a note plays.
#include "Vst3TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

namespace Zarv::Testing
{
namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

std::string environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? value : "";
}

std::string bundlePath()
{
    return environment ("ZARV_VST3_BUNDLE");
}

int findSynthClass (const std::vector<Vst3ClassInfo>& classes)
{
    for (size_t i = 0; i < classes.size(); ++i)
        if (classes[i].category == "Audio Module Class" && classes[i].subCategories == "Instrument|Synth")
            return static_cast<int> (i);
    return -1;
}

struct Rendered
{
    float peak = 0.0f;
    int nonFinite = 0;
    int overFullScale = 0;

    void add (const std::vector<std::vector<float>>& channels)
    {
        for (const auto& channel : channels)
            for (const float sample : channel)
            {
                if (!std::isfinite (sample))
                    ++nonFinite;
                else if (std::abs (sample) > 1.0f)
                    ++overFullScale;
                else
                    peak = std::max (peak, std::abs (sample));
            }
    }
};

// Holds middle C for half a second, releases it and renders a quarter second more.
Rendered renderNote (Vst3TestHost& host)
{
    Rendered result;
    constexpr int kHeldBlocks = 47, kReleasedBlocks = 24;
    for (int block = 0; block < kHeldBlocks + kReleasedBlocks; ++block)
    {
        std::vector<Vst3Note> notes;
        if (block == 0)
            notes.push_back ({16, 60, 0.8f, true});
        if (block == kHeldBlocks)
            notes.push_back ({0, 60, 0.0f, false});

        result.add (host.process (kBlockSize, notes));
    }
    return result;
}

class ZarvVst3 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE (bundlePath().empty()) << "ZARV_VST3_BUNDLE names no bundle";
        host = std::make_unique<Vst3TestHost> (bundlePath());
        ASSERT_EQ (host->error(), "");
    }

    std::unique_ptr<Vst3TestHost> host;
};

TEST_F (ZarvVst3, FactoryHasVendorAndOneSynthClass)
{
    EXPECT_EQ (host->factoryVendor(), "Velkori");
    const auto classes = host->classes();
    const auto synth = findSynthClass (classes);
    ASSERT_GE (synth, 0) << "no audio-module class in sub-category Instrument|Synth";
    EXPECT_EQ (classes[static_cast<size_t> (synth)].name, "Zarv");
    EXPECT_EQ (std::count_if (classes.begin(), classes.end(),
                              [] (auto& c) { return c.category == "Audio Module Class"; }),
               1);
}

TEST_F (ZarvVst3, NotePlaysFiniteSoundWithinFullScale)
{
    const auto synth = findSynthClass (host->classes());
    ASSERT_GE (synth, 0);
    ASSERT_TRUE (host->startComponent (synth, kSampleRate, kBlockSize)) << host->error();
    EXPECT_EQ (host->numOutputBuses(), 1);
    EXPECT_EQ (host->outputBusName(), "Output");

    const auto rendered = renderNote (*host);
    EXPECT_EQ (host->error(), "");
    EXPECT_EQ (rendered.nonFinite, 0);
    EXPECT_EQ (rendered.overFullScale, 0);

    // The build switches this off (ZARV_EXPECT_SOUND=0) only for a processor that cannot
    // play yet; then just the bounds above are checked.
    std::cout << "[ note     ] peak " << rendered.peak << '\n';
    if (environment ("ZARV_EXPECT_SOUND") != "0")
    {
        EXPECT_GT (rendered.peak, 1.0e-3f) << "the note produced no sound";
    }
}

// The editor at its design size, and where the design puts what the tests look at.
constexpr int kDesignWidth = 1200, kDesignHeight = 790;
constexpr int kRedSwatchCentreX = 1023, kRedSwatchCentreY = 290;
// The program box, inside its border.
constexpr int kProgramBoxX = 684, kProgramBoxY = 33, kProgramBoxWidth = 192, kProgramBoxHeight = 20;

bool showsRedSwatch (const Screenshot& shot)
{
    if (shot.width < kDesignWidth || shot.height < kDesignHeight)
        return false;
    const auto i =
        (static_cast<size_t> (kRedSwatchCentreY) * static_cast<size_t> (shot.width) + kRedSwatchCentreX) * 3;
    return shot.rgb[i] == 255 && shot.rgb[i + 1] == 0 && shot.rgb[i + 2] == 0;
}

// Dispatches messages until `done` holds; false when a generous deadline for a slow or busy machine
// passed first.
template<typename Condition>
bool pumpUntil (Condition done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        Vst3EditorWindow::pumpMessages (50);
    }
    return true;
}

// Waits, dispatching messages, until the editor's first picture is on the screen.
bool waitForFirstPicture (Vst3EditorWindow& editor)
{
    return pumpUntil ([&editor] { return showsRedSwatch (editor.screenshot()); });
}

// Holds middle C on an audio thread of its own, in real time, and keeps each block's peak.
class NotePlayer
{
public:
    explicit NotePlayer (Vst3TestHost& host)
        : thread ([this, &host] { run (host); })
    {
    }

    ~NotePlayer() { stop(); }

    // Stops the audio thread; the peaks are read after this.
    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::vector<Rendered> blocks;

private:
    void run (Vst3TestHost& host)
    {
        using Clock = std::chrono::steady_clock;
        const auto blockTime = std::chrono::duration<double> (kBlockSize / kSampleRate);
        const auto start = Clock::now();
        for (int block = 0; running; ++block)
        {
            std::vector<Vst3Note> notes;
            if (block == 0)
                notes.push_back ({0, 60, 0.8f, true});
            Rendered rendered;
            rendered.add (host.process (kBlockSize, notes));
            blocks.push_back (rendered);
            std::this_thread::sleep_until (
                start + std::chrono::duration_cast<Clock::duration> (blockTime * (block + 1)));
        }
    }

    std::atomic<bool> running{true};
    std::thread thread;
};

class ZarvVst3Editor : public ZarvVst3
{
protected:
    void SetUp() override
    {
        ZarvVst3::SetUp();
        if (HasFatalFailure())
            return;
        const auto synth = findSynthClass (host->classes());
        ASSERT_GE (synth, 0);
        ASSERT_TRUE (host->startComponent (synth, kSampleRate, kBlockSize)) << host->error();
        ASSERT_TRUE (host->startController()) << host->error();
    }
};

// Opened, shown, resized and closed twice while a note plays on: the sound goes on throughout, and
// every window the editor made goes with it. The first picture is kept for the pixel checker.
TEST_F (ZarvVst3Editor, OpensResizesAndClosesTwiceWhileANotePlays)
{
    const auto windowsBefore = Vst3EditorWindow::countWindows();
    NotePlayer player (*host);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("opening " + std::to_string (round + 1));
        {
            const auto editor = host->openEditor();
            ASSERT_EQ (editor->error(), "");
            EXPECT_TRUE (editor->supportsWindowHandles());
            // The whole design fits the test's screen of 1280 x 1024.
            EXPECT_EQ (editor->width(), kDesignWidth);
            EXPECT_EQ (editor->height(), kDesignHeight);
            EXPECT_GT (Vst3EditorWindow::countWindows(), windowsBefore);

            ASSERT_TRUE (waitForFirstPicture (*editor)) << "the editor never showed its picture";
            if (const auto keep = environment ("ZARV_VST3_SCREENSHOT"); round == 0 && !keep.empty())
            {
                EXPECT_TRUE (editor->screenshot().savePpm (keep)) << keep;
            }

            // Four fifths of the design: the view keeps its shape and takes the size exactly.
            ASSERT_TRUE (editor->resize (kDesignWidth * 4 / 5, kDesignHeight * 4 / 5));
            EXPECT_EQ (editor->width(), kDesignWidth * 4 / 5);
            EXPECT_EQ (editor->height(), kDesignHeight * 4 / 5);
            Vst3EditorWindow::pumpMessages (2000);
        }
        EXPECT_TRUE (pumpUntil ([&] { return Vst3EditorWindow::countWindows() == windowsBefore; }))
            << "a window of the editor stayed";
    }
    player.stop();
    EXPECT_EQ (host->error(), "");

    // Every quarter second of the held note, after its attack, still sounds, finite and within full
    // scale, through both openings and closings. The default program sustains near -56 dBFS.
    constexpr size_t kQuarterSecond = 24, kAttackBlocks = 4;
    constexpr float kStillSounding = 1.0e-4f;
    ASSERT_GT (player.blocks.size(), kAttackBlocks + 8 * kQuarterSecond);
    int nonFinite = 0, overFullScale = 0, silentQuarters = 0;
    for (size_t first = kAttackBlocks; first + kQuarterSecond <= player.blocks.size();
         first += kQuarterSecond)
    {
        float peak = 0.0f;
        for (size_t i = first; i < first + kQuarterSecond; ++i)
        {
            nonFinite += player.blocks[i].nonFinite;
            overFullScale += player.blocks[i].overFullScale;
            peak = std::max (peak, player.blocks[i].peak);
        }
        silentQuarters += peak <= kStillSounding;
    }
    EXPECT_EQ (nonFinite, 0);
    EXPECT_EQ (overFullScale, 0);
    std::cout << "[ note     ] " << player.blocks.size() << " blocks, " << silentQuarters
              << " silent quarter seconds\n";
    if (environment ("ZARV_EXPECT_SOUND") != "0")
    {
        EXPECT_EQ (silentQuarters, 0) << "the sound stopped while the editor opened or closed";
    }
}

// A host changing the program parameter: the editor's program box shows the new program within a
// second, without anything else happening to the window.
TEST_F (ZarvVst3Editor, ProgramChangeRepaintsTheProgramBoxWithinASecond)
{
    const auto editor = host->openEditor();
    ASSERT_EQ (editor->error(), "");
    ASSERT_TRUE (waitForFirstPicture (*editor)) << "the editor never showed its picture";
    ASSERT_GT (host->numPrograms(), 1);

    const auto before = editor->screenshot();
    const auto next = (host->currentProgram() + 1) % host->numPrograms();
    ASSERT_TRUE (host->selectProgram (next));
    EXPECT_EQ (host->currentProgram(), next);

    using Clock = std::chrono::steady_clock;
    const auto changed = Clock::now();
    bool repainted = false;
    while (!repainted && Clock::now() - changed < std::chrono::seconds (1))
    {
        Vst3EditorWindow::pumpMessages (50);
        repainted = editor->screenshot().differsIn (before, kProgramBoxX, kProgramBoxY, kProgramBoxWidth,
                                                    kProgramBoxHeight);
    }
    EXPECT_TRUE (repainted) << "the program box still shows the old program a second later";
    std::cout << "[ repaint  ] program box seen changed after "
              << std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - changed).count()
              << " ms\n";
}
} // namespace
} // namespace Zarv::Testing
