#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <gtk/gtk.h>

#include <zub/core/lists/tree_driver.hpp>
#include <zub/core/tree/props.hpp>
#include <zub/spec/widget_registry.hpp>

// Outlines: GTK's list view over a tree list model whose rows are the row keys of the core's tree
// source, written as decimal text. Each row is an expander around a hosted cell that the core
// fills with the row's nodes when GTK binds it; expansion and selection the user makes are
// reported by key, and the core's own are applied without an echo.
namespace zub::gtk {

struct OutlineRecord {
    uint64_t node_key { 0 };
    bool multiple { false };
    GtkListView* view { nullptr }; // owned by the scrolled window the record is kept under
    GtkTreeListModel* model { nullptr };
    GtkSelectionModel* selection { nullptr }; // owned by the view once installed
    std::shared_ptr<zub::core::TreeCallbacks> binding;
    // Rows the view keeps expanded, by key; the core's changes land here first.
    std::set<uint64_t> expanded;
    // The rows the core asked to be selected, applied at idle.
    std::vector<uint64_t> selected;
    // Raised while the backend changes expansion or selection itself.
    bool suppress { false };
};

struct OutlineRegistries {
    zub::spec::WidgetRegistry<std::shared_ptr<OutlineRecord>> trees;
    // The row key each bound row cell shows.
    zub::spec::WidgetRegistry<uint64_t> row_keys;
};

OutlineRegistries& outline_registries();

// The scrolled window of a new outline; the model comes with the core's tree source.
GtkWidget* create_outline_view(const zub::core::PropsValue& props, uint64_t node_key);
std::shared_ptr<OutlineRecord> outline_record(GtkWidget* widget);

// Mounting: builds the row model from the source at idle, then applies the kept expansion and
// selection to it.
void install_tree_driver(GtkWidget* widget, std::shared_ptr<zub::core::TreeCallbacks> binding);
// Applies a zub::core::TreeUpdate; false for other widgets or records.
bool apply_tree_update(GtkWidget* widget, const zub::core::PropsValue& props);

// The key a row's text stands for: unsigned decimal, a leading '+' allowed.
std::optional<uint64_t> parse_row_key(const char* text);
// Where ScrollTo puts the view: a share of the scroll range by row, kept inside it.
double outline_scroll_offset(double upper, double page_size, uint64_t rows, uint64_t index);

}
