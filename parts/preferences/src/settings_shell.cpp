#include <zub/preferences/settings_shell.hpp>

#include <limits>

#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/windows/windows.hpp>

namespace zub::preferences {

using zub::core::NativeEvent;

std::optional<NativeEvent> settings_select_event(bool applying, std::optional<std::string> page)
{
    if (applying || !page)
        return std::nullopt;
    return NativeEvent::named(std::string(SETTINGS_SELECT_EVENT), std::move(*page), 0.0);
}

NativeEvent settings_row_event(uint64_t row_id)
{
    return NativeEvent::named(std::string(SETTINGS_ROW_EVENT), std::to_string(row_id), 0.0);
}

std::optional<uint64_t> parse_settings_row_payload(std::string_view payload)
{
    if (!payload.empty() && payload.front() == '+')
        payload.remove_prefix(1);
    if (payload.empty())
        return std::nullopt;
    uint64_t value = 0;
    constexpr uint64_t max = std::numeric_limits<uint64_t>::max();
    for (char c : payload) {
        if (c < '0' || c > '9')
            return std::nullopt;
        auto digit = static_cast<uint64_t>(c - '0');
        if (value > (max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

void send_settings_event(uint64_t panel_node_key, std::optional<NativeEvent> event)
{
    if (event)
        zub::core::post_event(panel_node_key, std::move(*event));
}

namespace {

    void close_window_of(std::string_view key)
    {
        if (std::optional<zub::core::NodeId> root = zub::core::WindowRegistry::find_by_key(key))
            zub::core::WindowRegistry::close(*root);
    }

}

void close_preferences_window() { close_window_of(PREFERENCES_WINDOW_KEY); }
void close_about_window() { close_window_of(ABOUT_WINDOW_KEY); }

}
