#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/inputs.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/signal.hpp>

// The number inputs: the number field (a text field over a number, re-shown in its own format
// when editing ends) and the stepper (the platform's spin button, or a number field between − and
// + buttons). Every number they write lies in [min, max]; a NaN is never written. min > max or a
// NaN bound panics with the clamp message where a number is first clamped.
namespace zub::pieces {

// How a stepper is built: Automatic composes it when it has a format pair and else uses the
// platform's control; Composed always composes it; Platform composes it unless the backend has the
// control natively (then as Automatic).
enum class StepperMode : uint8_t { Automatic = 0, Composed = 1, Platform = 2 };

// A number as the stepper's text and value events give it: a value event's number, a text parsed
// as a decimal number (white space around it ignored), the named event "stepper:value" (or one
// without a name) by its text; none for other events, texts that give no number, and NaN.
std::optional<double> stepper_event_number(const zub::core::NativeEvent& event);

// The native stepper's node handler: each number an event gives (see stepper_event_number) is
// clamped and written.
void install_stepper_events(NodeId node, zub::reactive::Signal<double> value, double min, double max);

// The number field's own node handler: a value event's number clamped and written (NaN refused);
// a submit or a focus loss sends the field the text `display` gives (without it, nothing).
void install_number_field_events(NodeId node, zub::reactive::Signal<double> value, double min, double max,
    std::function<std::string()> display);

// A text field over a number ("zub.text_field"): typing writes each finite number the text gives,
// clamped; a submit or a focus loss shows the stored number again in the field's format, so text
// that was refused does not stay. The node cell, when given, receives the field's node.
class NumberField final : public Piece {
public:
    explicit NumberField(NumberText number)
        : m_number(std::move(number))
    {
    }
    NumberField&& id(ElementKey key) &&
    {
        m_id = std::move(key);
        return std::move(*this);
    }
    NumberField&& width(double points) &&
    {
        m_width = points;
        return std::move(*this);
    }
    NumberField&& node_cell(std::shared_ptr<std::optional<NodeId>> cell) &&
    {
        m_cell = std::move(cell);
        return std::move(*this);
    }
    // The outermost node: the field, or the frame around it with a width.
    NodeId build(NodeId parent) override;

private:
    NumberText m_number;
    std::optional<ElementKey> m_id;
    std::optional<double> m_width;
    std::shared_ptr<std::optional<NodeId>> m_cell;
    bool m_built { false };
};

class Stepper final : public Piece {
public:
    // `id` is the stepper's element id and the key of its buttons' ids
    // ("stepper_decrement:{id}", "stepper_increment:{id}").
    Stepper(ElementKey id, zub::reactive::Signal<double> value, double min, double max)
        : m_id(std::move(id))
        , m_value(value)
        , m_min(min)
        , m_max(max)
    {
    }
    Stepper&& step(double amount) &&
    {
        m_step = amount;
        return std::move(*this);
    }
    // Fraction digits shown without a formatter.
    Stepper&& digits(uint32_t count) &&
    {
        m_digits = count;
        return std::move(*this);
    }
    Stepper&& format(std::function<std::string(double)> formatter,
        std::function<std::optional<double>(const std::string&)> parser) &&;
    Stepper&& mode(StepperMode mode) &&
    {
        m_mode = mode;
        return std::move(*this);
    }

    // Whether the stepper is built of a number field and two buttons.
    bool composed() const;
    // The stepper's node, or the row of the composed form.
    NodeId build(NodeId parent) override;

private:
    NodeId build_native(NodeId parent);
    NodeId build_composed(NodeId parent);

    ElementKey m_id;
    zub::reactive::Signal<double> m_value;
    double m_min;
    double m_max;
    double m_step { 1.0 };
    uint32_t m_digits { 0 };
    std::shared_ptr<const std::function<std::string(double)>> m_formatter;
    std::shared_ptr<const std::function<std::optional<double>(const std::string&)>> m_parser;
    StepperMode m_mode { StepperMode::Automatic };
    bool m_built { false };
};

// The keyed ids of a composed stepper's buttons.
ElementKey stepper_decrement_id(std::string_view stepper_id);
ElementKey stepper_increment_id(std::string_view stepper_id);

}
