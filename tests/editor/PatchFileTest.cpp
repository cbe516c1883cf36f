/*
 * Checks saving and loading whole patches through savePatchFile and loadPatchFile. A source
 * processor carries an edited sound, and the target sits on program 2 with one map undo step. A
 * good load must make the target sound like the source, take its name from the file name, clear
 * map undo and leave the patch history alone. Every refused file (foreign, cut short, declaring an
 * external entity or one byte over the size limit) must leave the target identical to a fresh
 * processor on program 2.
 */
#include "editor/PatchFile.h"
#include "engine/processor/StateTestFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Zarv::StateTest;

namespace
{
// Two processors count as the same sound when all parameters, the program, the map and each of 3
// oscillators' table names match exactly. Table values must also agree within 1e-4, and frame
// noise within half of 1/255 plus a small margin.
void expectSameSound (ZarvProcessor& a, ZarvProcessor& b)
{
    const auto& pa = a.getParameters();
    const auto& pb = b.getParameters();
    ASSERT_EQ (pa.size(), pb.size());
    for (int i = 0; i < pa.size(); ++i)
        EXPECT_EQ (pa[i]->getValue(), pb[i]->getValue()) << pa[i]->getName (40);
    EXPECT_EQ (a.getCurrentProgram(), b.getCurrentProgram());
    EXPECT_TRUE (a.map == b.map);
    for (std::size_t o = 0; o < 3; ++o)
    {
        EXPECT_EQ (a.tableNames[o], b.tableNames[o]);
        ASSERT_EQ (a.tables[o].size(), b.tables[o].size());
        for (std::size_t i = 0; i < a.tables[o].size(); ++i)
            ASSERT_NEAR (a.tables[o][i], b.tables[o][i], 1.0e-4f) << "oscillator " << o << " value " << i;
        ASSERT_EQ (a.frameNoise[o].size(), b.frameNoise[o].size());
        for (std::size_t i = 0; i < a.frameNoise[o].size(); ++i)
            EXPECT_NEAR (a.frameNoise[o][i], b.frameNoise[o][i], 0.5f / 255.0f + 1.0e-6f);
    }
}

float valueOf (ZarvProcessor& p, const char* id)
{
    return p.getRawValue (id);
}

class PatchFileTest : public testing::Test
{
protected:
    ZarvTest::TempFolder folder;
    ZarvProcessor source;
    ZarvProcessor target;

    void SetUp() override
    {
        editSound (source);
        target.setCurrentProgram (2);
        // One map undo step lets expectTargetUntouched see that it survives a refused load, while
        // a good load must empty it.
        target.pushMapUndo();
    }

    // Whatever the file held, the target must still be program 2, untouched.
    void expectTargetUntouched()
    {
        // A fresh processor on program 2 is the reference; any value a refused file leaked into
        // the target would differ from it.
        ZarvProcessor fresh;
        fresh.setCurrentProgram (2);
        expectSameSound (target, fresh);
        EXPECT_EQ (target.getDisplayName(), fresh.getDisplayName());
        EXPECT_EQ (target.mapUndo.size(), 1u);
    }

    juce::File writeText (const juce::String& name, const juce::String& text)
    {
        const auto file = folder.file (name);
        file.replaceWithText (text);
        return file;
    }
};

TEST_F (PatchFileTest, SavedPatchLoadsBackWholeVolumeIncluded)
{
    const auto file = folder.file ("Bright keys.zarv");
    ASSERT_TRUE (Zarv::savePatchFile (source, file));
    EXPECT_EQ (source.patchName, "Bright keys");

    // One entry in patchBack lets the test see that loading adds none.
    target.patchBack.push_back (target.createStateTree());
    ASSERT_TRUE (Zarv::loadPatchFile (target, file));
    expectSameSound (source, target);
    EXPECT_FLOAT_EQ (valueOf (target, "volume"), -6.0f);
    EXPECT_EQ (target.patchName, "Bright keys");
    // Loading neither walks the patch history nor keeps map undo steps from before.
    EXPECT_EQ (target.patchBack.size(), 1u);
    EXPECT_TRUE (target.mapUndo.empty());
}

TEST_F (PatchFileTest, FileIsTheFrameworksXmlOfTheTreeMarkedAsAPatch)
{
    const auto file = folder.file ("Pad.zarv");
    ASSERT_TRUE (Zarv::savePatchFile (source, file));
    const auto text = file.loadFileAsString();
    // The file opens with the UTF-8 declaration and uses CRLF line ends, as the framework writes
    // its XML.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (text.contains ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Zarv");
    EXPECT_EQ (xml->getStringAttribute ("format"), "zarv-patch");
    EXPECT_EQ (xml->getStringAttribute ("patchName"), "Pad");
    EXPECT_EQ (xml->getIntAttribute ("program"), kEditedProgram);
    EXPECT_NE (xml->getChildByName ("Map"), nullptr);
    EXPECT_NE (xml->getChildByName ("Tables"), nullptr);
}

TEST_F (PatchFileTest, FileNameWinsOverTheStoredName)
{
    const auto file = folder.file ("First.zarv");
    ASSERT_TRUE (Zarv::savePatchFile (source, file));
    ASSERT_TRUE (file.moveFileTo (folder.file ("Renamed.zarv")));
    ASSERT_TRUE (Zarv::loadPatchFile (target, folder.file ("Renamed.zarv")));
    EXPECT_EQ (target.patchName, "Renamed");
}

TEST_F (PatchFileTest, FailedSaveKeepsTheNameAndSaysSo)
{
    const auto before = source.patchName;
    EXPECT_FALSE (Zarv::savePatchFile (source, folder.file ("no such folder/Pad.zarv")));
    EXPECT_EQ (source.patchName, before);
    EXPECT_FALSE (folder.file ("no such folder").exists());
}

TEST_F (PatchFileTest, ForeignFilesAreIgnored)
{
    const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    // Refused inputs: another root tag, plain text, XML cut mid-attribute, an empty file, base64
    // values whose size before the dot is huge or negative, and a missing path.
    const juce::File files[] = {
        writeText ("other root.zarv",
                   declaration + "<Other patchName=\"x\"><PARAM id=\"atk\" value=\"2\"/></Other>"),
        writeText ("not xml.zarv", "Zarv, but not a patch"),
        writeText ("cut.zarv", declaration + "<Zarv patchName=\"half"),
        writeText ("empty.zarv", {}),
        writeText ("binary value declaring gigabytes.zarv",
                   declaration + "<Zarv base64:patchName=\"4000000000.AAAA\"/>"),
        writeText ("binary value of a negative size.zarv",
                   declaration + "<Zarv><Map base64:png=\"-5.AAAA\"/></Zarv>"),
        folder.file ("missing.zarv"),
    };
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_FALSE (Zarv::loadPatchFile (target, file));
        expectTargetUntouched();
    }
    // A folder carrying the patch extension must be refused as well.
    folder.file ("folder.zarv").createDirectory();
    EXPECT_FALSE (Zarv::loadPatchFile (target, folder.file ("folder.zarv")));
    expectTargetUntouched();
}

TEST_F (PatchFileTest, ExternalEntityIsNeverRead)
{
    // A good patch whose name would come from another file if entities were followed.
    const auto secret = writeText ("secret.txt", "Stolen");
    ASSERT_TRUE (Zarv::savePatchFile (source, folder.file ("good.zarv")));
    auto text = folder.file ("good.zarv").loadFileAsString();
    // Inserts a DOCTYPE declaring an entity bound to secret.txt and makes patchName refer to it.
    // Both readPatchXml and loadPatchFile must refuse the whole file.
    text = text.replace ("<Zarv ", "<!DOCTYPE Zarv [<!ENTITY leak SYSTEM \"" + secret.getFullPathName() +
                                       "\">]>\r\n<Zarv ")
               .replace ("patchName=\"good\"", "patchName=\"&leak;\"");
    ASSERT_TRUE (text.contains ("&leak;"));

    const auto file = writeText ("entity.zarv", text);
    EXPECT_FALSE (Zarv::readPatchXml (file, target.apvts.state.getType()));
    EXPECT_FALSE (Zarv::loadPatchFile (target, file));
    expectTargetUntouched();
}

TEST_F (PatchFileTest, FileBeyondTheSizeLimitIsNotRead)
{
    const auto file = folder.file ("huge.zarv");
    ASSERT_TRUE (Zarv::savePatchFile (source, file));
    // resize_file pads the valid saved file with zero bytes to one byte past kMaxPatchFileBytes,
    // so only its size can cause the refusal.
    std::filesystem::resize_file (file.getFullPathName().toStdString(),
                                  std::uintmax_t (Zarv::kMaxPatchFileBytes + 1));
    EXPECT_FALSE (Zarv::loadPatchFile (target, file));
    expectTargetUntouched();
}

} // namespace

TEST_F (PatchFileTest, UnreadableParameterValueTextLoadsAsTheDefault)
{
    for (const auto& unreadable : unreadableParameterValues())
    {
        SCOPED_TRACE (unreadable.name);
        // Each unreadable text is stored as the attack value in an otherwise valid tree marked as
        // a patch. The target's attack is set to 0.5 first, so matching the default shows the load
        // replaced it. reverbMix must still load as 0.3, and the name comes from the file name.
        auto tree = source.createStateTree();
        setStoredAttack (tree, unreadable.text);
        tree.setProperty ("format", "zarv-patch", nullptr);
        const auto file = writeText ("unreadable.zarv", tree.createXml()->toString());
        setParameter (target, "atk", 0.5f);

        ASSERT_TRUE (Zarv::loadPatchFile (target, file));
        auto* attack = target.apvts.getParameter ("atk");
        EXPECT_EQ (attack->getValue(), attack->getDefaultValue());
        EXPECT_FLOAT_EQ (valueOf (target, "reverbMix"), 0.3f);
        EXPECT_EQ (target.getDisplayName(), "unreadable");
    }
}
