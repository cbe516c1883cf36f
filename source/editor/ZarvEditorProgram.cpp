// The editor window's program box, its refresh after whole-patch changes and the timer that follows
// the processor.
#include "editor/ZarvEditor.h"

#include "editor/RunsUnderWine.h"

#include <cmath>

namespace
{
// Below this a wheel already shows what the processor reports.
constexpr float kWheelTolerance = 0.0001f;
} // namespace

void ZarvEditor::fillProgramBox()
{
    programBox.clear (juce::dontSendNotification);
    const auto count = processor.getNumPrograms();
    for (int i = 0; i < count; ++i)
        if (const auto name = processor.getProgramName (i); name.isNotEmpty())
            programBox.addItem (name, i + 1);

    const auto displayName = processor.getDisplayName();
    const auto current = processor.getCurrentProgram();
    auto selectedId = current + 1;
    if (displayName != processor.getProgramName (current))
    {
        programBox.addSeparator();
        if (displayName.isNotEmpty())
            programBox.addItem (displayName, kDisplayNameItemId);
        selectedId = kDisplayNameItemId;
    }
    programBox.setSelectedId (selectedId, juce::dontSendNotification);

    lastProgram = current;
    lastName = displayName;
}

void ZarvEditor::selectProgramFromBox()
{
    const auto id = programBox.getSelectedId();
    if (id < 1 || id > processor.getNumPrograms())
        return;
    processor.setCurrentProgram (id - 1);
    refreshFromProcessor();
}

void ZarvEditor::stepProgram (int step)
{
    const auto count = processor.getNumPrograms();
    if (count <= 0)
        return;
    processor.setCurrentProgram ((processor.getCurrentProgram() + count + step) % count);
    refreshFromProcessor();
}

void ZarvEditor::showHistoryState()
{
    backButton.setEnabled (!processor.patchBack.empty());
}

void ZarvEditor::refreshFromProcessor()
{
    showHistoryState();
    fillProgramBox();
    for (auto& panel : oscPanels)
        panel->refresh();
    mapCanvas.pictureRevision = -1;
    mapCanvas.repaint();
    if (waveEditor.isVisible())
        waveEditor.repaint();
}

void ZarvEditor::timerCallback()
{
    if (processor.getCurrentProgram() != lastProgram || processor.getDisplayName() != lastName)
        refreshFromProcessor();
    // Another window on the same processor may have walked or filled the history.
    showHistoryState();

    for (size_t i = 0; i < 3; ++i)
        if (processor.tableNames[i] != shownTableNames[i])
        {
            shownTableNames[i] = processor.tableNames[i];
            oscPanels[i]->refresh();
        }

    // Every tick, so the playing voices' lines move across the map; the canvas repaints only what
    // moved or changed.
    mapCanvas.refresh();

    const auto framePosition = processor.engine.framePos[0].load();
    if (framePosition >= 0.0f || voicesWerePlaying)
        for (auto& panel : oscPanels)
            panel->repaintPlayingPosition(); // the preview with its frame marker; the knobs did not move
    voicesWerePlaying = framePosition >= 0.0f;

    auto follow = [] (Wheel& wheel, float reported)
    {
        if (!wheel.dragging && std::abs (reported - wheel.value) > kWheelTolerance)
        {
            wheel.value = reported;
            wheel.repaint();
        }
    };
    follow (bendWheel, processor.pitchBend.load());
    follow (modWheel, processor.modWheel.load());

    // The framework's Windows windows hand their queued repaints to the system only on a vertical
    // blank, which they wait for through a call Wine leaves unimplemented: under Wine nothing would
    // repaint after the first picture. This tick sends them instead, for every window of the
    // plug-in (the editor's, and its menus and dialogs).
    if (Zarv::runsUnderWine())
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            juce::ComponentPeer::getPeer (i)->performAnyPendingRepaintsNow();
}

void ZarvEditor::openWaveEditor (int oscillator)
{
    waveEditor.open (oscillator);
}
