#include <zub/core/images/image_errors.hpp>

#include <zub/reactive/format.hpp>

namespace zub::core {

std::string to_string(ImageError error)
{
    switch (error) {
    case ImageError::Undecodable:
        return "the bytes are not a decodable image";
    case ImageError::CannotEncode:
        return "this backend cannot encode that format";
    case ImageError::Unavailable:
        return "image support is unavailable on this backend";
    case ImageError::Released:
        return "the image was released";
    }
    return "the bytes are not a decodable image";
}

std::ostream& operator<<(std::ostream& out, ImageError error) { return out << to_string(error); }

std::string ExportError::text() const
{
    switch (kind) {
    case Kind::Unavailable:
        return "this export is unavailable on this backend";
    case Kind::TooLarge:
        return zub::format("a {} \xc3\x97 {} pixel bitmap is too large to render", width, height);
    case Kind::Empty:
        return "the drawing has no size or the PDF has no pages";
    case Kind::Failed:
        return "rendering failed: " + message;
    }
    return {};
}

std::ostream& operator<<(std::ostream& out, const ExportError& error) { return out << error.text(); }

}
