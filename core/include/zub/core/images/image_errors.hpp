#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// The failures of the image operations, with the texts users and automation see.
namespace zub::core {

enum class ImageError : uint8_t { Undecodable = 0, CannotEncode = 1, Unavailable = 2, Released = 3 };

std::string to_string(ImageError error);
std::ostream& operator<<(std::ostream& out, ImageError error);

struct ExportError {
    enum class Kind : uint8_t { Unavailable, TooLarge, Empty, Failed };
    Kind kind { Kind::Unavailable };
    uint32_t width { 0 };
    uint32_t height { 0 };
    std::string message;

    static ExportError unavailable() { return { Kind::Unavailable, 0, 0, {} }; }
    static ExportError too_large(uint32_t w, uint32_t h) { return { Kind::TooLarge, w, h, {} }; }
    static ExportError empty() { return { Kind::Empty, 0, 0, {} }; }
    static ExportError failed(std::string message) { return { Kind::Failed, 0, 0, std::move(message) }; }

    std::string text() const;
    friend bool operator==(const ExportError&, const ExportError&) = default;
};

std::ostream& operator<<(std::ostream& out, const ExportError& error);

}
