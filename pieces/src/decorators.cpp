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
