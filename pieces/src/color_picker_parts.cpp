#include <zub/pieces/color_picker_parts.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

#include <zub/core/geometry/color.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/canvas.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/decorators.hpp>

namespace zub::pieces::colorpicker {

using zub::spec::Geometry;
using zub::spec::Rect;
using zub::spec::Rgba;

namespace {
    // 0..1, NaN kept (a write of it is the caller's to make).
    double unit(double v) { return std::isnan(v) ? v : std::clamp(v, 0.0, 1.0); }

    zub::spec::StrokeStyle plain_stroke(double width)
    {
        zub::spec::StrokeStyle s;
        s.width = width;
        return s;
    }

    zub::spec::Paint solid(Rgba c) { return zub::spec::Paint::solid(zub::spec::Color::rgba(c)); }

    // A canvas of a fixed size whose taps (and drags, when asked) at (x, y) go to `at`.
    BoxedPiece pointer_canvas(double width, double height, bool drags, DrawFn draw,
        std::function<void(double x, double y)> at, const char* element_id)
    {
        auto canvas = make_piece([draw = std::move(draw), at = std::move(at), drags](NodeId parent) mutable {
            NodeId node = Canvas::build_with_draw(parent, {}, std::move(draw));
            zub::core::with_tree([&](zub::core::NativeTree& tree) {
                if (drags)
                    tree.enable_gesture(node, zub::core::GestureKind::Drag);
                tree.enable_gesture(node, zub::core::GestureKind::Tap);
            });
            on_native_event(node, [at, drags](const zub::core::NativeEvent& event) {
                if (event.kind == zub::core::EventKind::TapAt) {
                    if (const auto* p = event.as<zub::core::payload::Point>())
                        at(p->x, p->y);
                } else if (drags && event.kind == zub::core::EventKind::Drag) {
                    if (const auto* d = event.as<zub::core::payload::Drag>())
                        at(d->x, d->y);
                }
            });
            return node;
        });
        Decorated decorated(std::move(canvas));
        std::move(decorated).frame(width, height);
        if (element_id)
            std::move(decorated).hook(element_id_hook(ElementKey::fixed(element_id)));
        return std::move(decorated).into_piece();
    }
}

Hsv hsv_from_rgb(double r, double g, double b)
{
    double max = std::fmax(r, std::fmax(g, b));
    double min = std::fmin(r, std::fmin(g, b));
    double delta = max - min;
    Hsv out;
    out.value = max;
    if (std::fabs(delta) < 1e-9)
        return out;
    double sector;
    if (r == max) {
        sector = std::fmod((g - b) / delta, 6.0);
        if (sector < 0)
            sector += 6.0;
    } else if (g == max) {
        sector = (b - r) / delta + 2;
    } else {
        sector = (r - g) / delta + 4;
    }
    out.hue = std::fmod(sector * 60, 360.0);
    if (out.hue < 0)
        out.hue += 360.0;
    out.saturation = delta / max;
    return out;
}

Rgba rgb_from_hsv(double hue, double saturation, double value, double alpha)
{
    zub::core::Color c = zub::core::Color::from_hsv(hue, saturation, value, alpha);
    return Rgba { c.red, c.green, c.blue, c.alpha };
}

std::vector<Rgba> presets()
{
    std::vector<Rgba> out;
    for (int i = 0; i < 12; ++i)
        out.push_back(rgb_from_hsv(i * 30.0, 0.78, 0.92));
    out.push_back({ 1, 1, 1, 1 });
    out.push_back({ 0.6, 0.6, 0.62, 1 });
    out.push_back({ 0, 0, 0, 1 });
    return out;
}

void draw_track(zub::spec::DrawList& list, double w, double h)
{
    list.fill(Geometry::make_rect({ 0, 0, w, h }), { 0.86, 0.86, 0.88, 1 });
    uint32_t columns = zub::spec::saturating_ceil_u32(w / 6), rows = zub::spec::saturating_ceil_u32(h / 6);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) {
            if ((c + r) % 2 == 0)
                continue;
            double x = 6.0 * c, y = 6.0 * r;
            list.fill(Geometry::make_rect({ x, y, std::min(w - x, 6.0), std::min(h - y, 6.0) }),
                { 0.66, 0.66, 0.69, 1 });
        }
}

void draw_knob(zub::spec::DrawList& list, double t, double w, double h)
{
    double lo = w / 2, hi = w / 2;
    if (w >= 8) {
        lo = 4;
        hi = w - 4;
    }
    if (!(lo <= hi)) // a width that is no number
        return;
    double x = std::clamp(std::clamp(t, 0.0, 1.0) * w, lo, hi) - 4;
    list.fill(Geometry::make_rounded(4, { x, 0, 8, h }), { 1, 1, 1, 1 });
    list.stroke(Geometry::make_rounded(3.5, { x + 0.5, 0.5, 7, std::max(h - 1, 0.0) }), plain_stroke(1),
        solid({ 0, 0, 0, 0.4 }));
}

void draw_shade(zub::spec::DrawList& list, const Geometry& clip, const Rect& square, double hue,
    double saturation, double value)
{
    list.save();
    list.clip(clip);
    list.fill(Geometry::make_rect(square), rgb_from_hsv(hue, 1, 1));
    list.fill_linear_gradient(Geometry::make_rect(square),
        { { { 0, zub::spec::Color::rgba(1, 1, 1, 1) }, { 1, zub::spec::Color::rgba(1, 1, 1, 0) } },
            { 0, 0.5 }, { 1, 0.5 } });
    list.fill_linear_gradient(Geometry::make_rect(square),
        { { { 0, zub::spec::Color::rgba(0, 0, 0, 0) }, { 1, zub::spec::Color::rgba(0, 0, 0, 1) } },
            { 0.5, 0 }, { 0.5, 1 } });
    double sx = saturation * square.width, sy = (1 - value) * square.height;
    list.stroke(
        Geometry::make_ellipse({ sx - 8, sy - 8, 16, 16 }), plain_stroke(3), solid({ 0, 0, 0, 0.45 }));
    list.stroke(Geometry::make_ellipse({ sx - 7, sy - 7, 14, 14 }), plain_stroke(2), solid({ 1, 1, 1, 1 }));
    list.restore();
}

void draw_hue_track(zub::spec::DrawList& list, double hue, double w, double h)
{
    std::vector<zub::spec::GradientStop> stops;
    for (int i = 0; i <= 6; ++i)
        stops.push_back({ i / 6.0, zub::spec::Color::rgba(rgb_from_hsv(i * 60.0, 1, 1)) });
    list.fill_linear_gradient(
        Geometry::make_rounded(h / 2, { 0, 0, w, h }), { std::move(stops), { 0, 0.5 }, { 1, 0.5 } });
    draw_knob(list, hue / 360, w, h);
}

void draw_swatch(zub::spec::DrawList& list, const Rgba& color, double w, double h)
{
    if (color.alpha < 1)
        draw_track(list, w, h);
    list.fill(Geometry::make_rounded(6, { 0, 0, w, h }), color);
    list.stroke(Geometry::make_rounded(6, { 0.5, 0.5, std::max(w - 1, 0.0), std::max(h - 1, 0.0) }),
        plain_stroke(1), solid({ 1, 1, 1, 0.22 }));
}

BoxedPiece presets_row(std::vector<Rgba> colours, PickerColor color)
{
    std::vector<BoxedPiece> swatches;
    for (const Rgba& preset : colours) {
        swatches.push_back(pointer_canvas(
            SWATCH_SIZE, SWATCH_SIZE, false,
            [preset](zub::spec::DrawList& list, double w, double h) { draw_swatch(list, preset, w, h); },
            [preset, color](double, double) {
                Hsv hsv = hsv_from_rgb(preset.red, preset.green, preset.blue);
                color.hue.set(hsv.hue);
                color.saturation.set(hsv.saturation);
                color.value.set(hsv.value);
                if (color.edits_alpha)
                    color.alpha.set(preset.alpha);
            },
            nullptr));
    }
    auto row = std::make_unique<OverflowRow>(
        std::move(OverflowRow(Overflow::Wrap, std::move(swatches)).spacing(6.0).line_spacing(6.0)));
    return Decorated(std::move(row))
        .hook(element_id_hook(ElementKey::fixed("color_picker_presets")))
        .into_piece();
}

BoxedPiece shade(PickerColor color)
{
    return pointer_canvas(
        SHADE_WIDTH, SHADE_HEIGHT, true,
        [color](zub::spec::DrawList& list, double w, double h) {
            Rect square { 0, 0, w, h };
            draw_shade(list, Geometry::make_rounded(10, square), square, color.hue.get(),
                color.saturation.get(), color.value.get());
        },
        [color](double x, double y) {
            color.saturation.set(unit(x / SHADE_WIDTH));
            color.value.set(1 - unit(y / SHADE_HEIGHT));
        },
        "color_picker_shade");
}

BoxedPiece hue(PickerColor color)
{
    return pointer_canvas(
        SHADE_WIDTH, HUE_HEIGHT, true,
        [color](
            zub::spec::DrawList& list, double w, double h) { draw_hue_track(list, color.hue.get(), w, h); },
        [color](double x, double) { color.hue.set(unit(x / SHADE_WIDTH) * 360); }, "color_picker_hue");
}

namespace {
    zub::core::Support support_of(zub::core::Cap cap)
    {
        return zub::core::with_tree([cap](zub::core::NativeTree& tree) { return tree.native_support(cap); });
    }
    zub::core::Support folded(zub::core::Support s)
    {
        return s == zub::core::Support::Native ? zub::core::Support::Native : zub::core::Support::Emulated;
    }
}

zub::core::Support native_support_4() { return folded(support_of(zub::core::Cap::ColorPicker)); }
zub::core::Support native_support_2() { return folded(support_of(zub::core::Cap::Stepper)); }
zub::core::Support native_support_6() { return support_of(zub::core::Cap::Pager); }

}
