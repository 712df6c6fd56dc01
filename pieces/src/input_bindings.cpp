#include <cmath>
#include <utility>

#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/input_bindings.hpp>
#include <zub/pieces/text_binding.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/spec/native_controls.hpp>
#include <zub/spec/node_updates.hpp>

namespace zub::pieces {

namespace {

    template <class Update>
    void bind_enabled(NodeId node, const ValueSource<bool>& enabled, Update (*make)(bool))
    {
        bind<bool>([enabled] { return enabled.evaluate(); },
            [node, make](bool on) { zub::core::with_tree_update_node(node, make(on)); });
    }

    // A NaN stepper value has nothing to show: it counts as what is shown already.
    struct SameOrNotANumber {
        bool operator()(double previous, double next) const { return std::isnan(next) || previous == next; }
    };

}

void bind_toggle_enabled(NodeId node, const ValueSource<bool>& enabled)
{
    bind_enabled(node, enabled, &zub::spec::ToggleUpdate::enabled);
}

void bind_slider_enabled(NodeId node, const ValueSource<bool>& enabled)
{
    bind_enabled(node, enabled, &zub::spec::SliderUpdate::enabled);
}

void bind_text_field_enabled(NodeId node, const ValueSource<bool>& enabled)
{
    bind_enabled(node, enabled, &zub::spec::TextFieldUpdate::enabled);
}

void bind_text_area_option(NodeId node, TextAreaOption option, const ValueSource<bool>& on)
{
    switch (option) {
    case TextAreaOption::Editable:
        bind_enabled(node, on, &zub::spec::TextAreaUpdate::set_editable);
        return;
    case TextAreaOption::Selectable:
        bind_enabled(node, on, &zub::spec::TextAreaUpdate::set_selectable);
        return;
    case TextAreaOption::SpellCheck:
        bind_enabled(node, on, &zub::spec::TextAreaUpdate::set_spell_check);
        return;
    }
}

void bind_toggle_on(NodeId node, std::function<bool()> on, bool initial)
{
    bind_seeded<bool>(initial, std::move(on), [node](bool flag) {
        zub::core::with_tree_update_node(node, zub::spec::ToggleUpdate::with_on(flag));
    });
}

void bind_slider_value(NodeId node, std::function<double()> value, double initial)
{
    bind_seeded<double>(initial, std::move(value),
        [node](double v) { zub::core::with_tree_update_node(node, zub::spec::SliderUpdate::with_value(v)); });
}

void bind_date_value(
    NodeId node, zub::reactive::Signal<zub::spec::CalendarDate> date, zub::spec::CalendarDate initial)
{
    bind_seeded<zub::spec::CalendarDate>(
        initial, [date] { return date.get(); },
        [node](const zub::spec::CalendarDate& d) { zub::core::with_tree_update_node(node, d); });
}

void bind_time_value(
    NodeId node, zub::reactive::Signal<zub::spec::TimeOfDay> time, zub::spec::TimeOfDay initial)
{
    bind_seeded<zub::spec::TimeOfDay>(
        initial, [time] { return time.get(); },
        [node](const zub::spec::TimeOfDay& t) { zub::core::with_tree_update_node(node, t); });
}

void bind_color_value(NodeId node, zub::reactive::Signal<zub::core::Color> color, zub::core::Color initial)
{
    bind_seeded<zub::core::Color>(
        initial, [color] { return color.get(); },
        [node](const zub::core::Color& c) { zub::core::with_tree_update_node(node, c); });
}

void bind_text_field_placeholder(NodeId node, const TextSource& placeholder, std::string initial)
{
    bind_text(placeholder, node, std::move(initial), false,
        [](const std::string& text) { return zub::spec::TextFieldUpdate::with_placeholder(text); });
}

void bind_text_field_config(NodeId node, const ValueSource<bool>& secure, const ValueSource<bool>& read_only,
    zub::core::TextEntryOptions initial)
{
    if (!secure.is_dynamic() && !read_only.is_dynamic())
        return;
    bind_seeded<zub::core::TextEntryOptions>(
        initial,
        [secure, read_only, initial] {
            zub::core::TextEntryOptions options = initial;
            options.secure = secure.evaluate();
            options.read_only = read_only.evaluate();
            return options;
        },
        [node](const zub::core::TextEntryOptions& options) {
            zub::core::with_tree_call(&zub::core::NativeTree::set_secure, node, options);
        });
}

void note_native_text(TextInputKind kind, TextInputSlots& slots, const std::string& text)
{
    slots.last_native_text = text;
    if (kind == TextInputKind::TextField)
        slots.uncommitted_text = text;
}

void bind_text_input(NodeId node, TextInputKind kind, std::function<std::string()> text, std::string initial,
    std::shared_ptr<TextInputSlots> slots, std::function<void()> on_discard)
{
    bind_seeded<std::string>(std::move(initial), std::move(text),
        [node, kind, slots = std::move(slots), on_discard = std::move(on_discard)](const std::string& t) {
            std::optional<std::string> native = std::exchange(slots->last_native_text, std::nullopt);
            bool echo = native && *native == t;
            switch (kind) {
            case TextInputKind::SearchField:
                if (!echo)
                    zub::core::with_tree_update_node(node, t);
                return;
            case TextInputKind::TextArea:
                if (!echo)
                    zub::core::with_tree_update_node_relayout(
                        node, zub::spec::TextAreaUpdate::set_text(t), true);
                return;
            case TextInputKind::TextField:
                if (!echo) {
                    std::optional<std::string> typed = std::exchange(slots->uncommitted_text, std::nullopt);
                    if (typed && on_discard)
                        on_discard();
                }
                zub::core::with_tree_update_node(node, zub::spec::TextFieldUpdate::with_text(t, echo));
                return;
            }
        });
}

double clamp_number(double value, double min, double max)
{
    if (!(min <= max))
        zub::panic("min > max, or either was NaN. min = {}, max = {}", min, max);
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

void bind_stepper_value(NodeId node, zub::reactive::Signal<double> value, double min, double max,
    uint32_t decimals, double initial)
{
    (void)clamp_number(0.0, min, max); // the range is checked once, before the binding exists
    if (decimals > 65535)
        zub::panic("Formatting argument out of range");
    bind_seeded<double>(
        initial, [value, min, max] { return clamp_number(value.get(), min, max); },
        [node, decimals](double number) {
            zub::core::with_tree_update_node(node, number);
            std::string text = zub::spec::stepper_format(uint16_t(decimals), number);
            zub::core::with_tree_call(&zub::core::NativeTree::set_piece_props, node, std::move(text), number);
        },
        SameOrNotANumber {});
}

}
