#include <zub/core/images/image_encoding.hpp>

#include <algorithm>
#include <cmath>

namespace zub::core {

std::string quality_text(double quality)
{
    double q = std::isnan(quality) ? 0.0 : std::clamp(quality, 0.0, 1.0);
    return std::to_string(int(std::round(q * 100.0)));
}

std::optional<EncodePlan> plan_encode(const EncodeOptions& options, uint32_t width, uint32_t height)
{
    const ImageFormat format = ImageFormat(options.format);
    const bool limited = options.max_size.has_value();
    EncodePlan plan;
    plan.width = width;
    plan.height = height;
    switch (format) {
    case ImageFormat::Png:
        plan.type_name = "png";
        plan.texture_writer = !limited;
        break;
    case ImageFormat::Tiff:
        plan.type_name = "tiff";
        plan.texture_writer = !limited;
        break;
    case ImageFormat::Jpeg:
        plan.type_name = "jpeg";
        break;
    case ImageFormat::Bmp:
        plan.type_name = "bmp";
        break;
    default:
        return std::nullopt;
    }
    if (limited && width > 0 && height > 0) {
        // A NaN side does not limit; the factor never enlarges.
        double factor = 1.0;
        auto [max_width, max_height] = *options.max_size;
        if (!std::isnan(max_width))
            factor = std::min(factor, max_width / double(width));
        if (!std::isnan(max_height))
            factor = std::min(factor, max_height / double(height));
        if (factor < 1.0) {
            auto side = [&](uint32_t length) {
                double scaled = std::round(double(length) * factor);
                return uint32_t(std::max(1.0, std::isnan(scaled) ? 1.0 : scaled));
            };
            plan.width = side(width);
            plan.height = side(height);
        }
    }
    if (format == ImageFormat::Jpeg && options.quality)
        plan.quality = quality_text(*options.quality);
    return plan;
}

}
