// Writes the seed files of the MapPicture fuzz target into the folder given: small PNG, JPEG and
// GIF pictures of each form the readers take, and damaged copies.
#include "SeedFolder.h"
#include "map/GifTestEncoder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

void writeSeed (ZarvFuzz::SeedFolder& folder, const juce::String& name, const Bytes& bytes)
{
    folder.write (name, bytes.data(), bytes.size());
}

// A 16 by 12 cleared image with a red rectangle over the top-left quarter and a half-transparent
// cyan ellipse, so the ARGB copy carries partial alpha.
juce::Image smallPicture (juce::Image::PixelFormat format)
{
    juce::Image picture (format, 16, 12, true);
    juce::Graphics g (picture);
    g.setColour (juce::Colours::red);
    g.fillRect (0, 0, 8, 6);
    g.setColour (juce::Colours::cyan.withAlpha (0.5f));
    g.fillEllipse (4.0f, 3.0f, 10.0f, 8.0f);
    return picture;
}

Bytes encoded (juce::ImageFileFormat& format, const juce::Image& picture)
{
    juce::MemoryOutputStream out;
    // The encoded bytes are copied out of the stream's memory.
    format.writeImageToStream (picture, out);
    const auto* data = static_cast<const std::uint8_t*> (out.getData());
    return {data, data + out.getDataSize()};
}

Bytes gif (int literalBits, bool interlaced, int transparent)
{
    Bytes indices;
    // Each pixel index is (i / 5 + i % 3) modulo the palette size; with literalBits 2 the palette
    // has 4 colours and pixel 7 gets (1 + 1) % 4 = 2.
    for (int i = 0; i < 16 * 12; ++i)
        indices.push_back (std::uint8_t ((i / 5 + i % 3) % (1 << literalBits)));
    std::vector<std::uint32_t> colours;
    for (int i = 0; i < (1 << literalBits); ++i)
        colours.push_back (std::uint32_t (i * 0x102030));
    Zarv::GifTest::Options options;
    options.literalBits = literalBits;
    options.interlaced = interlaced;
    options.transparent = transparent;
    return Zarv::GifTest::encode (indices, 16, 12, colours, options);
}

// Besides the whole file, writes its first 20 bytes (or all of it, if shorter) and its first half;
// a 100-byte file gives copies of 20 and 50 bytes.
void writeWithDamage (ZarvFuzz::SeedFolder& folder, const juce::String& name, const Bytes& bytes)
{
    writeSeed (folder, name, bytes);
    folder.write (name + "-cut-header", bytes.data(), std::min<std::size_t> (bytes.size(), 20));
    folder.write (name + "-cut-half", bytes.data(), bytes.size() / 2);
}

} // namespace

int main (int argc, char** argv)
{
    auto folder = ZarvFuzz::SeedFolder::fromArguments (argc, argv);
    // Without a usable folder argument the run ends with status 2.
    if (!folder)
        return 2;
    // The framework is started before any Graphics or image format is used.
    juce::ScopedJuceInitialiser_GUI framework;

    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.5f);
    writeWithDamage (*folder, "png-rgb", encoded (png, smallPicture (juce::Image::RGB)));
    writeSeed (*folder, "png-argb", encoded (png, smallPicture (juce::Image::ARGB)));
    writeWithDamage (*folder, "jpeg", encoded (jpeg, smallPicture (juce::Image::RGB)));
    writeWithDamage (*folder, "gif-four-colours", gif (2, false, -1));
    writeSeed (*folder, "gif-interlaced-transparent", gif (8, true, 3));
    // Starts like a GIF signature but holds nothing after it.
    folder->write ("not-a-picture", "GIF? no.", 8);
    // Its result becomes the process's exit status.
    return folder->finish();
}
