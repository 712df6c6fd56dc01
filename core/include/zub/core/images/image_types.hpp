#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zub/core/images/image_errors.hpp>
#include <zub/reactive/result.hpp>

// The values the image operations exchange with the backend.
namespace zub::core {

// Format codes of encoded images, as sniffed from their leading bytes and as asked of an encoder.
enum class ImageFormat : uint8_t { Png = 0, Jpeg = 1, WebP = 2, Gif = 3, Bmp = 4, Tiff = 5, Heif = 6 };

struct ImageInfo {
    double width { 0 };
    double height { 0 };
    double scale { 1 };
    std::optional<uint8_t> format; // the format detected in decoded bytes
    bool has_alpha { false };
    friend bool operator==(const ImageInfo&, const ImageInfo&) = default;
};

// What the backend reports for a decode or render: the id it registered the new image under.
struct ImageMade {
    uint64_t id { 0 };
    ImageInfo info;
    friend bool operator==(const ImageMade&, const ImageMade&) = default;
};

using Bytes = std::vector<uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;
using DecodeResult = zub::Result<ImageMade, ImageError>;
using EncodeResult = zub::Result<Bytes, ImageError>;
using RenderResult = zub::Result<ImageMade, ExportError>;
using PdfResult = zub::Result<Bytes, ExportError>;

struct EncodeOptions {
    std::optional<double> quality; // JPEG only, 0..1
    std::optional<std::pair<double, double>> max_size; // width and height: scaled down to fit, never up
    uint8_t format { 0 }; // an ImageFormat code (0 PNG)
};

struct PdfPage {
    std::shared_ptr<const void> drawing; // a drawing list (DrawList)
    double width { 0 };
    double height { 0 };
};

struct PdfMetadata {
    std::optional<std::string> title;
    std::optional<std::string> author;
};

}
