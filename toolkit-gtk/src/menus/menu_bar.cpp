#include <zub/gtk/toolkit/gtk_toolkit.hpp>

#include <adwaita.h>

#include <zub/core/menus/menu.hpp>
#include <zub/gtk/menus/menus.hpp>
#include <zub/gtk/windows/window_chrome.hpp>
#include <zub/process/ffi_guard.hpp>

// The application menu bar: one action group for its entries, inserted under "zubmenu" into every
// window of the application, the entries' accelerators, the application's "preferences" action
// and a GtkPopoverMenuBar below the main window's header bar.
namespace zub::gtk {

namespace {
    struct MenuBarState {
        GSimpleActionGroup* group { nullptr };
        GWeakRef bar;
        MenuBarState() { g_weak_ref_init(&bar, nullptr); }
        ~MenuBarState()
        {
            g_weak_ref_clear(&bar);
            if (group)
                g_object_unref(group);
        }
    };
    MenuBarState& menu_bar_state()
    {
        thread_local MenuBarState state;
        return state;
    }

    void preferences_activated(GSimpleAction*, GVariant*, gpointer data)
    {
        uint64_t id = uint64_t(reinterpret_cast<uintptr_t>(data));
        zub::process::ffi_guard([&] { zub::core::dispatch_menu_action(id); });
    }

    // The application's main window: the first window that has a header bar of its own.
    GtkWindow* main_window(GtkApplication* application)
    {
        GList* windows = gtk_application_get_windows(application);
        GtkWindow* found = nullptr;
        for (GList* at = windows; at; at = at->next) {
            std::optional<WindowChrome> chrome = window_chrome(GTK_WIDGET(at->data));
            if (chrome && chrome->header_bar)
                found = GTK_WINDOW(at->data); // the list runs from the most recently focused
        }
        return found;
    }

    void place_menu_bar(GtkWindow* window, GMenuModel* model)
    {
        MenuBarState& state = menu_bar_state();
        bool replacing = false;
        if (GtkWidget* old = static_cast<GtkWidget*>(g_weak_ref_get(&state.bar))) {
            replacing = window && gtk_widget_get_ancestor(old, GTK_TYPE_WINDOW) == GTK_WIDGET(window);
            if (GtkWidget* parent = gtk_widget_get_parent(old)) {
#if ADW_CHECK_VERSION(1, 4, 0)
                if (ADW_IS_TOOLBAR_VIEW(parent))
                    adw_toolbar_view_remove(ADW_TOOLBAR_VIEW(parent), old);
                else
#endif
                    if (GTK_IS_BOX(parent))
                    gtk_box_remove(GTK_BOX(parent), old);
            }
            g_object_unref(old);
        }
        std::optional<WindowChrome> chrome = window ? window_chrome(GTK_WIDGET(window)) : std::nullopt;
        if (!chrome || !chrome->header_bar)
            return;
        GtkWidget* frame = gtk_widget_get_parent(chrome->header_bar);
        GtkWidget* bar = gtk_popover_menu_bar_new_from_model(model);
#if ADW_CHECK_VERSION(1, 4, 0)
        if (frame && ADW_IS_TOOLBAR_VIEW(frame)) {
            adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(frame), bar);
            g_weak_ref_set(&state.bar, bar);
            return;
        }
#endif
        if (!frame || !GTK_IS_BOX(frame)) {
            g_object_ref_sink(bar);
            g_object_unref(bar);
            return;
        }
        gtk_box_insert_child_after(GTK_BOX(frame), bar, chrome->header_bar);
        g_weak_ref_set(&state.bar, bar);
        // The bar is chrome like the header bar: a window not shown yet grows by its height, so the
        // content keeps the size the application asked for.
        if (!replacing && !gtk_widget_get_mapped(GTK_WIDGET(window))) {
            int natural = 0;
            gtk_widget_measure(bar, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
            int width = 0, height = 0;
            gtk_window_get_default_size(window, &width, &height);
            if (natural > 0 && height > 0)
                gtk_window_set_default_size(window, width, height + natural);
        }
    }
}

void GtkToolkit::set_native_menu_bar(const zub::core::MenuBarUpdate& update)
{
    GApplication* app = g_application_get_default();
    if (!app || !GTK_IS_APPLICATION(app))
        return;
    GtkApplication* application = GTK_APPLICATION(app);
    MenuBarState& state = menu_bar_state();
    GSimpleActionGroup* group = g_simple_action_group_new();
    GMenu* model = build_menu_model(update.items, group);
    for (GList* at = gtk_application_get_windows(application); at; at = at->next)
        gtk_widget_insert_action_group(GTK_WIDGET(at->data), MENU_ACTION_PREFIX, G_ACTION_GROUP(group));
    if (state.group)
        g_object_unref(state.group);
    state.group = group;
    register_menu_accelerators(application, update.items);

    std::optional<uint64_t> preferences = find_preferences_handler(update.items);
    if (preferences) {
        g_action_map_remove_action(G_ACTION_MAP(application), "preferences");
        GSimpleAction* action = g_simple_action_new("preferences", nullptr);
        g_signal_connect(action, "activate", G_CALLBACK(preferences_activated),
            reinterpret_cast<gpointer>(uintptr_t(*preferences)));
        g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action));
        g_object_unref(action);
    }
    place_menu_bar(main_window(application), G_MENU_MODEL(model));
    g_object_unref(model);
}

}
