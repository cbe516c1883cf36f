/*
 * Decodes the first image of a GIF held in memory into a framework image. decodeGif checks the
 * signature, reads the screen descriptor and any global colour table into a Frame, then walks the
 * blocks: extensions are skipped, except a graphic control block, which may set the frame's
 * transparent index. The first image separator hands over to readFrame, which may replace the
 * colour table with the image's own, gathers the compressed sub-blocks and decompresses exactly
 * width × height indices. toFrameworkImage then places those indices row by row in stored order.
 * ByteReader's failure flag is sticky, so several reads can be checked once after the last of
 * them.
 */
#include "map/GifDecoder.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Zarv
{
namespace
{
// GIF codes never exceed 12 bits, so the dictionary holds at most 4096 entries.
constexpr int kMaxCodeBits = 12;
constexpr int kMaxCodes = 1 << kMaxCodeBits;
constexpr int kMaxColours = 256;
constexpr int kMinLiteralBits = 1;
constexpr int kMaxLiteralBits = 8;
constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2c;
constexpr std::uint8_t kTrailer = 0x3b;
constexpr std::uint8_t kGraphicControlLabel = 0xf9;
constexpr std::uint8_t kColourTableFlag = 0x80;
constexpr std::uint8_t kInterlaceFlag = 0x40;
constexpr std::uint8_t kTransparencyFlag = 0x01;
constexpr std::size_t kSignatureBytes = 6;

// Reads forward through the bytes; any read past the end marks the reader failed and gives zeros.
class ByteReader
{
public:
    // The reader does not own the bytes; they must outlive it.
    ByteReader (const std::uint8_t* bytes, std::size_t count)
        : data (bytes)
        , size (count)
    {
    }

    bool failed() const noexcept { return broken; }

    std::uint8_t byte() noexcept
    {
        const auto* at = take (1);
        return at != nullptr ? *at : 0;
    }

    // Low byte first: the bytes 0x00, 0x02 give 512.
    int littleShort() noexcept
    {
        const auto* at = take (2);
        return at != nullptr ? at[0] | (at[1] << 8) : 0;
    }

    const std::uint8_t* take (std::size_t count) noexcept
    {
        // Once broken, every later take fails too, so callers may check failed() once after a run
        // of reads. position never passes size, so size - position cannot wrap.
        if (broken || count > size - position)
        {
            broken = true;
            return nullptr;
        }
        const auto* at = data + position;
        position += count;
        return at;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
    bool broken = false;
};

struct ColourTable
{
    std::array<juce::PixelARGB, kMaxColours> colours{};
    int count = 0;
};

bool readColourTable (ByteReader& in, std::uint8_t flags, ColourTable& table)
{
    // The low three flag bits n give 2 << n entries: n = 0 gives 2, n = 7 gives 256, so count
    // always fits the array.
    table.count = 2 << (flags & 7);
    const auto* rgb = in.take (std::size_t (table.count) * 3);
    if (rgb == nullptr)
        return false;
    for (int i = 0; i < table.count; ++i, rgb += 3)
        table.colours[std::size_t (i)].setARGB (255, rgb[0], rgb[1], rgb[2]);
    return true;
}

// Data sub-blocks: a length byte, that many bytes, until a length of 0.
bool readSubBlocks (ByteReader& in, std::vector<std::uint8_t>* into)
{
    for (;;)
    {
        const auto length = in.byte();
        if (in.failed())
            return false;
        if (length == 0)
            return true;
        const auto* block = in.take (length);
        if (block == nullptr)
            return false;
        // A null target skips the data while still checking that every block is present.
        if (into != nullptr)
            into->insert (into->end(), block, block + length);
    }
}

// Reads codes least significant bit first, as GIF packs them.
class CodeReader
{
public:
    explicit CodeReader (const std::vector<std::uint8_t>& bytes)
        : data (bytes)
    {
    }

    // bits is at most 12, so at most 19 bits are ever held and the 32-bit buffer cannot overflow.
    // With 3-bit codes, the byte 0xAC yields 4 from its low bits, then 5.
    std::optional<int> next (int bits) noexcept
    {
        while (held < bits)
        {
            if (position == data.size())
                return std::nullopt;
            buffer |= std::uint32_t (data[position++]) << held;
            held += 8;
        }
        const int code = int (buffer & ((1u << bits) - 1u));
        buffer >>= bits;
        held -= bits;
        return code;
    }

private:
    const std::vector<std::uint8_t>& data;
    std::size_t position = 0;
    std::uint32_t buffer = 0;
    int held = 0;
};

// The LZW dictionary. Every new entry extends an older one, so following prefixes always ends at
// a literal within kMaxCodes steps.
struct Dictionary
{
    std::array<std::uint16_t, kMaxCodes> prefix{};
    std::array<std::uint8_t, kMaxCodes> suffix{};
    std::array<std::uint16_t, kMaxCodes> length{};
    // Scratch space where an entry is spelt out front to back before it is written to the output.
    std::array<std::uint8_t, kMaxCodes> spelt{};
};

// Decompresses exactly indices.size() colour indices; false on damage or too few codes.
bool decompress (const std::vector<std::uint8_t>& compressed, int literalBits,
                 std::vector<std::uint8_t>& indices)
{
    // With 2 literal bits, clear is 4, end is 5, the first new entry is 6 and codes start 3 bits
    // wide.
    const int clearCode = 1 << literalBits;
    const int endCode = clearCode + 1;
    auto dictionary = std::make_unique<Dictionary>();
    for (int i = 0; i < clearCode; ++i)
    {
        dictionary->suffix[std::size_t (i)] = std::uint8_t (i);
        dictionary->length[std::size_t (i)] = 1;
    }

    CodeReader codes (compressed);
    int codeBits = literalBits + 1;
    int nextCode = endCode + 1;
    int previous = -1;
    std::size_t written = 0;
    while (written < indices.size())
    {
        const auto code = codes.next (codeBits);
        // An end code, or running out of codes, before every pixel is written means the image is
        // short.
        if (!code || *code == endCode)
            return false;
        if (*code == clearCode)
        {
            codeBits = literalBits + 1;
            nextCode = endCode + 1;
            previous = -1;
            continue;
        }
        // The first code after a clear must be a literal; later ones may name at most the entry
        // about to be made.
        if ((previous < 0 && *code >= clearCode) || (previous >= 0 && *code > nextCode))
            return false;

        // A code equal to nextCode names the entry being built: it spells previous, then repeats
        // previous's first symbol after it.
        const int spelt = *code < nextCode ? *code : previous;
        const int spellingLength = dictionary->length[std::size_t (spelt)];
        int entry = spelt;
        // Prefixes are followed backwards from the last symbol, so each symbol is stored at its
        // own position in spelt.
        for (int i = spellingLength - 1; i >= 0; --i)
        {
            dictionary->spelt[std::size_t (i)] = dictionary->suffix[std::size_t (entry)];
            entry = dictionary->prefix[std::size_t (entry)];
        }
        const auto first = dictionary->spelt[0];
        // Output stops at indices.size(), so a spelling that runs past the last pixel is cut off
        // and any later codes are never read.
        for (int i = 0; i < spellingLength && written < indices.size(); ++i)
            indices[written++] = dictionary->spelt[std::size_t (i)];
        if (*code == nextCode && written < indices.size())
            indices[written++] = first;

        // No entry is added straight after a clear. Once 4096 entries exist, the dictionary stays
        // full and codes stay 12 bits wide.
        if (previous >= 0 && nextCode < kMaxCodes)
        {
            dictionary->prefix[std::size_t (nextCode)] = std::uint16_t (previous);
            dictionary->suffix[std::size_t (nextCode)] = first;
            dictionary->length[std::size_t (nextCode)] =
                std::uint16_t (dictionary->length[std::size_t (previous)] + 1);
            ++nextCode;
            // For example, with 3-bit codes, adding entry 7 makes nextCode 8, so the next code is
            // read 4 bits wide.
            if (nextCode == (1 << codeBits) && codeBits < kMaxCodeBits)
                ++codeBits;
        }
        previous = *code;
    }
    return true;
}

// Rows in the order they are stored: all of them, or the four interlaced passes.
std::vector<int> storedRowOrder (int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve (std::size_t (height));
    if (!interlaced)
    {
        for (int y = 0; y < height; ++y)
            rows.push_back (y);
        return rows;
    }
    // For a height of 10 the order is 0, 8; then 4; then 2, 6; then 1, 3, 5, 7, 9: each row
    // appears exactly once.
    constexpr std::array<std::pair<int, int>, 4> kPasses{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
    for (const auto& [start, step] : kPasses)
        for (int y = start; y < height; y += step)
            rows.push_back (y);
    return rows;
}

struct Frame
{
    int width = 0;
    int height = 0;
    bool interlaced = false;
    ColourTable colours;
    // -1 means no transparent colour; otherwise it holds an index from 0 to 255.
    int transparent = -1;
    std::vector<std::uint8_t> indices;
};

juce::Image toFrameworkImage (const Frame& frame)
{
    const bool hasAlpha = frame.transparent >= 0;
    juce::Image picture (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, frame.width, frame.height, false,
                         juce::SoftwareImageType());
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);
    const auto rows = storedRowOrder (frame.height, frame.interlaced);
    const auto* index = frame.indices.data();
    // Indices are consumed in stored order while rows are placed by their true y, which undoes the
    // interlacing.
    for (const int y : rows)
        for (int x = 0; x < frame.width; ++x, ++index)
        {
            auto* pixel = data.getPixelPointer (x, y);
            const auto colour =
                *index == frame.transparent ? juce::PixelARGB (0, 0, 0, 0) : frame.colours.colours[*index];
            if (hasAlpha)
                reinterpret_cast<juce::PixelARGB*> (pixel)->set (colour);
            else
                reinterpret_cast<juce::PixelRGB*> (pixel)->set (colour);
        }
    return picture;
}

// The image descriptor onwards: size, own colours, then the compressed indices.
bool readFrame (ByteReader& in, Frame& frame)
{
    // take's result is not used; if it fails, the sticky flag is caught by the failed() check
    // after the flags are read.
    in.take (4); // the frame's place on the screen
    frame.width = in.littleShort();
    frame.height = in.littleShort();
    const auto flags = in.byte();
    // The side limits are checked before any memory is taken for the indices, so there are at most
    // 4096 × 4096 of them.
    if (in.failed() || frame.width < 1 || frame.height < 1 || frame.width > kMaxGifSide ||
        frame.height > kMaxGifSide)
        return false;
    frame.interlaced = (flags & kInterlaceFlag) != 0;
    if ((flags & kColourTableFlag) != 0 && !readColourTable (in, flags, frame.colours))
        return false;
    // frame.colours still holds the global table unless the image brings its own, so a count of 0
    // means neither was present.
    if (frame.colours.count == 0)
        return false;

    const int literalBits = in.byte();
    std::vector<std::uint8_t> compressed;
    if (in.failed() || literalBits < kMinLiteralBits || literalBits > kMaxLiteralBits ||
        !readSubBlocks (in, &compressed))
        return false;

    frame.indices.resize (std::size_t (frame.width) * std::size_t (frame.height));
    if (!decompress (compressed, literalBits, frame.indices))
        return false;
    for (const auto index : frame.indices)
        if (index >= frame.colours.count && index != frame.transparent)
            return false;
    return true;
}

// An extension block; a graphic control block may name the transparent colour index.
bool readExtension (ByteReader& in, int& transparent)
{
    const auto label = in.byte();
    if (in.failed())
        return false;
    if (label != kGraphicControlLabel)
        return readSubBlocks (in, nullptr);

    std::vector<std::uint8_t> control;
    if (!readSubBlocks (in, &control))
        return false;
    // The transparent index is the fourth data byte, after the packed flags and the two-byte
    // delay. A later block without the flag leaves an earlier index in place.
    if (control.size() >= 4 && (control[0] & kTransparencyFlag) != 0)
        transparent = control[3];
    return true;
}

bool hasSignature (ByteReader& in)
{
    const auto* signature = in.take (kSignatureBytes);
    return signature != nullptr && (std::memcmp (signature, "GIF87a", kSignatureBytes) == 0 ||
                                    std::memcmp (signature, "GIF89a", kSignatureBytes) == 0);
}

} // namespace

juce::Image decodeGif (const void* data, std::size_t size)
{
    if (data == nullptr)
        return {};
    ByteReader in (static_cast<const std::uint8_t*> (data), size);
    if (!hasSignature (in))
        return {};

    Frame frame;
    // Only the first image is used, at its own size, so the screen width and height are skipped.
    in.take (4); // the screen's size: the picture is the first frame, at its own size
    const auto screenFlags = in.byte();
    in.take (2); // background colour and pixel aspect
    if (in.failed() ||
        ((screenFlags & kColourTableFlag) != 0 && !readColourTable (in, screenFlags, frame.colours)))
        return {};

    for (;;)
    {
        const auto block = in.byte();
        // A trailer before any image means there is no picture to return.
        if (in.failed() || block == kTrailer)
            return {};
        if (block == kExtensionIntroducer)
        {
            if (!readExtension (in, frame.transparent))
                return {};
        }
        else if (block == kImageSeparator)
        {
            // Bytes after the first image are never read.
            return readFrame (in, frame) ? toFrameworkImage (frame) : juce::Image();
        }
        else
        {
            return {};
        }
    }
}

} // namespace Zarv
