// The instrument's window: every control, laid out on a design-size content that scales with it.
#pragma once

#include "editor/Knob.h"
#include "editor/LookAndFeel.h"
#include "editor/MapCanvas.h"
#include "editor/MapTools.h"
#include "editor/OscPanel.h"
#include "editor/WaveEditor.h"
#include "editor/Wheel.h"
#include "engine/processor/ZarvProcessor.h"
#include "randomiser/Levelling.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class ZarvEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    using MapTools = Zarv::MapTools;

    explicit ZarvEditor (ZarvProcessor&);
    ~ZarvEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Program box, refresh and timer.
    void fillProgramBox();
    void refreshFromProcessor();

    // Map actions.
    void showEffectsMenu();
    void applyMenuEffect (int menuResult);
    // The effects menu's completion: does nothing once the editor is gone.
    std::function<void (int)> effectsMenuCompletion();
    void surprise();
    void undoMap();
    void redoMap();
    void updateModeBox();

    // Patch and map files: each click opens a chooser whose chosen file goes to the matching
    // function below, which tests and other callers reach directly (ZarvEditorFiles.cpp).
    void savePatch();
    void loadPatch();
    void saveMap();
    void loadMap();
    void writePatchFile (const juce::File& chosen);
    void readPatchFile (const juce::File& chosen);
    void writeMapFile (const juce::File& chosen);
    void readMapFile (const juce::File& chosen);

    // Random menu, randomiser results and the patch history (ZarvEditorRandom.cpp).
    void showRandomMenu();
    void applyRandomChoice (int id);
    // Installs a result on top of the patch history; an unusable one changes nothing but the status.
    void applyLevelledPatch (const Zarv::Randomise::Result& result);
    void goBack();
    // The "Random" button: a whole new sound of the chosen character.
    void randomiseAll();

    static constexpr int kVaryLittleItem = 1, kVaryLotItem = 2, kCrossbreedItem = 3, kRedoItem = 4;
    static constexpr int kFirstPartItem = 100; // "New part only": this + the part's bit index

    static constexpr int kDisplayNameItemId = 1000;
    static constexpr int kTimerIntervalMs = 33;

private:
    using LookAndFeel = Zarv::LookAndFeel;
    using Knob = Zarv::Knob;
    using Wheel = Zarv::Wheel;
    using MapCanvas = Zarv::MapCanvas;
    using OscPanel = Zarv::OscPanel;
    using WaveEditor = Zarv::WaveEditor;

    friend struct ZarvEditorTestAccess;

    void timerCallback() override;
    void layoutContent();

    // Construction, step by step (ZarvEditor.cpp).
    void buildTopBar();
    void buildOscillatorsAndMap();
    void buildToolButtons();
    void buildSpectralControls();
    void buildBrushControls();
    void buildEffectButtons();
    void buildBottomRow();
    void buildKeyboardRow();
    void openAtInitialSize();
    void assignComponentIds();

    // Callbacks (ZarvEditorProgram.cpp, ZarvEditorMapActions.cpp).
    void selectProgramFromBox();
    void stepProgram (int step);
    void openWaveEditor (int oscillator);
    void showStatus (const juce::String& text);
    // The back button is enabled exactly while the patch history holds a sound.
    void showHistoryState();
    void selectTool (int position);
    void selectChannel (int position);
    void selectMode();
    void applySwatch (float red, float green, float blue);
    void requestAllNotesOff();
    void requestWheels (float bend, float modulation);
    void applyEffectToMap (int effect, float amount);
    void redoPatch();
    // The current sound goes onto `onto`, the newest entry of `from` (not empty) is installed.
    void stepThroughHistory (std::deque<juce::ValueTree>& from, std::deque<juce::ValueTree>& onto);
    juce::PopupMenu buildRandomMenu();
    juce::String resultStatusText (const Zarv::Randomise::Result& result);
    Zarv::Randomise::Character chosenCharacter() const;
    void launchChooser (const juce::String& title, const juce::File& start, const juce::String& patterns,
                        int flags, void (ZarvEditor::*work) (const juce::File&));

    ZarvProcessor& processor;
    LookAndFeel lookAndFeel;
    // Shared by every editor window of the process, so the tooltips below are shown at all.
    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow;
    MapTools tools;
    juce::Component content;
    std::unique_ptr<juce::Component> background;

    juce::ComboBox programBox;
    juce::TextButton prevButton{"<"}, nextButton{">"};
    juce::TextButton savePatchButton{"Save"}, loadPatchButton{"Load"};
    juce::TextButton allNotesOffButton{"All notes off"};
    juce::ComboBox characterBox;
    juce::TextButton randomButton{"Random"}, moreButton{"More"};
    juce::TextButton backButton{"Undo"};
    juce::Random random;

    std::array<std::unique_ptr<OscPanel>, 3> oscPanels;
    MapCanvas mapCanvas{processor, &tools};
    WaveEditor waveEditor{processor};
    juce::Label statusLabel;
    std::array<juce::TextButton, 5> toolButtons;
    std::array<juce::TextButton, 4> channelButtons;

    std::vector<std::unique_ptr<Knob>> loopKnobs;
    juce::ComboBox loopModeBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> loopModeAttachment;
    std::array<juce::Slider, 3> colourSliders;
    juce::Slider sizeSlider, softnessSlider, strengthSlider, amountSlider;
    std::array<juce::Label, 6> brushLabels;
    juce::Label amountLabel;
    juce::ComboBox modeBox;
    std::array<juce::TextButton, 8> swatchButtons;
    juce::TextButton effectsButton{"Effects..."}, surpriseButton{"Surprise"};
    juce::TextButton mapUndoButton{"Undo"}, mapRedoButton{"Redo"};
    juce::TextButton saveMapButton{"Save map"}, loadMapButton{"Load map"};

    std::vector<std::unique_ptr<Knob>> knobs;
    juce::ToggleButton monoButton{"Mono"}, delaySyncButton{"Sync"}, keySyncButton{"Key sync"};
    bool voicesWerePlaying = false;
    juce::ComboBox lfoShapeBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> monoAttachment, delaySyncAttachment,
        lfoSyncAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> lfoShapeAttachment;
    std::unique_ptr<juce::MidiKeyboardComponent> keyboard;
    Wheel bendWheel{true}, modWheel{false};

    std::unique_ptr<juce::FileChooser> chooser;
    int lastProgram = -1;
    juce::String lastName;
    std::array<juce::String, 3> shownTableNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarvEditor)
};
