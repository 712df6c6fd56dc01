#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/datetime.hpp>

// Node event handlers of the library's controls that write what the native control reports into
// the application's signals. Each runs under the owner scope current at installation, does nothing
// once that scope is gone, and ignores every event kind it does not name. Writes to disposed
// signals are dropped by the runtime.
namespace zub::pieces {

using zub::core::NodeId;

// A colour swatch: a tap makes the swatch's colour text the picker's value.
void install_swatch_tap(NodeId node, std::string colour, zub::reactive::Signal<std::string> value);

// A channel slider 264 points wide: a drag in any phase or a tap sets the channel to x / 264,
// clamped to [0, 1] (NaN gives 0).
inline constexpr double CHANNEL_TRACK_WIDTH = 264.0;
double channel_fraction(double x);
void install_channel_slider(NodeId node, zub::reactive::Signal<double> channel);

// A search field's text changes: the last-known text cell takes a copy, then the text signal.
using LastTextCell = std::shared_ptr<zub::core::BorrowCell<std::optional<std::string>>>;
void install_search_text(NodeId node, LastTextCell last, zub::reactive::Signal<std::string> text);

// The civil date `days` days after 1970-01-01 in the proleptic Gregorian calendar; a count past
// the dates of 32-bit years gives the first (-2147483648-01-01) or the last (2147483647-12-31).
zub::spec::CalendarDate civil_from_days(int64_t days);
// A date or seconds number as the native picker reports it: truncated toward zero, NaN 0,
// saturating.
int64_t date_number(double value);

// A date picker: typed text (1) or a picked value (43: its text when not empty, else its date
// number), held inside the optional bounds; text that is not a date changes nothing.
void install_date_picker(NodeId node, zub::reactive::Signal<zub::spec::CalendarDate> date,
    std::optional<zub::spec::CalendarDate> min, std::optional<zub::spec::CalendarDate> max);

// A time picker: typed text (1) or a picked value (43: its text when not empty, else its number
// as seconds after midnight, wrapped into one day); text that is not a time changes nothing.
void install_time_picker(NodeId node, zub::reactive::Signal<zub::spec::TimeOfDay> time);

// Focus changes (11): stored in the cell, then reported to the callback.
void install_focus_report(NodeId node, std::shared_ptr<bool> focused, std::function<void(bool)> on_change);

// Hovered (26: any phase but "left"), pressed (17) and focused (11) as three flags.
void install_interaction_states(NodeId node, zub::reactive::Signal<bool> hovered,
    zub::reactive::Signal<bool> pressed, zub::reactive::Signal<bool> focused);

// An anchored popover's open flag falls to false when the native popover closes (59).
void install_popover_closed(NodeId node, zub::reactive::Signal<bool> open);

}
