#include <cmath>

#include <zub/core/input/gesture.hpp>
#include <zub/core/layout/size_resolver.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/decorators.hpp>

#include "decorator_piece.hpp"

namespace zub::pieces {

using detail::decorator;
using zub::core::NativeTree;
using zub::core::PropsValue;

namespace {
    NodeId container_with(NodeId parent, zub::spec::DecorationProps props)
    {
        PropsValue boxed = PropsValue::make(std::move(props));
        zub::core::NewNode node;
        node.kind = "zub.container";
        node.props = &boxed;
        node.layout = std::make_shared<zub::core::PlainContainerLayout>();
        node.create_native = true;
        return zub::core::append_new_node(parent, std::move(node));
    }
}

NodeId decoration_container(NodeId parent) { return container_with(parent, zub::spec::DecorationProps {}); }

Wrapper opacity(ValueSource<double> value)
{
    return decorator([value = std::move(value)](BoxedPiece inner, NodeId parent) {
        NodeId node = decoration_container(parent);
        build_piece(std::move(inner), node);
        bind<double>([value] { return value.evaluate(); },
            [node](double v) { zub::core::with_tree_call(&zub::core::NativeTree::set_opacity, node, v); });
        return node;
    });
}

Wrapper fill(ValueSource<zub::spec::Paint> paint)
{
    return decorator([paint = std::move(paint)](BoxedPiece inner, NodeId parent) {
        zub::spec::Paint initial = paint.evaluate_untracked();
        zub::spec::DecorationProps props;
        props.fill = initial;
        NodeId node = container_with(parent, std::move(props));
        build_piece(std::move(inner), node);
        if (paint.is_dynamic()) {
            bind_seeded<zub::spec::Paint>(
                std::move(initial), [paint] { return paint.evaluate(); },
                [node](const zub::spec::Paint& p) {
                    zub::core::with_tree_update_node(node, zub::spec::DecorationUpdate { p });
                });
        }
        return node;
    });
}

zub::spec::DecorationProps resolve_background(const Background& style, bool clip, double width, double height)
{
    zub::spec::DecorationProps out;
    if (style.radius_kind == Background::RadiusKind::Fraction) {
        double shorter = std::isnan(width) ? height : std::isnan(height) ? width : std::min(width, height);
        double half = shorter / 2.0;
        if (!(half > 0.0))
            half = 0.0;
        double fraction = style.radius;
        if (!(fraction > 0.0))
            fraction = 0.0; // also NaN
        else if (fraction > 1.0)
            fraction = 1.0;
        out.corner_radius = fraction * half;
    } else {
        out.corner_radius = style.radius > 0.0 ? style.radius : 0.0;
    }
    out.shadow = style.shadow;
    out.border = style.border;
    out.corner_mask = style.corner_mask;
    out.fill = style.fill;
    out.native_style = 255;
    out.clip = clip
        || (!style.shadow
            && (out.corner_radius > 0.0 || style.radius_kind == Background::RadiusKind::Fraction));
    return out;
}

bool size_changed(double old_width, double old_height, double width, double height)
{
    return !(std::abs(width - old_width) <= 0.25) || !(std::abs(height - old_height) <= 0.25);
}

Wrapper background(ValueSource<Background> style, bool clip)
{
    return decorator([style = std::move(style), clip](BoxedPiece inner, NodeId parent) {
        Background initial = style.evaluate_untracked();
        auto size = std::make_shared<std::pair<double, double>>(0.0, 0.0);
        NodeId node = container_with(parent, resolve_background(initial, clip, 0.0, 0.0));
        build_piece(std::move(inner), node);
        auto current = std::make_shared<Background>(initial);
        if (style.is_dynamic() || initial.radius_kind != Background::RadiusKind::Absolute) {
            auto observer = [size, current, clip](double width, double height) -> PropsValue {
                if (!size_changed(size->first, size->second, width, height))
                    return {};
                *size = { width, height };
                if (current->radius_kind == Background::RadiusKind::Absolute)
                    return {};
                return PropsValue::make(
                    zub::spec::DecorationUpdate { resolve_background(*current, clip, width, height) });
            };
            zub::core::register_size_resolver_for_scope(
                node, std::make_shared<const std::function<PropsValue(double, double)>>(std::move(observer)));
        }
        if (style.is_dynamic()) {
            bind_seeded<Background>(
                std::move(initial), [style] { return style.evaluate(); },
                [node, size, current, clip](const Background& value) {
                    *current = value;
                    zub::core::with_tree_update_node(node,
                        zub::spec::DecorationUpdate {
                            resolve_background(value, clip, size->first, size->second) });
                });
        }
        return node;
    });
}

Wrapper surface(double corner_radius, uint8_t native_style)
{
    return decorator([=](BoxedPiece inner, NodeId parent) {
        zub::spec::DecorationProps props;
        props.corner_radius = corner_radius;
        props.native_style = native_style;
        props.clip = true;
        NodeId node = container_with(parent, std::move(props));
        build_piece(std::move(inner), node);
        return node;
    });
}

zub::core::AccessibilityProps to_node_accessibility(const zub::spec::Accessibility& record)
{
    zub::core::AccessibilityProps out;
    out.identifier = record.identifier;
    out.label = record.label;
    out.description = record.description;
    out.value = record.value;
    out.role = uint8_t(record.role);
    out.role_level = record.level;
    out.hidden = record.hidden;
    out.second_flag = record.second_flag;
    out.selected = record.selected ? uint8_t(*record.selected) : uint8_t(2);
    return out;
}

namespace {
    void merge_accessibility(NodeId node, const zub::spec::Accessibility& record)
    {
        zub::core::AccessibilityProps props = to_node_accessibility(record);
        zub::core::with_tree([&](NativeTree& tree) { tree.set_accessibility(node, props); });
    }

    using TextSetter = void (*)(zub::spec::Accessibility&, std::string);
}

Wrapper accessibility(AccessibilityAttrs attrs)
{
    return decorator([attrs = std::move(attrs)](BoxedPiece inner, NodeId parent) {
        NodeId node = build_piece(std::move(inner), parent);
        zub::spec::Accessibility record = attrs.base;
        std::optional<ValueSource<bool>> bound_selected;
        if (attrs.selected) {
            record.selected = attrs.selected->evaluate_untracked();
            if (attrs.selected->is_dynamic())
                bound_selected = attrs.selected;
        }
        struct TextBinding {
            TextSource source;
            TextSetter setter;
        };
        std::vector<TextBinding> bindings;
        auto take = [&](const std::optional<TextSource>& source, TextSetter setter) {
            if (!source)
                return;
            setter(record, source->evaluate_untracked());
            if (source->is_dynamic())
                bindings.push_back({ *source, setter });
        };
        take(attrs.label, [](zub::spec::Accessibility& a, std::string t) { a.label = std::move(t); });
        take(attrs.description,
            [](zub::spec::Accessibility& a, std::string t) { a.description = std::move(t); });
        take(attrs.value, [](zub::spec::Accessibility& a, std::string t) { a.value = std::move(t); });
        merge_accessibility(node, record);
        if (bound_selected) {
            bind_seeded<bool>(
                *record.selected, [source = *bound_selected] { return source.evaluate(); },
                [node](bool on) {
                    zub::spec::Accessibility update;
                    update.selected = on;
                    merge_accessibility(node, update);
                });
        }
        for (TextBinding& binding : bindings) {
            bind_seeded<std::string>(
                binding.source.evaluate_untracked(), [source = binding.source] { return source.evaluate(); },
                [node, setter = binding.setter](const std::string& text) {
                    zub::spec::Accessibility update;
                    setter(update, text);
                    merge_accessibility(node, update);
                });
        }
        return node;
    });
}

Wrapper accessibility_heading(uint8_t level)
{
    AccessibilityAttrs attrs;
    attrs.base.role = zub::spec::AccessibilityRole::Heading;
    attrs.base.level = level;
    return accessibility(std::move(attrs));
}

Wrapper accessibility_button()
{
    AccessibilityAttrs attrs;
    attrs.base.role = zub::spec::AccessibilityRole::Button;
    return accessibility(std::move(attrs));
}

Wrapper accessibility_label(TextSource label)
{
    AccessibilityAttrs attrs;
    attrs.label = std::move(label);
    return accessibility(std::move(attrs));
}

Wrapper accessibility_selected(std::optional<ValueSource<bool>> selected)
{
    AccessibilityAttrs attrs;
    if (selected) // bound even when fixed, through a closure over the source
        attrs.selected = ValueSource<bool>::dynamic([source = *selected] { return source.evaluate(); });
    return accessibility(std::move(attrs));
}

Wrapper tap_link(LinkTarget link)
{
    return on_tap([link = std::move(link)](double, double) { follow_link(link); });
}

}
