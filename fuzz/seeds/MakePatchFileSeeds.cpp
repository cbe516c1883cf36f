// Writes the seed files of the PatchFile fuzz target into the folder given: saved patches (a
// factory program, an edited sound, small patches that parse quickly) and foreign or damaged files.
#include "SeedFolder.h"
#include "editor/PatchFile.h"
#include "engine/processor/StateTestFixtures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
void writeSeed (ZarvFuzz::SeedFolder& folder, const juce::String& name, const juce::String& text)
{
    folder.write (name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String savedText (ZarvProcessor& p, const juce::File& scratch)
{
    Zarv::savePatchFile (p, scratch);
    return scratch.loadFileAsString();
}

// The processor's patch with its map and tables left out (a small map instead, when asked).
juce::String smallPatch (ZarvProcessor& p, bool withSmallMap)
{
    auto tree = p.createStateTree();
    tree.removeChild (tree.getChildWithName ("Map"), nullptr);
    tree.removeChild (tree.getChildWithName ("Tables"), nullptr);
    tree.setProperty ("format", "zarv-patch", nullptr);
    if (withSmallMap)
    {
        juce::Image picture (juce::Image::RGB, 4, 3, true);
        picture.setPixelAt (1, 1, juce::Colours::orange);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (picture, png);
        juce::ValueTree map ("Map");
        map.setProperty ("png", png.getMemoryBlock().toBase64Encoding(), nullptr);
        tree.appendChild (map, nullptr);
    }
    return tree.createXml()->toString();
}

} // namespace

int main (int argc, char** argv)
{
    auto folder = ZarvFuzz::SeedFolder::fromArguments (argc, argv);
    if (!folder)
        return 2;
    juce::ScopedJuceInitialiser_GUI framework;
    const juce::TemporaryFile scratch (".zarv");

    ZarvProcessor p;
    writeSeed (*folder, "program-00", savedText (p, scratch.getFile()));
    Zarv::StateTest::editSound (p);
    writeSeed (*folder, "edited-sound", savedText (p, scratch.getFile()));
    const auto small = smallPatch (p, false);
    writeSeed (*folder, "parameters-only", small);
    writeSeed (*folder, "parameters-and-a-small-map", smallPatch (p, true));

    writeSeed (*folder, "another-root", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Other a=\"1\"/>\r\n");
    writeSeed (*folder, "empty-root", "<Zarv/>");
    writeSeed (*folder, "external-entity",
               "<?xml version=\"1.0\"?>\n<!DOCTYPE Zarv [<!ENTITY e SYSTEM \"/etc/hostname\">]>\n"
               "<Zarv patchName=\"&e;\"/>\n");
    writeSeed (*folder, "cut-in-half", small.substring (0, small.length() / 2));
    writeSeed (*folder, "not-xml", "Zarv patch, honest");

    // Stored parameter values that once misled the framework's number parser.
    for (const auto& unreadable : Zarv::StateTest::unreadableParameterValues())
    {
        auto tree = juce::ValueTree::fromXml (small);
        Zarv::StateTest::setStoredAttack (tree, unreadable.text);
        const auto name = juce::String ("regression-parameter-value-") +
                          juce::String (unreadable.name).replaceCharacter (' ', '-');
        writeSeed (*folder, name, tree.createXml()->toString());
    }
    return folder->finish();
}
