#pragma once

// Reading back what the draw-list painter puts on a cairo image surface.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>

#include <zub/spec/drawing.hpp>

#include "drawing/draw_list_painter.hpp"

namespace zub::gtk::test {

// 0xAARRGGBB of a premultiplied ARGB32 pixel, unpremultiplied.
inline uint32_t argb_at(cairo_surface_t* surface, int x, int y)
{
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    uint32_t p
        = *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4);
    uint32_t a = p >> 24;
    auto un = [&](uint32_t c) { return a ? (c * 255 + a / 2) / a : 0u; };
    return (a << 24) | (un((p >> 16) & 0xff) << 16) | (un((p >> 8) & 0xff) << 8) | un(p & 0xff);
}

// The pixel at (x, y) of the drawing painted on a clear 20 × 20 surface.
inline uint32_t painted_pixel(const zub::spec::DrawList& list, int x, int y)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
    cairo_t* cr = cairo_create(surface);
    paint_draw_list(cr, list);
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    cairo_destroy(cr);
    uint32_t out = argb_at(surface, x, y);
    cairo_surface_destroy(surface);
    return out;
}

}
