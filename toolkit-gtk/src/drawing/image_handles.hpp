#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include <zub/core/images/image_types.hpp>
#include <zub/spec/drawing.hpp>

// The images the core holds by handle: decoded bytes and rendered drawings kept as textures (with a
// pixbuf where GDK can make one) so that pictures and canvases can show them and the core can ask
// for their size or encode them again, without pixels ever passing through the node tree.
namespace zub::gtk {

// Stores the texture (and pixbuf, may be null) under the handle, taking a reference to each, and
// releases the entry it replaces.
void image_handle_store(
    uint64_t handle, GdkTexture* texture, GdkPixbuf* pixbuf, const zub::core::ImageInfo& info);
// New references, or null when the handle has no entry (or its entry has no pixbuf).
GdkTexture* image_texture(uint64_t handle);
GdkPixbuf* image_handle_pixbuf(uint64_t handle);
std::optional<zub::core::ImageInfo> image_handle_info(uint64_t handle);
// Removes the entry and releases its objects; false for a handle without one.
bool release_image_handle(uint64_t handle);
size_t image_handle_count();

// The formats images can be encoded to, in order of preference.
std::vector<uint8_t> encodable_image_formats();

// The width and height the encoded image's header declares, read without decoding its pixels;
// none when no loader recognises a header.
std::optional<std::pair<int, int>> encoded_image_size(const zub::core::Bytes& bytes);
// Decodes the bytes into the handle (replacing what it held); a failure leaves the handle alone,
// and so does an image of more than MAX_IMAGE_PIXELS pixels.
zub::core::DecodeResult decode_into_handle(uint64_t handle, const zub::core::Bytes& bytes);
zub::core::EncodeResult encode_image_handle(uint64_t handle, const zub::core::EncodeOptions& options);
// Paints the drawing into a new texture of ceil(width × scale) × ceil(height × scale) pixels (the
// caller's reference); an empty or oversized pixel size and cairo's failures are errors.
zub::Result<GdkTexture*, zub::core::ExportError> render_drawing_texture(
    const zub::spec::DrawList& drawing, double width, double height, double scale);
// The same image stored under the handle.
zub::core::RenderResult render_into_handle(
    uint64_t handle, const zub::spec::DrawList& drawing, double width, double height, double scale);

}
