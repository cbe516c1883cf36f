// The editor window's map actions and tool controls, and its two requests to the audio thread
// that bypass the parameter tree: all notes off and the on-screen wheels.
#include "editor/ZarvEditor.h"

#include "editor/EffectsMenu.h"
#include "map/EffectCatalogue.h"

namespace
{
// Tool of each tool button, in button order: Brush, Smudge, Line, Erase, Focus.
using Tools = Zarv::MapTools;
// Indexed by button position in selectTool, so this order must match toolButtons.
constexpr int kToolOfButton[]{Tools::kBrush, Tools::kSmudge, Tools::kLine, Tools::kErase, Tools::kFocus};

// Smudge mode ids start at 101, clear of the blend ids 1 to 6. selectMode tells the two lists
// apart by this bound.
constexpr int kFirstSmudgeModeId = 101;
// How many effects one Surprise press applies, each with its own undo step.
constexpr int kSurpriseEffects = 3;
// Surprise never picks from this category: it would wipe the map rather than shape it.
const juce::String kWholeMapCategory = "Map";

const juce::StringArray kBlendModes{"Paint", "Add light", "Lighten", "Multiply", "Darken", "Difference"};
const juce::StringArray kSmudgeModes{"Oil", "Water", "Blur"};
} // namespace

void ZarvEditor::showEffectsMenu()
{
    auto menu = Zarv::makeEffectsMenu (Zarv::effectCatalogue());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&effectsButton),
                        effectsMenuCompletion());
}

std::function<void (int)> ZarvEditor::effectsMenuCompletion()
{
    // A host may close the window while the menu is still open.
    return [editor = juce::Component::SafePointer<ZarvEditor> (this)] (int result)
    {
        if (editor != nullptr)
            editor->applyMenuEffect (result);
    };
}

// 0 or less means the menu was dismissed. Item ids are the effect index plus one.
void ZarvEditor::applyMenuEffect (int menuResult)
{
    if (menuResult <= 0)
        return;
    // The undo snapshot is taken before the effect, so undo returns to the map as it was.
    processor.pushMapUndo();
    applyEffectToMap (menuResult - 1, tools.amount);
}

void ZarvEditor::applyEffectToMap (int effect, float amount)
{
    // The effect is given the canvas's width-to-height ratio, 414 / 386 at design size.
    const auto aspect = float (mapCanvas.getWidth()) / float (mapCanvas.getHeight());
    Zarv::applyEffect (processor.map, effect, amount, tools.focus, tools.channel, tools.seed, tools.colour,
                       aspect);
    // The seed advances after each use, so repeating an effect gives a different result.
    ++tools.seed;
    processor.updateChannelMaps();
    mapCanvas.repaint();
}

void ZarvEditor::surprise()
{
    juce::Random rng;
    const auto& catalogue = Zarv::effectCatalogue();
    for (int n = 0; n < kSurpriseEffects; ++n)
    {
        int effect = 0;
        do
            effect = rng.nextInt (int (catalogue.size()));
        while (catalogue[size_t (effect)].category == kWholeMapCategory);

        // Half the time the focus moves: x anywhere across the map, y between 30% and 80% of its
        // height.
        if (rng.nextBool())
        {
            const auto x = rng.nextFloat() * float (Zarv::kMapWidth);
            tools.focus = {x, (0.5f * rng.nextFloat() + 0.3f) * float (Zarv::kMapHeight)};
        }
        // Amounts fall between 0.2 and 0.8.
        const auto amount = 0.2f + 0.6f * rng.nextFloat();
        processor.pushMapUndo();
        applyEffectToMap (effect, amount);
    }
}

void ZarvEditor::undoMap()
{
    // The map moves between the two stacks. The current map goes onto redo before the last undo
    // entry replaces it.
    if (processor.mapUndo.empty())
        return;
    processor.mapRedo.push_back (processor.map);
    processor.map = std::move (processor.mapUndo.back());
    processor.mapUndo.pop_back();
    processor.updateChannelMaps();
    mapCanvas.repaint();
}

void ZarvEditor::redoMap()
{
    if (processor.mapRedo.empty())
        return;
    processor.mapUndo.push_back (processor.map);
    processor.map = std::move (processor.mapRedo.back());
    processor.mapRedo.pop_back();
    processor.updateChannelMaps();
    mapCanvas.repaint();
}

void ZarvEditor::selectTool (int position)
{
    // Returns unless this button is now on, so a button switching off changes nothing.
    if (!toolButtons[size_t (position)].getToggleState())
        return;
    tools.tool = kToolOfButton[position];
    updateModeBox();
    mapCanvas.repaint();
}

void ZarvEditor::updateModeBox()
{
    // Cleared and refilled without notifications, so selectMode does not run while the list is
    // rebuilt.
    modeBox.clear (juce::dontSendNotification);
    if (tools.tool == Tools::kSmudge)
    {
        for (int i = 0; i < kSmudgeModes.size(); ++i)
            modeBox.addItem (kSmudgeModes[i], kFirstSmudgeModeId + i);
        modeBox.setSelectedId (tools.smudgeMode + kFirstSmudgeModeId, juce::dontSendNotification);
        modeBox.setTooltip (
            "How Smudge moves the paint: Oil drags the colour under the brush along, Water pushes "
            "it about and lets it bleed, Blur softens it. Strength sets how far it moves.");
    }
    else
    {
        for (int i = 0; i < kBlendModes.size(); ++i)
            modeBox.addItem (kBlendModes[i], i + 1);
        modeBox.setSelectedId (tools.blend + 1, juce::dontSendNotification);
        modeBox.setTooltip (
            "How a stroke merges with the paint underneath. Multiply with cyan closes R alone; Add "
            "light opens channels further.");
    }
}

// Id 0 means nothing is selected.
void ZarvEditor::selectMode()
{
    const auto id = modeBox.getSelectedId();
    if (id <= 0)
        return;
    if (id < kFirstSmudgeModeId)
        tools.blend = id - 1;
    else
        tools.smudgeMode = id - kFirstSmudgeModeId;
}

void ZarvEditor::selectChannel (int position)
{
    if (!channelButtons[size_t (position)].getToggleState())
        return;
    // A revision of -1 makes the canvas rebuild its picture on the next paint.
    mapCanvas.pictureRevision = -1;
    // Button position 0 gives channel -1. Later buttons give 0 upward.
    tools.channel = position - 1;
    mapCanvas.repaint();
}

void ZarvEditor::applySwatch (float red, float green, float blue)
{
    colourSliders[0].setValue (red, juce::sendNotificationAsync);
    colourSliders[1].setValue (green, juce::sendNotificationAsync);
    colourSliders[2].setValue (blue, juce::sendNotificationAsync);
    // Picking a colour with Erase, Focus or Smudge switches to the first tool button, Brush. The
    // notification sends that through selectTool.
    if (tools.tool == Tools::kErase || tools.tool == Tools::kFocus || tools.tool == Tools::kSmudge)
        toolButtons[0].setToggleState (true, juce::sendNotification);
}

void ZarvEditor::requestAllNotesOff()
{
    // A counter rather than a flag, so each press adds one more request.
    processor.allNotesOffRequests.fetch_add (1);
}

void ZarvEditor::requestWheels (float bend, float modulation)
{
    // Both values are in place before the sequence moves, so the audio thread takes a matching pair.
    processor.wheelRequest[0].store (bend);
    processor.wheelRequest[1].store (modulation);
    processor.wheelRequestSeq.fetch_add (1);
}
