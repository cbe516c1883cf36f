// Writes the small seed files of the WavetableFile fuzz target into the folder given: one of each
// kind the reader accepts, written by the framework's own writers or byte by byte.
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// Sums harmonics 1 to `harmonics`, each at amplitude 0.5/k, over exactly one period of n samples;
// the vector starts at zero, so three harmonics stay within 0.5 × (1 + 1/2 + 1/3) ≈ 0.92.
std::vector<float> cycle (int n, int harmonics)
{
    std::vector<float> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        for (int k = 1; k <= harmonics; ++k)
            x[size_t (i)] += float (0.5 / k * std::sin (2.0 * M_PI * k * i / n));
    return x;
}

bool writeSound (juce::AudioFormat& format, const juce::File& file, const std::vector<float>& samples,
                 int channels, int bits, const juce::StringPairArray& metadata = {}, int quality = 0)
{
    // The file stream writes at the end of an existing file, so the old seed is deleted first to
    // start the file empty.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), 44100.0, unsigned (channels), bits, metadata, quality));
    if (writer == nullptr)
        return false;
    // Once the writer exists it owns the stream; before that, the unique_ptr still closes it when
    // the writer could not be made.
    stream.release();
    // Every channel points at the same samples, so the stereo seeds carry two identical channels.
    std::vector<const float*> channelData (size_t (channels), samples.data());
    return writer->writeFromFloatArrays (channelData.data(), channels, int (samples.size()));
}

juce::MemoryBlock surge (int waveLength, int waves, int flags, const std::vector<float>& samples)
{
    juce::MemoryOutputStream out;
    out.write ("vawt", 4);
    out.writeInt (waveLength);
    out.writeShort (short (waves));
    out.writeShort (short (flags));
    for (const float s : samples)
    {
        if ((flags & 4) != 0)
            out.writeShort (short (std::lround (s * ((flags & 8) != 0 ? 32767.0f : 16383.0f))));
        else
            out.writeFloat (s);
    }
    return out.getMemoryBlock();
}

// A float WAV with a "clm " chunk naming a frame size of 16.
juce::MemoryBlock taggedWav (const std::vector<float>& samples)
{
    // sizeof counts the terminating zero, so the chunk carries it and both size fields include it.
    const char text[] = "<!>16 01000000 wavetable (Zarv)";
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The RIFF size counts "WAVE" (4), the fmt chunk with its header (24), the clm chunk's header
    // (8) and text, and the data chunk's header (8) and samples.
    out.writeInt (int (4 + 24 + 8 + sizeof (text) + 8 + 4 * samples.size()));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    // Format 3 is IEEE float: one channel, 44100 × 4 = 176400 bytes a second, 4-byte frames, 32
    // bits.
    out.writeShort (3);
    out.writeShort (1);
    out.writeInt (44100);
    out.writeInt (176400);
    out.writeShort (4);
    out.writeShort (32);
    out.write ("clm ", 4);
    out.writeInt (int (sizeof (text)));
    out.write (text, sizeof (text));
    out.write ("data", 4);
    out.writeInt (int (4 * samples.size()));
    for (const float s : samples)
        out.writeFloat (s);
    return out.getMemoryBlock();
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const auto shortCycle = cycle (48, 5);
    // 4097 samples of a 100-sample sine at 0.7, far longer than one cycle.
    const auto longSound = []
    {
        std::vector<float> x;
        for (int i = 0; i < 4097; ++i)
            x.push_back (float (0.7 * std::sin (2.0 * M_PI * i / 100.0)));
        return x;
    }();

    // Every seed is attempted even after one fails; the result only records whether any failed.
    bool ok = true;
    ok &= writeSound (wav, folder.getChildFile ("pcm16-stereo.wav"), shortCycle, 2, 16);
    ok &= writeSound (wav, folder.getChildFile ("pcm24.wav"), cycle (20, 3), 1, 24);
    ok &= writeSound (wav, folder.getChildFile ("pcm8-cut.wav"), longSound, 1, 8);
    ok &= writeSound (aiff, folder.getChildFile ("pcm16.aif"), shortCycle, 1, 16);
    ok &= writeSound (aiff, folder.getChildFile ("pcm24-stereo.aif"), cycle (24, 2), 2, 24);
    ok &= writeSound (flac, folder.getChildFile ("pcm16.flac"), shortCycle, 1, 16);
    ok &= writeSound (ogg, folder.getChildFile ("vorbis.ogg"), cycle (256, 4), 1, 16, {}, 0);

    const auto tagged = taggedWav (cycle (64, 4));
    ok &= folder.getChildFile ("float-clm.wav").replaceWithData (tagged.getData(), tagged.getSize());
    // Wave length times wave count matches the samples given: 8 × 2 = 16 here, 4 × 3 = 12 and 6 ×
    // 2 = 12 below.
    const auto floatTable = surge (8, 2, 0, cycle (16, 2));
    const auto fullRange = surge (4, 3, 4 | 8, cycle (12, 1));
    const auto halfRange = surge (6, 2, 4, cycle (12, 3));
    ok &= folder.getChildFile ("float.wt").replaceWithData (floatTable.getData(), floatTable.getSize());
    ok &= folder.getChildFile ("int16-full.wt").replaceWithData (fullRange.getData(), fullRange.getSize());
    ok &= folder.getChildFile ("int16-half.wt").replaceWithData (halfRange.getData(), halfRange.getSize());

    std::printf ("%s\n", ok ? "seeds written" : "some seeds could not be written");
    return ok ? 0 : 1;
}
