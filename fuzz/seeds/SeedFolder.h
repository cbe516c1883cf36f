// The folder a seed writer fills, named on its command line, and the count of seeds written to it.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <optional>

namespace ZarvFuzz
{
class SeedFolder
{
public:
    // The folder of the one argument, created; nothing (after a usage line) without one.
    static std::optional<SeedFolder> fromArguments (int argc, char** argv)
    {
        if (argc != 2)
        {
            std::printf ("usage: %s <folder>\n", argv[0]);
            return std::nullopt;
        }
        SeedFolder seeds (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
        seeds.folder.createDirectory();
        return seeds;
    }

    void write (const juce::String& name, const void* data, std::size_t size)
    {
        if (folder.getChildFile (name).replaceWithData (data, size))
            ++written;
    }

    // Reports the count; the program's exit code: 0 when anything was written.
    int finish() const
    {
        std::printf ("%d seeds written to %s\n", written, folder.getFullPathName().toRawUTF8());
        return written > 0 ? 0 : 1;
    }

private:
    explicit SeedFolder (juce::File where)
        : folder (std::move (where))
    {
    }

    juce::File folder;
    int written = 0;
};

} // namespace ZarvFuzz
