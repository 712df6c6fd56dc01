#include <zub/spec/image_format.hpp>

#include <cstring>
#include <zub/reactive/format.hpp>

namespace zub::spec {

namespace {

    bool at(std::span<const uint8_t> bytes, size_t offset, const char* text)
    {
        size_t n = std::strlen(text);
        return bytes.size() >= offset + n && std::memcmp(bytes.data() + offset, text, n) == 0;
    }

}

std::optional<ImageFormat> sniff_image_format(std::span<const uint8_t> b)
{
    static const uint8_t png[8] = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A };
    if (b.size() >= 8 && std::memcmp(b.data(), png, 8) == 0)
        return ImageFormat::Png;
    if (b.size() < 3)
        return at(b, 0, "BM") ? std::optional(ImageFormat::Bmp) : std::nullopt;
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return ImageFormat::Jpeg;
    if (b.size() >= 6 && at(b, 0, "GIF8") && (at(b, 4, "7a") || at(b, 4, "9a")))
        return ImageFormat::Gif;
    if (at(b, 0, "BM"))
        return ImageFormat::Bmp;
    if (b.size() < 4)
        return std::nullopt;
    if ((b[0] == 0x49 && b[1] == 0x49 && b[2] == 0x2A && b[3] == 0x00)
        || (b[0] == 0x4D && b[1] == 0x4D && b[2] == 0x00 && b[3] == 0x2A))
        return ImageFormat::Tiff;
    if (b.size() >= 12 && at(b, 0, "RIFF") && at(b, 8, "WEBP"))
        return ImageFormat::WebP;
    if (b.size() < 12)
        return std::nullopt;
    if (at(b, 4, "ftyp") && (at(b, 8, "mif1") || at(b, 8, "msf1") || at(b, 8, "heic") || at(b, 8, "heix")))
        return ImageFormat::Heif;
    return std::nullopt;
}

}
