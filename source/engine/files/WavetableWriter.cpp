/*
 * Writes a table as a mono 32-bit float WAV. Each spectral frame becomes 2048 samples.
 * tableSamples joins up to the frame limit of them, zeroes non-finite values, and scales the table
 * so its loudest sample is 0.95. writeWavetableFile builds the RIFF, "fmt ", "clm " and "data"
 * chunks in memory and replaces the file with one call.
 */
#include "engine/files/WavetableWriter.h"

#include "engine/transform/Fft.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Zarv
{
namespace
{
// The chunk text that names the frame size to wavetable synthesisers reading the file.
const char* const kClmText = "<!>2048 01000000 wavetable (Zarv)";
constexpr float kWrittenPeak = 0.95f;
constexpr int kFloatFormat = 3;
constexpr int kBytesPerSample = 4;
constexpr int kFmtChunkBytes = 16;

// One frame as 2048 samples, synthesised from its Hermitian spectrum.
void frameToSamples (const float* frame, float* samples)
{
    // Harmonic k's two coefficients sit at 2(k-1) and 2(k-1)+1. Bins k and 2048-k get conjugate
    // halves, so the imaginary parts cancel and samples keeps the real signal. Bin 0 stays zero,
    // so a frame has no DC offset.
    std::vector<float> im (size_t (kWrittenFrameSize), 0.0f);
    std::fill (samples, samples + kWrittenFrameSize, 0.0f);
    for (int k = 1; k <= kHarmonics; ++k)
    {
        const float a = frame[2 * (k - 1)];
        const float b = frame[2 * (k - 1) + 1];
        samples[k] = a / 2.0f;
        im[size_t (k)] = -b / 2.0f;
        samples[kWrittenFrameSize - k] = a / 2.0f;
        im[size_t (kWrittenFrameSize - k)] = b / 2.0f;
    }
    fft2048 (samples, im.data());
}

std::vector<float> tableSamples (const Wavetable& table, int frames)
{
    std::vector<float> samples (size_t (frames) * kWrittenFrameSize);
    for (int f = 0; f < frames; ++f)
        frameToSamples (table.data() + size_t (f) * kFrameFloats,
                        samples.data() + size_t (f) * kWrittenFrameSize);

    // A damaged table must not put NaN into a file that other programs read.
    float peak = 0.0f;
    for (auto& s : samples)
    {
        if (!std::isfinite (s))
            s = 0.0f;
        peak = std::max (peak, std::abs (s));
    }
    // A silent table has a peak of 0 and is left as it is, never divided by zero.
    if (peak > 0.0f)
    {
        const float scale = kWrittenPeak / peak;
        for (auto& s : samples)
            s *= scale;
    }
    return samples;
}

void writeChunkName (juce::MemoryOutputStream& out, const char* name)
{
    out.write (name, 4);
}

} // namespace

bool writeWavetableFile (const Wavetable& table, const juce::File& file)
{
    const int frames = std::min (frameCount (table), kMaxFrames);
    if (frames < 1)
        return false;

    const auto samples = tableSamples (table, frames);
    const int textBytes = int (std::strlen (kClmText));
    // Example: 33 text bytes give 34, with one zero byte; 32 give 34, with two. The chunk length
    // stays even and always ends the text with a zero.
    const int chunkBytes = (textBytes + 2) / 2 * 2; // the text and one or two zero bytes
    const int dataBytes = int (samples.size()) * kBytesPerSample;

    juce::MemoryOutputStream out;
    writeChunkName (out, "RIFF");
    // The 44 bytes are "WAVE" (4), the fmt chunk with its header (24), and the clm and data
    // headers (8 each).
    out.writeInt (44 + chunkBytes + dataBytes);
    writeChunkName (out, "WAVE");

    writeChunkName (out, "fmt ");
    out.writeInt (kFmtChunkBytes);
    out.writeShort (kFloatFormat);
    out.writeShort (1); // mono
    out.writeInt (kWrittenSampleRate);
    // 176400 bytes per second, with each mono frame 4 bytes wide.
    out.writeInt (kWrittenSampleRate * kBytesPerSample);
    out.writeShort (kBytesPerSample);
    out.writeShort (8 * kBytesPerSample);

    // The clm chunk starts at byte 36, inside the first 64 KiB that readClmFrameSize scans, so a
    // saved table reads back at 2048 samples a frame.
    writeChunkName (out, "clm ");
    out.writeInt (chunkBytes);
    out.write (kClmText, size_t (textBytes));
    out.writeRepeatedByte (0, size_t (chunkBytes - textBytes));

    writeChunkName (out, "data");
    out.writeInt (dataBytes);
    for (const float s : samples)
        out.writeFloat (s);

    return file.replaceWithData (out.getData(), out.getDataSize());
}

juce::File wavetableSaveTarget (const juce::File& chosen)
{
    return chosen.withFileExtension ("wav");
}

juce::String saveStatusText (const juce::File& chosen, int frames, bool written)
{
    if (!written)
        return "Could not save " + chosen.getFileName();
    // Shows the name of the file wavetableSaveTarget gives, which is the file actually written.
    return "Saved " + wavetableSaveTarget (chosen).getFileName() + ": " + juce::String (frames) +
           " frames of " + juce::String (kWrittenFrameSize);
}

} // namespace Zarv
