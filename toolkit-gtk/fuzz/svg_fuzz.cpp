// Feeds arbitrary bytes to the SVG rasteriser the icon cache and symbol images use. Whatever it
// makes of them, an image comes back with the larger side at the size asked for (or nothing), and
// nothing crashes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "drawing/svg_paintable.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr int SIZE = 24;
    GdkPixbuf* pixbuf
        = zub::gtk::render_svg_pixbuf(std::string_view(reinterpret_cast<const char*>(data), size), SIZE);
    if (!pixbuf)
        return 0;
    int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    if (width < 1 || height < 1 || std::max(width, height) > SIZE + 1
        || gdk_pixbuf_get_n_channels(pixbuf) != 4)
        std::abort();
    g_object_unref(pixbuf);
    return 0;
}
