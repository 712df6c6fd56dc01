#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <gtk/gtk.h>

#include <zub/core/tree/props.hpp>
#include <zub/gtk/containers/containers.hpp>
#include <zub/spec/widget_registry.hpp>

// Navigation hosts show their child nodes as pages: three resizable panes (sidebar, middle,
// detail), a stack of pushed pages with a back button, pages switched by a view switcher, or
// document tabs. The backend's own changes to a host run with the host's guard raised, so the
// host's handlers report only what the user did.
namespace zub::gtk {

// How a three-pane host arranges its sidebar beside the rest.
enum class NavArrangement : uint8_t {
    // Side by side in a paned, the sidebar folding away when there is no room for it.
    SideBySide = 0,
    // One pane at a time in a folded leaflet: the sidebar, or the rest while a detail page is
    // shown; going back (button, swipe, key) returns to the sidebar.
    Collapsed = 1,
    // The sidebar in a flap over the rest.
    Overlay = 2,
};

// The arrangement a sidebar navigation's column mode (0 to 3) asks for; an unknown mode is side by
// side.
NavArrangement nav_arrangement_for_mode(uint8_t mode);

// The shared state of a three-pane host.
struct NavSplitState {
    WidgetRef outer_paned; // sidebar cell | content (side by side)
    WidgetRef inner_paned; // middle cell | detail cell
    WidgetRef content; // the back bar above the inner paned
    WidgetRef back_bar; // shown while collapsed
    WidgetRef leaflet; // sidebar cell, content (collapsed); made when first needed
    WidgetRef flap; // sidebar cell over content (overlay); made when first needed
    WidgetRef cells[3]; // by pane index: 0 sidebar, 1 middle, 2 detail
    NavArrangement arrangement { NavArrangement::SideBySide };
    int outer_position { 240 };
    int inner_position { 300 };
    bool sidebar_hidden { false };
    bool sidebar_folded { false };
    bool middle_shown { false };
    // Collapsed: whether the content pane is the one shown.
    bool content_shown { false };
    // Whether the top page may not be left natively.
    bool back_blocked { false };
    // The last size each pane told its nodes.
    std::optional<std::pair<int, int>> reported[3];
};

// A page of a host: the child node's widget, its key and what shows it (the page wrapper or the
// navigation page; none for a child placed straight into a pane).
struct NavChild {
    WidgetRef child;
    std::optional<uint64_t> node_key;
    WidgetRef page;
    uint64_t position { 0 }; // among the host node's children when attached
};

// What the handlers of a tab host share: the page keys they report, and the node selections go to
// (set once the host's children are attached). No widget is held here, so the handlers keep no
// widget alive.
struct NavTabEvents {
    uint64_t node_key { 0 };
    std::shared_ptr<bool> guard;
    std::optional<uint64_t> selection_node;
    // A tab's page widget (the wrapper around the child) → the key its close and move report.
    std::unordered_map<GtkWidget*, std::string> page_keys;
};

// The widgets of a tab host and what a navigation menu handed it.
struct NavTabHost {
    WidgetRef bar;
    WidgetRef view;
    // Holds the host's first child, above the tabs.
    WidgetRef header;
    std::shared_ptr<NavTabEvents> events;
    std::vector<std::optional<std::string>> keys; // from the menu, by tab position
};

struct NavHost {
    enum class Variant : uint8_t { Tabs = 0, Split = 1, Stack = 2, Navigation = 3 };
    Variant variant { Variant::Split };
    uint64_t node_key { 0 };
    // Raised around every change the backend makes itself.
    std::shared_ptr<bool> guard { std::make_shared<bool>(false) };
    std::vector<NavChild> children;
    std::shared_ptr<NavSplitState> split; // Split
    std::shared_ptr<NavTabHost> tabs; // Tabs
    WidgetRef stack; // Stack: the view stack
    // Stack: the node page selections go to, set once a menu hands itself over.
    std::shared_ptr<std::optional<uint64_t>> selection_node { std::make_shared<std::optional<uint64_t>>() };
    std::vector<std::string> titles, icons; // Stack and Tabs: from the menu
    WidgetRef view; // Navigation: the leaflet (or navigation view)
    // Navigation: the position of the page shown, to tell a step back from a step forward.
    std::optional<uint32_t> shown_page;
    // Navigation: whether the top page, whichever it is, may not be left natively.
    bool back_blocked { false };
};

struct NavRegistries {
    zub::spec::WidgetRegistry<std::shared_ptr<NavHost>> nav_hosts;
    // Keyed by a navigation page's widget.
    zub::spec::WidgetRegistry<uint64_t> child_nodes;
    zub::spec::WidgetRegistry<std::string> page_titles;
    zub::spec::WidgetRegistry<uint8_t> layout_roles;
    zub::spec::WidgetRegistry<WidgetRef> page_wrappers;
};

NavRegistries& nav_registries();

GtkWidget* create_nav_host(const zub::core::PropsValue& props, uint64_t node_key);
GtkWidget* create_nav_page(const zub::core::PropsValue& props, uint64_t node_key);

std::shared_ptr<NavHost> nav_host(GtkWidget* host);

// Places the child as a page of the host at its position among the host's children; false when
// the parent is no navigation host.
bool nav_host_attach(GtkWidget* host, GtkWidget* child, uint64_t position);
// Takes the child's page out of the host; false when the parent is no navigation host.
bool nav_host_detach(GtkWidget* host, GtkWidget* child);
// Applies a NavHostChange; false for other records or widgets.
bool nav_host_update(GtkWidget* host, const zub::core::PropsValue& props);
// Applies a NavPageChange: the page's title, and where its host shows it (a pushed page's header,
// a tab without a menu title); false for other records.
bool nav_page_update(GtkWidget* page, const zub::core::PropsValue& props);
// What each child of the host is told its size is: (node key, width, height).
std::vector<std::tuple<uint64_t, double, double>> nav_host_child_sizes(GtkWidget* host);
// Node keys of the children placed in one pane of a three-pane host.
std::vector<uint64_t> nav_host_children_in_slot(GtkWidget* host, uint8_t pane);
// A menu's titles, icons and item keys reaching the host; `link` is the node a view stack's page
// selections go to. A tab host names its tabs with the titles and reports each tab by the item key
// at its position (by the child's node key where the menu has none).
bool nav_host_take_menu(GtkWidget* host, uint64_t link, const std::vector<std::string>& titles,
    const std::vector<std::string>& icons, const std::vector<std::optional<std::string>>& keys = {});
// Hides or shows the sidebar of a three-pane host; false for any other widget.
bool nav_host_toggle_sidebar(GtkWidget* host);

// The detail pane's width when its cell has no allocation of its own.
int nav_detail_width(int host_width, const NavSplitState& state);
// The page index a view-stack page name stands for: "p<n>" with n ≥ 1 (a leading '+' allowed)
// answers n − 1; any other name none.
std::optional<uint64_t> stack_page_index(const char* name);

}
