/*
 * Checks the Surge ".wt" reader at two levels: decodeSurgeSamples on raw sample bytes under the
 * 16-bit and full-range flags, and readSurgeWavetable on whole files built by surgeBytes as magic,
 * wave length, wave count, flags and samples. The tests cover 16-bit scaling, zeroing of
 * non-finite floats, clamping of huge ones, thinning past 256 waves, bytes after the samples, and
 * a complete file whose sample count is too large.
 */
#include "engine/files/SurgeWavetable.h"

#include "WavetableFixtures.h"
#include "engine/files/SoundFileReading.h"
#include "engine/transform/FrameAnalysis.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace
{
using namespace ZarvTest;

struct Int16Case
{
    // The 16-bit value as stored, written below as two little-endian bytes.
    std::int16_t stored;
    std::uint16_t flags;
    float sample;
};

TEST (SurgeWavetable, SixteenBitScaling)
{
    // With the full-range flag a stored value is divided by 32768 (16384 gives 0.5); without it,
    // by 16384 (16384 gives 1.0, -32768 gives -2.0).
    const Int16Case cases[] = {
        {16384, Zarv::kSurgeInt16Flag | Zarv::kSurgeFullRangeFlag, 0.5f},
        {16384, Zarv::kSurgeInt16Flag, 1.0f},
        {-32768, Zarv::kSurgeInt16Flag | Zarv::kSurgeFullRangeFlag, -1.0f},
        {-32768, Zarv::kSurgeInt16Flag, -2.0f},
        {32767, Zarv::kSurgeInt16Flag, 32767.0f / 16384.0f},
        {0, Zarv::kSurgeInt16Flag, 0.0f},
    };
    for (const auto& c : cases)
    {
        const auto bits = std::uint16_t (c.stored);
        // Low byte first, the order decodeSurgeSamples reads.
        const std::uint8_t bytes[2] = {std::uint8_t (bits & 0xff), std::uint8_t (bits >> 8)};
        const auto samples = Zarv::decodeSurgeSamples (bytes, 1, c.flags);
        ASSERT_EQ (samples.size(), 1u);
        EXPECT_EQ (samples[0], c.sample) << c.stored << " flags " << c.flags;
    }
}

TEST (SurgeWavetable, FloatsAreTakenAsStoredButNeverNonFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    // NaN and both infinities become 0, while finite values past the limit, such as ±1e30, are
    // clamped to ±kMaxSampleMagnitude.
    const std::vector<float> stored = {0.25f, -3.5f, std::nanf (""), inf, -inf, 1.0e30f, -1.0e30f};
    const std::vector<float> expected = {
        0.25f, -3.5f, 0.0f, 0.0f, 0.0f, Zarv::kMaxSampleMagnitude, -Zarv::kMaxSampleMagnitude};
    const auto bytes = floatBytes (stored);
    // The full-range flag means nothing without the 16-bit flag.
    const auto samples = Zarv::decodeSurgeSamples (static_cast<const std::uint8_t*> (bytes.getData()),
                                                   std::int64_t (stored.size()), Zarv::kSurgeFullRangeFlag);
    EXPECT_EQ (samples, expected);
}

TEST (SurgeWavetable, SixteenBitFileReadsLikeItsFloatTwin)
{
    TempFolder folder;
    // A level of 0.5 keeps s * 32768 within ±16384, so the cast to short cannot overflow.
    const auto wave = sineWave (512, 512.0, 0.5f);
    juce::MemoryOutputStream int16;
    for (const float s : wave)
        int16.writeShort (short (std::lround (s * 32768.0f)));

    const auto fromInt16 = Zarv::readSurgeWavetable (
        folder.write ("a.wt", surgeBytes (512, 1, Zarv::kSurgeInt16Flag | Zarv::kSurgeFullRangeFlag,
                                          int16.getMemoryBlock())));
    // Flags of 0 store the same wave as plain floats.
    const auto fromFloat =
        Zarv::readSurgeWavetable (folder.write ("b.wt", surgeBytes (512, 1, 0, floatBytes (wave))));
    ASSERT_EQ (fromInt16.error, "");
    EXPECT_EQ (fromInt16.description, "a Surge wavetable, 1 frames of 512");
    // readSurgeWavetable leaves the name empty; readWavetableFile fills it from the file name (see
    // WavetableFileTest).
    EXPECT_EQ (fromInt16.name, "");
    ASSERT_EQ (fromInt16.table.size(), fromFloat.table.size());
    // 16-bit rounding leaves steps of about 3e-5, well inside the 1e-3 tolerance.
    for (size_t i = 0; i < fromFloat.table.size(); ++i)
        EXPECT_NEAR (fromInt16.table[i], fromFloat.table[i], 1e-3f);
}

TEST (SurgeWavetable, MoreThan256WavesAreThinnedButDescribedAsStored)
{
    TempFolder folder;
    const auto file =
        folder.write ("many.wt", surgeBytes (64, 300, 0, floatBytes (sineWave (64 * 300, 64.0))));
    const auto result = Zarv::readSurgeWavetable (file);
    // The description keeps the 300 waves the header declares, while the table below holds at most
    // 256 frames.
    EXPECT_EQ (result.description, "a Surge wavetable, 300 frames of 64");
    EXPECT_EQ (Zarv::frameCount (result.table), 256);
}

TEST (SurgeWavetable, BytesAfterTheSamplesAreIgnored)
{
    TempFolder folder;
    auto bytes = surgeBytes (128, 2, 0, floatBytes (sineWave (256, 128.0)));
    // Eleven bytes after 2 × 128 floats; only waveLength × waves samples are taken.
    bytes.append ("<metadata/>", 11);
    const auto result = Zarv::readSurgeWavetable (folder.write ("tail.wt", bytes));
    EXPECT_EQ (result.error, "");
    EXPECT_EQ (Zarv::frameCount (result.table), 2);
}

TEST (SurgeWavetable, NonFiniteSamplesNeverReachTheTable)
{
    TempFolder folder;
    auto wave = sineWave (256, 256.0);
    // One NaN and one infinity inside an otherwise valid single wave.
    wave[3] = std::nanf ("");
    wave[100] = std::numeric_limits<float>::infinity();
    const auto result =
        Zarv::readSurgeWavetable (folder.write ("nan.wt", surgeBytes (256, 1, 0, floatBytes (wave))));
    ASSERT_EQ (Zarv::frameCount (result.table), 1);
    EXPECT_TRUE (allFinite (result.table));
}

// A complete file that holds more samples than any table needs is refused without being read.
TEST (SurgeWavetable, SampleCountIsCapped)
{
    TempFolder folder;
    const auto file = folder.file ("enormous.wt");
    const std::int32_t waveLength = 1 << 16;
    const std::uint16_t waves = 129; // just over 2^23 samples
    // 65536 × 129 is 8454144 samples; with the 16-bit flag that is two bytes each after the
    // header, and no sample bytes are given here.
    const auto header = surgeBytes (waveLength, waves, Zarv::kSurgeInt16Flag, {});
    {
        std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary);
        out.write (static_cast<const char*> (header.getData()), std::streamsize (header.getSize()));
        // Seeks to the last byte of the full sample data and writes it, so the file is exactly as
        // long as the header requires.
        out.seekp (std::streamoff (header.getSize()) + std::streamoff (waveLength) * waves * 2 - 1);
        out.put ('\0'); // the rest stays a hole in the file
    }
    // The file is complete, so the refusal is the read error and not "the Surge wavetable is
    // incomplete".
    EXPECT_EQ (Zarv::readSurgeWavetable (file).error, "could not read the file");
}

} // namespace
