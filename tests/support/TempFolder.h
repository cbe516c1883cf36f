// A fresh folder under the temporary folder for the tests' files, deleted with everything in it.
#pragma once

#include <juce_core/juce_core.h>

namespace ZarvTest
{
class TempFolder
{
public:
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      // A fresh name per folder: tests run in parallel processes, and a name
                      // checked for existence first can be taken by another before it is created.
                      .getChildFile ("zarv-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        const auto f = file (name);
        f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    }

private:
    juce::File folder;
};

} // namespace ZarvTest
