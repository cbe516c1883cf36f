/*
 * Converts wavetables and per-frame noise amounts to and from byte blocks. The q16 path turns each
 * frame into a little-endian peak float followed by int16 samples scaled to that peak, packs the
 * frames back to back and compresses them with zlib. Decoding caps the compressed size, inflates
 * under a byte limit and checks every peak before rebuilding the floats. The legacy path reads raw
 * little-endian floats, and the noise path stores one byte per frame.
 */
#include "engine/state/TableCodec.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Zarv
{
namespace
{
constexpr float kInt16Scale = 32767.0f;
constexpr int kCompressionLevel = 9;
constexpr std::size_t kInflateChunk = 16384;

// Lowest byte first, so the stored layout is the same on any host byte order.
void writeUint32 (std::uint8_t* out, std::uint32_t value) noexcept
{
    for (int b = 0; b < 4; ++b)
        out[b] = std::uint8_t (value >> (8 * b));
}

std::uint32_t readUint32 (const std::uint8_t* in) noexcept
{
    return std::uint32_t (in[0]) | std::uint32_t (in[1]) << 8 | std::uint32_t (in[2]) << 16 |
           std::uint32_t (in[3]) << 24;
}

// The bits are moved with memcpy rather than a pointer cast, so no aliasing rule is broken.
float readFloat (const std::uint8_t* in) noexcept
{
    const auto bits = readUint32 (in);
    float value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

void writeFloat (std::uint8_t* out, float value) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    writeUint32 (out, bits);
}

float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// Each frame takes kQ16FrameBytes at out. Example: with peak 0.5, a sample of 0.25 gives 0.25 /
// 0.5 * 32767 = 16383.5, which nearbyint rounds to 16384 and stores as bytes 0x00, 0x40; a sample
// of -0.5 gives -32767, stored as 0x01, 0x80.
void encodeFrame (const float* frame, std::uint8_t* out) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < kFrameFloats; ++i)
        peak = std::max (peak, std::abs (finiteOrZero (frame[i])));
    writeFloat (out, peak);

    for (int i = 0; i < kFrameFloats; ++i)
    {
        float scaled = 0.0f;
        // A frame that is all zeros or all non-finite keeps peak 0 and writes zero samples, so
        // nothing is divided by zero.
        if (peak > 0.0f)
            scaled = std::clamp (std::nearbyint (finiteOrZero (frame[i]) / peak * kInt16Scale), -kInt16Scale,
                                 kInt16Scale);
        const auto value = std::uint16_t (std::int16_t (scaled));
        out[4 + 2 * i] = std::uint8_t (value & 0xff);
        out[5 + 2 * i] = std::uint8_t (value >> 8);
    }
}

// The whole zlib stream inflated, or nothing when it is damaged, ends early or gives more than
// maxBytes: a short stream can otherwise expand to any size.
std::optional<std::vector<std::uint8_t>> inflateBounded (const juce::MemoryBlock& compressed,
                                                         std::size_t maxBytes)
{
    // The zeroed z_stream leaves zalloc, zfree and opaque null, which makes zlib use its default
    // allocators.
    z_stream stream{};
    if (inflateInit (&stream) != Z_OK)
        return std::nullopt;

    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> chunk (kInflateChunk);
    stream.next_in = static_cast<Bytef*> (const_cast<void*> (compressed.getData())); // zlib never writes it
    stream.avail_in = uInt (compressed.getSize());

    int result = Z_OK;
    // Each round refills the whole chunk; Z_STREAM_END or any error ends the loop.
    while (result == Z_OK)
    {
        stream.next_out = chunk.data();
        stream.avail_out = uInt (chunk.size());
        result = inflate (&stream, Z_NO_FLUSH);
        const auto produced = chunk.size() - stream.avail_out;
        // The limit is checked before appending, so out never grows past maxBytes; Z_MEM_ERROR is
        // not Z_STREAM_END, so the result below is refused.
        if (out.size() + produced > maxBytes)
        {
            result = Z_MEM_ERROR;
            break;
        }
        out.insert (out.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t (produced));
    }
    // Frees zlib's state on every path once inflateInit has succeeded.
    inflateEnd (&stream);

    // Z_BUF_ERROR here means the input ended before the stream did.
    if (result != Z_STREAM_END)
        return std::nullopt;
    return out;
}

} // namespace

juce::MemoryBlock encodeTableQ16 (const Wavetable& table)
{
    // Frames past kMaxFrames are dropped, so the inflated size never exceeds kMaxQ16InflatedBytes,
    // the limit decodeTableQ16 accepts.
    const int frames = std::min (frameCount (table), kMaxFrames);
    std::vector<std::uint8_t> raw (std::size_t (frames) * kQ16FrameBytes);
    for (int f = 0; f < frames; ++f)
        encodeFrame (table.data() + std::size_t (f) * kFrameFloats,
                     raw.data() + std::size_t (f) * kQ16FrameBytes);

    // compressBound gives the worst-case output size. compress2 lowers capacity to the real
    // length, which setSize then applies.
    auto capacity = compressBound (uLong (raw.size()));
    juce::MemoryBlock compressed (capacity);
    if (compress2 (static_cast<Bytef*> (compressed.getData()), &capacity, raw.data(), uLong (raw.size()),
                   kCompressionLevel) != Z_OK)
        return {};
    compressed.setSize (capacity);
    return compressed;
}

std::optional<Wavetable> decodeTableQ16 (const juce::MemoryBlock& compressed)
{
    // The size is checked before inflating, and this also keeps the uInt cast of the size in
    // inflateBounded in range.
    if (compressed.getSize() > kMaxQ16CompressedBytes)
        return std::nullopt;
    const auto raw = inflateBounded (compressed, kMaxQ16InflatedBytes);
    if (!raw)
        return std::nullopt;

    // Trailing bytes of a partial frame are dropped by the division: 2 * 1028 + 100 bytes give 2
    // frames.
    const auto frames = raw->size() / kQ16FrameBytes;
    if (frames < 1)
        return std::nullopt;

    Wavetable table (frames * kFrameFloats);
    for (std::size_t f = 0; f < frames; ++f)
    {
        const auto* in = raw->data() + f * kQ16FrameBytes;
        const float peak = readFloat (in);
        // The int16 samples are always finite, so the peak is the only value that can make the
        // table non-finite.
        if (!std::isfinite (peak))
            return std::nullopt;
        for (int i = 0; i < kFrameFloats; ++i)
        {
            // Rebuilds the little-endian pair and reinterprets it as signed: 0x01, 0x80 gives
            // 0x8001, which is -32767, and that decodes to -peak.
            const auto value = std::int16_t (std::uint16_t (in[4 + 2 * i] | in[5 + 2 * i] << 8));
            table[f * kFrameFloats + std::size_t (i)] = float (value) / kInt16Scale * peak;
        }
    }
    return table;
}

std::optional<Wavetable> decodeLegacyTable (const juce::MemoryBlock& bytes)
{
    const auto size = bytes.getSize();
    // Only whole frames of kLegacyFrameBytes are accepted; an empty block is refused.
    if (size == 0 || size % kLegacyFrameBytes != 0 || size > kMaxLegacyBytes)
        return std::nullopt;

    const auto* in = static_cast<const std::uint8_t*> (bytes.getData());
    // One float per four bytes.
    Wavetable table (size / 4);
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        table[i] = readFloat (in + 4 * i);
        if (!std::isfinite (table[i]))
            return std::nullopt;
    }
    return table;
}

juce::MemoryBlock encodeFrameNoise (const std::vector<float>& amounts)
{
    juce::MemoryBlock bytes (amounts.size());
    auto* out = static_cast<std::uint8_t*> (bytes.getData());
    for (std::size_t i = 0; i < amounts.size(); ++i)
    {
        // std::clamp returns NaN unchanged, so NaN is replaced before it reaches the byte
        // conversion. Example: 0.5 gives 127.5, which rounds to 128.
        const float amount = std::isnan (amounts[i]) ? 0.0f : std::clamp (amounts[i], 0.0f, 1.0f);
        out[i] = std::uint8_t (std::nearbyint (amount * 255.0f));
    }
    return bytes;
}

// Accepts a block of any size, giving one amount per byte; an empty block gives an empty vector.
// Byte 128 reads back as about 0.502.
std::vector<float> decodeFrameNoise (const juce::MemoryBlock& bytes)
{
    const auto* in = static_cast<const std::uint8_t*> (bytes.getData());
    std::vector<float> amounts (bytes.getSize());
    for (std::size_t i = 0; i < amounts.size(); ++i)
        amounts[i] = float (in[i]) / 255.0f;
    return amounts;
}

} // namespace Zarv
