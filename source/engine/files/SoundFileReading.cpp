#include "engine/files/SoundFileReading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Zarv
{
namespace
{
constexpr int kBlockSamples = 4096;

// The framework's first matching format that returns a reader, in its registration order.
std::unique_ptr<juce::AudioFormatReader> createReader (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

// Uncompressed formats store every sample; their headers may claim any length, so the file's
// size bounds what can really be in it. Compressed formats can hold far more samples than bytes.
bool storesEverySample (const juce::AudioFormatReader& reader)
{
    const auto& format = reader.getFormatName();
    return format == juce::WavAudioFormat().getFormatName() ||
           format == juce::AiffAudioFormat().getFormatName();
}

// What the chunk list of a WAV or AIFF file says, read before the framework's reader sees it.
struct ChunkSurvey
{
    // The framework's WAV and AIFF readers allocate a metadata chunk's declared size before reading
    // it: a few bytes of file can ask for 4 GiB. Every chunk but the samples must fit in the file.
    bool chunksFit = true;
    // Where the first sample chunk's samples begin; what the file holds after it bounds how many
    // samples there really are, whatever the header claims. Unset for other formats.
    std::optional<std::int64_t> samplesStart;
};

ChunkSurvey surveyChunks (const juce::File& file)
{
    ChunkSurvey survey;
    juce::FileInputStream stream (file);
    if (!stream.openedOk())
        return survey; // no reader will open it either
    juce::BufferedInputStream in (stream, 4096);

    char id[4] = {};
    in.read (id, 4);
    const bool littleEndian = std::memcmp (id, "RIFF", 4) == 0 || std::memcmp (id, "RF64", 4) == 0;
    if (!littleEndian && std::memcmp (id, "FORM", 4) != 0)
        return survey;

    const std::int64_t fileBytes = stream.getTotalLength();
    const auto readLength = [&in, littleEndian]
    { return std::uint32_t (littleEndian ? in.readInt() : in.readIntBigEndian()); };
    const std::int64_t declaredEnd = 8 + std::int64_t (readLength());
    const std::int64_t end = std::memcmp (id, "RIFF", 4) == 0 || !littleEndian
                                 ? std::min (declaredEnd, fileBytes)
                                 : fileBytes; // RF64 keeps its sizes elsewhere
    std::int64_t samplesStart = fileBytes;    // no sample chunk: no samples
    std::int64_t position = 12;
    while (position + 8 <= end)
    {
        in.setPosition (position);
        in.read (id, 4);
        const std::int64_t length = readLength();
        position += 8;
        const bool samples = std::memcmp (id, littleEndian ? "data" : "SSND", 4) == 0;
        if (samples)
        {
            // An AIFF sample chunk begins with the offset of its first sample and a block size.
            const std::int64_t start = littleEndian ? position : position + 8 + std::int32_t (readLength());
            samplesStart = std::min (samplesStart, std::clamp<std::int64_t> (start, 0, fileBytes));
        }
        else if (length > fileBytes - position)
        {
            survey.chunksFit = false;
            return survey;
        }
        position += length + (length & 1);
    }
    survey.samplesStart = samplesStart;
    return survey;
}

// These readers decode 8, 16, 24 and 32 bits only. They accept headers with other sizes and then
// divide by a frame size of zero bytes, or loop forever on frames larger than their buffer.
bool hasReadableLayout (const juce::AudioFormatReader& reader)
{
    const int channels = int (reader.numChannels);
    if (channels < 1 || channels > kMaxSoundChannels)
        return false;
    if (!storesEverySample (reader))
        return true;
    const auto bits = reader.bitsPerSample;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

std::int64_t samplesToRead (const juce::AudioFormatReader& reader, const juce::File& file,
                            const ChunkSurvey& survey, std::int64_t maxSamples)
{
    std::int64_t n = std::clamp<std::int64_t> (reader.lengthInSamples, 0, maxSamples);
    if (storesEverySample (reader))
    {
        const std::int64_t bytesPerFrame = std::int64_t (reader.bitsPerSample / 8) * reader.numChannels;
        const std::int64_t sampleBytes = file.getSize() - survey.samplesStart.value_or (0);
        n = std::min<std::int64_t> (n, std::max<std::int64_t> (sampleBytes, 0) / bytesPerFrame);
    }
    return n;
}

} // namespace

std::optional<MonoSound> readMonoSound (const juce::File& file, std::int64_t maxSamples)
{
    const auto survey = surveyChunks (file);
    if (!survey.chunksFit)
        return std::nullopt;
    const auto reader = createReader (file);
    if (reader == nullptr || !hasReadableLayout (*reader))
        return std::nullopt;

    const int channels = int (reader->numChannels);
    const std::int64_t n = samplesToRead (*reader, file, survey, maxSamples);
    MonoSound sound;
    sound.sampleRate = reader->sampleRate;
    sound.samples.assign (size_t (n), 0.0f);

    juce::AudioBuffer<float> block (channels, kBlockSamples);
    const float share = float (channels);
    for (std::int64_t start = 0; start < n; start += kBlockSamples)
    {
        const int count = int (std::min<std::int64_t> (kBlockSamples, n - start));
        // Some readers leave samples they cannot decode untouched.
        block.clear();
        if (!reader->read (block.getArrayOfWritePointers(), channels, start, count))
            break;

        // Each channel's share is divided before it is added, channels in order.
        float* mono = sound.samples.data() + start;
        for (int c = 0; c < channels; ++c)
        {
            const float* x = block.getReadPointer (c);
            for (int i = 0; i < count; ++i)
                mono[i] += saneSample (x[i]) / share;
        }
    }
    return sound;
}

} // namespace Zarv
