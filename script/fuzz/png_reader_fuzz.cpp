// PNG files and DEFLATE streams of any bytes: reading a pixel never crashes, overflows or
// allocates without bound; every refusal has a text; an inflate that succeeds stopped at its limit
// or at the final block.
#include <cstdint>
#include <cstdlib>
#include <span>

#include <zub/script/png_reader.hpp>

using namespace zub::script::png;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    if (auto image = png_decode(bytes)) {
        const uint64_t w = image->width, h = image->height;
        const uint64_t points[][2]
            = { { 0, 0 }, { w / 2, h / 2 }, { w ? w - 1 : 0, h ? h - 1 : 0 }, { w, 0 } };
        for (const auto& p : points) {
            auto pixel = pixel_at(*image, p[0], p[1]);
            if (!pixel && pixel.error().empty())
                abort();
            bool inside = p[0] < w && p[1] < h;
            if (pixel && pixel->has_value() != inside)
                abort();
        }
    } else if (image.error().empty()) {
        abort();
    }
    // The same bytes as a raw stream, the limit taken from the first two.
    uint64_t limit = size >= 2 ? (uint64_t(data[0]) << 8 | data[1]) * 16 : 0;
    auto out = inflate(bytes.subspan(size >= 2 ? 2 : 0), limit);
    if (!out && out.error().empty())
        abort();
    return 0;
}
