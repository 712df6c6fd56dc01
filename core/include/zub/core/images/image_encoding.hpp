#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <zub/core/images/image_types.hpp>

// How an image is written: which writer, at which pixel size, with which quality. The backend
// carries the plan out with its own writers; the plan itself holds every limit.
namespace zub::core {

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
