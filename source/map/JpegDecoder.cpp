#include "map/JpegDecoder.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace Zarv
{
namespace
{
// A real progressive picture has about ten scans; thousands of empty ones only burn time.
constexpr int kMaxJpegScans = 200;
// Enough for a progressive picture of the largest side; more means the header lies.
constexpr long kMaxJpegWorkingBytes = 256L * 1024L * 1024L;
constexpr int kRgbChannels = 3;

struct ErrorJump
{
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
};

[[noreturn]] void jumpBack (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<ErrorJump*> (info->err)->jump, 1);
}

// Level -1 is a warning about corrupt or missing data: the picture is damaged.
void warningsAreDamage (j_common_ptr info, int level)
{
    if (level < 0)
        jumpBack (info);
}

void stayQuiet (j_common_ptr) {}

void limitScans (j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr> (info)->input_scan_number > kMaxJpegScans)
        jumpBack (info);
}

// Everything one decode owns. The function that sets the jump point keeps no C++ object of its
// own, and the frames a jump skips are libjpeg's, so a jump never skips a destructor.
struct Decode
{
    jpeg_decompress_struct info{};
    ErrorJump errors{};
    jpeg_progress_mgr progress{};
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
};

constexpr unsigned int kMaxScaleDenominator = 8;

bool sidesFit (JDIMENSION width, JDIMENSION height, int maxSide) noexcept
{
    return width > 0 && height > 0 && width <= JDIMENSION (maxSide) && height <= JDIMENSION (maxSide);
}

// The smallest power-of-two reduction that brings both sides within kMaxJpegSide.
unsigned int scaleDenominatorFor (JDIMENSION width, JDIMENSION height) noexcept
{
    unsigned int denominator = 1;
    while (denominator < kMaxScaleDenominator &&
           !sidesFit ((width + denominator - 1) / denominator, (height + denominator - 1) / denominator,
                      kMaxJpegSide))
        denominator *= 2;
    return denominator;
}

bool decodeRows (Decode& d, const unsigned char* data, unsigned long size)
{
    d.info.err = jpeg_std_error (&d.errors.manager);
    d.errors.manager.error_exit = jumpBack;
    d.errors.manager.emit_message = warningsAreDamage;
    d.errors.manager.output_message = stayQuiet;
    if (setjmp (d.errors.jump) != 0)
    {
        jpeg_destroy_decompress (&d.info);
        return false;
    }

    jpeg_create_decompress (&d.info);
    d.progress.progress_monitor = limitScans;
    d.info.progress = &d.progress;
    d.info.mem->max_memory_to_use = kMaxJpegWorkingBytes;
    jpeg_mem_src (&d.info, const_cast<unsigned char*> (data), size);
    jpeg_read_header (&d.info, TRUE);
    if (!sidesFit (d.info.image_width, d.info.image_height, kMaxJpegDeclaredSide))
        jumpBack (reinterpret_cast<j_common_ptr> (&d.info));

    d.info.out_color_space = JCS_RGB;
    d.info.scale_num = 1;
    d.info.scale_denom = scaleDenominatorFor (d.info.image_width, d.info.image_height);
    jpeg_start_decompress (&d.info);
    if (d.info.output_components != kRgbChannels ||
        !sidesFit (d.info.output_width, d.info.output_height, kMaxJpegSide))
        jumpBack (reinterpret_cast<j_common_ptr> (&d.info));

    d.width = int (d.info.output_width);
    d.height = int (d.info.output_height);
    d.pixels.resize (std::size_t (d.width) * std::size_t (d.height) * kRgbChannels);
    while (d.info.output_scanline < d.info.output_height)
    {
        JSAMPROW row =
            d.pixels.data() + std::size_t (d.info.output_scanline) * std::size_t (d.width) * kRgbChannels;
        if (jpeg_read_scanlines (&d.info, &row, 1) != 1)
            jumpBack (reinterpret_cast<j_common_ptr> (&d.info));
    }
    // Reads on to the end marker, so a file cut after its last row still counts as damaged.
    jpeg_finish_decompress (&d.info);
    jpeg_destroy_decompress (&d.info);
    return true;
}

juce::Image toFrameworkImage (const Decode& d)
{
    juce::Image picture (juce::Image::RGB, d.width, d.height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < d.height; ++y)
    {
        const auto* in = d.pixels.data() + std::size_t (y) * std::size_t (d.width) * kRgbChannels;
        for (int x = 0; x < d.width; ++x, in += kRgbChannels)
            reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x, y))
                ->setARGB (255, in[0], in[1], in[2]);
    }
    return picture;
}

} // namespace

juce::Image decodeJpeg (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0 || size > std::size_t (~0UL))
        return {};
    Decode d;
    if (!decodeRows (d, static_cast<const unsigned char*> (data), static_cast<unsigned long> (size)))
        return {};
    return toFrameworkImage (d);
}

} // namespace Zarv
