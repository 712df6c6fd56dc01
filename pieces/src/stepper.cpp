#include <zub/pieces/stepper.hpp>

#include <cmath>
#include <utility>

#include <zub/core/automation/element_ids.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/color_picker_parts.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/input_bindings.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/spec/datetime.hpp>
#include <zub/spec/native_controls.hpp>
#include <zub/spec/node_updates.hpp>

namespace zub::pieces {

using zub::core::EventKind;
using zub::core::NativeEvent;
using zub::reactive::Signal;

namespace {
    const zub::core::ElementDeclarationRegistration decrement_ids { { "stepper_decrement", "zub", "0.1", "",
        0, true } };
    const zub::core::ElementDeclarationRegistration increment_ids { { "stepper_increment", "zub", "0.1", "",
        0, true } };

    // The composed field's width, in points.
    constexpr double FIELD_WIDTH = 56.0;

    // Writes the number clamped into the range; NaN is not a number the control can hold.
    void write_clamped(const Signal<double>& value, double number, double min, double max)
    {
        double clamped = clamp_number(number, min, max);
        if (std::isnan(clamped))
            return;
        value.set(clamped);
    }

    std::optional<double> finite_or_infinite(std::optional<double> number)
    {
        if (!number || std::isnan(*number))
            return std::nullopt;
        return number;
    }
}

ElementKey stepper_decrement_id(std::string_view stepper_id)
{
    return ElementKey::keyed(decrement_ids.declaration(), stepper_id);
}

ElementKey stepper_increment_id(std::string_view stepper_id)
{
    return ElementKey::keyed(increment_ids.declaration(), stepper_id);
}

std::optional<double> stepper_event_number(const NativeEvent& event)
{
    switch (event.kind) {
    case EventKind::ValueChanged:
    case EventKind::ValueCommitted:
        if (const auto* number = event.as<zub::core::payload::Real>())
            return finite_or_infinite(number->value);
        return std::nullopt;
    case EventKind::TextChanged:
        if (const auto* text = event.as<zub::core::payload::Text>())
            return finite_or_infinite(parse_decimal(text->text));
        return std::nullopt;
    case EventKind::Named:
        if (const auto* named = event.as<zub::core::payload::Named>()) {
            if (!named->name.empty() && named->name != zub::spec::STEPPER_VALUE_EVENT)
                return std::nullopt;
            return finite_or_infinite(parse_decimal(named->detail));
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

void install_stepper_events(NodeId node, Signal<double> value, double min, double max)
{
    on_native_event(node, [value, min, max](const NativeEvent& event) {
        if (std::optional<double> number = stepper_event_number(event))
            write_clamped(value, *number, min, max);
    });
}

void install_number_field_events(
    NodeId node, Signal<double> value, double min, double max, std::function<std::string()> display)
{
    on_native_event(node, [node, value, min, max, display = std::move(display)](const NativeEvent& event) {
        switch (event.kind) {
        case EventKind::ValueChanged:
        case EventKind::ValueCommitted:
            if (const auto* number = event.as<zub::core::payload::Real>())
                write_clamped(value, number->value, min, max);
            return;
        case EventKind::Focus:
            if (event.byte() != 0)
                return;
            [[fallthrough]];
        case EventKind::Submitted:
            if (display)
                zub::core::with_tree_update_node(
                    node, zub::spec::TextFieldUpdate::with_text(display(), false));
            return;
        default:
            return;
        }
    });
}

NodeId NumberField::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("NumberField");
    auto cell = m_cell ? m_cell : std::make_shared<std::optional<NodeId>>();
    NumberText number = m_number;
    Decorated field { TextField<NumberText>(m_number) };
    // The builder methods change the builder in place.
    if (m_id)
        std::move(field).id(std::move(*m_id));
    std::move(field).hook([cell, number](NodeId node) {
        *cell = node;
        install_number_field_events(
            node, number.value, number.min, number.max, [number] { return number.read_untracked(); });
    });
    if (m_width)
        std::move(field).width(*m_width);
    return field.build(parent);
}

Stepper&& Stepper::format(std::function<std::string(double)> formatter,
    std::function<std::optional<double>(const std::string&)> parser) &&
{
    m_formatter = std::make_shared<const std::function<std::string(double)>>(std::move(formatter));
    m_parser
        = std::make_shared<const std::function<std::optional<double>(const std::string&)>>(std::move(parser));
    return std::move(*this);
}

bool Stepper::composed() const
{
    if (m_mode == StepperMode::Composed)
        return true;
    if (m_mode != StepperMode::Automatic && colorpicker::native_support_2() != zub::core::Support::Native)
        return true;
    return m_formatter != nullptr;
}

NodeId Stepper::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("Stepper");
    return composed() ? build_composed(parent) : build_native(parent);
}

NodeId Stepper::build_native(NodeId parent)
{
    double initial = clamp_number(m_value.get_untracked(), m_min, m_max);
    if (m_digits > 65535)
        zub::panic("Formatting argument out of range");
    zub::spec::StepperProps props { initial, m_min, m_max, m_step, m_digits };
    NodeId node = zub::core::append_new_text_node(
        parent, zub::spec::STEPPER_KIND, zub::core::PropsValue::make(props));
    element_id_hook(m_id)(node);
    zub::core::with_tree_call(&zub::core::NativeTree::set_piece_props, node,
        zub::spec::stepper_format(uint16_t(m_digits), initial), initial);
    bind_stepper_value(node, m_value, m_min, m_max, m_digits, initial);
    install_stepper_events(node, m_value, m_min, m_max);
    return node;
}

NodeId Stepper::build_composed(NodeId parent)
{
    std::string id(m_id.view());
    auto cell = std::make_shared<std::optional<NodeId>>();
    NumberText number { m_value, m_min, m_max, m_formatter, m_parser, m_digits };
    NumberField field = NumberField(number).id(m_id).width(FIELD_WIDTH).node_cell(cell);

    Signal<double> value = m_value;
    double min = m_min, max = m_max, step = m_step;
    auto decrement = Decorated(button("\u2212").action([value, min, max, step] {
        write_clamped(value, value.get_untracked() - step, min, max);
    })).id(stepper_decrement_id(id));
    auto increment = Decorated(button("+").action([value, min, max, step] {
        write_clamped(value, value.get_untracked() + step, min, max);
    })).id(stepper_increment_id(id));

    NodeId row
        = OverflowRow(Overflow::None, children(std::move(decrement), std::move(field), std::move(increment)))
              .spacing(4.0)
              .alignment(CrossAlignment::Centre)
              .build(parent);
    if (!*cell)
        zub::panic("the field was built");
    zub::core::with_tree_call(&zub::core::NativeTree::link_nodes, row, **cell);
    return row;
}

}
