// The editor window's patch and map files: the four choosers and the work done on the chosen file.
#include "editor/MapFile.h"
#include "editor/PatchFile.h"
#include "editor/SaveTarget.h"
#include "editor/ZarvEditor.h"

namespace
{
// The framework's overwrite warning only covers the name as typed in the chooser. The write
// methods check the extension-adjusted name again through saveTargetFor.
constexpr int kSaveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                           juce::FileBrowserComponent::warnAboutOverwriting;
constexpr int kOpenFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

// Status text shown when saveTargetFor refuses a target. The suggested remedy is to pick that
// exact file name in the chooser.
juce::String notReplacedText (const juce::File& target)
{
    return target.getFileName() +
           " already exists and was not replaced; choose it by that name to replace it";
}

} // namespace

// The chooser is kept in the member chooser so it outlives this call while it runs asynchronously;
// starting another replaces and destroys the previous one. work is called on this editor with the
// chosen file, which is an empty File when the user cancels.
void ZarvEditor::launchChooser (const juce::String& title, const juce::File& start,
                                const juce::String& patterns, int flags,
                                void (ZarvEditor::*work) (const juce::File&))
{
    chooser = std::make_unique<juce::FileChooser> (title, start, patterns);
    // The window may close while the chooser is open.
    chooser->launchAsync (
        flags,
        [safe = juce::Component::SafePointer<ZarvEditor> (this), work] (const juce::FileChooser& fc)
        {
            // SafePointer becomes null once the editor is deleted, so a late result is dropped.
            if (safe != nullptr)
                (safe.getComponent()->*work) (fc.getResult());
        });
}

void ZarvEditor::savePatch()
{
    // The suggested name is the current display name plus the patch extension, placed by
    // suggestedSaveFile.
    launchChooser ("Save patch",
                   Zarv::suggestedSaveFile (processor.getDisplayName() + "." + Zarv::kPatchFileExtension),
                   "*.zarv", kSaveFlags, &ZarvEditor::writePatchFile);
}

void ZarvEditor::loadPatch()
{
    launchChooser ("Load patch", Zarv::documentsFolder(), "*.zarv", kOpenFlags, &ZarvEditor::readPatchFile);
}

void ZarvEditor::saveMap()
{
    launchChooser ("Save the colour map", Zarv::suggestedSaveFile (processor.getDisplayName() + " map.png"),
                   "*.png", kSaveFlags, &ZarvEditor::writeMapFile);
}

void ZarvEditor::loadMap()
{
    // Any of these picture formats may be loaded, but writeMapFile saves only with the map
    // extension.
    launchChooser ("Load a picture as the colour map", Zarv::documentsFolder(), "*.png;*.jpg;*.jpeg;*.gif",
                   kOpenFlags, &ZarvEditor::readMapFile);
}

void ZarvEditor::writePatchFile (const juce::File& chosen)
{
    // An empty File means the chooser was cancelled.
    if (chosen == juce::File())
        return;
    // An empty result means the extension-adjusted file would replace one the user did not pick.
    const auto target = Zarv::saveTargetFor (chosen, Zarv::kPatchFileExtension);
    if (!target)
    {
        showStatus (notReplacedText (chosen.withFileExtension (Zarv::kPatchFileExtension)));
        return;
    }
    // The patch takes the file's name only once the file is written.
    if (!Zarv::savePatchFile (processor, *target))
    {
        showStatus ("Could not save the patch as " + target->getFileName());
        return;
    }
    // Refresh so the program box picks up the name the patch now carries.
    refreshFromProcessor();
}

void ZarvEditor::readPatchFile (const juce::File& chosen)
{
    // A cancelled or failed load returns quietly, with no status message and nothing refreshed.
    if (chosen == juce::File() || !Zarv::loadPatchFile (processor, chosen))
        return;
    refreshFromProcessor();
}

void ZarvEditor::writeMapFile (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;
    const auto target = Zarv::saveTargetFor (chosen, Zarv::kMapFileExtension);
    if (!target)
        showStatus (notReplacedText (chosen.withFileExtension (Zarv::kMapFileExtension)));
    else if (!Zarv::saveMapFile (processor, *target))
        showStatus ("Could not save the map as " + target->getFileName());
}

void ZarvEditor::readMapFile (const juce::File& chosen)
{
    if (chosen == juce::File() || !Zarv::loadMapFile (processor, chosen))
        return;
    // Only the map changed, so only the canvas is repainted.
    mapCanvas.repaint();
}
