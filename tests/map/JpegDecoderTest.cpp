/*
 * Checks the JPEG reader with files from two writers: juce's JPEG format, fed the four-colour
 * quarters picture, and libjpeg directly for greyscale and progressive files. JPEG is lossy, so
 * decoded pixels are sampled away from edges and compared per channel within a tolerance of 12.
 * Large declared sizes are expected to come back scaled down. The Damage table spoils one good 64
 * x 48 file in many ways, and each must give an invalid image.
 */
#include "map/JpegDecoder.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

Bytes jpegOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat format;
    // Highest quality keeps the flat quarters within the tolerance used below.
    format.setQuality (1.0f);
    format.writeImageToStream (image, out);
    const auto* data = static_cast<const std::uint8_t*> (out.getData());
    return Bytes (data, data + out.getDataSize());
}

// Kinds the framework does not write: one grey channel, progressive scans. Left half dark, right
// half light.
Bytes jpegFromLibjpeg (int width, int height, bool grey, bool progressive)
{
    // Zero-initialised, and the error manager is set before jpeg_create_compress. libjpeg's
    // standard error handler ends the process on a fatal error, so a failure here aborts rather
    // than returning.
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error (&errors);
    jpeg_create_compress (&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and sets buffer and size as compression finishes; the
    // buffer is released with free after destroy.
    jpeg_mem_dest (&info, &buffer, &size);
    info.image_width = JDIMENSION (width);
    info.image_height = JDIMENSION (height);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // Must follow the size and colour space settings, since jpeg_set_defaults chooses its settings
    // from in_color_space.
    jpeg_set_defaults (&info);
    // TRUE forces baseline-compatible quantisation tables; jpeg_simple_progression then replaces
    // the scan script for progressive files.
    jpeg_set_quality (&info, 95, TRUE);
    if (progressive)
        jpeg_simple_progression (&info);
    jpeg_start_compress (&info, TRUE);
    // One row serves every scanline since all rows are the same. For width 80, columns 0 to 39
    // hold 40 and columns 40 to 79 hold 220 in each channel.
    std::vector<std::uint8_t> row (std::size_t (width * info.input_components));
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < info.input_components; ++c)
            row[std::size_t (x * info.input_components + c)] = x < width / 2 ? 40 : 220;
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines (&info, rows, 1);
    }
    jpeg_finish_compress (&info);
    // Bytes are copied out before the compressor and its buffer are released.
    Bytes bytes (buffer, buffer + size);
    jpeg_destroy_compress (&info);
    std::free (buffer);
    return bytes;
}

// Four flat quarters, which survive JPEG compression within a few steps.
juce::Image quarters (int width, int height)
{
    // width - width / 2 covers odd sides: for width 17 the left quarters take 8 columns and the
    // right ones 9.
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xffe02010));
    g.fillRect (0, 0, width / 2, height / 2);
    g.setColour (juce::Colour (0xff10e020));
    g.fillRect (width / 2, 0, width - width / 2, height / 2);
    g.setColour (juce::Colour (0xff2010e0));
    g.fillRect (0, height / 2, width / 2, height - height / 2);
    g.setColour (juce::Colour (0xffe0e0e0));
    g.fillRect (width / 2, height / 2, width - width / 2, height - height / 2);
    return image;
}

juce::Image decode (const Bytes& bytes)
{
    return Zarv::decodeJpeg (bytes.data(), bytes.size());
}

void expectNear (juce::Colour actual, juce::Colour expected)
{
    // Per-channel tolerance of 12 steps out of 255.
    constexpr int kTolerance = 12;
    EXPECT_NEAR (actual.getRed(), expected.getRed(), kTolerance);
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), kTolerance);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), kTolerance);
}

TEST (JpegDecoder, PicturesOfAnySizeDecode)
{
    for (const auto& [width, height] : {std::pair{100, 50}, {1024, 768}, {1, 1}, {17, 333}})
    {
        const auto picture = decode (jpegOf (quarters (width, height)));
        ASSERT_TRUE (picture.isValid()) << width << " x " << height;
        EXPECT_EQ (picture.getWidth(), width);
        EXPECT_EQ (picture.getHeight(), height);
        // Samples only when both sides reach 8, one JPEG block, so the 1 x 1 picture is checked
        // for size alone. A quarter and three quarters of each side fall mid top-left and mid
        // bottom-right quarter.
        if (width >= 8 && height >= 8)
        {
            expectNear (picture.getPixelAt (width / 4, height / 4), juce::Colour (0xffe02010));
            expectNear (picture.getPixelAt (3 * width / 4, 3 * height / 4), juce::Colour (0xffe0e0e0));
        }
    }
}

TEST (JpegDecoder, GreyAndProgressivePicturesComeOutAsRgb)
{
    for (const auto& [grey, progressive] : {std::pair{true, false}, {false, true}, {true, true}})
    {
        const auto picture = decode (jpegFromLibjpeg (80, 60, grey, progressive));
        ASSERT_TRUE (picture.isValid()) << grey << progressive;
        // Grey input must still give an RGB image. x 10 lies in the dark half and x 70 in the
        // light half of the 80-wide picture.
        EXPECT_EQ (picture.getFormat(), juce::Image::RGB);
        expectNear (picture.getPixelAt (10, 30), juce::Colour::greyLevel (40.0f / 255.0f));
        expectNear (picture.getPixelAt (70, 30), juce::Colour::greyLevel (220.0f / 255.0f));
    }
}

TEST (JpegDecoder, PhotosLargerThanTheLimitAreDecodedSmaller)
{
    // Expected sizes are the originals divided by 2 for the first two and by 8 for the last,
    // rounding up: 4097 gives 2049, 100 gives 50, 20000 gives 2500 and 1000 gives 125.
    for (const auto& [width, height, expectedWidth, expectedHeight] :
         {std::tuple{6000, 4000, 3000, 2000}, {4097, 100, 2049, 50}, {20000, 1000, 2500, 125}})
    {
        const auto picture = decode (jpegFromLibjpeg (width, height, true, false));
        ASSERT_TRUE (picture.isValid()) << width << " x " << height;
        EXPECT_EQ (picture.getWidth(), expectedWidth);
        EXPECT_EQ (picture.getHeight(), expectedHeight);
        // The dark and light halves must survive scaling, sampled at a quarter and three quarters
        // of the width.
        expectNear (picture.getPixelAt (expectedWidth / 4, expectedHeight / 2),
                    juce::Colour::greyLevel (40.0f / 255.0f));
        expectNear (picture.getPixelAt (3 * expectedWidth / 4, expectedHeight / 2),
                    juce::Colour::greyLevel (220.0f / 255.0f));
    }
}

// Each fault the reader must refuse, made from a good file.
struct Damage
{
    const char* name;
    Bytes (*make) (Bytes good);
};

void PrintTo (const Damage& c, std::ostream* out)
{
    *out << c.name;
}

class DamagedJpegs : public testing::TestWithParam<Damage>
{
};

TEST_P (DamagedJpegs, AreRefused)
{
    // A fresh good file for every case; make receives its own copy.
    const auto good = jpegOf (quarters (64, 48));
    EXPECT_FALSE (decode (GetParam().make (good)).isValid());
}

// Start-of-frame marker's place, to reach the declared size.
std::size_t frameHeaderAt (const Bytes& b)
{
    // Starts at 2, past the start-of-image marker, and looks for the baseline (0xC0) or
    // progressive (0xC2) start-of-frame marker; returns 0 when there is none.
    for (std::size_t i = 2; i + 1 < b.size(); ++i)
        if (b[i] == 0xff && (b[i + 1] == 0xc0 || b[i + 1] == 0xc2))
            return i;
    return 0;
}

Bytes withDeclaredSize (Bytes b, int width, int height)
{
    const auto at = frameHeaderAt (b);
    // After the marker come a two-byte length and one precision byte. So the height sits
    // big-endian at offsets 5 and 6, and the width at 7 and 8.
    b[at + 5] = std::uint8_t (height >> 8);
    b[at + 6] = std::uint8_t (height);
    b[at + 7] = std::uint8_t (width >> 8);
    b[at + 8] = std::uint8_t (width);
    return b;
}

// StartMarkerOnly keeps three bytes, the start-of-image marker and one more. CutBeforeTheFrame
// ends just before the start-of-frame marker. NoEndMarker drops the final two-byte end-of-image
// marker. 65535 is the largest side the 16-bit fields hold.
INSTANTIATE_TEST_SUITE_P (
    JpegDecoder, DamagedJpegs,
    testing::Values (
        Damage{"Empty", [] (Bytes) { return Bytes{}; }},
        Damage{"StartMarkerOnly", [] (Bytes b) { return Bytes (b.begin(), b.begin() + 3); }},
        Damage{"HeaderCutShort", [] (Bytes b) { return Bytes (b.begin(), b.begin() + 20); }},
        Damage{"CutBeforeTheFrame",
               [] (Bytes b) { return Bytes (b.begin(), b.begin() + long (frameHeaderAt (b))); }},
        Damage{"CutInThePixels", [] (Bytes b) { return Bytes (b.begin(), b.begin() + long (b.size() / 2)); }},
        Damage{"NoEndMarker", [] (Bytes b) { return Bytes (b.begin(), b.end() - 2); }},
        Damage{"PixelsOverwritten",
               [] (Bytes b)
               {
                   // 64 bytes of 0xFF in the middle of the entropy-coded data.
                   for (std::size_t i = b.size() / 2; i < b.size() / 2 + 64; ++i)
                       b[i] = 0xff;
                   return b;
               }},
        Damage{"WidthZero", [] (Bytes b) { return withDeclaredSize (b, 0, 48); }},
        Damage{"WiderThanAnEighthCanBring",
               [] (Bytes b) { return withDeclaredSize (b, Zarv::kMaxJpegDeclaredSide + 1, 48); }},
        Damage{"LargestSidesWithLittleData", [] (Bytes b) { return withDeclaredSize (b, 65535, 65535); }}),
    [] (const testing::TestParamInfo<Damage>& info) { return std::string (info.param.name); });

} // namespace
