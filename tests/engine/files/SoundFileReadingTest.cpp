/*
 * Checks that Zarv::readMonoSound turns a WAV or AIFF file into one channel of samples, and how
 * readWavetableFile then treats that result. Each test writes a file built byte by byte with the
 * fixtures' wavBytes or aiffBytes into a TempFolder, so headers can claim other sizes, channel
 * counts, bit depths or rates than the data holds. The tests then check whether a result comes
 * back, how many samples it holds and that every one is finite. Mixing averages the channels,
 * non-finite samples become zero and very large ones are clamped to kMaxSampleMagnitude.
 */
#include "engine/files/SoundFileReading.h"

#include "WavetableFixtures.h"
#include "engine/files/WavetableFile.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace ZarvTest;

// Repeats each mono sample once per channel, so every frame holds the same value on all channels;
// {a, b} with 3 channels gives {a, a, a, b, b, b}.
std::vector<float> interleave (const std::vector<float>& mono, int channels)
{
    std::vector<float> out;
    for (const float s : mono)
        out.insert (out.end(), size_t (channels), s);
    return out;
}

// The same short cycle on every channel.
WavFixture everyChannel (int channels)
{
    WavFixture w;
    w.channels = channels;
    // Sixteen samples with a period of 16 is exactly one cycle, so averaging the identical
    // channels gives the same cycle back.
    w.samples = interleave (sineWave (16, 16.0), channels);
    return w;
}

// Headers that ask for more than the file holds are read within the file's real size.
struct HeaderCase
{
    // Used as the instantiated test's name by the generator passed to INSTANTIATE_TEST_SUITE_P.
    const char* label;
    WavFixture (*make)();
    // Whether readMonoSound must return a value for this file.
    bool readable;
};

// The 65-channel case is refused and the 64-channel one read, so the accepted channel count ends
// at 64.
const HeaderCase kHeaderCases[] = {
    {"dataLengthFarPastTheEnd",
     []
     {
         WavFixture w;
         w.samples = sineWave (100, 50.0);
         // Claims nearly 2 GiB of data while the file holds 100 four-byte floats, yet the case
         // must still read.
         w.declaredDataBytes = 0x7ffffff0;
         return w;
     },
     true},
    {"manyChannelsAndFarPastTheEnd",
     []
     {
         WavFixture w;
         w.float32 = false;
         w.samples = sineWave (40, 20.0);
         // The fmt chunk claims 65535 channels of 16-bit PCM over 40 samples written as one
         // channel.
         w.declaredChannels = 65535;
         w.declaredDataBytes = 0x7ffffff0;
         return w;
     },
     false},
    {"sixtyFiveChannels", [] { return everyChannel (65); }, false},
    {"metadataFits",
     []
     {
         WavFixture w = everyChannel (1);
         // A 20-byte and an 8-byte chunk, both even, so no pad byte is needed and the data chunk
         // follows directly.
         w.extraChunks = {{"bext", std::string (20, 'b')}, {"LIST", "INFOtext"}};
         return w;
     },
     true},
    // The framework's reader would allocate the declared 4 GiB before reading a byte of it.
    {"metadataFarPastTheEnd",
     []
     {
         WavFixture w = everyChannel (1);
         // Only the 20 content bytes are written, so the data chunk starts inside the span this
         // header claims.
         w.extraChunks = {{"bext", std::string (20, 'b'), 0xfffffff0}};
         return w;
     },
     false},
    {"sixtyFourChannels", [] { return everyChannel (64); }, true},
};

class CraftedHeaders : public testing::TestWithParam<HeaderCase>
{
};

// Every readable case stores 4-byte floats, so a mono result can hold at most one sample per four
// bytes of file; more would mean samples made up past the end.
TEST_P (CraftedHeaders, NeverReadMoreThanTheFileHolds)
{
    const auto& c = GetParam();
    TempFolder folder;
    const auto file = folder.write ("crafted.wav", wavBytes (c.make()));

    // The second argument caps how many samples come back (see LengthIsCapped); this cap is far
    // above any fixture here.
    const auto sound = Zarv::readMonoSound (file, 2880000);
    ASSERT_EQ (sound.has_value(), c.readable);
    if (sound)
    {
        EXPECT_LE (std::int64_t (sound->samples.size()), file.getSize() / 4);
        EXPECT_TRUE (allFinite (sound->samples));
    }
}

// gtest test names must be identifiers, so each label is written in camel case with no spaces.
INSTANTIATE_TEST_SUITE_P (SoundFileReading, CraftedHeaders, testing::ValuesIn (kHeaderCases),
                          [] (const auto& info) { return std::string (info.param.label); });

// Sample sizes the framework's uncompressed readers accept but cannot decode (zero-byte frames
// divide by zero, frames larger than their buffer never advance) and chunks larger than the file.
TEST (SoundFileReading, UndecodableAiffAndWavLayoutsAreRefused)
{
    struct Case
    {
        const char* label;
        const char* fileName;
        juce::MemoryBlock bytes;
        bool readable;
    };
    const auto samples = sineWave (64, 32.0);
    WavFixture twelveBits;
    twelveBits.float32 = false;
    twelveBits.samples = samples;
    // The header claims 12-bit samples while 2-byte samples are written.
    twelveBits.declaredBits = 12;
    // aiffBytes takes channels, frames, bits, samples and an optional extra chunk. The zero-bit
    // case also claims 16 channels and a huge frame count, and the 65535-bit case claims frames
    // far larger than any buffer. Only 16-bit files are read, and an INST chunk that claims more
    // than the file holds is refused like the WAV metadata case.
    const Case cases[] = {
        {"aiff16", "ok.aif", aiffBytes (1, 64, 16, samples), true},
        {"aiffZeroBits", "zero.aif", aiffBytes (16, 0x30010000, 0, samples), false},
        {"aiffHugeFrames", "huge.aif", aiffBytes (1, 64, 65535, samples), false},
        {"aiff12", "twelve.aif", aiffBytes (1, 64, 12, samples), false},
        {"aiffInstrumentFits", "inst.aif", aiffBytes (1, 64, 16, samples, {"INST", std::string (20, 'i')}),
         true},
        {"aiffInstrumentPastTheEnd", "inst-huge.aif",
         aiffBytes (1, 64, 16, samples, {"INST", std::string (20, 'i'), 0x7ffffff0}), false},
        {"wav12", "twelve.wav", wavBytes (twelveBits), false},
    };
    TempFolder folder;
    for (const auto& c : cases)
    {
        // All cases share one folder, so each needs its own file name.
        const auto sound = Zarv::readMonoSound (folder.write (c.fileName, c.bytes), 2880000);
        EXPECT_EQ (sound.has_value(), c.readable) << c.label;
    }
}

// A file cut short keeps the header of the whole one: only the samples it still holds are read,
// and too few of them are refused as an empty file would be.
TEST (SoundFileReading, TruncatedFilesGiveOnlyTheSamplesTheyHold)
{
    // 8192 samples fill both the 16-bit and the float stereo files well past every cut used below.
    const auto samples = sineWave (8192, 37.0);
    WavFixture pcm;
    pcm.float32 = false;
    pcm.samples = samples;
    WavFixture stereoFloat;
    stereoFloat.channels = 2;
    stereoFloat.samples = interleave (samples, 2);
    const auto wavPcm = wavBytes (pcm);                 // samples from byte 44
    const auto wavStereo = wavBytes (stereoFloat);      // samples from byte 44, 8 bytes a frame
    const auto aiff = aiffBytes (1, 8192, 16, samples); // samples from byte 54
    // Keeps only the first size bytes, so each header still describes the whole 8192-sample file.
    const auto cut = [] (const juce::MemoryBlock& bytes, size_t size)
    { return juce::MemoryBlock (bytes.getData(), size); };

    struct Case
    {
        const char* label;
        const char* fileName;
        juce::MemoryBlock bytes;
        size_t samplesHeld;
        const char* result; // the import's description, or its error
    };
    // 60 bytes is 44 of header plus 16 of 16-bit data, 8 samples. 44 + 7 * 2 + 1 leaves a trailing
    // half sample that is dropped, giving 7. The stereo cut leaves 6 bytes, less than one 8-byte
    // frame, so 3 frames. Fewer than 8 samples, including the AIFF of header only, is reported as
    // empty.
    const Case cases[] = {
        {"wavPcmOf60Bytes", "sixty.wav", cut (wavPcm, 60), 8, "a single cycle of 8 samples"},
        {"wavPcmOf7Samples", "seven.wav", cut (wavPcm, 44 + 7 * 2 + 1), 7, "the file is empty"},
        {"wavPcmLonger", "longer.wav", cut (wavPcm, 44 + 5000 * 2), 5000,
         "a sound, cut into 64 frames (64 with a clear pitch)"},
        {"wavStereoFloatOf3Frames", "three.wav", cut (wavStereo, 44 + 3 * 8 + 6), 3, "the file is empty"},
        {"wavStereoFloatOf100Frames", "hundred.wav", cut (wavStereo, 44 + 100 * 8), 100,
         "a single cycle of 100 samples"},
        {"aiffOf6Samples", "six.aif", cut (aiff, 54 + 6 * 2), 6, "the file is empty"},
        {"aiffOf300Samples", "three hundred.aif", cut (aiff, 54 + 300 * 2 + 1), 300,
         "a single cycle of 300 samples"},
        {"aiffHeaderOnly", "header.aif", cut (aiff, 54), 0, "the file is empty"},
    };
    TempFolder folder;
    for (const auto& c : cases)
    {
        const auto file = folder.write (c.fileName, c.bytes);
        const auto sound = Zarv::readMonoSound (file, 2880000);
        // readMonoSound still returns a value for the empty cases; only readWavetableFile turns
        // too few samples into an error.
        ASSERT_TRUE (sound.has_value()) << c.label;
        ASSERT_EQ (sound->samples.size(), c.samplesHeld) << c.label;
        // Rounding to 16 bits moves a sample by about 1/32768 at most, well inside the 1e-4
        // tolerance.
        for (size_t i = 0; i < c.samplesHeld; ++i)
            ASSERT_NEAR (sound->samples[i], samples[i], 1.0e-4f) << c.label << " at " << i;

        const auto result = Zarv::readWavetableFile (file);
        // A case either fails or succeeds, so its expected text is compared against whichever of
        // the two the import filled.
        EXPECT_EQ (result.error.isEmpty() ? result.description : result.error, juce::String (c.result))
            << c.label;
    }
}

TEST (SoundFileReading, ChannelsAreAveragedInBlocks)
{
    TempFolder folder;
    WavFixture w;
    w.channels = 3;
    const int n = 10000; // several blocks
    for (int i = 0; i < n; ++i)
        w.samples.insert (w.samples.end(), {0.3f, -0.6f, float (i % 7) * 0.1f});
    const auto sound = Zarv::readMonoSound (folder.write ("three.wav", wavBytes (w)), 2880000);
    ASSERT_TRUE (sound.has_value());
    ASSERT_EQ (sound->samples.size(), size_t (n));
    EXPECT_EQ (sound->sampleRate, 44100.0);
    // A stride of 997 touches offsets spread across the blocks and every phase of i % 7.
    for (int i = 0; i < n; i += 997)
    {
        // The exact comparison expects each channel divided by 3 and the quotients summed in
        // channel order; summing first and then dividing can give a different float.
        const float expected = 0.3f / 3.0f + -0.6f / 3.0f + float (i % 7) * 0.1f / 3.0f;
        EXPECT_EQ (sound->samples[size_t (i)], expected) << i;
    }
}

TEST (SoundFileReading, LengthIsCapped)
{
    TempFolder folder;
    WavFixture w;
    w.samples = sineWave (5000, 100.0);
    // Asks for 4321 of the 5000 samples, so the cap, not the file, sets the length.
    const auto sound = Zarv::readMonoSound (folder.write ("long.wav", wavBytes (w)), 4321);
    ASSERT_TRUE (sound.has_value());
    EXPECT_EQ (sound->samples.size(), 4321u);
    // The last kept sample equals its source exactly because float32 data is read without loss.
    EXPECT_EQ (sound->samples[4320], w.samples[4320]);
}

TEST (SoundFileReading, NonFiniteSamplesBecomeZero)
{
    TempFolder folder;
    const float inf = std::numeric_limits<float>::infinity();
    WavFixture w;
    w.channels = 2;
    // Stereo pairs: (0.5, NaN) gives 0.25 because the NaN counts as zero before averaging. (inf,
    // 0.25) gives 0.125, (-inf, -inf) gives 0, and (3e38, 3e38) is over the limit and clamps to
    // kMaxSampleMagnitude.
    w.samples = {0.5f, std::nanf (""), inf, 0.25f, -inf, -inf, 3.0e38f, 3.0e38f};
    const auto sound = Zarv::readMonoSound (folder.write ("nan.wav", wavBytes (w)), 2880000);
    ASSERT_TRUE (sound.has_value());
    const std::vector<float> expected = {0.25f, 0.125f, 0.0f, Zarv::kMaxSampleMagnitude};
    EXPECT_EQ (sound->samples, expected);
}

TEST (SoundFileReading, NonFiniteSamplesNeverReachATable)
{
    TempFolder folder;
    auto wave = sineWave (512, 512.0);
    auto cleaned = wave;
    // The same indices hold NaN in one copy and 0 in the other, so equal tables show the NaNs were
    // zeroed before analysis and not patched afterwards.
    for (const int i : {0, 17, 300})
    {
        wave[size_t (i)] = std::nanf ("");
        cleaned[size_t (i)] = 0.0f;
    }
    WavFixture dirty, clean;
    dirty.samples = wave;
    clean.samples = cleaned;
    const auto fromDirty = Zarv::readWavetableFile (folder.write ("dirty.wav", wavBytes (dirty)));
    const auto fromClean = Zarv::readWavetableFile (folder.write ("clean.wav", wavBytes (clean)));
    ASSERT_EQ (fromDirty.description, "a single cycle of 512 samples");
    EXPECT_TRUE (allFinite (fromDirty.table));
    EXPECT_EQ (fromDirty.table, fromClean.table);
}

// A crafted rate is made sane before the pitch search, which then finds the real pitch.
TEST (SoundFileReading, CraftedSampleRateStillCutsAtThePitch)
{
    TempFolder folder;
    WavFixture w;
    w.sampleRate = 0x7fffffff;
    // Ten thousand samples are too many for a single cycle, so the sound goes through the pitch
    // search.
    w.samples = sineWave (10000, 100.0);
    const auto result = Zarv::readWavetableFile (folder.write ("fast.wav", wavBytes (w)));
    EXPECT_EQ (result.description, "a sound, cut into 64 frames (64 with a clear pitch)");
    EXPECT_TRUE (allFinite (result.table));
}

} // namespace
