/*
 * Checks the wavetable WAV writer by reading the written bytes back raw. Small helpers pull
 * little-endian integers, text and the float samples out of a loaded file, and the tests compare
 * them against the expected RIFF layout with its "clm " chunk. Further tests write tables built by
 * makeTable or buildFrame and read them back with readWavetableFile. They also cover the 256-frame
 * limit, empty and NaN-laden tables, an unwritable path and the save status texts.
 */
#include "engine/files/WavetableWriter.h"

#include "WavetableFixtures.h"
#include "engine/files/WavetableFile.h"
#include "engine/sounds/BuiltInSounds.h"
#include "engine/transform/FrameSynthesis.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace ZarvTest;

// The exact text the writer must place in the "clm " chunk; the layout test compares it byte for
// byte, followed by its terminating zero.
const char* const kChunkText = "<!>2048 01000000 wavetable (Zarv)";
constexpr int kChunkBytes = 34; // the 33-byte text and one zero

// Reads four bytes at a byte offset as a little-endian unsigned integer, as RIFF stores its sizes
// and fields; the offset is not checked against the block's size.
std::uint32_t u32 (const juce::MemoryBlock& b, int offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (b.getData()) + offset);
}

std::uint16_t u16 (const juce::MemoryBlock& b, int offset)
{
    return juce::ByteOrder::littleEndianShort (static_cast<const char*> (b.getData()) + offset);
}

std::string text (const juce::MemoryBlock& b, int offset, int length)
{
    return std::string (static_cast<const char*> (b.getData()) + offset, size_t (length));
}

// Samples start after the 52 header bytes plus the "clm " text; each four bytes are copied bit for
// bit into a float through memcpy, giving (size - first) / 4 samples.
std::vector<float> writtenSamples (const juce::MemoryBlock& b)
{
    const int first = 52 + kChunkBytes;
    std::vector<float> samples ((b.getSize() - size_t (first)) / 4);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto bits = u32 (b, first + int (4 * i));
        std::memcpy (&samples[i], &bits, 4);
    }
    return samples;
}

TEST (WavetableWriter, WritesTheFloatWavLayout)
{
    TempFolder folder;
    const auto file = folder.file ("classic.wav");
    ASSERT_TRUE (Zarv::writeWavetableFile (Zarv::makeTable ("Classic"), file));

    juce::MemoryBlock b;
    ASSERT_TRUE (file.loadFileAsData (b));
    // Eight frames of 2048 four-byte floats make 65536 data bytes, so the file is 52 + 34 + 65536
    // = 65622 bytes.
    const int dataBytes = 8 * 2048 * 4;
    ASSERT_EQ (b.getSize(), size_t (52 + kChunkBytes + dataBytes));

    EXPECT_EQ (text (b, 0, 4), "RIFF");
    // The RIFF size counts everything after the first eight bytes: 65622 - 8 = 65614 = 44 + 34 +
    // 65536.
    EXPECT_EQ (u32 (b, 4), std::uint32_t (44 + kChunkBytes + dataBytes));
    EXPECT_EQ (text (b, 8, 8), "WAVEfmt ");
    EXPECT_EQ (u32 (b, 16), 16u);
    // Format tag 3 is IEEE float in the WAV format; one channel at 44100 Hz gives 44100 × 4 =
    // 176400 bytes per second and a 4-byte block of 32 bits.
    EXPECT_EQ (u16 (b, 20), 3u);
    EXPECT_EQ (u16 (b, 22), 1u);
    EXPECT_EQ (u32 (b, 24), 44100u);
    EXPECT_EQ (u32 (b, 28), 176400u);
    EXPECT_EQ (u16 (b, 32), 4u);
    EXPECT_EQ (u16 (b, 34), 32u);
    EXPECT_EQ (text (b, 36, 4), "clm ");
    EXPECT_EQ (u32 (b, 40), std::uint32_t (kChunkBytes));
    EXPECT_EQ (text (b, 44, kChunkBytes), std::string (kChunkText) + '\0');
    EXPECT_EQ (text (b, 44 + kChunkBytes, 4), "data");
    EXPECT_EQ (u32 (b, 48 + kChunkBytes), std::uint32_t (dataBytes));

    float peak = 0.0f;
    for (const float s : writtenSamples (b))
        peak = std::max (peak, std::abs (s));
    // The writer scales the written samples so the loudest one is exactly 0.95.
    EXPECT_EQ (peak, 0.95f);
}

TEST (WavetableWriter, EachFrameIsItsCycleOf2048Samples)
{
    TempFolder folder;
    const auto file = folder.file ("sine.wav");
    // A single frame of kFrameFloats values, zero except index 1, which the writer turns into one
    // sine cycle over 2048 samples.
    Zarv::Wavetable table (Zarv::kFrameFloats, 0.0f);
    table[1] = 1.0f; // b_1: one sine cycle
    ASSERT_TRUE (Zarv::writeWavetableFile (table, file));

    juce::MemoryBlock b;
    ASSERT_TRUE (file.loadFileAsData (b));
    const auto samples = writtenSamples (b);
    ASSERT_EQ (samples.size(), 2048u);
    // Every 64th sample is compared against 0.95 × sin(2πi / 2048), the cycle at the writer's peak
    // level.
    for (int i = 0; i < 2048; i += 64)
        EXPECT_NEAR (samples[size_t (i)], 0.95 * std::sin (2.0 * M_PI * i / 2048.0), 1e-5) << i;
}

TEST (WavetableWriter, WrittenTablesReadBackTheSame)
{
    TempFolder folder;
    for (const auto& name : {"Classic", "Vocal", "Digital"})
    {
        const auto table = Zarv::makeTable (name);
        const auto file = folder.file (juce::String (name) + ".wav");
        ASSERT_TRUE (Zarv::writeWavetableFile (table, file));

        // Readback must find the clm chunk, report 8 frames of 2048 and return the table's values
        // within 2e-5 of those written.
        const auto result = Zarv::readWavetableFile (file);
        EXPECT_EQ (result.description, "a wavetable, 8 frames of 2048 (from its clm tag)");
        EXPECT_EQ (result.name, name);
        ASSERT_EQ (result.table.size(), table.size());
        for (size_t i = 0; i < table.size(); ++i)
            ASSERT_NEAR (result.table[i], table[i], 2e-5f) << name << " " << i;
    }
}

TEST (WavetableWriter, WritesAtMost256Frames)
{
    TempFolder folder;
    const auto file = folder.file ("long.wav");
    Zarv::Wavetable table;
    // 300 frames, each with one nonzero coefficient at k = 1 + f % 5, more frames than the writer
    // keeps.
    for (int f = 0; f < 300; ++f)
    {
        const auto frame =
            Zarv::buildFrame ([f] (int k) { return std::make_pair (0.0, k == 1 + f % 5 ? 1.0 : 0.0); });
        table.insert (table.end(), frame.begin(), frame.end());
    }
    ASSERT_TRUE (Zarv::writeWavetableFile (table, file));
    // Only the first 256 frames are written: 52 + 34 + 256 × 2048 × 4 bytes.
    EXPECT_EQ (file.getSize(), 52 + kChunkBytes + 256 * 2048 * 4);
    EXPECT_EQ (Zarv::readWavetableFile (file).description,
               "a wavetable, 256 frames of 2048 (from its clm tag)");
}

TEST (WavetableWriter, DamagedOrEmptyTables)
{
    TempFolder folder;
    // An empty table is refused before any file is made.
    EXPECT_FALSE (Zarv::writeWavetableFile ({}, folder.file ("empty.wav")));
    EXPECT_FALSE (folder.file ("empty.wav").exists());

    auto table = Zarv::makeTable ("Classic");
    // One NaN value in the table must not reach the file: every written sample stays finite.
    table[7] = std::nanf ("");
    const auto file = folder.file ("nan.wav");
    ASSERT_TRUE (Zarv::writeWavetableFile (table, file));
    juce::MemoryBlock b;
    ASSERT_TRUE (file.loadFileAsData (b));
    EXPECT_TRUE (allFinite (writtenSamples (b)));
}

TEST (WavetableWriter, UnwritablePlaceFails)
{
    TempFolder folder;
    // The parent folder does not exist and is not created, so writing fails.
    const auto file = folder.file ("no-such-folder").getChildFile ("t.wav");
    EXPECT_FALSE (Zarv::writeWavetableFile (Zarv::makeTable ("Classic"), file));
}

TEST (WavetableWriter, SaveStatusTexts)
{
    const auto chosen =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("my table.aiff");
    // The save target swaps the chosen extension for .wav; the success text names that target,
    // while the failure text names the file as it was chosen.
    EXPECT_EQ (Zarv::wavetableSaveTarget (chosen).getFileName(), "my table.wav");
    EXPECT_EQ (Zarv::saveStatusText (chosen, 8, true), "Saved my table.wav: 8 frames of 2048");
    EXPECT_EQ (Zarv::saveStatusText (chosen, 8, false), "Could not save my table.aiff");
}

} // namespace
