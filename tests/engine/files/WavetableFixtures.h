// Small sound and wavetable files written by the tests themselves, in a folder that goes away.
#pragma once

#include "support/TempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace ZarvTest
{
// n samples of a sine with the given period in samples.
inline std::vector<float> sineWave (int n, double period, float level = 0.8f)
{
    std::vector<float> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[size_t (i)] = level * float (std::sin (2.0 * M_PI * double (i) / period));
    return x;
}

// A chunk whose header may claim more bytes than it holds.
struct RawChunk
{
    std::string id;
    std::string content;
    std::int64_t declaredBytes = -1; // the content's size when negative
};

// A WAV file built byte by byte, so headers can say what the tests want them to say.
struct WavFixture
{
    std::vector<float> samples; // interleaved when there are several channels
    int channels = 1;
    std::uint32_t sampleRate = 44100;
    bool float32 = true;                 // else 16-bit PCM
    std::vector<std::string> clmTexts;   // one "clm " chunk each, before the data
    std::int64_t declaredDataBytes = -1; // the real size when negative
    std::int64_t declaredChannels = -1;  // the real count when negative
    int declaredBits = -1;               // the real size when negative
    std::vector<RawChunk> extraChunks;   // after the "clm " chunks, before the data
};

inline void appendChunk (juce::MemoryOutputStream& out, const char* id, const void* data, size_t size)
{
    out.write (id, 4);
    out.writeInt (int (size));
    out.write (data, size);
    if (size % 2 != 0)
        out.writeByte (0);
}

inline juce::MemoryBlock wavBytes (const WavFixture& w)
{
    const int bytesPerSample = w.float32 ? 4 : 2;
    const int channels = w.declaredChannels >= 0 ? int (w.declaredChannels) : w.channels;

    juce::MemoryOutputStream fmt;
    fmt.writeShort (w.float32 ? 3 : 1);
    fmt.writeShort (short (channels));
    fmt.writeInt (int (w.sampleRate));
    fmt.writeInt (int (w.sampleRate * std::uint32_t (bytesPerSample * channels)));
    fmt.writeShort (short (bytesPerSample * channels));
    fmt.writeShort (short (w.declaredBits >= 0 ? w.declaredBits : 8 * bytesPerSample));

    juce::MemoryOutputStream data;
    for (const float s : w.samples)
    {
        if (w.float32)
            data.writeFloat (s);
        else
            data.writeShort (short (juce::jlimit (-32768, 32767, int (std::lround (s * 32768.0f)))));
    }

    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);
    appendChunk (body, "fmt ", fmt.getData(), fmt.getDataSize());
    for (const auto& text : w.clmTexts)
        appendChunk (body, "clm ", text.data(), text.size());
    for (const auto& chunk : w.extraChunks)
    {
        body.write (chunk.id.data(), 4);
        body.writeInt (
            int (chunk.declaredBytes >= 0 ? chunk.declaredBytes : std::int64_t (chunk.content.size())));
        body.write (chunk.content.data(), chunk.content.size());
    }
    body.write ("data", 4);
    body.writeInt (int (w.declaredDataBytes >= 0 ? w.declaredDataBytes : std::int64_t (data.getDataSize())));
    body.write (data.getData(), data.getDataSize());

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (int (body.getDataSize()));
    out.write (body.getData(), body.getDataSize());
    return out.getMemoryBlock();
}

// An AIFF file of big-endian 16-bit samples at 44100 Hz whose header says what the test wants.
inline juce::MemoryBlock aiffBytes (int channels, std::uint32_t frames, int bits,
                                    const std::vector<float>& samples, const RawChunk& extra = {})
{
    juce::MemoryOutputStream body;
    body.write ("AIFFCOMM", 8);
    body.writeIntBigEndian (18);
    body.writeShortBigEndian (short (channels));
    body.writeIntBigEndian (int (frames));
    body.writeShortBigEndian (short (bits));
    const std::uint8_t rate44100[10] = {0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0};
    body.write (rate44100, sizeof (rate44100));
    if (!extra.id.empty())
    {
        body.write (extra.id.data(), 4);
        body.writeIntBigEndian (
            int (extra.declaredBytes >= 0 ? extra.declaredBytes : std::int64_t (extra.content.size())));
        body.write (extra.content.data(), extra.content.size());
    }
    body.write ("SSND", 4);
    body.writeIntBigEndian (int (8 + 2 * samples.size()));
    body.writeIntBigEndian (0); // offset
    body.writeIntBigEndian (0); // block size
    for (const float s : samples)
        body.writeShortBigEndian (short (std::lround (s * 32767.0f)));

    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian (int (body.getDataSize()));
    out.write (body.getData(), body.getDataSize());
    return out.getMemoryBlock();
}

// A Surge ".wt" file: the header as given, then the sample bytes.
inline juce::MemoryBlock surgeBytes (std::int32_t waveLength, std::uint16_t waves, std::uint16_t flags,
                                     const juce::MemoryBlock& sampleBytes, const char* magic = "vawt")
{
    juce::MemoryOutputStream out;
    out.write (magic, 4);
    out.writeInt (waveLength);
    out.writeShort (short (waves));
    out.writeShort (short (flags));
    out.write (sampleBytes.getData(), sampleBytes.getSize());
    return out.getMemoryBlock();
}

inline juce::MemoryBlock floatBytes (const std::vector<float>& samples)
{
    juce::MemoryOutputStream out;
    for (const float s : samples)
        out.writeFloat (s);
    return out.getMemoryBlock();
}

// A mono file written by one of the framework's own writers.
inline bool writeWithFormat (juce::AudioFormat& format, const juce::File& file,
                             const std::vector<float>& samples, double sampleRate, int bits, int quality = 0)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, 1, bits, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    const float* channel = samples.data();
    return writer->writeFromFloatArrays (&channel, 1, int (samples.size()));
}

inline bool allFinite (const std::vector<float>& values)
{
    for (const float v : values)
        if (!std::isfinite (v))
            return false;
    return true;
}

} // namespace ZarvTest
