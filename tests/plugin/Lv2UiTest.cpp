// The LV2 bundle's X11 UI shown by a host under a virtual display while the plug-in plays, and
// clicked with a real pointer.
#include "Lv2TestHost.h"
#include "Lv2UiHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Zarv::Testing::Lv2TestHost;
using Zarv::Testing::Lv2UiHost;

namespace
{
constexpr const char* kUri = "urn:velkori:zarv";
constexpr const char* kUiUri = "urn:velkori:zarv:UI";
constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 512;

// Long enough for a slow or busy machine; a wait that runs out is a fault, not slowness.
constexpr auto kPatience = std::chrono::seconds (120);

// Plays a held note in blocks on a thread of its own, as a host's audio thread would.
class AudioThread
{
public:
    explicit AudioThread (Lv2TestHost& hostIn)
        : host (hostIn)
    {
        thread = std::thread (
            [this]
            {
                host.run (kBlock, {Lv2TestHost::noteOn (0, 57, 110)});
                while (running.load())
                {
                    host.run (kBlock);
                    ++blocks;
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
                }
            });
    }
    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks{0};

private:
    Lv2TestHost& host;
    std::atomic<bool> running{true};
    std::thread thread;
};

float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (auto s : samples)
        peak = std::isfinite (s) ? std::max (peak, std::abs (s)) : 2.0f;
    return peak;
}

class Lv2Ui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (pluginHost.instantiate (kSampleRate, kBlock));
        // Every URID the audio thread and the UI use is mapped before they run side by side.
        for (const char* uri :
             {"http://lv2plug.in/ns/ext/midi#MidiEvent", "http://lv2plug.in/ns/ext/atom#Float",
              "http://lv2plug.in/ns/ext/atom#Int", "http://lv2plug.in/ns/extensions/ui#scaleFactor",
              "http://lv2plug.in/ns/ext/parameters#sampleRate"})
            pluginHost.map (uri);
        ASSERT_TRUE (uiHost.hasDisplay()) << "needs an X display (the test runs on a virtual X screen)";
    }

    Lv2TestHost pluginHost{ZARV_LV2_PATH, kUri};
    Lv2UiHost uiHost{pluginHost, 1280, 900};
    const std::string binary = std::string (ZARV_LV2_PATH) + "/Zarv.lv2/libZarv.so";
};

TEST_F (Lv2Ui, OpensIdlesResizesAndClosesWhileANotePlays)
{
    AudioThread audio (pluginHost);
    ASSERT_TRUE (uiHost.open (binary, kUiUri, kUri));
    EXPECT_TRUE (uiHost.idleUntil ([this] { return uiHost.widgetSize().width == 1200; }, kPatience));

    EXPECT_TRUE (uiHost.widgetIsInParent());
    const auto requested = uiHost.requestedSize();
    EXPECT_EQ (requested.width, 1200);
    EXPECT_EQ (requested.height, 790);

    ASSERT_TRUE (uiHost.resizeUi (960, 632));
    EXPECT_TRUE (uiHost.idleUntil ([this] { return uiHost.widgetSize().height == 632; }, kPatience));
    EXPECT_EQ (uiHost.widgetSize().width, 960);

    uiHost.close();
    const auto blocksAtClose = audio.blocks.load();
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    audio.stop();
    EXPECT_GT (audio.blocks.load(), blocksAtClose); // the sound went on after the UI closed

    const auto peak = peakOf (pluginHost.output (0));
    EXPECT_GT (peak, 0.001f);
    EXPECT_LE (peak, 1.0f);
}

TEST_F (Lv2Ui, OpensAgainAfterClosing)
{
    AudioThread audio (pluginHost);
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE (uiHost.open (binary, kUiUri, kUri));
        uiHost.idle (5);
        EXPECT_TRUE (uiHost.widgetIsInParent());
        uiHost.close();
    }
    audio.stop();
    EXPECT_LE (peakOf (pluginHost.output (1)), 1.0f);
}

// Hosts free the UI and the instance in either order; the editor never outlives its processor.
TEST_F (Lv2Ui, UiClosedBeforeItsInstanceIsFreed)
{
    ASSERT_TRUE (uiHost.open (binary, kUiUri, kUri));
    uiHost.idle (10);
    uiHost.close();
    EXPECT_EQ (uiHost.windowsInParent(), 0);
    pluginHost.freeInstance();
}

TEST_F (Lv2Ui, InstanceFreedWhileItsUiIsOpenClosesTheEditorFirst)
{
    ASSERT_TRUE (uiHost.open (binary, kUiUri, kUri));
    EXPECT_EQ (uiHost.idle (10), 0);
    EXPECT_EQ (uiHost.windowsInParent(), 1);

    pluginHost.freeInstance();
    EXPECT_EQ (uiHost.windowsInParent(), 0); // the editor went with its instance
    EXPECT_NE (uiHost.idle (3), 0);          // and the UI says it is closed
    uiHost.close();                          // the host's own cleanup still finds nothing freed

    // A new instance and UI work as before.
    ASSERT_TRUE (pluginHost.instantiate (kSampleRate, kBlock));
    ASSERT_TRUE (uiHost.open (binary, kUiUri, kUri));
    EXPECT_EQ (uiHost.idle (5), 0);
    EXPECT_TRUE (uiHost.widgetIsInParent());
}

// Makes an instance on the calling thread, plays it while a knob turns, long enough for its
// parameter tree's timer to run, restores a state there and frees it at once, as a host does on a
// thread of its own.
void makePlayRestoreAndFree (const std::string& stateText, int round)
{
    Lv2TestHost host (ZARV_LV2_PATH, kUri);
    ASSERT_TRUE (host.instantiate (kSampleRate, kBlock));
    for (int block = 0; block < 30; ++block)
    {
        host.setParameter ("urn:velkori:zarv:atk", 0.05f * float (1 + (round + block) % 8));
        host.run (kBlock, {Lv2TestHost::noteOn (0, 50 + block % 12, 100)});
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    EXPECT_EQ (host.restoreStateText (stateText), 0u);
    host.freeInstance();
}

// With a UI open, the framework runs the plug-in's messages on the host's UI thread, inside its
// idle calls. Instances made and freed on other host threads, several at once, neither wait for the
// UI thread nor meet a callback of theirs there: while the UI thread idles, while another thread
// saves and restores, while the UI thread waits for the making and freeing thread, and when the UI
// thread makes one itself. The UI's own instance freed elsewhere stays until the UI's cleanup
// closes the editor.
TEST_F (Lv2Ui, InstancesMadeAndFreedOnHostThreadsWhileTheUiIsOpen)
{
    ASSERT_TRUE (uiHost.open (binary, kUiUri, kUri));
    EXPECT_EQ (uiHost.idle (10), 0);
    const auto stateText = pluginHost.saveStateText();
    ASSERT_FALSE (stateText.empty());

    constexpr int kMakers = 3;
    std::atomic<int> makersDone{0};
    std::vector<std::thread> makers;
    for (int m = 0; m < kMakers; ++m)
        makers.emplace_back (
            [&, m]
            {
                for (int round = 0; round < 6; ++round)
                    makePlayRestoreAndFree (stateText, round + m);
                ++makersDone;
            });
    std::thread saver (
        [&]
        {
            Lv2TestHost host (ZARV_LV2_PATH, kUri);
            ASSERT_TRUE (host.instantiate (kSampleRate, kBlock));
            while (makersDone.load() < kMakers)
            {
                host.run (kBlock, {Lv2TestHost::noteOn (0, 55, 100)});
                EXPECT_EQ (host.restoreStateText (host.saveStateText()), 0u);
            }
            host.freeInstance();
        });
    // Idle calls one after another, so that some makings and frees come while one is under way.
    while (makersDone.load() < kMakers)
        EXPECT_EQ (uiHost.idle (1, 0), 0);
    for (auto& maker : makers)
        maker.join();
    saver.join();

    // The UI thread waits for the thread that makes and frees, and runs nothing meanwhile; then it
    // makes and frees one itself.
    std::thread ([&] { makePlayRestoreAndFree (stateText, 0); }).join();
    EXPECT_EQ (uiHost.idle (3), 0);
    makePlayRestoreAndFree (stateText, 1);
    EXPECT_EQ (uiHost.idle (3), 0);

    std::thread ([&] { pluginHost.freeInstance(); }).join();
    EXPECT_EQ (uiHost.idle (3), 0);
    EXPECT_EQ (uiHost.windowsInParent(), 1) << "the editor waits for the UI's cleanup";
    uiHost.close();
    EXPECT_EQ (uiHost.windowsInParent(), 0);
}

// Ends the process if it is still alive after a while: a deadlock fails its test, not the whole run
// by the runner's time limit.
class DeadlockWatch
{
public:
    explicit DeadlockWatch (const char* what)
        : thread (
              [this, what]
              {
                  std::unique_lock<std::mutex> lock (mutex);
                  if (!ended.wait_for (lock, std::chrono::seconds (60), [this] { return over; }))
                  {
                      std::fprintf (stderr, "Deadlock: %s\n", what);
                      std::_Exit (1);
                  }
              })
    {
    }

    ~DeadlockWatch()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            over = true;
        }
        ended.notify_one();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    std::thread thread;
};

// A host may hold a lock of its own around making and freeing an instance, while its UI thread,
// inside a call of the UI, calls the host back and waits for that lock: here the UI, given a new
// scale, asks the host for a new size. The making must not wait for that call.
TEST_F (Lv2Ui, InstanceMadeUnderAHostLockThatTheUiWaitsFor)
{
    ASSERT_TRUE (uiHost.open (binary, kUiUri, kUri));
    EXPECT_EQ (uiHost.idle (5), 0);

    std::mutex hostLock;
    std::atomic<bool> uiInsideHost{false};
    uiHost.onResizeRequest (
        [&]
        {
            uiInsideHost = true;
            const std::lock_guard<std::mutex> lock (hostLock);
        });

    std::vector<float> heard;
    const DeadlockWatch watch ("an instance made under a host lock that the UI thread waits for");
    std::atomic<bool> hostHoldsItsLock{false};
    std::thread host (
        [&]
        {
            const std::lock_guard<std::mutex> lock (hostLock);
            hostHoldsItsLock = true;
            while (!uiInsideHost.load())
                std::this_thread::yield();
            Lv2TestHost made (ZARV_LV2_PATH, kUri);
            ASSERT_TRUE (made.instantiate (kSampleRate, kBlock));
            made.render (kBlock * 4, {Lv2TestHost::noteOn (0, 60, 100)});
            heard = made.output (0);
            made.freeInstance();
        });
    while (!hostHoldsItsLock.load())
        std::this_thread::yield();
    EXPECT_TRUE (uiHost.setScaleFactor (1.25f)); // waits inside the host until the making is done
    host.join();
    uiHost.onResizeRequest ({});

    EXPECT_GT (peakOf (heard), 1.0e-3f) << "the instance made meanwhile plays";
    EXPECT_LE (peakOf (heard), 1.0f);
    EXPECT_TRUE (uiHost.setScaleFactor (1.0f));
    EXPECT_EQ (uiHost.idle (3), 0);
    uiHost.close();
}

// The whole instrument: "Random" clicked with a real pointer while the plug-in plays, and the new
// sound kept by the host's saved state.
constexpr int kRandomButtonX = 470; // the button's centre in the window at its design size
constexpr int kRandomButtonY = 43;

// What a saved state text holds besides the parameters: the program, the patch name, the map
// and the tables, as the plug-in wrote them.
std::string soundOf (const std::string& stateText)
{
    // The framework's own base-64: the byte count, ".", then six bits a character, lowest first.
    static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto dot = stateText.find ('.');
    if (dot == std::string::npos)
        return {};
    std::string bytes (std::stoul (stateText.substr (0, dot)), '\0');
    std::size_t bit = 0;
    for (auto i = dot + 1; i < stateText.size() && bit < bytes.size() * 8; ++i, bit += 6)
        for (std::size_t k = 0, value = alphabet.find (stateText[i]); k < 6 && bit + k < bytes.size() * 8;
             ++k)
            if ((value >> k) & 1u)
                bytes[(bit + k) >> 3] = char (bytes[(bit + k) >> 3] | (1 << ((bit + k) & 7)));

    const auto xml = bytes.size() > 8 ? bytes.substr (8) : std::string();
    const auto attribute = [&xml] (const std::string& name)
    {
        const auto start = xml.find (" " + name + "=\"");
        return start == std::string::npos
                   ? std::string()
                   : xml.substr (start, xml.find ('"', start + name.size() + 3) - start);
    };
    const auto map = xml.find ("<Map ");
    const auto tablesEnd = xml.find ("</Tables>");
    if (map == std::string::npos || tablesEnd == std::string::npos)
        return {};
    return attribute ("program") + attribute ("patchName") + xml.substr (map, tablesEnd - map);
}

// Idles until the UI's window can be clicked at its design size.
bool idleUntilShownAtDesignSize (Lv2UiHost& ui)
{
    return ui.idleUntil ([&ui] { return ui.widgetIsViewable() && ui.widgetSize().width == 1200; }, kPatience);
}

// Idles until the sound the host saves differs from the one given. A save encodes the whole sound,
// so it is asked for after every tenth idle call only.
bool idleUntilTheSoundChanges (Lv2UiHost& ui, Lv2TestHost& host, const std::string& soundBefore)
{
    return ui.idleUntil ([&, calls = 0]() mutable
                         { return ++calls % 10 == 0 && soundOf (host.saveStateText()) != soundBefore; },
                         kPatience);
}

// One second of a chord from a fresh instance restored from the state text.
std::vector<float> chordFrom (const std::string& state)
{
    Lv2TestHost host (ZARV_LV2_PATH, kUri);
    if (!host.instantiate (kSampleRate, kBlock) || !host.restoreState (state))
        return {};
    host.render (int (kSampleRate), {Lv2TestHost::noteOn (0, 48, 100), Lv2TestHost::noteOn (0, 60, 100)});
    return host.output (0);
}

TEST_F (Lv2Ui, RandomClickedWithARealPointerMakesANewSoundThatTheHostKeeps)
{
    ASSERT_TRUE (uiHost.open (binary, kUiUri, kUri));
    ASSERT_TRUE (idleUntilShownAtDesignSize (uiHost));
    const auto before = pluginHost.saveState();
    const auto soundBefore = soundOf (pluginHost.saveStateText());
    ASSERT_FALSE (soundBefore.empty());

    AudioThread audio (pluginHost);
    const bool clicked = uiHost.clickAt (kRandomButtonX, kRandomButtonY);
    // The randomiser renders its candidates inside the click, and the new sound is installed whole.
    const bool changed = idleUntilTheSoundChanges (uiHost, pluginHost, soundBefore);
    audio.stop();
    ASSERT_TRUE (clicked);
    ASSERT_TRUE (changed) << "Random made no new sound";

    EXPECT_LE (std::max (peakOf (pluginHost.output (0)), peakOf (pluginHost.output (1))), 1.0f);
    const auto after = pluginHost.saveState();
    EXPECT_TRUE (after != before) << "the saved state did not change";
    uiHost.close();

    // A fresh instance given the saved state plays the new sound, not the old one, every time.
    const auto newSound = chordFrom (after);
    ASSERT_FALSE (newSound.empty());
    EXPECT_LE (peakOf (newSound), 1.0f);
    EXPECT_TRUE (newSound != chordFrom (before)) << "the restored instance plays the old sound";
    EXPECT_TRUE (chordFrom (after) == newSound) << "the saved state does not restore one sound";
}

// A host saving the state on a thread of its own, over and over, while the user clicks "Random":
// every state it gets is the sound before the click or the one after, never parts of both.
TEST_F (Lv2Ui, RandomClickedWhileAHostSavesOnItsOwnThreadKeepsEachSavedSoundWhole)
{
    ASSERT_TRUE (uiHost.open (binary, kUiUri, kUri));
    ASSERT_TRUE (idleUntilShownAtDesignSize (uiHost));
    const auto before = soundOf (pluginHost.saveStateText());
    ASSERT_FALSE (before.empty());

    std::atomic<bool> saving{true};
    std::vector<std::string> saved;
    std::thread saver (
        [&]
        {
            while (saving.load())
                saved.push_back (pluginHost.saveStateText());
        });
    AudioThread audio (pluginHost);
    const bool clicked = uiHost.clickAt (kRandomButtonX, kRandomButtonY);
    const bool changed = idleUntilTheSoundChanges (uiHost, pluginHost, before);
    saving = false;
    saver.join();
    audio.stop();
    ASSERT_TRUE (clicked);
    EXPECT_TRUE (changed) << "Random made no new sound";

    const auto after = soundOf (pluginHost.saveStateText());
    ASSERT_FALSE (saved.empty());
    for (const auto& state : saved)
    {
        const auto sound = soundOf (state);
        EXPECT_TRUE (sound == before || sound == after) << "a saved state mixes two sounds";
    }
    uiHost.close();
}

} // namespace
