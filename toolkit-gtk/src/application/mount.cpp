#include "mount.hpp"

#include <adwaita.h>

#include <zub/core/automation/autodrive.hpp>
#include <zub/core/environment/ambient.hpp>
#include <zub/core/environment/appearance.hpp>
#include <zub/core/environment/launch_env.hpp>
#include <zub/core/environment/size_class.hpp>
#include <zub/core/environment/status.hpp>
#include <zub/core/environment/urls.hpp>
#include <zub/core/menus/launcher.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/navigation/deep_link.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/windows/lifecycle.hpp>
#include <zub/core/windows/window_root_events.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/windows/main_window.hpp>
#include <zub/process/identity.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/scope.hpp>

#include "windows/content_size.hpp"

namespace zub::gtk {

namespace {

    // After every drain pass: measure and place what asked for layout in that pass.
    void flush_layout_at_turn_end()
    {
        // At thread exit the tree may already be gone; nothing is left to lay out then.
        if (zub::core::tree_installed())
            zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
    }

    // Everything handed to the process from outside: documents and URLs on the command line and
    // in ZUB_OPEN_URL, drained once the main loop turns, in this order.
    void queue_launch_requests()
    {
        zub::core::deliver_open_files(zub::core::open_files_from_args());
        zub::reactive::post_to_main([] { zub::core::drain_open_documents(); });
        if (std::optional<std::string> url = zub::process::env_text("ZUB_OPEN_URL"))
            zub::core::post_open_url(*url);
        zub::reactive::post_to_main([] { zub::core::drain_pending_urls(); });
        zub::core::watch_platform_links();
    }

}

void mount_main_window(
    const MountRequest& request, std::unique_ptr<GtkToolkit> toolkit, const RootBuilder& root)
{
    install_event_sink(core_event_sink());
    zub::core::install_tree(make_gtk_tree(request.root, request.width, request.height, std::move(toolkit)));
    zub::core::NodeId window_root = *zub::core::current_root();
    zub::core::apply_reduce_motion();
    // The appearance values follow the window's tree from here on.
    zub::core::refresh_appearance();

    zub::core::SizeClasses classes = zub::core::size_classes_for_size(request.width, request.height);
    zub::core::ambient_size_class(window_root, classes.width, classes.height);
    zub::core::recheck_lifecycle_phases();
    zub::core::with_tree_call(
        &zub::core::NativeTree::add_event_handler, window_root, zub::core::make_root_event_handler());
    zub::core::finish_tree_call();
    // Resizing the window lays the content out again.
    watch_content_size(
        request.root, window_root.key(), saturate_to_i32(request.width), saturate_to_i32(request.height));

    zub::reactive::ScopeKey window_scope = zub::reactive::with_scope(
        zub::reactive::root_scope(), [] { return zub::reactive::Scope::new_child(); });
    zub::core::WindowRegistry::register_main_window(window_root, window_scope);
    if (root)
        zub::reactive::with_scope(window_scope, [&] { root(window_root); });
    zub::core::with_tree([](zub::core::NativeTree& tree) {
        tree.request_layout();
        tree.flush_layout();
    });
    zub::reactive::add_turn_end_hook(&flush_layout_at_turn_end);
    // Menus stored with the core become the menu bar here; an application that keeps its menus
    // in the standard-menu effect has installed them while its root was built.
    if (std::vector<zub::core::MenuItem> stored = zub::core::app_menus(); !stored.empty())
        zub::core::install_menu_bar(std::move(stored));
    zub::core::install_dock_menu();
    zub::core::sync_status_hold();

    queue_launch_requests();
    zub::core::lifecycle_transition(zub::core::LifecyclePhase::DidLaunch);
    zub::reactive::post_to_main([] {
        zub::core::open_launch_deep_link();
        zub::core::start_nav_state_publishing();
    });
    zub::core::schedule_autodrive();
    if (zub::log::enabled(zub::log::Level::Debug)) {
        bool rtl = gtk_widget_get_direction(request.root) == GTK_TEXT_DIR_RTL;
        bool dark = adw_style_manager_get_dark(adw_style_manager_get_default());
        zub::log::debug("zub_toolkit_gtk", "main window mounted at {} x {}, {}, {} scheme", request.width,
            request.height, rtl ? "right-to-left" : "left-to-right", dark ? "dark" : "light");
    }
}

}
