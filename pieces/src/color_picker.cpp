#include <zub/pieces/color_picker.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

#include <zub/core/automation/element_ids.hpp>
#include <zub/core/layout/stack_layout.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/canvas.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/control_callbacks.hpp>
#include <zub/pieces/cover.hpp>
#include <zub/pieces/input_bindings.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/text.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/spec/color.hpp>
#include <zub/spec/drawing.hpp>
#include <zub/spec/native_controls.hpp>

namespace zub::pieces {

using zub::reactive::Signal;
using zub::spec::Geometry;
using zub::spec::Rgba;

namespace {

    // The ids of the picker and of its sheet's parts.
    const zub::core::ElementDeclarationRegistration picker_id { { "color_picker", "zub", "0.1" } };
    const zub::core::ElementDeclarationRegistration sheet_panel_id { { "color_picker_panel", "zub", "0.1" } };
    const zub::core::ElementDeclarationRegistration sheet_shade_id { { "color_picker_shade", "zub", "0.1" } };
    const zub::core::ElementDeclarationRegistration sheet_hue_id { { "color_picker_hue", "zub", "0.1" } };
    const zub::core::ElementDeclarationRegistration sheet_opacity_id { { "color_picker_opacity", "zub",
        "0.1" } };
    const zub::core::ElementDeclarationRegistration sheet_value_id { { "color_picker_value", "zub", "0.1" } };
    const zub::core::ElementDeclarationRegistration sheet_presets_id { { "color_picker_presets", "zub",
        "0.1" } };
    const zub::core::ElementDeclarationRegistration sheet_cancel_id { { "color_picker_cancel", "zub",
        "0.1" } };
    const zub::core::ElementDeclarationRegistration sheet_done_id { { "color_picker_done", "zub", "0.1" } };

    constexpr Rgba SHEET_TEXT { 0.93, 0.94, 0.96, 1.0 };
    constexpr Rgba SHEET_PANEL { 0.13, 0.14, 0.17, 1.0 };

    Rgba rgba_of(const Color& c) { return Rgba { c.red, c.green, c.blue, c.alpha }; }

    zub::spec::Paint solid_paint(const Rgba& c) { return zub::spec::Paint::solid(zub::spec::Color::rgba(c)); }

    // The colour a sheet shows from its four component signals (tracked reads).
    Color sheet_colour(const colorpicker::PickerColor& c)
    {
        double alpha = c.edits_alpha ? c.alpha.get() : 1.0;
        return Color::from_hsv(c.hue.get(), c.saturation.get(), c.value.get(), alpha);
    }

    // A colour's swatch with its hex text: the checkerboard first when it is not opaque, the colour
    // in a rounded rectangle, a faint edge, and the text in black or white, whichever reads better.
    void draw_labelled_swatch(zub::spec::DrawList& list, const Color& colour, double w, double h)
    {
        if (colour.alpha < 1)
            colorpicker::draw_track(list, w, h);
        list.fill(Geometry::make_rounded(7, { 0, 0, w, h }), rgba_of(colour));
        zub::spec::StrokeStyle edge;
        edge.width = 1;
        edge.miter_limit = 10;
        list.stroke(Geometry::make_rounded(7, { 0.5, 0.5, std::max(w - 1, 0.0), std::max(h - 1, 0.0) }), edge,
            solid_paint({ 0, 0, 0, 0.25 }));
        zub::spec::TextStyle text;
        text.size = 12;
        text.h_align = 1;
        text.v_align = 1;
        text.color = zub::spec::Color::rgba(zub::spec::contrasting_foreground(rgba_of(colour)));
        list.fill_text(colour.to_hex(), text, w / 2, h / 2);
    }

    // The node's accessible name: the message in the current language, again when that changes.
    void bind_accessible_name(NodeId node, std::string_view key)
    {
        TextSource name = localized(zub::localization::LocalizedString(key));
        bind<std::string>([name] { return name.evaluate(); },
            [node](const std::string& text) {
                zub::core::with_tree([&](zub::core::NativeTree& tree) {
                    const zub::core::Node* n = tree.node(node);
                    if (!n)
                        return;
                    zub::core::AccessibilityProps props = n->accessibility;
                    props.label = text;
                    tree.set_accessibility(node, std::move(props));
                });
            });
    }

    BoxedPiece framed(BoxedPiece piece, double width, double height)
    {
        return Decorated(std::move(piece)).frame(width, height).into_piece();
    }

    // The opacity track: the checkerboard under the colour fading from clear to opaque, and the
    // knob at the opacity; a tap or drag sets it.
    BoxedPiece opacity_strip(colorpicker::PickerColor colour)
    {
        auto canvas = make_piece([colour](NodeId parent) {
            NodeId node = Canvas::build_with_draw(
                parent, {}, [colour](zub::spec::DrawList& list, double w, double h) {
                    Color shown = sheet_colour(colour);
                    colorpicker::draw_track(list, w, h);
                    Rgba clear = rgba_of(shown), opaque = rgba_of(shown);
                    clear.alpha = 0;
                    opaque.alpha = 1;
                    list.fill_paint(Geometry::make_rounded(h / 2, { 0, 0, w, h }),
                        zub::spec::Paint::linear(
                            { { 0, zub::spec::Color::rgba(clear) }, { 1, zub::spec::Color::rgba(opaque) } },
                            0, h / 2, w, h / 2));
                    colorpicker::draw_knob(list, colour.alpha.get(), w, h);
                });
            zub::core::with_tree([&](zub::core::NativeTree& tree) {
                tree.enable_gesture(node, zub::core::GestureKind::Drag);
                tree.enable_gesture(node, zub::core::GestureKind::Tap);
            });
            install_channel_slider(node, colour.alpha);
            return node;
        });
        return Decorated(std::move(canvas))
            .hook([](NodeId node) { bind_accessible_name(node, "zub_color_opacity"); })
            .hook(element_id_hook(ElementKey::fixed("color_picker_opacity")))
            .frame(colorpicker::SHADE_WIDTH, colorpicker::HUE_HEIGHT)
            .into_piece();
    }

}

colorpicker::Hsv sheet_hsv(const Color& colour)
{
    return colorpicker::hsv_from_rgb(colour.red, colour.green, colour.blue);
}

BoxedPiece color_picker_sheet(Signal<Color> value, bool show_alpha, std::string label,
    std::vector<Color> palette, Signal<std::optional<std::string>> open)
{
    Color initial = value.get_untracked();
    colorpicker::Hsv hsv = sheet_hsv(initial);
    colorpicker::PickerColor colour {
        Signal<double>::create(hsv.hue),
        Signal<double>::create(hsv.saturation),
        Signal<double>::create(hsv.value),
        Signal<double>::create(initial.alpha),
        show_alpha,
    };
    // Every edit goes into the value at once; the run at the build only records.
    zub::reactive::Effect::create(
        [colour] { return sheet_colour(colour); }, [value](const Color& edited) { value.set(edited); });

    std::vector<BoxedPiece> parts;
    if (!label.empty())
        parts.push_back(boxed(Label(TextArg(std::move(label)))
                                  .font(zub::spec::Font::style(zub::spec::Font::Headline))
                                  .color(zub::spec::Color::rgba(SHEET_TEXT))));
    parts.push_back(colorpicker::shade(colour));
    parts.push_back(colorpicker::hue(colour));
    if (show_alpha)
        parts.push_back(opacity_strip(colour));

    auto swatch = framed(std::make_unique<Canvas>([colour](zub::spec::DrawList& list, double w, double h) {
        Color shown = sheet_colour(colour);
        if (shown.alpha < 1)
            colorpicker::draw_track(list, w, h);
        list.fill(Geometry::make_rounded(7, { 0, 0, w, h }), rgba_of(shown));
    }),
        44, 28);
    auto hex
        = Decorated(Label(TextArg(TextSource::dynamic([colour] { return sheet_colour(colour).to_hex(); })))
                        .font(zub::spec::Font::style(zub::spec::Font::Body))
                        .color(zub::spec::Color::rgba(SHEET_TEXT))
                        .monospace())
              .hook(element_id_hook(ElementKey::fixed("color_picker_value")));
    parts.push_back(boxed(
        row(std::move(swatch), std::move(hex)).spacing(10).alignment(zub::core::CrossAlignment::Centre)));

    if (!palette.empty()) {
        std::vector<Rgba> swatches;
        for (const Color& c : palette)
            swatches.push_back(rgba_of(c));
        parts.push_back(colorpicker::presets_row(std::move(swatches), colour));
    }

    auto cancel
        = Decorated(Button(TextArg(zub::localization::localize("zub_cancel"))).action([value, open, initial] {
              value.set(initial);
              open.set(std::nullopt);
          })).hook(element_id_hook(ElementKey::fixed("color_picker_cancel")));
    auto done = Decorated(Button(TextArg(zub::localization::localize("zub_done"))).action([open] {
        open.set(std::nullopt);
    })).hook(element_id_hook(ElementKey::fixed("color_picker_done")));
    parts.push_back(Decorated(
        row(std::move(cancel), spacer(), std::move(done)).alignment(zub::core::CrossAlignment::Centre))
                        .flex(FlexAxis::Horizontal)
                        .into_piece());

    auto panel
        = Decorated(column_of(std::move(parts)).spacing(12).alignment(zub::core::CrossAlignment::Start))
              .padding(18.0)
              .fill_color(SHEET_PANEL.red, SHEET_PANEL.green, SHEET_PANEL.blue, SHEET_PANEL.alpha)
              .corner_radius(16)
              .width(300)
              .hook(element_id_hook(ElementKey::fixed("color_picker_panel")));
    return Decorated(column(std::move(panel)).alignment(zub::core::CrossAlignment::Centre))
        .flex(FlexAxis::Both)
        .into_piece();
}

ColorPicker::ColorPicker(Signal<Color> value)
    : m_value(value)
    , m_id(ElementKey::declared(picker_id.declaration()))
{
}

ColorPicker&& ColorPicker::palette(std::vector<Color> colours) &&
{
    m_palette = std::move(colours);
    return std::move(*this);
}
ColorPicker&& ColorPicker::id(ElementKey key) &&
{
    m_id = std::move(key);
    return std::move(*this);
}
ColorPicker&& ColorPicker::label(TextSource text) &&
{
    m_label = std::move(text);
    return std::move(*this);
}
ColorPicker&& ColorPicker::show_alpha(bool on) &&
{
    m_show_alpha = on;
    return std::move(*this);
}
ColorPicker&& ColorPicker::style(ColorPickerStyle style) &&
{
    m_style = style;
    return std::move(*this);
}

std::vector<Color> ColorPicker::default_palette()
{
    std::vector<Color> out;
    for (const Rgba& c : colorpicker::presets())
        out.push_back(Color { c.red, c.green, c.blue, c.alpha });
    return out;
}

NodeId ColorPicker::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("ColorPicker");
    std::string label = m_label ? m_label->evaluate_untracked() : "";
    bool native = m_style == ColorPickerStyle::Native
        || (m_style == ColorPickerStyle::Automatic
            && colorpicker::native_support_4() == zub::core::Support::Native);
    return native ? build_native(parent, std::move(label)) : build_composed(parent, std::move(label));
}

NodeId ColorPicker::build_native(NodeId parent, std::string label)
{
    Signal<Color> value = m_value;
    Color initial = value.get_untracked();
    NodeId node = zub::core::append_new_text_node(parent, zub::spec::COLOR_PICKER_KIND,
        zub::core::PropsValue::make(zub::spec::ColorProps { std::move(label), initial, m_show_alpha }));
    element_id_hook(std::move(m_id))(node);
    bind_color_value(node, value, initial);
    on_native_event(node, [value, show_alpha = m_show_alpha](const zub::core::NativeEvent& event) {
        const std::string* text = nullptr;
        if (event.kind == zub::core::EventKind::TextChanged) {
            if (const auto* changed = event.as<zub::core::payload::Text>())
                text = &changed->text;
        } else if (event.kind == zub::core::EventKind::Named) {
            if (const auto* named = event.as<zub::core::payload::Named>())
                text = &named->detail;
        }
        if (!text)
            return;
        std::optional<Color> picked = Color::parse(*text);
        if (!picked)
            return;
        if (!show_alpha)
            picked->alpha = 1.0;
        value.set(*picked);
    });
    return node;
}

NodeId ColorPicker::build_composed(NodeId parent, std::string label)
{
    Signal<Color> value = m_value;
    std::vector<Color> palette = m_palette ? std::move(*m_palette) : default_palette();
    auto open = Signal<std::optional<std::string>>::create(std::nullopt);
    std::string id_text(m_id.view());
    bool show_alpha = m_show_alpha;

    // A tap on the swatch shows the sheet under the picker's id.
    auto swatch_canvas = make_piece([value, open, id_text](NodeId parent) {
        NodeId node
            = Canvas::build_with_draw(parent, {}, [value](zub::spec::DrawList& list, double w, double h) {
                  draw_labelled_swatch(list, value.get(), w, h);
              });
        zub::core::with_tree(
            [&](zub::core::NativeTree& tree) { tree.enable_gesture(node, zub::core::GestureKind::Tap); });
        on_native_event(node, [open, id_text](const zub::core::NativeEvent& event) {
            if (event.kind == zub::core::EventKind::TapAt)
                open.set(id_text);
        });
        bind_accessible_name(node, "zub_color");
        return node;
    });
    auto swatch = Decorated(std::move(swatch_canvas))
                      .on_built(element_id_hook(std::move(m_id)))
                      .frame(show_alpha ? 96 : 72, 26);
    Cover sheet(open, [value, show_alpha, label, palette, open] {
        return color_picker_sheet(value, show_alpha, label, palette, open);
    });
    std::move(sheet).backdrop(
        std::make_shared<const std::function<CoverBackdrop(const std::string&, double, double)>>(
            [](const std::string&, double, double) {
                CoverBackdrop backdrop;
                backdrop.background.fill = solid_paint({ 0.06, 0.07, 0.09, 0.92 });
                return backdrop;
            }));
    return build_piece(boxed(layers(std::move(swatch), std::move(sheet))), parent);
}

}
