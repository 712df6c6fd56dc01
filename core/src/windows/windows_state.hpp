#pragma once

// The window registry's per-thread record, shared by the registry and the window opening code.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/windows/windows.hpp>

namespace zub::core::detail {

struct WindowRecord {
    std::optional<std::string> key;
    std::optional<std::string> frame_key;
    WindowRole role { WindowRole::Native };
    // Native: the application asked the window to close and the toolkit has not reported it yet.
    bool closing { false };
    // Hosted: the title and content the toolkit hosts itself.
    std::optional<std::string> hosted_title;
    WindowContent hosted_content;
    // Cover: shared with the cover's event handler; set while the cover is being dismissed.
    std::shared_ptr<bool> dismissing;
    CoverProps cover_props;
    NodeId root;
    zub::reactive::ScopeKey scope;
    zub::reactive::Signal<WindowState> state;
    // The state the toolkit last reported.
    std::shared_ptr<WindowState> state_mirror;
    bool active { false };
    bool auxiliary { false };
    uint8_t style { 0 };
};

struct WindowsState {
    BorrowCell<std::vector<WindowRecord>> records;
    std::optional<zub::reactive::Signal<uint64_t>> revision;
    NodeId main_window_root { 0, 0 };
    BorrowCell<std::optional<WindowConfig>> launch_config;
    // Set only while quit_application removes one window: suppresses the last-window rule.
    bool quitting { false };

    BorrowCell<std::function<WindowContent()>> new_window_builder;
    BorrowCell<std::shared_ptr<const std::function<void()>>> about;
    BorrowCell<std::optional<std::pair<std::shared_ptr<const std::function<WindowContent()>>, WindowConfig>>>
        preferences;
    // Menu action ids of the standard About, Preferences and New Window items; 0 until registered.
    // Nothing in the core registers a check-for-updates action, so its id stays 0.
    uint64_t about_action { 0 };
    uint64_t preferences_action { 0 };
    uint64_t new_window_action { 0 };
    uint64_t check_for_updates_action { 0 };
};

WindowsState& windows_state();
bool no_node(NodeId id);
bool is_open(const WindowRecord& record);
void bump_revision();
NodeHandlerRef make_window_event_handler(NodeId root);
const std::optional<std::filesystem::path>& window_frames_folder();
// Updates a cover node's hidden flag, which starts (true) or cancels (false) its dismissal.
void set_cover_hidden(NodeId cover, bool hidden);
// Stores the size classes of the window's current content size, so its content sees them from its
// first build on; nothing while the size is unknown.
void measure_window(NodeId root);

}
