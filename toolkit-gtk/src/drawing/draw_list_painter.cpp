#include "draw_list_painter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include "image_handles.hpp"

namespace zub::gtk {

using namespace zub::spec;

namespace {
    // What save and restore keep besides cairo's own state.
    struct PaintState {
        std::optional<Rgba> shadow;
        Point shadow_offset {};
        double shadow_blur { 0 };
        cairo_operator_t blend { CAIRO_OPERATOR_OVER };
    };

    // What shadows are measured against: the context's matrix when painting started and the
    // number of device pixels per canvas unit.
    struct ShadowFrame {
        cairo_matrix_t base;
        double device_scale { 1 };
    };

    constexpr double MAX_SHADOW_PIXELS = 67108864.0; // 2^26

    // Casts the blurred shadow of what `draw` paints: the ink is recorded at device resolution,
    // turned into an alpha mask covering only what can reach the clip, blurred, and laid down in
    // the shadow colour at the offset.
    template <class Draw>
    void cast_shadow(cairo_t* cr, const PaintState& state, const ShadowFrame& frame, Draw&& draw)
    {
        if (!state.shadow || !(state.shadow->alpha > 0))
            return;
        double ds = frame.device_scale;
        cairo_matrix_t current, scale, device;
        cairo_get_matrix(cr, &current);
        cairo_matrix_init_scale(&scale, ds, ds);
        cairo_matrix_multiply(&device, &current, &scale);
        cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
        cairo_t* rc = cairo_create(recording);
        cairo_set_matrix(rc, &device);
        draw(rc);
        cairo_destroy(rc);
        double ix = 0, iy = 0, iw = 0, ih = 0;
        cairo_recording_surface_ink_extents(recording, &ix, &iy, &iw, &ih);
        if (!(iw > 0) || !(ih > 0)) {
            cairo_surface_destroy(recording);
            return;
        }
        const cairo_matrix_t& base = frame.base;
        double sigma
            = state.shadow_blur * 0.5 * std::sqrt(std::fabs(base.xx * base.yy - base.xy * base.yx)) * ds;
        double margin = shadow_blur_margin(sigma);
        double dx = state.shadow_offset.x, dy = state.shadow_offset.y;
        cairo_matrix_transform_distance(&base, &dx, &dy);
        dx *= ds;
        dy *= ds;
        double left = ix - margin - 1, top = iy - margin - 1;
        double right = ix + iw + margin + 1, bottom = iy + ih + margin + 1;
        double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
        cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
        if (cairo_status(cr) == CAIRO_STATUS_SUCCESS && cx2 > cx1 && cy2 > cy1) {
            double xs[4] = { cx1, cx2, cx1, cx2 }, ys[4] = { cy1, cy1, cy2, cy2 };
            double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
            for (int i = 0; i < 4; ++i) {
                cairo_matrix_transform_point(&device, &xs[i], &ys[i]);
                min_x = std::min(min_x, xs[i]);
                max_x = std::max(max_x, xs[i]);
                min_y = std::min(min_y, ys[i]);
                max_y = std::max(max_y, ys[i]);
            }
            left = std::max(left, min_x - margin - dx);
            top = std::max(top, min_y - margin - dy);
            right = std::min(right, max_x + margin - dx);
            bottom = std::min(bottom, max_y + margin - dy);
        }
        left = std::floor(left);
        top = std::floor(top);
        right = std::ceil(right);
        bottom = std::ceil(bottom);
        double width = right - left, height = bottom - top;
        if (!(width >= 1) || !(height >= 1) || width * height > MAX_SHADOW_PIXELS) {
            cairo_surface_destroy(recording);
            return;
        }
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, int(width), int(height));
        cairo_t* mc = cairo_create(mask);
        cairo_set_source_surface(mc, recording, -left, -top);
        cairo_paint(mc);
        cairo_destroy(mc);
        cairo_surface_destroy(recording);
        cairo_surface_flush(mask);
        int stride = cairo_image_surface_get_stride(mask);
        blur_alpha_mask(
            std::span<uint8_t>(cairo_image_surface_get_data(mask), size_t(stride) * size_t(height)), stride,
            int(width), int(height), sigma);
        cairo_surface_mark_dirty(mask);
        cairo_save(cr);
        cairo_matrix_t back;
        cairo_matrix_init_scale(&back, 1 / ds, 1 / ds);
        cairo_set_matrix(cr, &back);
        cairo_set_source_rgba(
            cr, state.shadow->red, state.shadow->green, state.shadow->blue, state.shadow->alpha);
        cairo_mask_surface(cr, mask, left + dx, top + dy);
        cairo_restore(cr);
        cairo_surface_destroy(mask);
    }

    void set_rgba(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

    void add_stops(cairo_pattern_t* pattern, const std::vector<GradientStop>& stops)
    {
        for (const GradientStop& stop : stops) {
            Rgba c = resolve_color(stop.color);
            cairo_pattern_add_color_stop_rgba(
                pattern, std::clamp(stop.offset, 0.0, 1.0), c.red, c.green, c.blue, c.alpha);
        }
    }

    // A sweep around the centre as one mesh patch per segment, each reaching `radius` out with its
    // arc drawn as a cubic; null for a centre or angle that is not finite (nothing is painted).
    cairo_pattern_t* conic_pattern(
        const std::vector<GradientStop>& stops, Point centre, double start, double radius)
    {
        if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(radius))
            return nullptr;
        cairo_pattern_t* mesh = cairo_pattern_create_mesh();
        auto at = [&](double degrees) {
            double a = degrees * std::numbers::pi / 180.0;
            return Point { centre.x + radius * std::cos(a), centre.y + radius * std::sin(a) };
        };
        for (const ConicSegment& segment : conic_segments(stops, std::isfinite(start) ? start : 0.0)) {
            double a0 = segment.start * std::numbers::pi / 180.0, a1 = segment.end * std::numbers::pi / 180.0;
            double k = 4.0 / 3.0 * std::tan((a1 - a0) / 4) * radius;
            Point p0 = at(segment.start), p1 = at(segment.end);
            cairo_mesh_pattern_begin_patch(mesh);
            cairo_mesh_pattern_move_to(mesh, centre.x, centre.y);
            cairo_mesh_pattern_line_to(mesh, p0.x, p0.y);
            cairo_mesh_pattern_curve_to(mesh, p0.x - k * std::sin(a0), p0.y + k * std::cos(a0),
                p1.x + k * std::sin(a1), p1.y - k * std::cos(a1), p1.x, p1.y);
            cairo_mesh_pattern_line_to(mesh, centre.x, centre.y);
            cairo_mesh_pattern_line_to(mesh, centre.x, centre.y);
            const Rgba& c0 = segment.from;
            const Rgba& c1 = segment.to;
            cairo_mesh_pattern_set_corner_color_rgba(mesh, 0, c0.red, c0.green, c0.blue, c0.alpha);
            cairo_mesh_pattern_set_corner_color_rgba(mesh, 1, c0.red, c0.green, c0.blue, c0.alpha);
            cairo_mesh_pattern_set_corner_color_rgba(mesh, 2, c1.red, c1.green, c1.blue, c1.alpha);
            cairo_mesh_pattern_set_corner_color_rgba(mesh, 3, c1.red, c1.green, c1.blue, c1.alpha);
            cairo_mesh_pattern_end_patch(mesh);
        }
        return mesh;
    }

    // Gradient points and radii are fractions of the painted shape's box: 0 its left or top edge,
    // 1 its right or bottom edge.
    void set_paint(cairo_t* cr, const Paint& paint, const Rect& box, const std::optional<StrokeStyle>& stroke)
    {
        cairo_pattern_t* pattern = nullptr;
        auto at = [&](double fx, double fy) {
            return Point { box.x + fx * box.width, box.y + fy * box.height };
        };
        switch (paint.tag) {
        case Paint::Tag::Rgba:
        case Paint::Tag::Adaptive:
        case Paint::Tag::Role:
            set_rgba(cr, resolve_color(paint.color));
            return;
        case Paint::Tag::LinearGradient: {
            Point from = at(paint.x0, paint.y0), to = at(paint.x1, paint.y1);
            pattern = cairo_pattern_create_linear(from.x, from.y, to.x, to.y);
            add_stops(pattern, paint.stops);
            break;
        }
        case Paint::Tag::RadialGradient: {
            // Drawn in the unit square of the box, so a box that is not square gives an ellipse.
            pattern = cairo_pattern_create_radial(
                paint.x0, paint.y0, 0, paint.x0, paint.y0, std::max(paint.radius, 0.0));
            add_stops(pattern, paint.stops);
            double w = box.width != 0 && std::isfinite(box.width) ? box.width : 1.0;
            double h = box.height != 0 && std::isfinite(box.height) ? box.height : 1.0;
            double x = std::isfinite(box.x) ? box.x : 0.0, y = std::isfinite(box.y) ? box.y : 0.0;
            cairo_matrix_t unit;
            cairo_matrix_init(&unit, 1 / w, 0, 0, 1 / h, -x / w, -y / h);
            cairo_pattern_set_matrix(pattern, &unit);
            break;
        }
        case Paint::Tag::ConicGradient: {
            // Far enough to cover the box, and a stroke's reach beyond it.
            Point centre = at(paint.x0, paint.y0);
            double reach = 0;
            for (Point corner : { Point { box.x, box.y }, Point { box.x + box.width, box.y },
                     Point { box.x, box.y + box.height }, Point { box.x + box.width, box.y + box.height } })
                reach = std::max(reach, std::hypot(corner.x - centre.x, corner.y - centre.y));
            double beyond
                = stroke ? std::max(stroke->miter_limit, 1.0) * std::max(stroke->width, 0.0) / 2 : 0.0;
            pattern = conic_pattern(paint.stops, centre, paint.start_angle, beyond + 2 + reach);
            if (!pattern) {
                cairo_set_source_rgba(cr, 0, 0, 0, 0);
                return;
            }
            break;
        }
        }
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
    }

    // The box a gradient is laid against: the rectangle of boxed shapes, the extent of a line's,
    // a polygon's or a path's end points (control points do not count).
    Rect paint_box(const Geometry& g)
    {
        auto extent = [](auto&& visit) {
            double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
            visit([&](Point p) {
                min_x = std::min(min_x, p.x);
                min_y = std::min(min_y, p.y);
                max_x = std::max(max_x, p.x);
                max_y = std::max(max_y, p.y);
            });
            if (!(min_x <= max_x) || !(min_y <= max_y))
                return Rect {};
            return Rect { min_x, min_y, max_x - min_x, max_y - min_y };
        };
        switch (g.tag) {
        case Geometry::Tag::Line:
            return extent([&](auto add) {
                add(g.from);
                add(g.to);
            });
        case Geometry::Tag::Polygon:
            return extent([&](auto add) {
                for (Point p : g.points)
                    add(p);
            });
        case Geometry::Tag::Path:
            return extent([&](auto add) {
                for (const PathSegment& s : g.segments) {
                    if (s.tag == PathSegment::Tag::MoveTo || s.tag == PathSegment::Tag::LineTo)
                        add(s.p[0]);
                    else if (s.tag == PathSegment::Tag::QuadTo)
                        add(s.p[1]);
                    else if (s.tag == PathSegment::Tag::CubicTo)
                        add(s.p[2]);
                }
            });
        default:
            return g.rect;
        }
    }

    void segments_path(cairo_t* cr, const std::vector<PathSegment>& segments)
    {
        for (const PathSegment& s : segments) {
            switch (s.tag) {
            case PathSegment::Tag::MoveTo:
                cairo_move_to(cr, s.p[0].x, s.p[0].y);
                break;
            case PathSegment::Tag::LineTo:
                cairo_line_to(cr, s.p[0].x, s.p[0].y);
                break;
            case PathSegment::Tag::QuadTo: {
                double x0 = 0, y0 = 0;
                if (cairo_has_current_point(cr))
                    cairo_get_current_point(cr, &x0, &y0);
                else
                    cairo_move_to(cr, s.p[0].x, s.p[0].y), x0 = s.p[0].x, y0 = s.p[0].y;
                // The quadratic as the cubic with the same shape.
                cairo_curve_to(cr, x0 + 2.0 / 3.0 * (s.p[0].x - x0), y0 + 2.0 / 3.0 * (s.p[0].y - y0),
                    s.p[1].x + 2.0 / 3.0 * (s.p[0].x - s.p[1].x),
                    s.p[1].y + 2.0 / 3.0 * (s.p[0].y - s.p[1].y), s.p[1].x, s.p[1].y);
                break;
            }
            case PathSegment::Tag::CubicTo:
                cairo_curve_to(cr, s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y);
                break;
            case PathSegment::Tag::Close:
                cairo_close_path(cr);
                break;
            }
        }
    }

    void geometry_path(cairo_t* cr, const Geometry& g)
    {
        cairo_new_path(cr);
        cairo_set_fill_rule(cr,
            g.tag == Geometry::Tag::Path && g.even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        const Rect& r = g.rect;
        switch (g.tag) {
        case Geometry::Tag::Rect:
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            break;
        case Geometry::Tag::RoundedRect: {
            double radius = std::clamp(g.radius, 0.0, std::min(std::abs(r.width), std::abs(r.height)) / 2);
            const double radii[4] = { radius, radius, radius, radius };
            Geometry rounded = Geometry::rounded_rect(r, radii);
            if (rounded.tag == Geometry::Tag::Path)
                segments_path(cr, rounded.segments);
            else if (radius <= 0)
                cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            else {
                double x = r.x, y = r.y, w = r.width, h = r.height, k = std::numbers::pi / 2;
                cairo_new_sub_path(cr);
                cairo_arc(cr, x + w - radius, y + radius, radius, -k, 0);
                cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, k);
                cairo_arc(cr, x + radius, y + h - radius, radius, k, 2 * k);
                cairo_arc(cr, x + radius, y + radius, radius, 2 * k, 3 * k);
                cairo_close_path(cr);
            }
            break;
        }
        case Geometry::Tag::Ellipse:
            if (r.width > 0 && r.height > 0) {
                cairo_save(cr);
                cairo_translate(cr, r.x + r.width / 2, r.y + r.height / 2);
                cairo_scale(cr, r.width / 2, r.height / 2);
                cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
                cairo_restore(cr);
            }
            break;
        case Geometry::Tag::Arc: {
            Point centre { r.x + r.width / 2, r.y + r.height / 2 };
            std::vector<PathSegment> arc
                = arc_to_cubics(centre, std::min(r.width, r.height) / 2, g.start_degrees, g.sweep_degrees);
            double start = g.start_degrees * std::numbers::pi / 180.0;
            double radius = std::min(r.width, r.height) / 2;
            if (!arc.empty())
                cairo_move_to(cr, centre.x + radius * std::cos(start), centre.y + radius * std::sin(start));
            segments_path(cr, arc);
            break;
        }
        case Geometry::Tag::Line:
            cairo_move_to(cr, g.from.x, g.from.y);
            cairo_line_to(cr, g.to.x, g.to.y);
            break;
        case Geometry::Tag::Polygon:
            for (size_t i = 0; i < g.points.size(); ++i)
                (i == 0 ? cairo_move_to : cairo_line_to)(cr, g.points[i].x, g.points[i].y);
            if (!g.points.empty())
                cairo_close_path(cr);
            break;
        case Geometry::Tag::Path:
            segments_path(cr, g.segments);
            break;
        }
    }

    void set_stroke(cairo_t* cr, const StrokeStyle& style)
    {
        cairo_set_line_width(cr, std::max(style.width, 0.0));
        cairo_set_miter_limit(cr, style.miter_limit);
        static constexpr cairo_line_cap_t CAPS[]
            = { CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE };
        static constexpr cairo_line_join_t JOINS[]
            = { CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL };
        cairo_set_line_cap(cr, CAPS[style.cap <= 2 ? style.cap : 0]);
        cairo_set_line_join(cr, JOINS[style.join <= 2 ? style.join : 0]);
        // A dash of only zeros (or a negative length) would stop cairo: it draws solid instead.
        bool usable = !style.dash.empty() && std::all_of(style.dash.begin(), style.dash.end(), [](double d) {
            return d >= 0 && std::isfinite(d);
        }) && std::any_of(style.dash.begin(), style.dash.end(), [](double d) { return d > 0; });
        if (usable)
            cairo_set_dash(cr, style.dash.data(), int(style.dash.size()), style.dash_phase);
        else
            cairo_set_dash(cr, nullptr, 0, 0);
    }

    // Fills or strokes the geometry, its shadow first.
    void draw_shape(cairo_t* cr, const PaintState& state, const ShadowFrame& frame, const Geometry& g,
        const Paint& paint, const std::optional<StrokeStyle>& stroke)
    {
        auto ink = [&](cairo_t* target) {
            if (stroke)
                set_stroke(target, *stroke);
            geometry_path(target, g);
            set_paint(target, paint, paint_box(g), stroke);
            stroke ? cairo_stroke(target) : cairo_fill(target);
        };
        cairo_save(cr);
        cairo_set_operator(cr, state.blend);
        cast_shadow(cr, state, frame, ink);
        ink(cr);
        cairo_restore(cr);
    }

    // The family of the desktop's "gtk-font-name", which labels draw with too; empty without
    // GTK's settings (Pango then takes its own default).
    std::string settings_font_family()
    {
        GtkSettings* settings = gtk_is_initialized() ? gtk_settings_get_default() : nullptr;
        if (!settings)
            return {};
        gchar* name = nullptr;
        g_object_get(settings, "gtk-font-name", &name, nullptr);
        if (!name)
            return {};
        PangoFontDescription* description = pango_font_description_from_string(name);
        g_free(name);
        const char* family = pango_font_description_get_family(description);
        std::string answer = family ? family : "";
        pango_font_description_free(description);
        return answer;
    }

    // A text without a family of its own takes the desktop's font, asked once per painting.
    struct DefaultFamily {
        std::optional<std::string> family;
        const std::string& get()
        {
            if (!family)
                family = settings_font_family();
            return *family;
        }
    };

    void draw_text(cairo_t* cr, const PaintState& state, const ShadowFrame& frame, const TextCommand& text,
        DefaultFamily& default_family)
    {
        if (text.text.empty() || !(text.size > 0))
            return;
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* font = pango_font_description_new();
        const std::string& family
            = text.family && !text.family->empty() ? *text.family : default_family.get();
        if (!family.empty())
            pango_font_description_set_family(font, family.c_str());
        pango_font_description_set_absolute_size(font, text.size * PANGO_SCALE);
        if (text.italic)
            pango_font_description_set_style(font, PANGO_STYLE_ITALIC);
        if (text.weight)
            pango_font_description_set_weight(font, PangoWeight(numeric_weight(*text.weight)));
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        // One line: a line break in the text is drawn as a glyph, not as a second line.
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        pango_layout_set_text(layout, text.text.c_str(), int(text.text.size()));
        int width = 0, height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        double baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
        double x = text.position.x, y = text.position.y;
        if (text.h_align == 1)
            x -= width / 2.0;
        else if (text.h_align == 2)
            x -= width;
        if (text.v_align == 1)
            y -= height / 2.0;
        else if (text.v_align == 2)
            y -= baseline;
        else if (text.v_align == 3)
            y -= height;
        auto ink = [&](cairo_t* target) {
            cairo_move_to(target, x, y);
            set_rgba(target, text.color);
            pango_cairo_show_layout(target, layout);
            cairo_new_path(target);
        };
        cairo_save(cr);
        cairo_set_operator(cr, state.blend);
        cast_shadow(cr, state, frame, ink);
        ink(cr);
        cairo_restore(cr);
        g_object_unref(layout);
    }

    cairo_operator_t blend_operator(uint8_t mode)
    {
        switch (BlendMode(mode)) {
        case BlendMode::Multiply:
            return CAIRO_OPERATOR_MULTIPLY;
        case BlendMode::Screen:
            return CAIRO_OPERATOR_SCREEN;
        case BlendMode::Overlay:
            return CAIRO_OPERATOR_OVERLAY;
        case BlendMode::Darken:
            return CAIRO_OPERATOR_DARKEN;
        case BlendMode::Lighten:
            return CAIRO_OPERATOR_LIGHTEN;
        case BlendMode::Add:
            return CAIRO_OPERATOR_ADD;
        case BlendMode::DestinationOut:
            return CAIRO_OPERATOR_DEST_OUT;
        default:
            return CAIRO_OPERATOR_OVER;
        }
    }

    // A registered image in its destination rectangle, from its source rectangle when one is
    // given (which must overlap the image); a handle without a pixel buffer draws nothing.
    void draw_image(cairo_t* cr, const PaintState& state, const ShadowFrame& frame, const ImageCommand& c)
    {
        GdkPixbuf* pixbuf = image_handle_pixbuf(c.image);
        if (!pixbuf)
            return;
        double image_width = gdk_pixbuf_get_width(pixbuf), image_height = gdk_pixbuf_get_height(pixbuf);
        Rect source { 0, 0, image_width, image_height };
        bool usable = image_width >= 1 && image_height >= 1;
        if (c.has_source) {
            source = c.source;
            usable = usable && source.width > 0 && source.height > 0 && source.x < image_width
                && source.y < image_height && source.x + source.width > 0 && source.y + source.height > 0;
        }
        const Rect& target = c.destination;
        if (usable && target.width > 0 && target.height > 0) {
            double opacity = std::isnan(c.opacity) ? 0.0 : std::clamp(c.opacity, 0.0, 1.0);
            auto ink = [&](cairo_t* into) {
                cairo_save(into);
                cairo_rectangle(into, target.x, target.y, target.width, target.height);
                cairo_clip(into);
                cairo_translate(into, target.x, target.y);
                cairo_scale(into, target.width / source.width, target.height / source.height);
                gdk_cairo_set_source_pixbuf(into, pixbuf, -source.x, -source.y);
                cairo_paint_with_alpha(into, opacity);
                cairo_restore(into);
            };
            cairo_save(cr);
            cairo_set_operator(cr, state.blend);
            cast_shadow(cr, state, frame, ink);
            ink(cr);
            cairo_restore(cr);
        }
        g_object_unref(pixbuf);
    }

    struct Painter {
        cairo_t* cr;
        ShadowFrame frame;
        PaintState state {};
        std::vector<PaintState> saved {};
        DefaultFamily default_family {};

        void operator()(const StrokeCommand& c)
        {
            draw_shape(cr, state, frame, c.geometry, c.paint, c.style);
        }
        void operator()(const FillCommand& c)
        {
            draw_shape(cr, state, frame, c.geometry, c.paint, std::nullopt);
        }
        void operator()(const TextCommand& c) { draw_text(cr, state, frame, c, default_family); }
        void operator()(const RepeatCommand& c)
        {
            if (!c.record)
                return;
            for (const Point& offset : c.record->offsets) {
                cairo_save(cr);
                cairo_translate(cr, offset.x, offset.y);
                draw_shape(cr, state, frame, c.record->geometry, c.record->paint, c.record->stroke);
                cairo_restore(cr);
            }
        }
        void operator()(const ImageCommand& c) { draw_image(cr, state, frame, c); }
        void operator()(const ClipCommand& c)
        {
            geometry_path(cr, c.geometry);
            cairo_clip(cr);
        }
        void operator()(const ShadowCommand& c)
        {
            if (c.color)
                state.shadow = resolve_color(*c.color);
            else
                state.shadow.reset();
            state.shadow_offset = c.offset;
            state.shadow_blur = std::isnan(c.blur) ? 0.0 : std::max(c.blur, 0.0);
        }
        void operator()(const BlendCommand& c) { state.blend = blend_operator(c.mode); }
        void operator()(const SaveCommand&)
        {
            cairo_save(cr);
            saved.push_back(state);
        }
        // A restore without its save is ignored: it must not undo the caller's own state.
        void operator()(const RestoreCommand&)
        {
            if (saved.empty())
                return;
            cairo_restore(cr);
            state = saved.back();
            saved.pop_back();
        }
        void operator()(const TransformCommand& c)
        {
            cairo_matrix_t m;
            cairo_matrix_init(&m, c.a, c.b, c.c, c.d, c.e, c.f);
            // A matrix that cannot be inverted would put cairo into an error state for good.
            cairo_matrix_t probe = m;
            if (cairo_matrix_invert(&probe) == CAIRO_STATUS_SUCCESS)
                cairo_transform(cr, &m);
        }
    };
}

void paint_draw_list(cairo_t* cr, const DrawList& list, double device_scale)
{
    cairo_save(cr);
    ShadowFrame frame;
    cairo_get_matrix(cr, &frame.base);
    frame.device_scale = std::isfinite(device_scale) && device_scale > 0 ? device_scale : 1.0;
    Painter painter { cr, frame };
    for (const DrawCommand& command : list)
        std::visit(painter, command);
    for (size_t i = 0; i < painter.saved.size(); ++i)
        cairo_restore(cr);
    cairo_restore(cr);
}

std::vector<ConicSegment> conic_segments(const std::vector<GradientStop>& stops, double start_angle)
{
    // Offsets within 0..1 and never below the one before (a NaN one counts as the one before).
    std::vector<std::pair<double, Rgba>> at;
    double previous = 0;
    for (const GradientStop& stop : stops) {
        double offset
            = std::isnan(stop.offset) ? previous : std::max(std::clamp(stop.offset, 0.0, 1.0), previous);
        at.emplace_back(offset, resolve_color(stop.color));
        previous = offset;
    }
    std::vector<ConicSegment> out;
    if (at.empty())
        return out;
    auto mix = [](const Rgba& a, const Rgba& b, double t) {
        return Rgba { a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t,
            a.blue + (b.blue - a.blue) * t, a.alpha + (b.alpha - a.alpha) * t };
    };
    // A band is cut into 2° segments where its colour changes, 30° ones where it does not.
    auto band = [&](double from, double to, const Rgba& c0, const Rgba& c1) {
        double step = c0 == c1 ? 30.0 : 2.0;
        int n = std::max(1, int(std::ceil((to - from) * 360.0 / step)));
        for (int k = 1; k <= n; ++k) {
            double o0 = from + (to - from) * (k - 1) / n, o1 = k == n ? to : from + (to - from) * k / n;
            out.push_back({ o0 * 360 + start_angle, o1 * 360 + start_angle, mix(c0, c1, double(k - 1) / n),
                mix(c0, c1, double(k) / n) });
        }
    };
    if (at.front().first > 0)
        band(0, at.front().first, at.front().second, at.front().second);
    for (size_t i = 1; i < at.size(); ++i)
        if (at[i].first > at[i - 1].first)
            band(at[i - 1].first, at[i].first, at[i - 1].second, at[i].second);
    if (at.back().first < 1)
        band(at.back().first, 1, at.back().second, at.back().second);
    return out;
}

double shadow_blur_margin(double sigma)
{
    if (!(sigma > 0))
        return 0;
    if (sigma < 2)
        return std::max(std::ceil(3 * sigma), 1.0);
    double d = std::floor(3 * sigma * std::sqrt(2 * std::numbers::pi) / 4 + 0.5);
    if (d < 2)
        return 0;
    return 3 * std::floor(d / 2);
}

namespace {
    uint8_t to_byte(double value) { return uint8_t(std::clamp(std::lround(value), 0L, 255L)); }

    // One line of `count` pixels `step` apart, blurred by the kernel (weights for -r..r) into itself.
    void convolve_line(
        uint8_t* line, int count, int step, const std::vector<double>& kernel, std::vector<double>& in)
    {
        int r = int(kernel.size() / 2);
        in.assign(size_t(count), 0.0);
        for (int i = 0; i < count; ++i)
            in[size_t(i)] = line[i * step];
        for (int i = 0; i < count; ++i) {
            double sum = 0;
            for (int k = -r; k <= r; ++k) {
                int at = i + k;
                if (at >= 0 && at < count)
                    sum += kernel[size_t(k + r)] * in[size_t(at)];
            }
            line[i * step] = to_byte(sum);
        }
    }

    // A box reaching `left` pixels before and `right` after each pixel, as a running sum.
    void box_line(uint8_t* line, int count, int step, int left, int right, std::vector<double>& in)
    {
        in.assign(size_t(count), 0.0);
        for (int i = 0; i < count; ++i)
            in[size_t(i)] = line[i * step];
        double size = double(left + right + 1);
        double sum = 0;
        for (int k = -left; k <= right; ++k)
            if (k >= 0 && k < count)
                sum += in[size_t(k)];
        for (int i = 0; i < count; ++i) {
            line[i * step] = to_byte(sum / size);
            int leaving = i - left, entering = i + right + 1;
            if (leaving >= 0 && leaving < count)
                sum -= in[size_t(leaving)];
            if (entering >= 0 && entering < count)
                sum += in[size_t(entering)];
        }
    }
}

void blur_alpha_mask(std::span<uint8_t> pixels, int stride, int width, int height, double sigma)
{
    if (width <= 0 || height <= 0 || !(sigma > 0) || stride < width
        || pixels.size() < size_t(stride) * size_t(height - 1) + size_t(width))
        return;
    uint8_t* data = pixels.data();
    std::vector<double> scratch;
    if (sigma < 2) {
        int r = int(std::max(std::ceil(3 * sigma), 1.0));
        std::vector<double> kernel(size_t(2 * r + 1));
        double total = 0;
        for (int k = -r; k <= r; ++k)
            total += kernel[size_t(k + r)] = std::exp(-double(k * k) / (2 * sigma * sigma));
        for (double& weight : kernel)
            weight /= total;
        for (int y = 0; y < height; ++y)
            convolve_line(data + size_t(y) * size_t(stride), width, 1, kernel, scratch);
        for (int x = 0; x < width; ++x)
            convolve_line(data + x, height, stride, kernel, scratch);
        return;
    }
    int d = int(std::floor(3 * sigma * std::sqrt(2 * std::numbers::pi) / 4 + 0.5));
    if (d < 2)
        return;
    int h = d / 2, e = h + d % 2 - 1;
    const std::pair<int, int> boxes[3] = { { h, e }, { e, h }, { h, h } };
    for (int y = 0; y < height; ++y)
        for (auto [left, right] : boxes)
            box_line(data + size_t(y) * size_t(stride), width, 1, left, right, scratch);
    for (int x = 0; x < width; ++x)
        for (auto [left, right] : boxes)
            box_line(data + x, height, stride, left, right, scratch);
}

}
