// The editor window's random menu, the installation of randomiser results and the patch history.
#include "editor/ZarvEditor.h"
#include "randomiser/Generate.h"
#include "randomiser/VaryCrossbreed.h"

namespace
{
// The most back-history entries kept; the oldest are dropped first.
constexpr int kMaxPatchHistory = 30;
// Vary strengths for the little and lot menu items.
constexpr float kVaryLittle = 0.35f;
constexpr float kVaryLot = 1.0f;
constexpr const char* kPatchNameProperty = "patchName";

// Gives an empty name when the tree has no name property.
juce::String patchNameOf (const juce::ValueTree& tree)
{
    return tree.getProperty (kPatchNameProperty, juce::String()).toString();
}

} // namespace

// Builds the name, then the character if one was chosen. A good result adds the patch level with
// one decimal; otherwise it adds how many tries were made.
juce::String ZarvEditor::resultStatusText (const Zarv::Randomise::Result& result)
{
    auto text = result.name;
    if (result.character != Zarv::Randomise::Character::Any)
        text << " (" << Zarv::Randomise::characterName (result.character).toLowerCase() << ")";
    if (result.good)
        text << ", levelled to " << juce::String (processor.getRawValue ("patchLevel"), 1) << " dB";
    else
        text << ": the closest of " << result.tries
             << " tries; it may be quieter or brighter than the factory sounds";
    return text;
}

void ZarvEditor::applyLevelledPatch (const Zarv::Randomise::Result& result)
{
    // An invalid tree means no candidate was found. The history and the sound stay as they were.
    if (!result.state.isValid())
    {
        showStatus ("No usable sound was found in " + juce::String (result.tries) +
                    " tries; the sound is unchanged");
        return;
    }
    // The current state is pushed before the new patch is installed, and the oldest entries are
    // dropped beyond 30. The forward history is cleared because it no longer follows on from here.
    processor.patchBack.push_back (processor.createStateTree());
    while (processor.patchBack.size() > std::size_t (kMaxPatchHistory))
        processor.patchBack.pop_front();
    processor.patchForward.clear();

    processor.applyPatchTree (result.state, result.name);
    refreshFromProcessor();
    showStatus (resultStatusText (result));
}

// Saves the current state onto onto, then installs the newest entry of from. Callers must make
// sure from is not empty.
void ZarvEditor::stepThroughHistory (std::deque<juce::ValueTree>& from, std::deque<juce::ValueTree>& onto)
{
    // No trimming here: the next install trims the history again.
    onto.push_back (processor.createStateTree());
    // Copied out before pop_back, which would destroy the element a reference points to.
    const auto tree = from.back();
    from.pop_back();
    processor.applyPatchTree (tree, patchNameOf (tree));
    refreshFromProcessor();
}

void ZarvEditor::goBack()
{
    if (processor.patchBack.empty())
        return;
    stepThroughHistory (processor.patchBack, processor.patchForward);
    showStatus ("Back to " + processor.getDisplayName());
}

void ZarvEditor::redoPatch()
{
    if (processor.patchForward.empty())
        return;
    stepThroughHistory (processor.patchForward, processor.patchBack);
    showStatus ("Forward to " + processor.getDisplayName());
}

void ZarvEditor::applyRandomChoice (int id)
{
    // Each randomiser call renders its candidates here, synchronously, before the result is installed.
    if (id == kVaryLittleItem || id == kVaryLotItem)
        applyLevelledPatch (
            Zarv::Randomise::vary (processor, id == kVaryLittleItem ? kVaryLittle : kVaryLot, random));
    else if (id == kCrossbreedItem)
        applyLevelledPatch (Zarv::Randomise::crossbreed (processor, random));
    else if (id == kRedoItem)
        redoPatch();
    else if (id >= kFirstPartItem && id < kFirstPartItem + Zarv::Randomise::kPartCount)
        applyLevelledPatch (
            Zarv::Randomise::generate (processor, chosenCharacter(), 1 << (id - kFirstPartItem), random));
}

void ZarvEditor::randomiseAll()
{
    applyLevelledPatch (
        Zarv::Randomise::generate (processor, chosenCharacter(), Zarv::Randomise::kAllParts, random));
}

juce::PopupMenu ZarvEditor::buildRandomMenu()
{
    juce::PopupMenu menu;
    menu.addItem (kVaryLittleItem, "Vary a little");
    menu.addItem (kVaryLotItem, "Vary a lot");
    menu.addItem (kCrossbreedItem, "Crossbreed with a factory patch");
    juce::PopupMenu parts;
    for (int bit = 0; bit < Zarv::Randomise::kPartCount; ++bit)
        parts.addItem (kFirstPartItem + bit,
                       Zarv::Randomise::partName (Zarv::Randomise::kParts[std::size_t (bit)]));
    menu.addSubMenu ("New part only", parts);
    menu.addSeparator();
    // Redo is enabled only while there is forward history to step into.
    menu.addItem (kRedoItem, "Redo", !processor.patchForward.empty());
    return menu;
}

void ZarvEditor::showRandomMenu()
{
    buildRandomMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&moreButton),
                                     [safe = juce::Component::SafePointer<ZarvEditor> (this)] (int chosen)
                                     {
                                         // 0 means the menu was dismissed.
                                         if (safe != nullptr && chosen != 0)
                                             safe->applyRandomChoice (chosen);
                                     });
}

Zarv::Randomise::Character ZarvEditor::chosenCharacter() const
{
    // Box ids start at 1 for Character 0. With nothing selected the id is 0, and the value -1 is
    // clamped to 0.
    return Zarv::Randomise::Character (
        juce::jlimit (0, Zarv::Randomise::kCharacterCount - 1, characterBox.getSelectedId() - 1));
}
