#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include <zub/core/tree/props.hpp>
#include <zub/spec/host_props.hpp>
#include <zub/spec/widget_registry.hpp>

// The sidebar menu of a navigation host: a list box of destinations in a scrolled window. Rows
// change in place when they can and are rebuilt otherwise; the backend's own selections are never
// reported back. The menu hands its titles and icons to the navigation host it sits in.
namespace zub::gtk {

struct NavMenuRecord {
    uint64_t node_key { 0 };
    std::vector<zub::spec::NavMenuItem> items;
    GtkListBox* list { nullptr }; // owned by the scrolled window the record is kept under
    std::shared_ptr<bool> guard { std::make_shared<bool>(false) };
    // The last selection reported or applied.
    std::shared_ptr<std::optional<int32_t>> memory { std::make_shared<std::optional<int32_t>>() };
    size_t rows_built { 0 };
};

// What a menu last handed to its host, and the node the host reports page choices to.
struct NavMenuLink {
    uint64_t link { 0 };
    std::vector<std::string> titles, icons;
    std::vector<std::optional<std::string>> keys;
};

struct NavMenuRegistries {
    // Keyed by the menu's scrolled window.
    zub::spec::WidgetRegistry<std::shared_ptr<NavMenuRecord>> nav_menus;
    zub::spec::WidgetRegistry<std::vector<std::optional<std::string>>> nav_items;
    zub::spec::WidgetRegistry<NavMenuLink> nav_menu_items;
    // Keyed by the list box: the section title shown above each row, if any.
    zub::spec::WidgetRegistry<std::vector<std::optional<std::string>>> section_headers;
};

// The registries of the calling thread; the theme refresh walks `nav_menus` to restyle rows.
NavMenuRegistries& nav_menu_registries();

// A placeholder for a record that is no NavMenuProps.
GtkWidget* create_nav_menu(const zub::core::PropsValue& props, uint64_t node_key);
std::shared_ptr<NavMenuRecord> nav_menu_record(GtkWidget* menu);

// Applies a NavMenuChange; false for other records or widgets.
bool nav_menu_update(GtkWidget* menu, const zub::core::PropsValue& props);
void nav_menu_select(GtkWidget* menu, std::optional<uint32_t> index);
// The menu's link, when the widget is a menu.
std::optional<NavMenuLink> nav_menu_link(GtkWidget* menu);
std::optional<size_t> nav_menu_row_count(GtkWidget* menu);
// Hands a menu placed under `parent` to the navigation host there; false when it is none.
bool hand_menu_to_host(GtkWidget* parent, GtkWidget* menu);

}
