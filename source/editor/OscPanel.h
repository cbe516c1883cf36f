// One oscillator's strip of controls: on switch, sound box, map switch, knobs, table preview,
// and loading, saving and dropping wavetable files.
#pragma once

#include "editor/Knob.h"
#include "editor/WaterfallPreview.h"
#include "engine/files/WavetableFile.h"
#include "engine/processor/ZarvProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace Zarv
{
// Keeps no sound state: table, name and noise list live in the processor, the knobs and switches
// are bound to its parameters. Message thread only.
class OscPanel : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    OscPanel (ZarvProcessor& processor, int oscillator);
    ~OscPanel() override;

    // Shows the processor's table name and brings the preview up to date.
    void refresh();
    // Rebuilds the cached waterfall when the table changed since it was last drawn.
    void updatePreview();
    // What the window's timer calls while a note plays: only the preview with its marker is
    // painted again, never the knobs and buttons.
    void repaintPlayingPosition();

    // Reads the file, then either installs its table, name and cleared noise list all at once or
    // changes nothing; reports either way through onStatus.
    void loadWavetableFile (const juce::File& file);
    // Completion of the load chooser: loads the result only when it is an existing file.
    void loadChosenFile (const juce::File& chosen);
    // Completion of the save chooser: writes the table as a WAV file next to what was chosen,
    // never replacing a file the chooser did not confirm.
    void saveChosenFile (const juce::File& chosen);
    // The choosers' completions: each does nothing once the panel is gone.
    std::function<void (const juce::File&)> loadCompletion();
    std::function<void (const juce::File&)> saveCompletion();
    // Where the save chooser starts: the table's name made safe as a file name, in the folder.
    juce::File suggestedSaveFile (const juce::File& folder) const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

    std::function<void (int)> onOpenWaveEditor;
    std::function<void (const juce::String&)> onStatus;

    ZarvProcessor& processor;
    const int osc;

    juce::ToggleButton onButton;
    juce::ToggleButton thruButton;
    juce::ComboBox tableBox;
    juce::TextButton drawButton{"Draw"}, loadButton{"Load"}, saveButton{"Save"};
    std::unique_ptr<juce::FileChooser> chooser;
    bool dragOver = false;
    std::vector<std::unique_ptr<Knob>> knobs;
    std::unique_ptr<juce::ButtonParameterAttachment> onAttachment, thruAttachment;

    juce::Image previewImage;
    PreviewWaves previewWaves;
    double previewChecksum = 0.0;
    // The waterfall already resampled to the pixels it last covered, so a frame only copies it.
    juce::Image previewOnScreen;
    bool draggingPosition = false;
    bool dragMoved = false;

private:
    void buildToggles();
    void buildKnobs();
    void showThroughMapState();
    void chooseTable();
    void launchLoadChooser();
    void launchSaveChooser();
    void report (const juce::String& text);
    juce::RangedAudioParameter* positionParameter() const;
    float shownPosition() const;
    juce::Rectangle<int> previewArea() const;
    void paintPreview (juce::Graphics& g);
    void paintMarker (juce::Graphics& g, float position);
    void paintTexts (juce::Graphics& g, float position);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscPanel)
};

} // namespace Zarv
