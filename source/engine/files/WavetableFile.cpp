/*
 * Turns a dropped file into a spectral wavetable: ".wt" files go to their own reader, and every
 * other file goes through readMonoSound, which refuses sounds of seven samples or fewer. WAV files
 * are first searched for a frame size in a "clm " chunk. readAsWavetable then tries that size,
 * then a single cycle, then whole frames of standard sizes. Only when none fits does cutIntoFrames
 * split the sound by its detected pitch. Each branch writes its description into the shared
 * result, which loadStatusText turns into the status line.
 */
#include "engine/files/WavetableFile.h"

#include "engine/files/PeriodDetection.h"
#include "engine/files/SoundFileReading.h"
#include "engine/files/SurgeWavetable.h"
#include "engine/transform/FrameAnalysis.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Zarv
{
namespace
{
constexpr std::int64_t kMaxSoundSamples = 2880000; // one minute at 48 kHz
constexpr int kMaxEmptySamples = 7;
constexpr int kMinClmFrameSize = 8;
constexpr int kMaxSingleCycle = 4096;
constexpr int kStandardFrameSize = 2048;
constexpr int kMaxStandardFrames = 1024;
constexpr int kSmallerFrameSizes[] = {1024, 512, 256};

constexpr int kClmScanBytes = 65536;
constexpr int kClmMinBytes = 13;  // "clm ", its size and at least one byte of text
constexpr int kClmTextOffset = 8; // past "clm " and the chunk size
constexpr int kClmMaxTextBytes = 32;

const char* const kNotASound = "not a sound file Zarv can read";
const char* const kEmpty = "the file is empty";

// At most maxBytes from the start of the file; empty when it cannot be opened.
juce::MemoryBlock readFileStart (const juce::File& file, std::int64_t maxBytes)
{
    juce::MemoryBlock bytes;
    juce::FileInputStream in (file);
    if (!in.openedOk())
        return bytes;
    // A stream of unknown length is read up to the limit, never to its end.
    const auto length = in.getTotalLength();
    // A negative total length means the length is unknown.
    in.readIntoMemoryBlock (bytes, length >= 0 ? std::min<std::int64_t> (maxBytes, length) : maxBytes);
    return bytes;
}

juce::String framesText (std::int64_t frames, int frameSize)
{
    return "a wavetable, " + juce::String (frames) + " frames of " + juce::String (frameSize);
}

// The wavetable branches for a sound of n > 7 samples; false when none applies.
bool readAsWavetable (const std::vector<float>& sound, int clmFrameSize, WavetableImport& result)
{
    const int n = int (sound.size());
    // A tag size under 8 or longer than the sound is ignored, and the other branches decide.
    // Example: a size of 2048 on 5000 samples is described as 2 frames, because of integer
    // division.
    if (clmFrameSize >= kMinClmFrameSize && clmFrameSize <= n)
    {
        const int frames = n / clmFrameSize;
        result.table = analyseFrames (sound, clmFrameSize);
        result.description = framesText (frames, clmFrameSize) + " (from its clm tag)";
        if (frames > kMaxFrames)
            result.description << ", thinned to " << kMaxFrames;
        return true;
    }
    // Example: 3000 samples make one cycle, 6144 make 3 frames of 2048, and 5000 divide by none of
    // 2048, 1024, 512 or 256, so this returns false.
    if (n <= kMaxSingleCycle)
    {
        result.table = analyseFrames (sound, n);
        result.description = "a single cycle of " + juce::String (n) + " samples";
        return true;
    }
    // Tables of more than 256 frames are thinned by the analysis without saying so.
    if (n % kStandardFrameSize == 0 && n / kStandardFrameSize <= kMaxStandardFrames)
    {
        result.table = analyseFrames (sound, kStandardFrameSize);
        result.description = framesText (n / kStandardFrameSize, kStandardFrameSize);
        return true;
    }
    // Sizes are tried largest first. Example: 5120 samples is no multiple of 2048, so it becomes 5
    // frames of 1024, not 10 of 512.
    for (const int size : kSmallerFrameSizes)
    {
        if (n % size == 0 && n / size <= kMaxFrames)
        {
            result.table = analyseFrames (sound, size);
            result.description = framesText (n / size, size);
            return true;
        }
    }
    return false;
}

} // namespace

WavetableImport readWavetableFile (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    if (file.hasFileExtension ("wt"))
    {
        auto result = readSurgeWavetable (file);
        result.name = name;
        return result;
    }

    WavetableImport result;
    result.name = name;
    const auto sound = readMonoSound (file, kMaxSoundSamples);
    if (!sound)
    {
        result.error = kNotASound;
        return result;
    }
    const auto& samples = sound->samples;
    if (samples.size() <= size_t (kMaxEmptySamples))
    {
        result.error = kEmpty;
        return result;
    }

    // Only WAV files are scanned for the tag. Other formats pass 0, which readAsWavetable ignores.
    const int clmFrameSize = file.hasFileExtension ("wav;wave") ? readClmFrameSize (file) : 0;
    if (!readAsWavetable (samples, clmFrameSize, result))
        result.table = cutIntoFrames (samples, sound->sampleRate, result.description);
    return result;
}

int readClmFrameSize (const juce::File& file)
{
    const auto bytes = readFileStart (file, kClmScanBytes);
    const int size = int (bytes.getSize());
    if (size < kClmMinBytes)
        return 0;

    const auto* data = static_cast<const std::uint8_t*> (bytes.getData());
    // Every byte offset is tested, not only chunk boundaries. The scan stops where "clm ", its
    // size and one text byte no longer fit. A match without "<!>" does not end the search.
    for (int p = 0; p + kClmMinBytes <= size; ++p)
    {
        if (std::memcmp (data + p, "clm ", 4) != 0)
            continue;

        // Each byte is one character; the text ends at the first zero byte.
        juce::String text;
        // Text runs for at most 32 bytes and never past the bytes read.
        const int textEnd = p + kClmTextOffset + std::min (size - p - kClmTextOffset, kClmMaxTextBytes);
        for (int i = p + kClmTextOffset; i < textEnd && data[i] != 0; ++i)
            text += juce::String::charToString (juce::juce_wchar (data[i]));

        const int marker = text.indexOf ("<!>");
        if (marker >= 0)
            return text.substring (marker + 3).getIntValue();
    }
    return 0;
}

bool isWavetableFile (const juce::File& file)
{
    return file.hasFileExtension ("wav;wave;aif;aiff;flac;wt");
}

juce::String loadStatusText (const juce::File& file, int oscillator, const WavetableImport& result)
{
    const auto fileName = file.getFileName();
    if (result.error.isNotEmpty() || result.table.empty())
        return "Could not load " + fileName + ": " + result.error;
    // The oscillator index is clamped, so -1 shows R and 7 shows B.
    const auto letter = juce::String::charToString ("RGB"[juce::jlimit (0, 2, oscillator)]);
    return "Osc " + letter + ": loaded " + fileName + " as " + result.description;
}

} // namespace Zarv
