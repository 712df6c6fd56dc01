#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include <zub/core/menus/toolbar.hpp>
#include <zub/gtk/containers/containers.hpp>

// A window's toolbar items in its header bar: leading items (placements 1 and 2) in a box packed at
// the start, the others in a box packed at the end. Each window that shows items has one record;
// it goes, boxes and all, when the last item is removed or the window is forgotten. What the user
// does to an item reaches the core as a menu action (buttons) or a toolbar action (toggles,
// segments, search fields), for the item's native id.
namespace zub::gtk {

struct ToolbarRecord {
    std::vector<zub::core::BarItem> items;
    WidgetRef header_bar;
    WidgetRef start_box;
    WidgetRef end_box;
    std::unordered_map<std::string, WidgetRef> widgets;
    // Raised while the toolbar changes a widget itself, so its handlers report nothing.
    std::shared_ptr<bool> programmatic { std::make_shared<bool>(false) };
};

// The widget of one item; its handlers report nothing while `programmatic` is raised.
GtkWidget* build_toolbar_item(const zub::core::BarItem& item, std::shared_ptr<bool> programmatic);

// Packs a new record's two boxes into `header_bar` for `window` (replacing nothing when one exists).
void ensure_toolbar_record(GtkWidget* window, GtkWidget* header_bar);
bool toolbar_record_exists(GtkWidget* window);
// Applies the operations in order; none without a record, else whether the toolbar is now empty.
std::optional<bool> apply_toolbar_changes(GtkWidget* window, const std::vector<zub::core::BarOp>& ops);
// Applies one state change to the stored item and its widget; false without a record.
bool apply_toolbar_update(GtkWidget* window, const zub::core::BarItemUpdate& update);
// Takes the window's record out, which unpacks its boxes and releases them on the next idle turn.
void remove_toolbar_record(GtkWidget* window);

// The start and end boxes of the window's record, and the widget of one item (tests, diagnostics).
std::optional<std::pair<GtkWidget*, GtkWidget*>> toolbar_boxes(GtkWidget* window);
GtkWidget* toolbar_item_widget(GtkWidget* window, const std::string& id);
std::optional<std::vector<zub::core::BarItem>> toolbar_items(GtkWidget* window);

}
