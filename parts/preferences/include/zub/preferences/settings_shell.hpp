#pragma once

// What connects the settings shell to the rest of the system: the two named events through which
// the shell's native side tells the settings model that the visible page changed or that a row was
// activated, and the actions of the two Done commands.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <zub/core/runtime/native_event.hpp>

namespace zub::preferences {

inline constexpr std::string_view SETTINGS_SELECT_EVENT = "zub-piece-settings:select";
inline constexpr std::string_view SETTINGS_ROW_EVENT = "zub-piece-settings:row";

// The window keys under which the settings piece opens its two windows.
inline constexpr std::string_view PREFERENCES_WINDOW_KEY = "zub.preferences";
inline constexpr std::string_view ABOUT_WINDOW_KEY = "zub.about";

// The event for a change of the shell's visible page: none while the panel renderer itself applies
// props (the change is its own), and none when the shell reports no visible page. An empty name is
// a name. Every change that passes sends one, also for the page sent before.
std::optional<zub::core::NativeEvent> settings_select_event(bool applying, std::optional<std::string> page);

// The event for an activated row: its id in unsigned decimal (no sign, no leading zeros).
zub::core::NativeEvent settings_row_event(uint64_t row_id);

// Reads a row event's payload back: unsigned decimal digits with an optional leading "+"; a "-",
// any other character, an empty number or one past 2^64 - 1 is no id.
std::optional<uint64_t> parse_settings_row_payload(std::string_view payload);

// Sends the event (when there is one) to the settings panel's node through the core's event queue.
void send_settings_event(uint64_t panel_node_key, std::optional<zub::core::NativeEvent> event);

// The two Done actions: each closes the window open under its key, and does nothing when none is.
void close_preferences_window();
void close_about_window();

}
