#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include <zub/core/images/image_errors.hpp>
#include <zub/core/images/image_types.hpp>

namespace zub::spec {

using zub::core::ImageFormat;

// The format the leading bytes announce, or none.
std::optional<ImageFormat> sniff_image_format(std::span<const uint8_t> bytes);

// The error records live with the image operations in the core.
using zub::core::ExportError;
using zub::core::ImageError;
using zub::core::to_string;

}
