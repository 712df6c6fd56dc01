#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How an image is written: which writer, at which pixel size, with which quality. The backend
// carries the plan out with its own writers; the plan itself holds every limit.
namespace zub::core {

// Format codes of encoded images, as sniffed from their leading bytes.
enum class ImageFormat : uint8_t {
    Png = 0,
    Jpeg = 1,
    WebP = 2,
    Gif = 3,
    Bmp = 4,
    Tiff = 5,
    Heif = 6,
    Unknown = 255
};

struct EncodeOptions {
    std::optional<double> quality; // 0..1
    std::optional<double> max_width;
    std::optional<double> max_height; // both given, or neither: a maximum size
    uint8_t format { 0 };
};

struct EncodePlan {
    // The texture's own PNG/TIFF writer (no pixel buffer round trip), or the pixel buffer saver
    // with `type_name`.
    bool texture_writer { false };
    std::string_view type_name;
    uint32_t width { 0 };
    uint32_t height { 0 };
    // The saver's "quality" option ("85"); JPEG only, and only when a quality is given.
    std::optional<std::string> quality;
};

// The plan for an image of width × height pixels, or none when this backend cannot encode the
// format ("this backend cannot encode that format"). A maximum size only ever shrinks the image,
// keeping its aspect ratio, each side at least 1 pixel.
std::optional<EncodePlan> plan_encode(const EncodeOptions& options, uint32_t width, uint32_t height);

// The quality as the saver takes it: clamped to 0..1, times 100, rounded half away from zero.
std::string quality_text(double quality);

}
