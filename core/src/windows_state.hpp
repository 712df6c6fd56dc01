#pragma once

// The window registry's per-thread record, shared by the registry and the window opening code.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/borrow_cell.hpp>
#include <zub/core/native_tree.hpp>
#include <zub/core/windows.hpp>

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
};

WindowsState& windows_state();
bool no_node(NodeId id);
bool is_open(const WindowRecord& record);
void bump_revision();
NodeHandlerRef make_window_event_handler(NodeId root);
const std::optional<std::filesystem::path>& window_frames_folder();
// Updates a cover node's hidden flag, which starts (true) or cancels (false) its dismissal.
void set_cover_hidden(NodeId cover, bool hidden);

}
