/*
 * Checks readWavetableFile, which picks the Surge reader for ".wt" files and the framework's audio
 * formats for other extensions. It then decides whether a sound is a wavetable of fixed-size
 * frames, a single cycle, or a sound to cut at its pitch, and returns a table, a name and either a
 * description or an error. Also checks readClmFrameSize, which scans a file's start for a "clm "
 * chunk whose text gives "<!>" and a frame size; isWavetableFile, which filters by extension; and
 * loadStatusText, which turns an import into a status line.
 */
#include "engine/files/WavetableFile.h"

#include "WavetableFixtures.h"
#include "engine/files/SurgeWavetable.h"
#include "engine/transform/FrameAnalysis.h"

#include <gtest/gtest.h>

namespace
{
using namespace ZarvTest;

// 441 Hz at 44100 Hz: exactly 100 samples a cycle, a clear pitch everywhere.
constexpr double kPeriod = 100.0;

std::vector<float> testSound (int n)
{
    return sineWave (n, kPeriod);
}

struct KindCase
{
    const char* label;
    int samples;
    // The text of each "clm " chunk, written in order before the data.
    std::vector<std::string> clmTexts;
    const char* description;
    int frames;
};

// A clm size of 4 or 999999 is ignored and 2048 is used. A later chunk still counts, giving 131072
// / 1024 = 128 frames, and a blank after "<!>" is allowed. 100 × 1024 divides by 2048, so it
// becomes 50 frames of 2048, while 101 × 1024 stays at 1024. 301 frames of 1024 are cut at the
// pitch instead. Up to 4096 samples are one cycle and 4097 are not. With a clm tag, 2048 samples
// become a one-frame wavetable.
const KindCase kKindCases[] = {
    {"chunk",
     64 * 2048,
     {"<!>2048 01000000 wavetable (x)"},
     "a wavetable, 64 frames of 2048 (from its clm tag)",
     64},
    {"plain2048", 64 * 2048, {}, "a wavetable, 64 frames of 2048", 64},
    {"chunkTooSmall", 64 * 2048, {"<!>4"}, "a wavetable, 64 frames of 2048", 64},
    {"chunkTooLarge", 64 * 2048, {"<!>999999"}, "a wavetable, 64 frames of 2048", 64},
    {"laterChunk",
     64 * 2048,
     {"no marker here", "<!>1024"},
     "a wavetable, 128 frames of 1024 (from its clm tag)",
     128},
    {"leadingBlank", 4096, {"<!> 512"}, "a wavetable, 8 frames of 512 (from its clm tag)", 8},
    {"thinnedChunk",
     600 * 2048,
     {"<!>2048"},
     "a wavetable, 600 frames of 2048 (from its clm tag), thinned to 256",
     256},
    {"thinnedPlain", 600 * 2048, {}, "a wavetable, 600 frames of 2048", 256},
    {"chunkBeforeSingleCycle", 2048, {"<!>2048"}, "a wavetable, 1 frames of 2048 (from its clm tag)", 1},
    {"frames1024", 101 * 1024, {}, "a wavetable, 101 frames of 1024", 101},
    {"evenFrames1024", 100 * 1024, {}, "a wavetable, 50 frames of 2048", 50},
    {"frames512", 9 * 512, {}, "a wavetable, 9 frames of 512", 9},
    {"frames256", 17 * 256, {}, "a wavetable, 17 frames of 256", 17},
    {"tooMany1024", 301 * 1024, {}, "a sound, cut into 64 frames (64 with a clear pitch)", 64},
    {"singleCycle4096", 4096, {}, "a single cycle of 4096 samples", 1},
    {"singleCycle8", 8, {}, "a single cycle of 8 samples", 1},
    {"oneTooLong", 4097, {}, "a sound, cut into 64 frames (64 with a clear pitch)", 64},
};

class WavKinds : public testing::TestWithParam<KindCase>
{
};

TEST_P (WavKinds, DescribeWhatTheFileWasTakenToBe)
{
    const auto& c = GetParam();
    TempFolder folder;
    WavFixture wav;
    wav.samples = testSound (c.samples);
    wav.clmTexts = c.clmTexts;
    // The file is named pad.wav, so every case expects the name "pad".
    const auto file = folder.write ("pad.wav", wavBytes (wav));

    const auto result = Zarv::readWavetableFile (file);
    EXPECT_EQ (result.error, "");
    EXPECT_EQ (result.description, c.description);
    EXPECT_EQ (result.name, "pad");
    EXPECT_EQ (Zarv::frameCount (result.table), c.frames);
    // Every table is whole frames of kFrameFloats values.
    EXPECT_EQ (result.table.size() % Zarv::kFrameFloats, 0u);
    EXPECT_TRUE (allFinite (result.table));
}

INSTANTIATE_TEST_SUITE_P (WavetableFile, WavKinds, testing::ValuesIn (kKindCases),
                          [] (const auto& info) { return std::string (info.param.label); });

// Every format the framework decodes, through its own writers.
struct FormatCase
{
    const char* label;
    const char* extension;
    // Builds a fresh format object for each test, since the writer takes over only the stream.
    std::unique_ptr<juce::AudioFormat> (*make)();
    int bits;
    // Passed to createWriterFor as the quality option index; only the Ogg case sets one.
    int quality;
};

const FormatCase kFormatCases[] = {
    {"wav16", "wav",
     []() -> std::unique_ptr<juce::AudioFormat> { return std::make_unique<juce::WavAudioFormat>(); }, 16, 0},
    {"aiff", "aiff",
     []() -> std::unique_ptr<juce::AudioFormat> { return std::make_unique<juce::AiffAudioFormat>(); }, 16, 0},
    {"aif24", "aif",
     []() -> std::unique_ptr<juce::AudioFormat> { return std::make_unique<juce::AiffAudioFormat>(); }, 24, 0},
    {"flac", "flac",
     []() -> std::unique_ptr<juce::AudioFormat> { return std::make_unique<juce::FlacAudioFormat>(); }, 16, 0},
    {"ogg", "ogg",
     []() -> std::unique_ptr<juce::AudioFormat> { return std::make_unique<juce::OggVorbisAudioFormat>(); },
     16, 8},
};

class SoundFormats : public testing::TestWithParam<FormatCase>
{
};

TEST_P (SoundFormats, ReadThroughTheFrameworksFormats)
{
    const auto& c = GetParam();
    TempFolder folder;
    const auto file = folder.file (juce::String ("table.") + c.extension);
    auto format = c.make();
    // Three frames' worth of samples must come back as 3 frames of 2048 through every codec, the
    // lossy Ogg one included.
    ASSERT_TRUE (writeWithFormat (*format, file, testSound (3 * 2048), 44100.0, c.bits, c.quality));

    const auto result = Zarv::readWavetableFile (file);
    EXPECT_EQ (result.error, "");
    EXPECT_EQ (result.description, "a wavetable, 3 frames of 2048");
    EXPECT_EQ (Zarv::frameCount (result.table), 3);
    EXPECT_EQ (result.name, "table");
}

INSTANTIATE_TEST_SUITE_P (WavetableFile, SoundFormats, testing::ValuesIn (kFormatCases),
                          [] (const auto& info) { return std::string (info.param.label); });

float largestDifference (const Zarv::Wavetable& a, const Zarv::Wavetable& b)
{
    // Tables of different sizes start at 1e9, so any small bound fails for them.
    float largest = a.size() == b.size() ? 0.0f : 1.0e9f;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

TEST (WavetableFile, StereoIsTheAverageOfItsChannels)
{
    TempFolder folder;
    const auto mono = testSound (2048 * 2);
    WavFixture stereo;
    stereo.channels = 2;
    for (const float s : mono)
    {
        stereo.samples.push_back (0.0f);
        // Left channel silent, right channel the sound, so the average is the sound at half its
        // level.
        stereo.samples.push_back (s);
    }
    WavFixture single;
    single.samples = mono;

    const auto fromStereo = Zarv::readWavetableFile (folder.write ("stereo.wav", wavBytes (stereo)));
    const auto fromMono = Zarv::readWavetableFile (folder.write ("mono.wav", wavBytes (single)));
    ASSERT_EQ (fromStereo.error, "");
    // 4096 samples is still at the single-cycle limit.
    EXPECT_EQ (fromStereo.description, "a single cycle of 4096 samples");
    // The half-level mix and the mono file must give tables within 1e-5, so the level difference
    // does not reach the table.
    EXPECT_LT (largestDifference (fromStereo.table, fromMono.table), 1e-5f);
}

TEST (WavetableFile, SineAt48kIsCutAtItsPeriod)
{
    TempFolder folder;
    WavFixture wav;
    wav.sampleRate = 48000;
    // 48000 / 440 is about 109.09 samples a period, not a whole number.
    wav.samples = sineWave (10000, 48000.0 / 440.0);
    const auto result = Zarv::readWavetableFile (folder.write ("sine.wav", wavBytes (wav)));
    EXPECT_EQ (result.description, "a sound, cut into 64 frames (64 with a clear pitch)");

    // Frame 0 is the first 109 samples, the period the detection settles on.
    std::vector<float> expected (Zarv::kFrameFloats);
    const auto mixed = wav.samples;
    // analyseCycle turns the first 109 samples into one frame of kFrameFloats values; the file
    // stores floats, so these are exactly the samples read back.
    Zarv::analyseCycle (mixed.data(), 109, expected.data());
    for (int i = 0; i < Zarv::kFrameFloats; ++i)
        ASSERT_NEAR (result.table[size_t (i)], expected[size_t (i)], 1e-6f) << i;
}

TEST (WavetableFile, SurgeFilesAreTakenByTheirExtensionInAnyCase)
{
    TempFolder folder;
    const auto wave = testSound (256);
    const juce::MemoryBlock frame = floatBytes (wave);
    juce::MemoryBlock samples = frame; // two equal frames, appended from a separate block
    samples.append (frame.getData(), frame.getSize());
    // Upper-case ".WT" must still select the Surge reader.
    const auto file = folder.write ("pad.WT", surgeBytes (256, 2, 0, samples));

    const auto result = Zarv::readWavetableFile (file);
    EXPECT_EQ (result.error, "");
    EXPECT_EQ (result.name, "pad");
    EXPECT_EQ (result.description, "a Surge wavetable, 2 frames of 256");
    EXPECT_EQ (Zarv::frameCount (result.table), 2);
}

struct ErrorCase
{
    const char* label;
    const char* fileName;
    // A null function means no file is written at all.
    juce::MemoryBlock (*bytes)();
    const char* error;
};

juce::MemoryBlock validWav()
{
    WavFixture wav;
    wav.samples = testSound (256);
    return wavBytes (wav);
}

juce::MemoryBlock sevenSamples()
{
    WavFixture wav;
    wav.samples = testSound (7);
    return wavBytes (wav);
}

juce::MemoryBlock textBytes()
{
    // 43 is the text's length without its terminator.
    return juce::MemoryBlock ("this is not a sound at all, just some words", 43);
}

// The short Surge file is 11 bytes, one less than the 12-byte header surgeBytes writes. WAV bytes
// under ".wt" still go to the Surge reader and fail on the magic. A wave length of 1, 0 waves, a
// length of -4, data one byte short, and 16-bit data needing 4 × 2 × 2 = 16 bytes but given 12 are
// all "incomplete". A complete wave of 70000 samples gets the read error instead.
const ErrorCase kErrorCases[] = {
    {"shortSurge", "short.wt", [] { return juce::MemoryBlock ("vawt\0\1\0\0\1\0\0", 11); },
     "could not read the file"},
    {"missingSurge", nullptr, nullptr, "could not read the file"},
    {"noMagic", "riff.wt", validWav, "not a Surge wavetable"},
    {"waveOfOne", "one.wt",
     [] {
         return surgeBytes (1, 4, 0, floatBytes ({1, 2, 3, 4}));
     },
     "the Surge wavetable is incomplete"},
    {"noWaves", "none.wt",
     [] {
         return surgeBytes (2, 0, 0, floatBytes ({1, 2}));
     },
     "the Surge wavetable is incomplete"},
    {"negative", "negative.wt",
     [] {
         return surgeBytes (-4, 1, 0, floatBytes ({1, 2}));
     },
     "the Surge wavetable is incomplete"},
    {"oneByteShort", "short-data.wt",
     []
     {
         auto bytes = surgeBytes (4, 2, 0, floatBytes ({1, 2, 3, 4, 5, 6, 7, 8}));
         bytes.setSize (bytes.getSize() - 1);
         return bytes;
     },
     "the Surge wavetable is incomplete"},
    {"int16Short", "short16.wt",
     [] {
         return surgeBytes (4, 2, Zarv::kSurgeInt16Flag, floatBytes ({1, 2, 3}));
     },
     "the Surge wavetable is incomplete"},
    // 2^30 samples of 4 waves: in 32 bits the size wraps to 0 and the file would look complete.
    {"wrappingSize", "wrap.wt", [] { return surgeBytes (1 << 30, 4, 0, floatBytes ({1})); },
     "the Surge wavetable is incomplete"},
    {"hugeWave", "huge.wt",
     [] { return surgeBytes (70000, 1, 0, floatBytes (std::vector<float> (70000, 0.5f))); },
     "could not read the file"},
    {"garbageWav", "garbage.wav", textBytes, "not a sound file Zarv can read"},
    {"garbageAiff", "garbage.aiff", textBytes, "not a sound file Zarv can read"},
    {"garbageFlac", "garbage.flac", textBytes, "not a sound file Zarv can read"},
    {"garbageOgg", "garbage.ogg", textBytes, "not a sound file Zarv can read"},
    {"waveExtension", "pad.wave", validWav, "not a sound file Zarv can read"},
    {"unknownExtension", "pad.txt", validWav, "not a sound file Zarv can read"},
    {"sevenSamples", "seven.wav", sevenSamples, "the file is empty"},
};

class ReadErrors : public testing::TestWithParam<ErrorCase>
{
};

TEST_P (ReadErrors, SayWhyNothingWasRead)
{
    const auto& c = GetParam();
    TempFolder folder;
    // The missing case uses a ".wt" name so the Surge reader reports it.
    const auto file = c.bytes != nullptr ? folder.write (c.fileName, c.bytes()) : folder.file ("missing.wt");

    const auto result = Zarv::readWavetableFile (file);
    EXPECT_EQ (result.error, c.error);
    EXPECT_TRUE (result.table.empty());
    // The name comes from the file name even when nothing is read.
    EXPECT_EQ (result.name, file.getFileNameWithoutExtension());
}

INSTANTIATE_TEST_SUITE_P (WavetableFile, ReadErrors, testing::ValuesIn (kErrorCases),
                          [] (const auto& info) { return std::string (info.param.label); });

TEST (WavetableFile, MissingSoundFileIsNotASound)
{
    TempFolder folder;
    // A missing ".wt" gives "could not read the file" instead (missingSurge above).
    EXPECT_EQ (Zarv::readWavetableFile (folder.file ("missing.wav")).error, "not a sound file Zarv can read");
}

struct ClmCase
{
    const char* label;
    std::string bytes;
    int frameSize;
};

std::string chunk (const std::string& text)
{
    // The four bytes after the id fill the size field, and the text follows at once.
    return std::string ("clm ") + std::string (4, '\x7f') + text;
}

// A 12-byte chunk gives 0 while a 13-byte one gives its number, and -16 comes back unchecked. A
// zero byte ends the digits. The marker and digits must lie in the chunk's first 32 text bytes,
// and a marker outside any "clm " chunk is ignored. Only the first 65536 file bytes are scanned: a
// chunk at 65522 has its digits at 65533 to 65535, so "2048" is read as 204.
const ClmCase kClmCases[] = {
    {"atStart", chunk ("<!>2048 01000000 wavetable"), 2048},
    {"afterOtherBytes", "RIFF....WAVEfmt " + chunk ("<!>256"), 256},
    {"twelveBytes", chunk ("<!>9"), 0},
    {"thirteenBytes", chunk ("<!>12"), 12},
    {"negative", chunk ("<!>-16"), -16},
    {"zeroByteEndsText",
     chunk (std::string ("<!>20\0"
                         "48",
                         7)),
     20},
    {"markerPastThirtyTwoBytes", chunk (std::string (30, ' ') + "<!>2048"), 0},
    {"digitsPastThirtyTwoBytes", chunk (std::string (29, ' ') + "<!>2048"), 0},
    {"noMarkerThenMarker", chunk ("no marker in the first thirty-two bytes of this text") + chunk ("<!>1024"),
     1024},
    {"noChunk", std::string (100, 'x') + "<!>2048", 0},
    {"beyondScannedStart", std::string (65536, '\0') + chunk ("<!>2048"), 0},
    {"cutByScannedStart", std::string (65536 - 14, '\0') + chunk ("<!>2048"), 204},
};

class ClmChunks : public testing::TestWithParam<ClmCase>
{
};

TEST_P (ClmChunks, NameTheFrameSize)
{
    const auto& c = GetParam();
    TempFolder folder;
    // Raw bytes with no RIFF header; the atStart case shows none is needed.
    const auto file = folder.write ("tagged.wav", juce::MemoryBlock (c.bytes.data(), c.bytes.size()));
    EXPECT_EQ (Zarv::readClmFrameSize (file), c.frameSize);
}

INSTANTIATE_TEST_SUITE_P (WavetableFile, ClmChunks, testing::ValuesIn (kClmCases),
                          [] (const auto& info) { return std::string (info.param.label); });

TEST (WavetableFile, ClmFrameSizeOfAMissingFileIsZero)
{
    TempFolder folder;
    // A missing file reads as no clm size, 0, and not as an error.
    EXPECT_EQ (Zarv::readClmFrameSize (folder.file ("missing.wav")), 0);
}

TEST (WavetableFile, AcceptsDroppedFilesByExtension)
{
    // The match ignores case and takes only the last extension, so "a.wav.txt" and the bare name
    // "wav" are refused. ".ogg" is refused here although readWavetableFile decodes Ogg files.
    const std::pair<const char*, bool> cases[] = {
        {"a.wav", true},  {"a.WAVE", true}, {"a.aif", true},      {"a.AIFF", true},
        {"a.flac", true}, {"a.wt", true},   {"a.ogg", false},     {"a.mp3", false},
        {"a.bwf", false}, {"wav", false},   {"a.wav.txt", false},
    };
    // Only names are checked, so none of these files need exist.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (const auto& [name, accepted] : cases)
        EXPECT_EQ (Zarv::isWavetableFile (folder.getChildFile (name)), accepted) << name;
}

TEST (WavetableFile, LoadStatusTexts)
{
    Zarv::WavetableImport loaded;
    // Sixty-four frames of silence, enough to count as a loaded table.
    loaded.table.assign (64 * Zarv::kFrameFloats, 0.0f);
    loaded.description = "a wavetable, 64 frames of 2048 (from its clm tag)";
    Zarv::WavetableImport failed;
    failed.error = "the file is empty";
    Zarv::WavetableImport emptyTable;

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pad.wav");
    // Index 0 is labelled "Osc R" and index 2 "Osc B".
    EXPECT_EQ (Zarv::loadStatusText (file, 0, loaded),
               "Osc R: loaded pad.wav as a wavetable, 64 frames of 2048 (from its clm tag)");
    EXPECT_EQ (Zarv::loadStatusText (file, 2, loaded).substring (0, 6), "Osc B:");
    EXPECT_EQ (Zarv::loadStatusText (file, 1, failed), "Could not load pad.wav: the file is empty");
    // An import with neither table nor error is still reported as a failure with an empty reason,
    // so a non-empty table is what counts as loaded.
    EXPECT_EQ (Zarv::loadStatusText (file, 1, emptyTable), "Could not load pad.wav: ");
}

} // namespace
