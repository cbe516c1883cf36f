#include "engine/SoundFileReading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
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
                            std::int64_t maxSamples)
{
    std::int64_t n = std::clamp<std::int64_t> (reader.lengthInSamples, 0, maxSamples);
    if (storesEverySample (reader))
    {
        const std::int64_t bytesPerFrame = std::int64_t (reader.bitsPerSample / 8) * reader.numChannels;
        n = std::min<std::int64_t> (n, file.getSize() / bytesPerFrame);
    }
    return n;
}

} // namespace

std::optional<MonoSound> readMonoSound (const juce::File& file, std::int64_t maxSamples)
{
    const auto reader = createReader (file);
    if (reader == nullptr || !hasReadableLayout (*reader))
        return std::nullopt;

    const int channels = int (reader->numChannels);
    const std::int64_t n = samplesToRead (*reader, file, maxSamples);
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
