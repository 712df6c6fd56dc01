#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include <zub/core/images/image_errors.hpp>

namespace zub::spec {

enum class ImageFormat : uint8_t { Png = 0, Jpeg = 1, WebP = 2, Gif = 3, Bmp = 4, Tiff = 5, Heif = 6 };

// The format the leading bytes announce, or none.
std::optional<ImageFormat> sniff_image_format(std::span<const uint8_t> bytes);

// The error records live with the image operations in the core.
using zub::core::ExportError;
using zub::core::ImageError;
using zub::core::to_string;

}
