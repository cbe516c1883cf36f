// A GIF writer for the tests and seeds: real LZW compression, so a reader meets long codes, codes
// that grow to twelve bits, a full table and interlaced rows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Zarv::GifTest
{
struct Options
{
    // LZW minimum code size and, through it, the palette size 1 << literalBits. Indices must stay
    // below that so they never collide with the clear or end code.
    int literalBits = 8;
    // Palette index written into a graphic control extension; -1 writes no extension.
    int transparent = -1;
    bool interlaced = false;
};

// Packs variable-width codes least significant bit first, the order GIF's LZW data uses.
class BitWriter
{
public:
    void put (int code, int bits)
    {
        // Bits already held stay low and the new code lands above them. held is below 8 on entry,
        // so codes of up to twelve bits, as compress writes, fit the 32-bit buffer. Example: put
        // (4, 3) then put (1, 3) leaves buffer 12 with six bits held and no byte written yet.
        buffer |= std::uint32_t (code) << held;
        held += bits;
        while (held >= 8)
        {
            bytes.push_back (std::uint8_t (buffer & 0xff));
            buffer >>= 8;
            held -= 8;
        }
    }

    // Pads the last partial byte with zero bits; it does not reset the writer.
    std::vector<std::uint8_t> finish()
    {
        if (held > 0)
            bytes.push_back (std::uint8_t (buffer & 0xff));
        return bytes;
    }

private:
    std::vector<std::uint8_t> bytes;
    std::uint32_t buffer = 0;
    int held = 0;
};

// Greedy LZW: prefix is the code of the longest string so far that the table holds. Each new index
// either extends it through the table or ends it.
inline std::vector<std::uint8_t> compress (const std::vector<std::uint8_t>& indices, int literalBits)
{
    constexpr int kMaxCodes = 4096;
    const int clearCode = 1 << literalBits, endCode = clearCode + 1;
    // Keys are (code of a string, next index); values are the code of the longer string.
    std::map<std::pair<int, int>, int> table;
    // prefix -1 marks that no string has been started yet.
    int nextCode = endCode + 1, codeBits = literalBits + 1, prefix = -1;
    BitWriter out;
    out.put (clearCode, codeBits);
    for (const int index : indices)
    {
        if (prefix < 0)
        {
            prefix = index;
            continue;
        }
        if (const auto found = table.find ({prefix, index}); found != table.end())
        {
            prefix = found->second;
            continue;
        }
        // The string cannot grow, so its code is written at the width in force before the new
        // entry is added.
        out.put (prefix, codeBits);
        if (nextCode < kMaxCodes)
        {
            table[{prefix, index}] = nextCode++;
            // Widens once a code needing one more bit has been assigned. With two literal bits,
            // codes start at 3 bits and nextCode at 6. After entry 8 is added, nextCode is 9 > 8,
            // so writing continues at 4 bits.
            if (nextCode > (1 << codeBits) && codeBits < 12)
                ++codeBits;
        }
        else
        {
            // With 4096 codes taken, no entry is added. A clear code at the current width restarts
            // the table, and the width returns to literalBits + 1.
            out.put (clearCode, codeBits);
            table.clear();
            nextCode = endCode + 1;
            codeBits = literalBits + 1;
        }
        prefix = index;
    }
    // Writes the string still pending; on empty input prefix stays -1 and the stream holds only
    // clear and end.
    if (prefix >= 0)
        out.put (prefix, codeBits);
    out.put (endCode, codeBits);
    return out.finish();
}

// Little-endian 16-bit value; 640 becomes 0x80, 0x02.
inline void putShort (std::vector<std::uint8_t>& out, int value)
{
    out.push_back (std::uint8_t (value & 0xff));
    out.push_back (std::uint8_t (value >> 8));
}

// A whole GIF of one picture; indices in display order (rows top to bottom), colours 0xRRGGBB,
// as many as the literal bits allow.
inline std::vector<std::uint8_t> encode (const std::vector<std::uint8_t>& indices, int width, int height,
                                         const std::vector<std::uint32_t>& colours, Options options = {})
{
    std::vector<std::uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
    putShort (out, width);
    putShort (out, height);
    const int tableBits = options.literalBits - 1;
    // Global table present with 2 << tableBits entries, which equals 1 << literalBits. For
    // literalBits 4 the byte is 0x83 and 16 colours follow.
    out.push_back (std::uint8_t (0x80 | tableBits));
    // Background index and aspect ratio, both zero.
    out.push_back (0);
    out.push_back (0);
    for (int i = 0; i < (2 << tableBits); ++i)
    {
        // Entries beyond the given colours are padded with black.
        const auto colour = i < int (colours.size()) ? colours[std::size_t (i)] : 0u;
        out.push_back (std::uint8_t (colour >> 16));
        out.push_back (std::uint8_t (colour >> 8));
        out.push_back (std::uint8_t (colour));
    }
    if (options.transparent >= 0)
        out.insert (out.end(), {0x21, 0xf9, 4, 1, 0, 0, std::uint8_t (options.transparent), 0});

    // Image descriptor at 0, 0 covering the whole screen; options.interlaced sets flag 0x40.
    out.push_back (0x2c);
    putShort (out, 0);
    putShort (out, 0);
    putShort (out, width);
    putShort (out, height);
    out.push_back (options.interlaced ? 0x40 : 0);

    std::vector<std::uint8_t> stored;
    // Copies row y from the display-order indices, which must hold width * height entries.
    const auto storeRow = [&] (int y)
    { stored.insert (stored.end(), indices.begin() + y * width, indices.begin() + (y + 1) * width); };
    if (options.interlaced)
    {
        // The four passes store rows 0, 8, 16…, then 4, 12…, then 2, 6, 10…, then every odd row.
        // For height 5 the stored order is 0, 4, 2, 1, 3.
        for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < height; y += step)
                storeRow (y);
    }
    else
    {
        for (int y = 0; y < height; ++y)
            storeRow (y);
    }

    // Minimum code size byte ahead of the data.
    out.push_back (std::uint8_t (options.literalBits));
    const auto data = compress (stored, options.literalBits);
    // Splits the code stream into sub-blocks of at most 255 bytes, each led by its length; 600
    // bytes go out as 255, 255 and 90.
    for (std::size_t at = 0; at < data.size(); at += 255)
    {
        const auto length = std::min<std::size_t> (255, data.size() - at);
        out.push_back (std::uint8_t (length));
        out.insert (out.end(), data.begin() + long (at), data.begin() + long (at + length));
    }
    // A zero-length block ends the image data, then the trailer byte ends the file.
    out.push_back (0);
    out.push_back (0x3b);
    return out;
}

} // namespace Zarv::GifTest
