// The headless toolkit's windows and dialogs: every request is recorded for tests; nothing is
// answered on its own (a test delivers close requests and dialog answers as the user would).

#include <algorithm>

#include <zub/core/headless/headless_tree.hpp>

namespace zub::core {

void HeadlessToolkit::close_native_window(const NativeView& window, uint64_t)
{
    record("close_native_window", window);
}

void HeadlessToolkit::quit_application() { calls.push_back(ToolkitCall { "quit_application", 0 }); }

void HeadlessToolkit::present_native_window(const NativeView& window)
{
    record("present_native_window", window);
}

void HeadlessToolkit::set_native_window_state(const NativeView& window, const WindowCommand& command)
{
    record("set_native_window_state", window);
    window_commands.emplace_back(widget(window).node_key, command);
}

std::optional<Rect> HeadlessToolkit::native_window_frame(const NativeView& window)
{
    uint64_t key = widget(window).node_key;
    auto found = std::find_if(
        native_frames.begin(), native_frames.end(), [&](const auto& e) { return e.first == key; });
    if (found == native_frames.end())
        return std::nullopt;
    return found->second;
}

void HeadlessToolkit::present_native_dialog(uint64_t presentation, const PresentSpec& spec)
{
    calls.push_back(ToolkitCall { "present_native_dialog", presentation });
    dialogs.emplace_back(presentation, spec);
}

void HeadlessToolkit::close_native_dialog(uint64_t presentation)
{
    calls.push_back(ToolkitCall { "close_native_dialog", presentation });
    closed_dialogs.push_back(presentation);
}

}
