/*
 * Checks the GIF reader against files whose pixels are known in advance. rainbow builds a palette
 * and indicesFor builds a grid of palette indices. The test encoder turns both into a file, decode
 * hands it to the reader, and expectPicture compares every pixel. Hand-written one-pixel files and
 * a transparent index are checked on their own. Each Damage entry takes the bytes of one good file
 * and spoils them, and every result must come back as an invalid image rather than a picture.
 */
#include "map/GifDecoder.h"
#include "map/GifTestEncoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// The Empty damage case passes an empty vector here, whose data() may be null with size zero, so
// the reader must cope with both.
juce::Image decode (const Bytes& bytes)
{
    return Zarv::decodeGif (bytes.data(), bytes.size());
}

// Blue is 255 minus the index, so up to 256 entries no two colours match and a pixel read through
// the wrong index cannot pass the check. For i = 1 the colour is 0x255BFE: red 37, green 91, blue
// 254.
std::vector<std::uint32_t> rainbow (int count)
{
    std::vector<std::uint32_t> colours;
    for (int i = 0; i < count; ++i)
        colours.push_back (std::uint32_t ((i * 37 % 256) << 16 | (i * 91 % 256) << 8 | (255 - i)));
    return colours;
}

// Noise makes the table fill up and start again; runs make the longest codes.
Bytes indicesFor (int width, int height, int colours, bool runs)
{
    Bytes indices;
    // A fixed seed, so every run and every case draws the same indices and a failure can be
    // reproduced.
    std::uint32_t state = 2463534242u;
    for (int i = 0; i < width * height; ++i)
    {
        // Three shifts and xors per pixel advance the generator; only its remainder by the colour
        // count is used.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // With runs, each index repeats for 97 pixels before moving to the next colour: pixels 0
        // to 96 take 0, and 97 to 193 take 1. Otherwise the noise value modulo the colour count
        // picks the index.
        indices.push_back (std::uint8_t (runs ? (i / 97) % colours : int (state % std::uint32_t (colours))));
    }
    return indices;
}

// Fatal ASSERTs here leave only this helper, so the first wrong pixel ends the scan instead of
// reporting thousands more. Indices are in display order, with row y starting at y * width.
void expectPicture (const juce::Image& picture, const Bytes& indices,
                    const std::vector<std::uint32_t>& colours, int width, int height)
{
    ASSERT_TRUE (picture.isValid());
    ASSERT_EQ (picture.getWidth(), width);
    ASSERT_EQ (picture.getHeight(), height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto expected = colours[indices[std::size_t (y * width + x)]];
            // Every pixel is expected to have full alpha and the palette's RGB; the coordinates
            // are printed on failure.
            ASSERT_EQ (picture.getPixelAt (x, y).getARGB(), 0xff000000u | expected) << x << ", " << y;
        }
}

// One decoding scenario. literalBits sets both the palette size (1 << literalBits) and the LZW
// minimum code size given to the encoder.
struct Case
{
    const char* name;
    int width, height, literalBits;
    bool interlaced, runs;
};

// Lets gtest print a parameter by its name rather than as raw bytes.
void PrintTo (const Case& c, std::ostream* out)
{
    *out << c.name;
}

class GifPictures : public testing::TestWithParam<Case>
{
};

TEST_P (GifPictures, DecodeToTheirColours)
{
    const auto& c = GetParam();
    // The palette is exactly as large as the literal bits allow, and the indices draw from all of
    // it.
    const auto colours = rainbow (1 << c.literalBits);
    const auto indices = indicesFor (c.width, c.height, 1 << c.literalBits, c.runs);
    Zarv::GifTest::Options options;
    options.literalBits = c.literalBits;
    options.interlaced = c.interlaced;
    expectPicture (decode (Zarv::GifTest::encode (indices, c.width, c.height, colours, options)), indices,
                   colours, c.width, c.height);
}

// FullTableRestarts has 60000 pixels of 256-colour noise, enough to fill the 4096-code table so
// the encoder writes clear codes. LongRuns gives strings long enough to reach twelve-bit codes.
// InterlacedTwoRows has height 2, so the passes starting at rows 4 and 2 store nothing and the
// file holds row 0 then row 1. InterlacedOddHeight leaves the four passes unequal in length. The
// lambda names each instance after Case::name.
INSTANTIATE_TEST_SUITE_P (GifDecoder, GifPictures,
                          testing::Values (Case{"OnePixel", 1, 1, 2, false, false},
                                           Case{"FourColourNoise", 37, 23, 2, false, false},
                                           Case{"FullTableRestarts", 300, 200, 8, false, false},
                                           Case{"LongRuns", 640, 480, 8, false, true},
                                           Case{"InterlacedOddHeight", 33, 29, 4, true, false},
                                           Case{"InterlacedTwoRows", 5, 2, 3, true, true}),
                          [] (const testing::TestParamInfo<Case>& info)
                          { return std::string (info.param.name); });

// Built by hand rather than by the test encoder, so the reader is not checked only against the
// encoder's own choices. The transparent file must also yield an image with an alpha channel.
TEST (GifDecoder, SmallestKnownFilesDecode)
{
    // A one-pixel GIF87a in black, and a one-pixel GIF89a whose only pixel is transparent.
    const Bytes black{0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 1, 0, 1, 0, 0x80, 0, 0, 0,    0, 0, 0xff, 0xff,
                      0xff, 0x2c, 0,    0,    0,    0,    1, 0, 1, 0, 0,    2, 2, 0x44, 1, 0, 0x3b};
    const Bytes clear{0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 1, 0, 1, 0,    0x80, 0, 0,    0xff, 0xff,
                      0xff, 0,    0,    0,    0x21, 0xf9, 4, 1, 0, 0,    0,    0, 0x2c, 0,    0,
                      0,    0,    1,    0,    1,    0,    0, 2, 2, 0x44, 1,    0, 0x3b};
    const auto blackPicture = decode (black);
    ASSERT_TRUE (blackPicture.isValid());
    EXPECT_EQ (blackPicture.getPixelAt (0, 0).getARGB(), 0xff000000u);
    const auto clearPicture = decode (clear);
    ASSERT_TRUE (clearPicture.isValid());
    EXPECT_TRUE (clearPicture.hasAlphaChannel());
    EXPECT_EQ (clearPicture.getPixelAt (0, 0).getAlpha(), 0);
}

TEST (GifDecoder, TransparentIndexBecomesClear)
{
    const auto colours = rainbow (4);
    // A 3 x 2 grid: row 0 holds 0, 1, 2 and row 1 holds 3, 2, 1. Index 2 sits at (2, 0) and (1,
    // 1), the two pixels expected to be clear, while (1, 0) holds index 1 and stays opaque.
    const Bytes indices{0, 1, 2, 3, 2, 1};
    Zarv::GifTest::Options options;
    options.literalBits = 2;
    options.transparent = 2;
    const auto picture = decode (Zarv::GifTest::encode (indices, 3, 2, colours, options));
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getPixelAt (2, 0).getAlpha(), 0);
    EXPECT_EQ (picture.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_EQ (picture.getPixelAt (1, 0).getARGB(), 0xff000000u | colours[1]);
}

// Each fault the reader must refuse, made from a good file.
struct Damage
{
    const char* name;
    // Receives its own copy of the good file and returns the damaged bytes; a non-capturing lambda
    // converts to this pointer.
    Bytes (*make) (Bytes good);
};

void PrintTo (const Damage& c, std::ostream* out)
{
    *out << c.name;
}

// No transparent index is set, so no extension block sits between the four-colour table and the
// image descriptor; the fixed offsets in the Damage table depend on that layout.
Bytes goodGif()
{
    Zarv::GifTest::Options options;
    options.literalBits = 2;
    return Zarv::GifTest::encode (indicesFor (40, 30, 4, false), 40, 30, rainbow (4), options);
}

// 6 + 7 + 12 = 25 is the descriptor's separator byte, followed by two two-byte positions. So 30
// and 31 hold the frame width, low byte first; 32 and 33 the height; 34 the flags; and 35 the LZW
// minimum code size.
constexpr std::size_t kFrameWidthAt = 6 + 7 + 12 + 5; // signature, screen, four colours, descriptor's place

class DamagedGifs : public testing::TestWithParam<Damage>
{
};

TEST_P (DamagedGifs, AreRefused)
{
    // Only validity is checked: damage must produce an invalid image, not a partly decoded one.
    EXPECT_FALSE (decode (GetParam().make (goodGif())).isValid());
}

// CutInTheColourTable keeps 16 bytes, three of the twelve table bytes. CutInTheDescriptor keeps
// 30, stopping just before the frame width. NoTrailerNoEndOfData drops the trailer, the block
// terminator and the last data byte.
INSTANTIATE_TEST_SUITE_P (
    GifDecoder, DamagedGifs,
    testing::Values (
        Damage{"Empty", [] (Bytes) { return Bytes{}; }},
        Damage{"SignatureOnly", [] (Bytes b) { return Bytes (b.begin(), b.begin() + 6); }},
        Damage{"CutInTheColourTable", [] (Bytes b) { return Bytes (b.begin(), b.begin() + 16); }},
        Damage{"CutInTheDescriptor", [] (Bytes b) { return Bytes (b.begin(), b.begin() + 30); }},
        Damage{"CutInThePixels", [] (Bytes b) { return Bytes (b.begin(), b.begin() + long (b.size() / 2)); }},
        Damage{"NoTrailerNoEndOfData", [] (Bytes b) { return Bytes (b.begin(), b.end() - 3); }},
        Damage{"WidthZero",
               [] (Bytes b)
               {
                   b[kFrameWidthAt] = 0;
                   b[kFrameWidthAt + 1] = 0;
                   return b;
               }},
        Damage{"WiderThanAllowed",
               [] (Bytes b)
               {
                   b[kFrameWidthAt] = 0x89; // 5001
                   b[kFrameWidthAt + 1] = 0x13;
                   return b;
               }},
        Damage{"LiteralBitsOutOfRange",
               [] (Bytes b)
               {
                   // Offset 35 is the minimum code size byte. With 12, the clear code would be
                   // 4096, which no twelve-bit code can hold.
                   b[kFrameWidthAt + 5] = 12;
                   return b;
               }},
        Damage{"NoColourTable",
               [] (Bytes b)
               {
                   b[10] = 0; // no global table; its twelve bytes now read as blocks
                   // Erasing bytes 13 to 24 takes out the twelve table bytes, leaving pixels that
                   // index a palette the file no longer has.
                   b.erase (b.begin() + 13, b.begin() + 25);
                   return b;
               }},
        Damage{"IndexPastTheColourTable",
               [] (Bytes b)
               {
                   b[10] = 0x80; // two colours where the pixels use four
                   // With its size bits zero the flag byte declares 2 entries, six bytes. Erasing
                   // bytes 19 to 24 keeps the first two colours, so indices 2 and 3 in the pixels
                   // point past the table.
                   b.erase (b.begin() + 19, b.begin() + 25);
                   return b;
               }},
        Damage{"CodeNotYetDefined",
               [] (Bytes b)
               {
                   // With two literal bits, clear is 4, end is 5, the first free code is 6, and
                   // codes start three bits wide. After clear and one literal no entry exists yet,
                   // so 7 lies beyond even the single code a reader may meet just before defining
                   // it.
                   Zarv::GifTest::BitWriter codes;
                   for (const int code : {4, 1, 7, 5}) // clear, a literal, then a code past the table
                       codes.put (code, 3);
                   const auto data = codes.finish();
                   // Keeps bytes up to offset 35, the minimum code size byte. Then comes one
                   // sub-block of the four codes (twelve bits, two bytes), the block terminator
                   // and the trailer.
                   b.resize (kFrameWidthAt + 6);
                   b.push_back (std::uint8_t (data.size()));
                   b.insert (b.end(), data.begin(), data.end());
                   b.insert (b.end(), {0, 0x3b});
                   return b;
               }},
        Damage{"OnlyATrailer",
               [] (Bytes b)
               {
                   // Keeps the signature, screen and colour table, and ends the file before any
                   // image.
                   b.resize (25);
                   b.push_back (0x3b);
                   return b;
               }}),
    [] (const testing::TestParamInfo<Damage>& info) { return std::string (info.param.name); });

} // namespace
