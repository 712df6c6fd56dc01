#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <zub/core/tree/node_id.hpp>
#include <zub/core/windows/window_types.hpp>
#include <zub/spec/app_defaults.hpp>

// The road from the process entry to the GTK main loop and back. Nothing here exposes a GTK type,
// so the application's entry builds on it without including the toolkit's headers.
namespace zub::gtk {

class GtkToolkit;

// The backend's start-up context: the toolkit with its renderer registry, and the resource bundle
// registered from ZUB_GRESOURCE. Built once by the entry, moved into `launch`, and finally owned by
// the main window's tree.
class ToolkitContext {
public:
    // Registers the resource bundle named by ZUB_GRESOURCE (one that does not load is ignored) and
    // builds the renderer registry from the RENDERERS table.
    static ToolkitContext build();

    ToolkitContext(ToolkitContext&&) noexcept;
    ToolkitContext& operator=(ToolkitContext&&) noexcept;
    ~ToolkitContext();

    // The platform's preferred locales: LANGUAGE split at ':', then LC_ALL, LC_MESSAGES, LANG.
    std::vector<std::string> system_locales() const;
    // Whether a resource bundle was registered.
    bool has_resource_bundle() const;
    // Whether the toolkit is still here (it has not been taken).
    bool has_toolkit() const;

    // Hands the toolkit over (once; afterwards the context holds none).
    std::unique_ptr<GtkToolkit> take_toolkit();

private:
    struct State;
    explicit ToolkitContext(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

// Builds the application's content under the main window's root node; the main window's mount calls
// it once, inside the window's scope.
using RootBuilder = std::function<void(zub::core::NodeId window_root)>;

// Installs the logger, the platform and toolkit names, the main-thread hosts and the exit handler,
// records the identity, enters WillLaunch, runs the libadwaita application until it quits (the
// first activation mounts the main window with the root piece) and then runs the process-exit
// step. Returns when all of that is done.
void launch(ToolkitContext toolkit, zub::spec::AppConfig config, RootBuilder root);

// The main-thread hosts launch installs: the main and delayed posters and the flush scheduler on the
// GLib default context, the core's task table as the spawner, every posted job deferred while a
// tree operation runs, and frames requested from the installed tree. Safe to call again: the
// posters stay the first ones, the per-thread hooks are replaced.
void install_main_thread_hosts();

// The option bytes of an AppConfig that the window code reads, by index. Bytes 4 to 6 are not read
// by the window code.
//   0 title-bar style (default 0): 0 a header bar, 1 window controls over the content, any other
//     value the content alone;
//   1 background style (default 0): 4 makes the window transparent;
//   2 decorated (default 1): 0 leaves the window without decorations (its borders resize it);
//   3 resizable (default 1): 0 keeps the window at its size.
inline constexpr size_t TITLE_BAR_STYLE_OPTION = 0;
inline constexpr size_t BACKGROUND_STYLE_OPTION = 1;
inline constexpr size_t DECORATED_OPTION = 2;
inline constexpr size_t RESIZABLE_OPTION = 3;

// The main window's chrome from the configuration: the option bytes above and the minimum size.
zub::core::WindowChromeOptions window_chrome_of(const zub::spec::AppConfig& config);

// What `launch` does to the configuration before it is stored and handed to the window: the name
// defaults to a non-empty title, and ZUB_WINDOW (when well-formed) replaces the size.
zub::spec::AppConfig prepare_launch_config(zub::spec::AppConfig config);

}
