/*
 * Checks the rule that picks which file a save writes, for the "zarv" extension. saveTargetFor
 * takes the chosen file and returns the file to write, or nothing when the adjusted name would
 * replace a file the user did not pick by that name. Each case seeds at most one existing file in
 * a fresh temporary folder before asking for the target. suggestedSaveFile is checked to put a
 * legalised name in the user's documents folder.
 */
#include "editor/SaveTarget.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace
{
struct Case
{
    const char* name;
    const char* chosen;
    const char* existing; // a file already in the folder, or empty
    const char* expected; // the file to write, or empty when nothing may be written
};

// Lets gtest print the case's name when a parameter fails, instead of a byte dump of the struct.
void PrintTo (const Case& c, std::ostream* out)
{
    *out << c.name;
}

class SaveTargetCases : public testing::TestWithParam<Case>
{
};

TEST_P (SaveTargetCases, GetTheExtensionWithoutReplacingAFileUnasked)
{
    const auto& c = GetParam();
    ZarvTest::TempFolder folder;
    // An empty string marks "no file"; only its first character is read.
    if (*c.existing != 0)
        folder.file (c.existing).replaceWithText ("earlier");
    const auto target = Zarv::saveTargetFor (folder.file (c.chosen), "zarv");
    if (*c.expected == 0)
        EXPECT_FALSE (target.has_value());
    else
        EXPECT_EQ (target, folder.file (c.expected));
}

// Only the last two cases have the adjusted .zarv name land on a file that was not chosen by that
// name, so only they expect no target. A chosen .zarv file is kept even when it already exists.
INSTANTIATE_TEST_SUITE_P (
    SaveTarget, SaveTargetCases,
    testing::Values (Case{"NoExtension", "Pad", "", "Pad.zarv"},
                     Case{"OtherExtension", "Pad.txt", "", "Pad.zarv"},
                     Case{"OtherExtensionExistsItself", "Pad.txt", "Pad.txt", "Pad.zarv"},
                     Case{"ChosenFileTheChooserAskedAbout", "Pad.zarv", "Pad.zarv", "Pad.zarv"},
                     Case{"NoExtensionWouldReplace", "Pad", "Pad.zarv", ""},
                     Case{"OtherExtensionWouldReplace", "Pad.txt", "Pad.zarv", ""}),
    [] (const testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });

TEST (SaveTarget, ProposedFileIsTheLegalNameInTheDocumentsFolder)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_EQ (Zarv::suggestedSaveFile ("Glass bell map.png"), documents.getChildFile ("Glass bell map.png"));
    // A name with characters not allowed in file names must still land in the documents folder,
    // under the name createLegalFileName makes.
    const auto odd = Zarv::suggestedSaveFile ("Pad: \"A/B\"?.zarv");
    EXPECT_EQ (odd.getParentDirectory(), documents);
    EXPECT_EQ (odd.getFileName(), juce::File::createLegalFileName ("Pad: \"A/B\"?.zarv"));
    EXPECT_FALSE (odd.getFileName().containsAnyOf ("/:\"?"));
}

} // namespace
