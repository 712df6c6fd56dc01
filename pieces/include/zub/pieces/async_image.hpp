#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <zub/core/images/image_requests.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/drawing.hpp>

// An image decoded off the build path: a placeholder is drawn until the encoded bytes of its source
// are decoded, then the image, fitted into the frame. Every new source (even the same buffer
// again) cancels the running load and starts over; a load whose scope is gone writes nothing.
namespace zub::pieces {

// A decoded image with its size in pixels.
struct DecodedImage {
    zub::core::NativeImage image;
    double width { 0 };
    double height { 0 };
    friend bool operator==(const DecodedImage& a, const DecodedImage& b)
    {
        return a.image == b.image && a.width == b.width && a.height == b.height;
    }
};

using EncodedImage = std::optional<zub::core::SharedBytes>;

// What an asynchronous image draws in a frame of w × h: the placeholder over the frame, then, once
// there is an image of positive size, the image placed by the mode (0 fit, 1 fill, 2 stretch),
// all clipped to the frame.
zub::spec::DrawList async_image_drawing(double width, double height, const std::optional<DecodedImage>& image,
    const zub::spec::Paint& placeholder, uint8_t mode);

class AsyncImage final : public Piece {
public:
    explicit AsyncImage(zub::reactive::Signal<EncodedImage> source)
        : m_source(source)
    {
    }

    // 0 fit (the default), 1 fill, 2 stretch.
    AsyncImage&& content_mode(uint8_t mode) &&;
    AsyncImage&& placeholder(zub::spec::Paint paint) &&;

    NodeId build(NodeId parent) override;

    // The signal of the decoded image of the last build, for tests and pages that show its size.
    const std::optional<zub::reactive::Signal<std::optional<DecodedImage>>>& image() const { return m_image; }

private:
    zub::reactive::Signal<EncodedImage> m_source;
    uint8_t m_mode { 0 };
    std::optional<zub::spec::Paint> m_placeholder;
    std::optional<zub::reactive::Signal<std::optional<DecodedImage>>> m_image;
    bool m_built { false };
};

}
