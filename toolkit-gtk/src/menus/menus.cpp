#include <zub/gtk/menus/menus.hpp>

#include <array>
#include <cctype>
#include <cmath>
#include <limits>

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/process/ffi_guard.hpp>

namespace zub::gtk {

using zub::core::MenuEntry;
using zub::core::MenuItem;

namespace {
    struct StandardRole {
        std::string_view label;
        std::string_view action;
    };
    constexpr std::array<StandardRole, 15> STANDARD_ROLES { {
        { "Cut", "clipboard.cut" },
        { "Copy", "clipboard.copy" },
        { "Paste", "clipboard.paste" },
        { "Select All", "selection.select-all" },
        { "Undo", "text.undo" },
        { "Redo", "text.redo" },
        { "Delete", "" },
        { "About", "" },
        { "Quit", "app.quit" },
        { "Preferences", "" },
        { "Minimize", "window.minimize" },
        { "Close", "window.close" },
        { "Full Screen", "" },
        { "New Window", "" },
        { "Check for Updates\u2026", "" },
    } };

    std::string action_name(uint64_t id) { return "a" + std::to_string(id); }

    void action_activated(GSimpleAction*, GVariant*, gpointer data)
    {
        uint64_t id = *static_cast<const uint64_t*>(data);
        zub::process::ffi_guard([&] { emit_native_event(0, zub::core::NativeEvent::menu_action(id)); });
    }
    // A checkable entry's state changes only when the menu is built again.
    void ignore_state_change(GSimpleAction*, GVariant*, gpointer) { }

    void add_entry(GMenu* section, const MenuEntry& entry, GSimpleActionGroup* group)
    {
        std::string label = entry.title.empty() ? std::string(standard_role_label(entry.role)) : entry.title;
        if (entry.action == 0) {
            std::string_view fallback = standard_role_action(entry.role);
            if (fallback.empty())
                return;
            g_menu_append(section, label.c_str(), std::string(fallback).c_str());
            return;
        }
        std::string name = action_name(entry.action);
        GSimpleAction* action = entry.check == 2
            ? g_simple_action_new(name.c_str(), nullptr)
            : g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(entry.check == 1));
        if (entry.check != 2)
            g_signal_connect(action, "change-state", G_CALLBACK(ignore_state_change), nullptr);
        g_simple_action_set_enabled(action, entry.enabled);
        connect_owned(action, "activate", G_CALLBACK(action_activated), new uint64_t(entry.action));
        g_action_map_add_action(G_ACTION_MAP(group), G_ACTION(action));
        g_object_unref(action);

        std::string detailed = std::string(MENU_ACTION_PREFIX) + "." + name;
        GMenuItem* item = g_menu_item_new(label.c_str(), detailed.c_str());
        if (entry.shortcut)
            g_menu_item_set_attribute(item, "accel", "s", shortcut_accelerator(*entry.shortcut).c_str());
        if (entry.symbol)
            if (const std::string* icon = std::get_if<std::string>(&entry.symbol->value)) {
                if (GIcon* themed = g_themed_icon_new(icon->c_str())) {
                    g_menu_item_set_icon(item, themed);
                    g_object_unref(themed);
                }
            }
        g_menu_append_item(section, item);
        g_object_unref(item);
    }

    void close_section(GMenu* result, GMenu*& section)
    {
        if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0) {
            g_menu_append_section(result, nullptr, G_MENU_MODEL(section));
            g_object_unref(section);
            section = g_menu_new();
        }
    }

    int saturate(double value)
    {
        if (std::isnan(value))
            return 0;
        if (value >= double(std::numeric_limits<int>::max()))
            return std::numeric_limits<int>::max();
        if (value <= double(std::numeric_limits<int>::min()))
            return std::numeric_limits<int>::min();
        return int(value);
    }

    gboolean release_popover(gpointer data)
    {
        GtkWidget* popover = static_cast<GtkWidget*>(data);
        if (gtk_widget_get_parent(popover))
            gtk_widget_unparent(popover);
        g_object_unref(popover);
        return G_SOURCE_REMOVE;
    }

    void popover_closed(GtkPopover* popover, gpointer)
    {
        // GTK is still inside the closing: the popover is dropped on the next idle turn.
        g_idle_add(release_popover, g_object_ref(popover));
    }

    void collect_accelerators(GtkApplication* application, const std::vector<MenuItem>& items)
    {
        for (const MenuItem& item : items) {
            if (const zub::core::Submenu* sub = item.sub())
                collect_accelerators(application, sub->children);
            else if (const MenuEntry* entry = item.entry(); entry && entry->action != 0 && entry->shortcut) {
                std::string accel = shortcut_accelerator(*entry->shortcut);
                const char* accels[] = { accel.c_str(), nullptr };
                std::string detailed = std::string(MENU_ACTION_PREFIX) + "." + action_name(entry->action);
                gtk_application_set_accels_for_action(application, detailed.c_str(), accels);
            }
        }
    }

    GMenu* build_model(const std::vector<MenuItem>& items, GSimpleActionGroup* group)
    {
        GMenu* result = g_menu_new();
        GMenu* section = g_menu_new();
        for (const MenuItem& item : items) {
            if (const zub::core::Submenu* sub = item.sub()) {
                GMenu* child = build_model(sub->children, group);
                g_menu_append_submenu(section, sub->title.c_str(), G_MENU_MODEL(child));
                g_object_unref(child);
            } else if (item.is_separator()) {
                close_section(result, section);
            } else if (const MenuEntry* entry = item.entry()) {
                add_entry(section, *entry, group);
            }
        }
        if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0)
            g_menu_append_section(result, nullptr, G_MENU_MODEL(section));
        g_object_unref(section);
        return result;
    }
}

std::string_view standard_role_label(uint8_t role)
{
    return role < STANDARD_ROLES.size() ? STANDARD_ROLES[role].label : std::string_view();
}

std::string_view standard_role_action(uint8_t role)
{
    return role < STANDARD_ROLES.size() ? STANDARD_ROLES[role].action : std::string_view();
}

std::string shortcut_accelerator(const zub::core::Shortcut& shortcut)
{
    std::string out;
    if (shortcut.primary)
        out += "<Primary>";
    if (shortcut.shift)
        out += "<Shift>";
    if (shortcut.alt)
        out += "<Alt>";
    if (shortcut.control)
        out += "<Control>";
    const std::string& key = shortcut.key;
    if (key == "Enter" || key == "Return")
        return out + "Return";
    if (key == "Space")
        return out + "space";
    if (key == "Backspace" || key == "Delete")
        return out + "Delete";
    gunichar character = 0;
    if (!key.empty() && g_utf8_validate(key.data(), gssize(key.size()), nullptr)
        && g_utf8_strlen(key.c_str(), gssize(key.size())) == 1)
        character = g_utf8_get_char(key.c_str());
    if (character == 0)
        return out + key;
    if (character < 128 && std::isalnum(int(character)))
        return out + char(std::tolower(int(character)));
    const char* name = gdk_keyval_name(gdk_unicode_to_keyval(character));
    if (name)
        return out + name;
    gchar* lower = g_utf8_strdown(key.c_str(), gssize(key.size()));
    out += lower;
    g_free(lower);
    return out;
}

GMenu* build_menu_model(const std::vector<MenuItem>& items, GSimpleActionGroup* group)
{
    return build_model(items, group);
}

GtkWidget* present_menu_popover(GtkWidget* widget, const std::vector<MenuItem>& items)
{
    GSimpleActionGroup* group = g_simple_action_group_new();
    GMenu* model = build_menu_model(items, group);
    gtk_widget_insert_action_group(widget, MENU_ACTION_PREFIX, G_ACTION_GROUP(group));
    g_object_unref(group);
    GtkWidget* popover = gtk_popover_menu_new_from_model(G_MENU_MODEL(model));
    g_object_unref(model);
    gtk_popover_set_has_arrow(GTK_POPOVER(popover), FALSE);
    gtk_widget_set_parent(popover, widget);
    g_signal_connect(popover, "closed", G_CALLBACK(popover_closed), nullptr);
    return popover;
}

void point_popover_at(GtkWidget* popover, double x, double y)
{
    GdkRectangle rect { saturate(x), saturate(y), 1, 1 };
    gtk_popover_set_pointing_to(GTK_POPOVER(popover), &rect);
}

void popup_menu_below(GtkWidget* widget, const std::vector<MenuItem>& items)
{
    GtkWidget* popover = present_menu_popover(widget, items);
    gtk_popover_set_position(GTK_POPOVER(popover), GTK_POS_BOTTOM);
    GdkRectangle rect { 0, 0, gtk_widget_get_width(widget), gtk_widget_get_height(widget) };
    gtk_popover_set_pointing_to(GTK_POPOVER(popover), &rect);
    gtk_popover_popup(GTK_POPOVER(popover));
}

void register_menu_accelerators(GtkApplication* application, const std::vector<MenuItem>& items)
{
    collect_accelerators(application, items);
}

std::optional<uint64_t> find_preferences_handler(const std::vector<MenuItem>& items)
{
    for (const MenuItem& item : items) {
        if (const MenuEntry* entry = item.entry()) {
            if (entry->role == 9 && entry->action != 0)
                return entry->action;
        } else if (const zub::core::Submenu* sub = item.sub()) {
            if (std::optional<uint64_t> found = find_preferences_handler(sub->children))
                return found;
        }
    }
    return std::nullopt;
}

}
