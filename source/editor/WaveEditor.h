// The wave editor: draws, fills, smooths, copies and morphs one frame of an oscillator's table.
#pragma once

#include "engine/processor/ZarvProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace Zarv
{
// Edits the processor's table in place and hands it to the audio thread after every change, so
// a held note follows the drawing. Keeps no copy of the table.
class WaveEditor : public juce::Component
{
public:
    explicit WaveEditor (ZarvProcessor& processor);
    ~WaveEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    // Shows the editor on the oscillator's table at the frame its "Pos" points to.
    void open (int oscillator);
    // One stroke segment, in the editor's own coordinates.
    void drawIntoFrame (juce::Point<float> from, juce::Point<float> to);
    void showWaveformMenu();
    // What a choice of the waveform menu does (0 when it was dismissed).
    void applyWaveformMenuResult (int result);
    // The menu's completion: does nothing once the editor is gone.
    std::function<void (int)> waveformMenuCompletion();

    std::function<void()> onClose;
    std::function<void()> onTablesChanged;

    ZarvProcessor& processor;
    int osc = 0;
    int frame = 3;
    bool showHarmonics = false;
    juce::String lastPlaced;

    juce::Slider noiseSlider;
    juce::TextButton waveformButton{"Waveform"}, harmonicsButton{"Harmonics"}, smoothButton{"Smooth"},
        sineButton{"Sine"}, copyButton{"Copy to all"}, morphButton{"Morph"}, closeButton{"Close"};

    std::vector<float> cycle;
    juce::Point<float> lastPoint;

private:
    Wavetable& table();
    std::vector<float>& noise();
    int frames();
    int selectedFrame(); // `frame` clamped to the table
    float* selectedFrameData();
    juce::Rectangle<int> drawingArea() const;
    // Renames an edited table "Custom" (except "Noise"), hands the tables over and tells the window.
    void commit();

    void updateControls (int selected, int frameTotal);
    void paintTitle (juce::Graphics& g, int selected, int frameTotal);
    void paintStrip (juce::Graphics& g, int selected, int frameTotal);
    void paintHarmonics (juce::Graphics& g, const float* data);
    void paintWaveform (juce::Graphics& g, const float* data);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveEditor)
};

} // namespace Zarv
