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

ModifierBox accessibility_modifier(AccessibilityAttrs attrs)
{
    return modifier_from(decorator([attrs = std::move(attrs)](BoxedPiece inner, NodeId parent) {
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
    }));
}

namespace {
    TextSource message_text(zub::localization::LocalizedString message)
    {
        return TextSource::dynamic([message = std::move(message)] { return message.resolve(); });
    }
}

AccessibilityAttrs&& AccessibilityAttrs::with_label(zub::localization::LocalizedString message) &&
{
    label = message_text(std::move(message));
    return std::move(*this);
}

AccessibilityAttrs&& AccessibilityAttrs::with_hint(zub::localization::LocalizedString message) &&
{
    description = message_text(std::move(message));
    return std::move(*this);
}

Decorated&& Decorated::accessibility(AccessibilityAttrs attrs) &&
{
    return std::move(*this).push_wrapper(accessibility_modifier(std::move(attrs)));
}

Decorated&& Decorated::accessibility_label(TextSource label) &&
{
    AccessibilityAttrs attrs;
    attrs.label = std::move(label);
    return std::move(*this).accessibility(std::move(attrs));
}

Decorated&& Decorated::accessibility_label(zub::localization::LocalizedString label) &&
{
    return std::move(*this).accessibility(AccessibilityAttrs {}.with_label(std::move(label)));
}

Decorated&& Decorated::accessibility_hint(TextSource hint) &&
{
    AccessibilityAttrs attrs;
    attrs.description = std::move(hint);
    return std::move(*this).accessibility(std::move(attrs));
}

Decorated&& Decorated::accessibility_value(TextSource value) &&
{
    AccessibilityAttrs attrs;
    attrs.value = std::move(value);
    return std::move(*this).accessibility(std::move(attrs));
}

Decorated&& Decorated::accessibility_role(zub::spec::AccessibilityRole role) &&
{
    AccessibilityAttrs attrs;
    attrs.base.role = role;
    return std::move(*this).accessibility(std::move(attrs));
}

Decorated&& Decorated::accessibility_heading(uint8_t level) &&
{
    AccessibilityAttrs attrs;
    attrs.base.role = zub::spec::AccessibilityRole::Heading;
    attrs.base.level = level;
    return std::move(*this).accessibility(std::move(attrs));
}

Decorated&& Decorated::accessibility_hidden() &&
{
    AccessibilityAttrs attrs;
    attrs.base.hidden = true;
    attrs.base.second_flag = true;
    return std::move(*this).accessibility(std::move(attrs));
}

Decorated&& Decorated::accessibility_selected(std::optional<ValueSource<bool>> selected) &&
{
    AccessibilityAttrs attrs;
    if (selected) // bound even when fixed, through a closure over the source
        attrs.selected = ValueSource<bool>::dynamic([source = *selected] { return source.evaluate(); });
    return std::move(*this).accessibility(std::move(attrs));
}

}
