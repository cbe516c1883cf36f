// What the editor window costs: opening it, painting it whole while twelve voices play, and (on a
// display) its message thread's share of a core over ten seconds on screen.
#include "editor/ZarvEditor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#if JUCE_LINUX
#include "support/DesktopAtoms.h"

#include <X11/Xlib.h>
#include <ctime>
#endif

namespace juce
{
// The framework's own step of its message loop (declared in its Linux messaging code).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kVoices = 12;
constexpr int kFirstNote = 48;

struct PlayingProcessor
{
    juce::ScopedJuceInitialiser_GUI framework;
    ZarvProcessor processor;
    juce::AudioBuffer<float> buffer{2, kBlock};
    juce::MidiBuffer midi;

    PlayingProcessor()
    {
        processor.setPlayConfigDetails (0, 2, kSampleRate, kBlock);
        processor.prepareToPlay (kSampleRate, kBlock);
        for (int n = 0; n < kVoices; ++n)
            processor.keyboardState.noteOn (1, kFirstNote + 2 * n, 0.8f);
        renderBlock();
    }
    ~PlayingProcessor() { processor.releaseResources(); }

    void renderBlock()
    {
        midi.clear();
        processor.processBlock (buffer, midi);
    }
};

// Construction and destruction of the whole window's contents, without a display.
void BM_EditorOpening (benchmark::State& state)
{
    PlayingProcessor rig;
    for (auto _ : state)
    {
        auto editor = std::make_unique<ZarvEditor> (rig.processor);
        benchmark::DoNotOptimize (editor.get());
    }
}
BENCHMARK (BM_EditorOpening)->Unit (benchmark::kMillisecond);

// Painting the whole window while twelve voices play: the most a single tick can ask for.
void BM_EditorWholeRepaintWithTwelveVoices (benchmark::State& state)
{
    PlayingProcessor rig;
    ZarvEditor editor (rig.processor);
    juce::Image canvas (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.renderBlock();
        state.ResumeTiming();
        juce::Graphics g (canvas);
        editor.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (canvas.getPixelAt (600, 300));
    }
}
BENCHMARK (BM_EditorWholeRepaintWithTwelveVoices)->Unit (benchmark::kMillisecond);

#if JUCE_LINUX
// A desktop's window manager creates these atoms; a bare virtual display lacks them, and a window
// of a program that is not the framework's own application then fails on the first property set.
bool internDesktopAtoms()
{
    // Kept open: a virtual server with no client left resets and forgets its atoms.
    static auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    ZarvTest::internDesktopAtoms (display);
    return true;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return double (t.tv_sec) + double (t.tv_nsec) * 1.0e-9;
}

// The window on a real display for ten seconds while an audio thread plays twelve voices at the
// device's pace: how long it takes to open, and the message thread's share of one core.
void BM_EditorOnScreenTenSeconds (benchmark::State& state)
{
    if (!internDesktopAtoms())
    {
        state.SkipWithError ("needs an X display: run under xvfb-run");
        return;
    }
    PlayingProcessor rig;
    for (auto _ : state)
    {
        const auto openStart = std::chrono::steady_clock::now();
        auto editor = std::make_unique<ZarvEditor> (rig.processor);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        if (auto* peer = editor->getPeer())
            peer->performAnyPendingRepaintsNow();
        const auto openSeconds =
            std::chrono::duration<double> (std::chrono::steady_clock::now() - openStart).count();

        std::atomic<bool> playing{true};
        std::thread audio (
            [&]
            {
                const auto blockTime = std::chrono::duration<double> (kBlock / kSampleRate);
                auto next = std::chrono::steady_clock::now();
                while (playing.load())
                {
                    rig.renderBlock();
                    next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime);
                    std::this_thread::sleep_until (next);
                }
            });

        const auto cpuStart = threadCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        const auto end = wallStart + std::chrono::seconds (10);
        while (std::chrono::steady_clock::now() < end)
            juce::dispatchNextMessageOnSystemQueue (false);
        const auto cpu = threadCpuSeconds() - cpuStart;
        const auto wall =
            std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();

        playing = false;
        audio.join();
        editor.reset();

        state.counters["open_ms"] = openSeconds * 1000.0;
        state.counters["message_thread_percent_of_a_core"] = 100.0 * cpu / wall;
    }
}
BENCHMARK (BM_EditorOnScreenTenSeconds)->Iterations (1)->Unit (benchmark::kSecond);
#endif

} // namespace
