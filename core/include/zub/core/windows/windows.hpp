#pragma once

// The window registry: the UI thread's list of open windows. Every window is a root node of the
// installed tree — the main window, secondary native windows, windows a toolkit hosts itself, and
// emulated windows shown as a "zub.cover" inside the main window when the toolkit cannot open
// windows. Each window owns a reactive scope (disposed when it goes) and a state signal kept in
// step with the native window. Removing the last regular window ends the application (WillTerminate,
// then the toolkit quits) unless the status item keeps it running.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/tree/node_id.hpp>
#include <zub/core/windows/window_types.hpp>
#include <zub/reactive/keys.hpp>
#include <zub/reactive/signal.hpp>

namespace zub::core {

// What the registry needs of a window's configuration (the shell builds it from its AppConfig).
struct WindowConfig {
    std::string title { "Zub" };
    std::optional<std::string> name;
    std::optional<std::string> version;
    double width { 480.0 };
    double height { 640.0 };
    // Key of the remembered frame; the frame is restored at opening and saved when it goes.
    std::optional<std::string> frame_key;
    // Identity of the window: opening a key that is open reuses that window.
    std::optional<std::string> window_key;
    // After mounting, shrink the height to the content's bottom edge.
    bool fit_to_content { false };
    // 0 regular; anything else makes the window auxiliary (it does not keep the application alive).
    uint8_t style { 0 };
    // Title bar, decorations, resizing, background and minimum size of the native window.
    WindowChromeOptions chrome {};
};

// Builds a window's content under its root node; called once per window that is created.
using WindowContent = std::function<void(NodeId root)>;

enum class WindowRole : uint8_t {
    // A window the toolkit created (the main window and secondary windows).
    Native = 0,
    // The toolkit accepted the window and hosts its content itself.
    Hosted = 1,
    // An emulated window: a cover node inside the main window.
    Cover = 2,
};

// The cover node's props: the presentation byte (1 for a sheet-like cover on wide windows), the
// hidden flag (set while it is dismissed) and the background flag of its container.
struct CoverProps {
    uint8_t presentation { 0 };
    uint8_t hidden { 0 };
    uint8_t background { 0 };
    bool operator==(const CoverProps&) const = default;
};

class WindowRegistry {
public:
    // Adds a window record: it becomes the active window; its state signal and state effect are
    // created in `scope`.
    static void register_window(NodeId root, std::optional<std::string> key, uint8_t style,
        zub::reactive::ScopeKey scope, WindowRole role);
    // The main window, with a new child scope of the root scope as its scope.
    static void register_main_window(NodeId root, zub::reactive::ScopeKey scope);

    static void set_frame_key(NodeId root, std::string key);
    // The window's state signal; a detached Normal signal for a root without a record.
    static zub::reactive::Signal<WindowState> window_state(NodeId root);
    // A plain write of the state signal (readers run even for an equal value); the window's
    // state effect sends it to the native window.
    static void set_window_state(NodeId root, WindowState state);
    // Increased on every change of the registry.
    static zub::reactive::Signal<uint64_t> revision();

    // Queries; none of them tracks the revision.
    static std::optional<NodeId> find_by_key(std::string_view key);
    // As find_by_key, but a cover answers the main window's root, which holds it.
    static std::optional<NodeId> root_for_key(std::string_view key);
    static std::optional<NodeId> main_root();
    static std::optional<NodeId> active_root();
    static NodeId active_or_current_root();
    // The window the calling code belongs to: the one whose content is being built, else the
    // active one, else the main window.
    static std::optional<NodeId> current();
    // The scopes of the active window (and, for a cover, the main window's after it).
    static std::vector<zub::reactive::ScopeKey> window_scopes();
    static std::vector<NodeId> all_roots();
    static std::optional<WindowRole> role_of(NodeId root);
    static bool is_active(NodeId root);
    // The props the registry last gave a cover node; none for another root.
    static std::optional<CoverProps> cover_props(NodeId root);

    // Asks a window to close: a native window closes natively once (its close request then
    // removes it), a hosted one is removed at once, a cover starts its dismissal once.
    static void close(NodeId root);
    // Activates and presents an open native window.
    static void focus(NodeId root);
    // Removes the window now: saves its frame, disposes its scope, removes its nodes, and applies
    // the last-window rule.
    static void remove(NodeId root);

    // Opens a window for the configuration, or reuses the open window with its key; answers the
    // root (for an emulated window, the cover node).
    static NodeId open(WindowConfig config, WindowContent content);
    // Builds the content into `root` with `root` as the current window.
    static void mount(NodeId root, const WindowContent& content);
    // Cancels the dismissal of a cover that is being dismissed.
    static void reopen_cover(NodeId root);
    // Applies the remembered frame of the key (its origin only when it is visible on a monitor).
    static void restore_frame(NodeId root, std::string frame_key);
};

// Removes every window in registration order, enters WillTerminate and quits the toolkit.
void quit_application();

void set_launch_config(WindowConfig config);
std::optional<WindowConfig> launch_config();

// The folder of the remembered window frames file (launch passes the configuration folder);
// without one, nothing is remembered.
void set_window_frames_folder(std::optional<std::filesystem::path> folder);

// Saves the frame of every open native window that has a frame key (at WillTerminate).
void save_window_frames_at_exit();
// The monitors, or one covering the main root when the backend reports none.
std::vector<Monitor> monitors_or_fallback();
// Whether a remembered frame overlaps a monitor by at least 64 × 32.
bool frame_visible_on(const Rect& frame, const std::vector<Monitor>& monitors);

// The tracked form of window_scopes: re-runs its reader when the registry changes.
std::vector<zub::reactive::ScopeKey> tracked_window_scopes();

// The application's new-window feature.
void register_new_window(std::function<WindowContent()> builder);
// Opens one more window with the registered builder; the null id when none is registered.
NodeId open_new_window();

// About and Preferences registrations. The first registration of each (and of the new-window
// builder) also registers the menu action that opens it; later ones keep that action.
void register_about(std::function<void()> callback);
bool open_about();
void register_preferences(std::function<WindowContent()> builder, WindowConfig config);
bool open_preferences();

// The menu action ids of the standard items; 0 while not registered (the standard menus then show
// New Window disabled and leave out Check for Updates).
uint64_t about_action_id();
uint64_t preferences_action_id();
uint64_t new_window_action_id();
uint64_t check_for_updates_action_id();

}
