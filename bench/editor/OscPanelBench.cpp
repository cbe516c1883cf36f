// One frame of an oscillator panel while a note plays, and what a table change costs it.
#include "editor/OscPanel.h"

#include "editor/LookAndFeel.h"
#include "editor/WaveEditor.h"
#include "engine/processor/ParameterLayout.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kPanelWidth = 527; // the design size of each panel
constexpr int kPanelHeight = 140;

struct PanelRig
{
    juce::ScopedJuceInitialiser_GUI framework;
    Zarv::LookAndFeel look;
    ZarvProcessor processor;
    Zarv::OscPanel panel{processor, 0};
    juce::Image canvas{juce::Image::ARGB, kPanelWidth, kPanelHeight, true};

    PanelRig()
    {
        panel.setLookAndFeel (&look);
        panel.setSize (kPanelWidth, kPanelHeight);
        processor.apvts.getParameter (Zarv::paramId (0, "On"))->setValueNotifyingHost (1.0f);
    }

    ~PanelRig() { panel.setLookAndFeel (nullptr); }

    // What a repaint of the given part of the panel draws.
    void paintFrame (juce::Rectangle<int> dirty)
    {
        juce::Graphics g (canvas);
        g.reduceClipRegion (dirty);
        panel.paintEntireComponent (g, false);
    }
};

const juce::Rectangle<int> kPreviewArea (10, 34, 210, kPanelHeight - 42);
const juce::Rectangle<int> kWholePanel (0, 0, kPanelWidth, kPanelHeight);

// A timer tick while a voice plays: the marker moves over the cached waterfall.
void BM_OscPanelFrame (benchmark::State& state)
{
    PanelRig rig;
    const auto dirty = state.range (0) == 0 ? kPreviewArea : kWholePanel;
    float position = 0.0f;
    for (auto _ : state)
    {
        position = position > 1.0f ? 0.0f : position + 0.01f;
        rig.processor.engine.framePos[0].store (position);
        rig.paintFrame (dirty);
        benchmark::DoNotOptimize (rig.canvas.getPixelAt (100, 80));
    }
    state.SetLabel (state.range (0) == 0 ? "preview only" : "whole panel with knobs");
}
BENCHMARK (BM_OscPanelFrame)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// A frame after the table changed (a wave editor stroke): the waterfall is rendered again.
void BM_OscPanelFrameAfterTableChange (benchmark::State& state)
{
    PanelRig rig;
    float nudge = 0.0f;
    for (auto _ : state)
    {
        nudge = nudge > 0.5f ? 0.0f : nudge + 0.001f;
        rig.processor.tables[0][0] = 0.5f + nudge;
        rig.paintFrame (kWholePanel);
        benchmark::DoNotOptimize (rig.canvas.getPixelAt (100, 80));
    }
}
BENCHMARK (BM_OscPanelFrameAfterTableChange)->Unit (benchmark::kMillisecond);

// One frame of the wave editor at its design size.
void BM_WaveEditorFrame (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    Zarv::LookAndFeel look;
    ZarvProcessor processor;
    Zarv::WaveEditor editor (processor);
    editor.setLookAndFeel (&look);
    editor.setSize (594, 448);
    juce::Image canvas (juce::Image::ARGB, 594, 448, true);
    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        editor.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (canvas.getPixelAt (100, 80));
    }
    editor.setLookAndFeel (nullptr);
}
BENCHMARK (BM_WaveEditorFrame)->Unit (benchmark::kMillisecond);

} // namespace
