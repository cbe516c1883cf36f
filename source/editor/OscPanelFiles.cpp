// The oscillator panel's wavetable files: loading, saving, dropping and the two choosers.
#include "editor/OscPanel.h"

#include "editor/OscillatorColours.h"
#include "engine/files/WavetableWriter.h"

namespace Zarv
{
namespace
{
const juce::String kLoadPatterns = "*.wav;*.wave;*.aif;*.aiff;*.flac;*.wt";

juce::File chooserFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}
} // namespace

void OscPanel::report (const juce::String& text)
{
    if (onStatus)
        onStatus (text);
}

void OscPanel::loadWavetableFile (const juce::File& file)
{
    // The whole read happens before anything of the sound is touched, so a failed or abandoned
    // read leaves table, name and noise list exactly as they were.
    auto result = readWavetableFile (file);
    const auto status = loadStatusText (file, osc, result);
    if (result.error.isEmpty() && !result.table.empty())
    {
        const auto o = size_t (osc);
        processor.tables[o] = std::move (result.table);
        processor.tableNames[o] = result.name;
        processor.frameNoise[o].clear();
        processor.updateTables();
        refresh();
    }
    report (status);
}

void OscPanel::loadChosenFile (const juce::File& chosen)
{
    if (chosen.existsAsFile())
        loadWavetableFile (chosen);
}

void OscPanel::saveChosenFile (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;
    // The chooser asked about replacing the name it showed; a different file that the changed
    // extension happens to name was never confirmed, so it is left alone.
    const auto target = wavetableSaveTarget (chosen);
    if (target != chosen && target.exists())
    {
        report ("Not saved: " + target.getFileName() + " already exists. Choose that name to replace it.");
        return;
    }
    const auto& table = processor.tables[size_t (osc)];
    const bool written = writeWavetableFile (table, target);
    report (saveStatusText (chosen, frameCount (table), written));
}

juce::File OscPanel::suggestedSaveFile (const juce::File& folder) const
{
    // The name may come from a patch file or a host's state: it must stay one name in the folder.
    // Leading dots would hide the file or climb out of the folder.
    auto name = juce::File::createLegalFileName (processor.tableNames[size_t (osc)])
                    .trimCharactersAtStart (". ")
                    .trimEnd();
    if (name.isEmpty())
        name = "wavetable";
    return folder.getChildFile (name + ".wav");
}

std::function<void (const juce::File&)> OscPanel::loadCompletion()
{
    // The window may close while a chooser is open.
    return [safe = juce::Component::SafePointer<OscPanel> (this)] (const juce::File& chosen)
    {
        if (safe != nullptr)
            safe->loadChosenFile (chosen);
    };
}

std::function<void (const juce::File&)> OscPanel::saveCompletion()
{
    return [safe = juce::Component::SafePointer<OscPanel> (this)] (const juce::File& chosen)
    {
        if (safe != nullptr)
            safe->saveChosenFile (chosen);
    };
}

void OscPanel::launchLoadChooser()
{
    chooser = std::make_unique<juce::FileChooser> ("Load a wavetable for osc " + oscillatorLetter (osc),
                                                   chooserFolder(), kLoadPatterns);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [done = loadCompletion()] (const juce::FileChooser& fc) { done (fc.getResult()); });
}

void OscPanel::launchSaveChooser()
{
    chooser = std::make_unique<juce::FileChooser> ("Save osc " + oscillatorLetter (osc) + "'s wavetable",
                                                   suggestedSaveFile (chooserFolder()), "*.wav");
    chooser->launchAsync (juce::FileBrowserComponent::saveMode |
                              juce::FileBrowserComponent::warnAboutOverwriting,
                          [done = saveCompletion()] (const juce::FileChooser& fc) { done (fc.getResult()); });
}

//==============================================================================
bool OscPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1 && isWavetableFile (juce::File (files[0]));
}

void OscPanel::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    repaint();
}

void OscPanel::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    repaint();
}

void OscPanel::filesDropped (const juce::StringArray& files, int, int)
{
    dragOver = false;
    repaint();
    if (!files.isEmpty())
        loadWavetableFile (juce::File (files[0]));
}

} // namespace Zarv
