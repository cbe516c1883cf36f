// The static image and codec libraries of the Windows build, exercised through the framework.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
// 9600 samples at 48 kHz is 0.2 seconds of audio.
constexpr double kSampleRate = 48000.0;
constexpr int kSamples = 9600;

// Left holds 440 Hz at 0.3 plus 660 Hz at 0.2, and right moves the second tone to 770 Hz; the sum
// never exceeds 0.5 in magnitude, so 16-bit encoding cannot clip it.
juce::AudioBuffer<float> makeChord()
{
    juce::AudioBuffer<float> buffer (2, kSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < kSamples; ++i)
        {
            const auto t = i / kSampleRate;
            buffer.setSample (
                ch, i,
                static_cast<float> (
                    0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t) +
                    0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * (660.0 + 110.0 * ch) * t)));
        }
    return buffer;
}

struct AudioCase
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioFormat>()> makeFormat;
    int quality; // index into the format's quality options
    // Largest absolute difference allowed between an original and a decoded sample, in full-scale
    // units.
    double maxError;
};

class AudioRoundTrip : public ::testing::TestWithParam<AudioCase>
{
};

TEST_P (AudioRoundTrip, DecodesWhatWasEncoded)
{
    const auto& param = GetParam();
    const auto format = param.makeFormat();
    const auto original = makeChord();

    juce::MemoryBlock encoded;
    {
        // The writer lives only inside this block, so its destruction finishes the encoded stream
        // before its size is checked below.
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
            new juce::MemoryOutputStream (encoded, false), kSampleRate, 2, 16, {}, param.quality));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (original, 0, kSamples));
    }
    // Rules out an empty or nearly empty stream.
    ASSERT_GT (encoded.getSize(), 100u);

    std::unique_ptr<juce::AudioFormatReader> reader (
        format->createReaderFor (new juce::MemoryInputStream (encoded, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, kSampleRate);
    // The decoded stream may be longer than what was written; only the first kSamples are
    // compared.
    ASSERT_GE (reader->lengthInSamples, kSamples);

    juce::AudioBuffer<float> decoded (2, kSamples);
    ASSERT_TRUE (reader->read (&decoded, 0, kSamples, 0, true, true));
    double worst = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < kSamples; ++i)
            worst =
                std::max (worst, (double)std::abs (decoded.getSample (ch, i) - original.getSample (ch, i)));
    // Flac at 16 bits differs only by quantisation, in steps of about 3e-5, which stays under
    // 1e-4; Vorbis at quality index 8 is lossy and is allowed 0.05.
    EXPECT_LT (worst, param.maxError);
}

// The case's name field becomes the test's name, as in
// WindowsCodecs/AudioRoundTrip.DecodesWhatWasEncoded/Flac.
INSTANTIATE_TEST_SUITE_P (
    WindowsCodecs, AudioRoundTrip,
    ::testing::Values (AudioCase{"Flac", [] { return std::make_unique<juce::FlacAudioFormat>(); }, 5, 1.0e-4},
                       AudioCase{"OggVorbis", [] { return std::make_unique<juce::OggVorbisAudioFormat>(); },
                                 8, 0.05}),
    [] (const auto& info) { return std::string (info.param.name); });

// Red x * 4 reaches 252, green y * 5 reaches 235, and blue 128 + x − y stays within 81..191, so no
// channel wraps in the uint8 casts.
juce::Image makeGradient()
{
    juce::Image image (juce::Image::RGB, 64, 48, false);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (
                x, y,
                juce::Colour ((juce::uint8) (x * 4), (juce::uint8) (y * 5), (juce::uint8) (128 + x - y)));
    return image;
}

struct ImageCase
{
    const char* name;
    std::function<std::unique_ptr<juce::ImageFileFormat>()> makeFormat;
    int maxChannelError;
};

class ImageRoundTrip : public ::testing::TestWithParam<ImageCase>
{
};

TEST_P (ImageRoundTrip, DecodesWhatWasEncoded)
{
    const auto format = GetParam().makeFormat();
    const auto original = makeGradient();

    juce::MemoryOutputStream encoded;
    ASSERT_TRUE (format->writeImageToStream (original, encoded));
    juce::MemoryInputStream input (encoded.getData(), encoded.getDataSize(), false);
    // canUnderstand reads from the stream, so the position has to go back to the start before
    // decoding.
    ASSERT_TRUE (format->canUnderstand (input));
    input.setPosition (0);
    const auto decoded = format->decodeImage (input);
    ASSERT_TRUE (decoded.isValid());
    ASSERT_EQ (decoded.getBounds(), original.getBounds());

    int worst = 0;
    for (int y = 0; y < original.getHeight(); ++y)
        for (int x = 0; x < original.getWidth(); ++x)
        {
            const auto a = original.getPixelAt (x, y), b = decoded.getPixelAt (x, y);
            worst = std::max ({worst, std::abs (a.getRed() - b.getRed()),
                               std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue())});
        }
    // PNG must match exactly; JPEG may be off by up to 24 in any channel.
    EXPECT_LE (worst, GetParam().maxChannelError);
}

INSTANTIATE_TEST_SUITE_P (
    WindowsCodecs, ImageRoundTrip,
    ::testing::Values (ImageCase{"Png", [] { return std::make_unique<juce::PNGImageFormat>(); }, 0},
                       ImageCase{"Jpeg", [] { return std::make_unique<juce::JPEGImageFormat>(); }, 24}),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace
