#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <zub/reactive/result.hpp>

// The agent's own reader of window captures for pixel checks: non-interlaced greyscale,
// greyscale with alpha, truecolour and truecolour with alpha at 8 or 16 bits per sample. It reads
// one pixel, inflating and unfiltering only the rows down to the one that holds it. Pure
// functions; errors are the texts a pixel check reports.
namespace zub::script::png {

// The parsed chunks of a PNG file; the image data is still compressed.
struct PngImage {
    // The data of every IDAT chunk, in file order: one zlib stream.
    std::vector<uint8_t> idat;
    uint32_t width { 0 };
    uint32_t height { 0 };
    // 1 grey, 2 grey and alpha, 3 truecolour, 4 truecolour and alpha.
    uint8_t channels { 0 };
    // 1 or 2.
    uint8_t sample_bytes { 0 };
};

struct Rgba {
    uint8_t r { 0 }, g { 0 }, b { 0 }, a { 0 };
    bool operator==(const Rgba&) const = default;
};

// Walks the chunks of a whole PNG file (CRCs are not checked) and checks the header.
zub::Result<PngImage, std::string> png_decode(std::span<const uint8_t> bytes);

// The pixel at column x, row y from the top left: none when it lies outside the image. 16-bit
// samples give their most significant byte.
zub::Result<std::optional<Rgba>, std::string> pixel_at(const PngImage& image, uint64_t x, uint64_t y);

// Inflates a raw DEFLATE stream until at least `limit` bytes are out or the final block ends. A
// stored block or a match is always copied whole, so the output may pass the limit.
zub::Result<std::vector<uint8_t>, std::string> inflate(std::span<const uint8_t> data, uint64_t limit);

}
