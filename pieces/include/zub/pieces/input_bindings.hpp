#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <zub/core/geometry/color.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/core/tree/widget_settings.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/datetime.hpp>

// The bindings of the input pieces (toggle, slider, text field, text area, search field, stepper,
// date, time and colour pickers), created by the pieces' builders right after the node. Enabled
// states and options start from nothing, so each applies once during the build; values and
// configurations start from what the builder put in the node's props.
namespace zub::pieces {

using zub::core::NodeId;

// Enabled states: unseeded, applied at creation whatever the node shows.
void bind_toggle_enabled(NodeId node, const ValueSource<bool>& enabled);
void bind_slider_enabled(NodeId node, const ValueSource<bool>& enabled);
void bind_text_field_enabled(NodeId node, const ValueSource<bool>& enabled);

// The three options of a text area, one binding each, unseeded.
enum class TextAreaOption : uint8_t { Editable = 0, Selectable = 1, SpellCheck = 2 };
void bind_text_area_option(NodeId node, TextAreaOption option, const ValueSource<bool>& on);

// Values, seeded with what the node was created with. `on` and `value` are read tracked on every
// run: a signal, a record field, any tracked read.
void bind_toggle_on(NodeId node, std::function<bool()> on, bool initial);
void bind_slider_value(NodeId node, std::function<double()> value, double initial);
void bind_date_value(
    NodeId node, zub::reactive::Signal<zub::spec::CalendarDate> date, zub::spec::CalendarDate initial);
void bind_time_value(
    NodeId node, zub::reactive::Signal<zub::spec::TimeOfDay> time, zub::spec::TimeOfDay initial);
void bind_color_value(NodeId node, zub::reactive::Signal<zub::core::Color> color, zub::core::Color initial);

// A text field's placeholder, seeded with the text the field was created with.
void bind_text_field_placeholder(NodeId node, const TextSource& placeholder, std::string initial);

// A text field's native configuration: secure and read-only follow their sources, the maximum
// length and content kind stay as built. A change of either flag rebuilds the field's
// configuration through the tree.
void bind_text_field_config(NodeId node, const ValueSource<bool>& secure, const ValueSource<bool>& read_only,
    zub::core::TextEntryOptions initial);

// What a text entry's input handler and its binding share. The handler records the text the
// native control reported in `last_native_text` before it writes the bound value (a text field
// also in `uncommitted_text`, the typed text a submit or a focus loss writes back); the binding
// takes `last_native_text` when it applies and, finding it equal to the new text, knows the
// change is the control's own echo.
struct TextInputSlots {
    std::optional<std::string> last_native_text;
    std::optional<std::string> uncommitted_text;
};

enum class TextInputKind : uint8_t { SearchField, TextArea, TextField };

// The handler's side: what a native text-changed event with `text` records.
void note_native_text(TextInputKind kind, TextInputSlots& slots, const std::string& text);

// The text binding of a text entry, seeded with the text the node was created with. An echo makes
// no tree call on a search field or a text area; a text field still gets the update marked as an
// echo (the node keeps the text, the entry is left alone) and keeps its uncommitted text. A text
// from the program empties `uncommitted_text`; `on_discard` runs when it held a text (a field over
// a record field forgets the field's pending edit there).
void bind_text_input(NodeId node, TextInputKind kind, std::function<std::string()> text, std::string initial,
    std::shared_ptr<TextInputSlots> slots, std::function<void()> on_discard = nullptr);

// [min, max] for a number input; a NaN value stays NaN. min > max or a NaN bound panics with
// "min > max, or either was NaN. min = {min}, max = {max}".
double clamp_number(double value, double min, double max);

// The stepper's value binding, seeded with the clamped initial value the node was created with:
// the value is clamped to [min, max] and, when it differs from the value applied last, goes to
// the node and its text (`decimals` fraction digits) to the node's record. A NaN value is not a
// number the stepper can show: it applies nothing and the stepper keeps its value.
void bind_stepper_value(NodeId node, zub::reactive::Signal<double> value, double min, double max,
    uint32_t decimals, double initial);

}
