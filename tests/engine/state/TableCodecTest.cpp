/*
 * Tests the wavetable codec. encodeTableQ16 compresses each frame as a float peak followed by one
 * int16 per value scaled to that peak. decodeTableQ16 inflates such a stream and returns whole
 * frames or nothing. decodeLegacyTable reads raw float frames under the same frame-count and
 * finiteness rules. encodeFrameNoise and decodeFrameNoise store one byte per amount.
 */
#include "engine/state/TableCodec.h"
#include "engine/processor/StateTestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Zarv::StateTest;

namespace
{
// Inflates the encoder's output so the tests can look at the raw frame bytes.
std::vector<std::uint8_t> inflatedOf (const juce::MemoryBlock& compressed)
{
    // With false the stream reads the block in place, which is fine because the block outlives it
    // here.
    juce::MemoryInputStream in (compressed, false);
    juce::GZIPDecompressorInputStream inflater (in);
    juce::MemoryBlock out;
    inflater.readIntoMemoryBlock (out);
    return bytesOf (out);
}

std::int16_t int16At (const std::vector<std::uint8_t>& raw, std::size_t at)
{
    // Reads a little-endian int16 (the low byte, then the high byte shifted up) and takes it as
    // signed: bytes 0x01 0x80 give 0x8001, which is -32767.
    return std::int16_t (std::uint16_t (raw[at] | raw[at + 1] << 8));
}
} // namespace

TEST (TableCodec, Q16KeepsEveryValueWithinOneStepOfItsFramePeak)
{
    const auto table = customTable (5, 1234);
    const auto decoded = Zarv::decodeTableQ16 (Zarv::encodeTableQ16 (table));
    ASSERT_TRUE (decoded.has_value());
    ASSERT_EQ (decoded->size(), table.size());
    for (int f = 0; f < 5; ++f)
    {
        const auto begin = table.begin() + f * Zarv::kFrameFloats;
        const float peak =
            std::abs (*std::max_element (begin, begin + Zarv::kFrameFloats,
                                         [] (float a, float b) { return std::abs (a) < std::abs (b); }));
        for (int i = 0; i < Zarv::kFrameFloats; ++i)
        {
            const auto at = std::size_t (f * Zarv::kFrameFloats + i);
            // One step is the frame peak divided by 32767, since each value is stored as its ratio
            // to the peak times 32767, rounded.
            ASSERT_NEAR ((*decoded)[at], table[at], peak / 32767.0f);
        }
    }
}

TEST (TableCodec, Q16StreamIsPeakThenScaledInt16PerFrame)
{
    Zarv::Wavetable table (2 * Zarv::kFrameFloats, 0.0f);
    table[0] = -0.5f;
    table[1] = 0.25f;
    table[2] = 0.5f * (0.5f / 32767.0f); // exactly half a step: ties go to even (0)
    table[3] = 1.5f * (0.5f / 32767.0f); // one and a half steps: to even (2)
    const auto raw = inflatedOf (Zarv::encodeTableQ16 (table));
    // Two frames in gives exactly two frames of bytes out, with nothing else in the stream.
    ASSERT_EQ (raw.size(), 2 * Zarv::kQ16FrameBytes);

    float peak;
    // The peak is copied out with memcpy because the bytes carry no float alignment, and it is
    // read in the machine's own byte order.
    std::memcpy (&peak, raw.data(), 4);
    EXPECT_EQ (peak, 0.5f);
    // -0.5 over the peak 0.5 gives -1, scaled to -32767, so the scale is symmetric and -32768 is
    // not used.
    EXPECT_EQ (int16At (raw, 4), -32767);
    EXPECT_EQ (int16At (raw, 6), 16384); // 16383.5 to even
    EXPECT_EQ (int16At (raw, 8), 0);
    EXPECT_EQ (int16At (raw, 10), 2);

    // A silent frame: peak 0 and all values 0.
    const auto* second = raw.data() + Zarv::kQ16FrameBytes;
    EXPECT_TRUE (std::all_of (second, second + Zarv::kQ16FrameBytes, [] (std::uint8_t b) { return b == 0; }));
}

TEST (TableCodec, ValuesThatAreNotNumbersAreWrittenAsZero)
{
    Zarv::Wavetable table (Zarv::kFrameFloats, 0.25f);
    table[0] = std::numeric_limits<float>::quiet_NaN();
    table[1] = std::numeric_limits<float>::infinity();
    table[2] = -std::numeric_limits<float>::infinity();
    const auto decoded = Zarv::decodeTableQ16 (Zarv::encodeTableQ16 (table));
    ASSERT_TRUE (decoded.has_value());
    EXPECT_EQ ((*decoded)[0], 0.0f);
    EXPECT_EQ ((*decoded)[1], 0.0f);
    EXPECT_EQ ((*decoded)[2], 0.0f);
    // 0.25 is the peak of its frame, so it is stored as 32767 and decodes back exactly.
    EXPECT_EQ ((*decoded)[3], 0.25f);
}

TEST (TableCodec, EncodesAtMost256WholeFrames)
{
    // 300 whole frames plus 100 more floats: the partial frame and every frame past 256 are
    // dropped.
    Zarv::Wavetable table (300 * Zarv::kFrameFloats + 100, 0.5f);
    const auto decoded = Zarv::decodeTableQ16 (Zarv::encodeTableQ16 (table));
    ASSERT_TRUE (decoded.has_value());
    EXPECT_EQ (Zarv::frameCount (*decoded), 256);
}

TEST (TableCodec, Q16StreamsThatFallBack)
{
    const auto valid = zlibOf (q16Frames (2 * Zarv::kQ16FrameBytes, 1.0f));
    auto truncated = valid;
    truncated.resize (valid.size() - 1);
    auto corrupt = valid;
    // Flipping a byte in the middle spoils the compressed data.
    corrupt[valid.size() / 2] ^= 0xff;
    auto trailing = valid;
    trailing.push_back (0x42);

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int frames; // 0: nothing
    };
    // Each case names a stream and the frames expected from it. One byte more than
    // kMaxQ16InflatedBytes fails, so that limit sits exactly at 256 frames, and the
    // 50-million-byte run of zeros lies far beyond it.
    const Case cases[]{
        {"valid", valid, 2},
        {"bytes after the stream", trailing, 2},
        {"truncated", truncated, 0},
        {"corrupt", corrupt, 0},
        {"empty", {}, 0},
        {"raw frames without zlib", q16Frames (Zarv::kQ16FrameBytes, 1.0f), 0},
        {"too short for a frame", zlibOf (q16Frames (Zarv::kQ16FrameBytes - 1, 1.0f)), 0},
        {"NaN peak", zlibOf (q16Frames (Zarv::kQ16FrameBytes, std::numeric_limits<float>::quiet_NaN())), 0},
        {"256 frames", zlibOf (q16Frames (Zarv::kMaxQ16InflatedBytes, 1.0f)), 256},
        {"one byte more", zlibOf (q16Frames (Zarv::kMaxQ16InflatedBytes + 1, 1.0f)), 0},
        {"a bomb of zeros", zlibOf (std::vector<std::uint8_t> (50'000'000)), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto decoded = Zarv::decodeTableQ16 (juce::MemoryBlock (c.bytes.data(), c.bytes.size()));
        // A stream either decodes to whole frames or to nothing at all.
        EXPECT_EQ (decoded.has_value(), c.frames > 0);
        if (decoded)
        {
            EXPECT_EQ (Zarv::frameCount (*decoded), c.frames);
        }
    }
}

TEST (TableCodec, LegacyTablesOfWholeFiniteFramesOnly)
{
    // Builds a block of count floats, four bytes each, all set to value.
    const auto floats = [] (std::size_t count, float value)
    {
        std::vector<float> v (count, value);
        return juce::MemoryBlock (v.data(), v.size() * 4);
    };
    auto withNaN = floats (Zarv::kFrameFloats, 0.5f);
    // One NaN inside an otherwise valid frame is enough to refuse the table.
    static_cast<float*> (withNaN.getData())[10] = std::numeric_limits<float>::quiet_NaN();

    // Legacy tables must hold from 1 to 256 whole frames of finite floats; an extra float, an
    // empty block or 257 frames give nothing.
    const std::pair<juce::MemoryBlock, int> cases[]{
        {floats (Zarv::kFrameFloats, 0.5f), 1},
        {floats (256 * Zarv::kFrameFloats, 0.5f), 256},
        {floats (257 * Zarv::kFrameFloats, 0.5f), 0},
        {floats (Zarv::kFrameFloats + 1, 0.5f), 0},
        {juce::MemoryBlock(), 0},
        {withNaN, 0},
        {floats (Zarv::kFrameFloats, std::numeric_limits<float>::infinity()), 0},
    };
    for (const auto& [bytes, frames] : cases)
    {
        SCOPED_TRACE (bytes.getSize());
        const auto decoded = Zarv::decodeLegacyTable (bytes);
        EXPECT_EQ (decoded.has_value(), frames > 0);
        if (decoded)
        {
            EXPECT_EQ (Zarv::frameCount (*decoded), frames);
            // Legacy floats are taken as they are, so 0.5 stays 0.5.
            EXPECT_EQ ((*decoded)[0], 0.5f);
        }
    }
}

TEST (TableCodec, NoiseBytes)
{
    const std::vector<float> amounts{
        0.0f, 0.5f, 1.0f, -1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 1.5f / 255.0f};
    const auto bytes = bytesOf (Zarv::encodeFrameNoise (amounts));
    // Amounts are clamped to 0..1, scaled by 255 and rounded, and NaN gives 0: 0.5 gives 127.5,
    // stored as 128, and 1.5/255 gives 1.5, stored as 2.
    EXPECT_EQ (bytes, (std::vector<std::uint8_t>{0, 128, 255, 0, 255, 0, 2}));

    const auto decoded = Zarv::decodeFrameNoise (Zarv::encodeFrameNoise ({0.5f}));
    ASSERT_EQ (decoded.size(), 1u);
    // The byte 128 decodes as 128/255, about 0.50196, not 0.5.
    EXPECT_NEAR (decoded[0], 0.50196f, 1e-5f);
}
