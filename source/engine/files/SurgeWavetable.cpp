/*
 * Reads a ".wt" wavetable: readSurgeWavetable checks the file size and the 12-byte header ("vawt",
 * a 32-bit wave length at byte 4, a 16-bit wave count at byte 8, 16-bit flags at byte 10), bounds
 * the declared sample count, reads exactly those bytes and decodes them with decodeSurgeSamples.
 * The samples then go to the frame analysis with the wave length as the frame size. Every failure
 * returns a result with only an error set.
 */
#include "engine/files/SurgeWavetable.h"

#include "engine/files/SoundFileReading.h"
#include "engine/transform/FrameAnalysis.h"

#include <algorithm>
#include <cstring>

namespace Zarv
{
namespace
{
constexpr int kHeaderBytes = 12;
constexpr int kMinWaveLength = 2;
// Far beyond any real table: a header cannot make the reader take more than these.
constexpr std::int32_t kMaxWaveLength = 1 << 16;
constexpr std::int64_t kMaxSamples = std::int64_t (1) << 23;
constexpr std::int64_t kMaxFileBytes = std::int64_t (256) << 20;

const char* const kCouldNotRead = "could not read the file";
const char* const kNotSurge = "not a Surge wavetable";
const char* const kIncomplete = "the Surge wavetable is incomplete";

WavetableImport failure (const char* error)
{
    WavetableImport result;
    result.error = error;
    return result;
}

} // namespace

std::vector<float> decodeSurgeSamples (const std::uint8_t* data, std::int64_t count, std::uint16_t flags)
{
    std::vector<float> samples (size_t (count), 0.0f);
    if ((flags & kSurgeInt16Flag) != 0)
    {
        // Example: the short 16384 becomes 0.5 with the full-range flag and 1.0 without it; the
        // most negative short gives at most -2.0, so these values are not clamped.
        const float scale = (flags & kSurgeFullRangeFlag) != 0 ? 32768.0f : 16384.0f;
        for (std::int64_t i = 0; i < count; ++i)
            samples[size_t (i)] =
                float (std::int16_t (juce::ByteOrder::littleEndianShort (data + 2 * i))) / scale;
        return samples;
    }
    for (std::int64_t i = 0; i < count; ++i)
    {
        // Each float is a little-endian bit pattern copied into a float, so saneSample must turn
        // NaN or infinity into 0.
        const auto bits = juce::ByteOrder::littleEndianInt (data + 4 * i);
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        samples[size_t (i)] = saneSample (value);
    }
    return samples;
}

WavetableImport readSurgeWavetable (const juce::File& file)
{
    const std::int64_t fileBytes = file.getSize();
    if (fileBytes < kHeaderBytes || fileBytes > kMaxFileBytes)
        return failure (kCouldNotRead);

    juce::FileInputStream in (file);
    std::uint8_t header[kHeaderBytes] = {};
    if (!in.openedOk() || in.read (header, kHeaderBytes) != kHeaderBytes)
        return failure (kCouldNotRead);
    if (std::memcmp (header, "vawt", 4) != 0)
        return failure (kNotSurge);

    const auto waveLength = std::int32_t (juce::ByteOrder::littleEndianInt (header + 4));
    const auto waves = juce::ByteOrder::littleEndianShort (header + 8);
    const auto flags = juce::ByteOrder::littleEndianShort (header + 10);

    // In 64 bits: the 32-bit product of the header's numbers can wrap to a small size.
    const std::int64_t sampleCount = std::int64_t (waves) * std::int64_t (std::max (waveLength, 0));
    const std::int64_t sampleBytes = sampleCount * ((flags & kSurgeInt16Flag) != 0 ? 2 : 4);
    // Example: 256 waves of 2048 16-bit samples are 524288 samples and 1048576 bytes, so the file
    // needs at least 1048588 bytes. A negative wave length was counted as 0 above and fails here
    // as under 2.
    if (waveLength < kMinWaveLength || waves == 0 || fileBytes - kHeaderBytes < sampleBytes)
        return failure (kIncomplete);
    // Runs after the size check: a 256 MiB file of floats can still hold more than 2^23 samples,
    // and this rejects them.
    if (waveLength > kMaxWaveLength || sampleCount > kMaxSamples)
        return failure (kCouldNotRead);

    // Only the declared samples are read; whatever follows them is ignored.
    juce::MemoryBlock data;
    if (in.readIntoMemoryBlock (data, sampleBytes) != size_t (sampleBytes))
        return failure (kCouldNotRead);

    const auto samples =
        decodeSurgeSamples (static_cast<const std::uint8_t*> (data.getData()), sampleCount, flags);
    WavetableImport result;
    result.table = analyseFrames (samples, waveLength);
    result.description =
        "a Surge wavetable, " + juce::String (waves) + " frames of " + juce::String (waveLength);
    return result;
}

} // namespace Zarv
