// The map effects menu.
#include "editor/EffectsMenu.h"

namespace Zarv
{
// Submenus follow the order in which categories first appear: for a catalogue of Filter, Warp,
// Filter, the menu holds Filter then Warp, and the third entry is item id 3 inside Filter.
juce::PopupMenu makeEffectsMenu (const std::vector<EffectInfo>& catalogue)
{
    juce::StringArray categories;
    std::vector<juce::PopupMenu> submenus;
    for (size_t i = 0; i < catalogue.size(); ++i)
    {
        const auto& entry = catalogue[i];
        // categories and submenus grow together, so one index addresses both.
        auto index = categories.indexOf (entry.category);
        if (index < 0)
        {
            categories.add (entry.category);
            submenus.emplace_back();
            index = categories.size() - 1;
        }
        submenus[size_t (index)].addItem (int (i) + 1, entry.name);
    }

    juce::PopupMenu menu;
    for (int c = 0; c < categories.size(); ++c)
        menu.addSubMenu (categories[c], submenus[size_t (c)]);
    return menu;
}

} // namespace Zarv
