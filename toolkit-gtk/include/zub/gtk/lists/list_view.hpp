#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include <gtk/gtk.h>

#include <zub/core/lists/list_callbacks.hpp>
#include <zub/core/tree/props.hpp>
#include <zub/spec/widget_registry.hpp>

// Lists: GTK's virtualised list view over the core's list driver. The native model holds only the
// number of display rows; each row widget is a hosted cell that the driver fills with the row's
// nodes when GTK binds it to a position.
namespace zub::gtk {

struct ListRecord {
    uint64_t node_key { 0 };
    // Owned by the scrolled window the record is kept under.
    GtkListView* view { nullptr };
    GtkStringList* model { nullptr };
    GtkSingleSelection* selection { nullptr }; // none for a list without selection
    // The driver's callbacks, present once the core has mounted the list.
    std::shared_ptr<zub::core::ListCallbacks> binding;
    // The row cell of every list item that has been set up.
    std::unordered_map<GtkListItem*, GtkWidget*> items;
    std::optional<uint32_t> last_selected;
    // Raised while the backend changes the selection itself.
    bool suppress { false };
};

struct ListRegistries {
    ListRegistries();
    // Forgetting a list gives its row cells back to the driver at once, whenever GTK itself lets
    // the list view go.
    zub::spec::WidgetRegistry<std::shared_ptr<ListRecord>> lists;
    // The display position each bound row cell shows.
    zub::spec::WidgetRegistry<uint64_t> cell_rows;
};

ListRegistries& list_registries();

// The scrolled window of a new list; its record is kept under it.
GtkWidget* create_list_view(const zub::core::PropsValue& props, uint64_t node_key);
std::shared_ptr<ListRecord> list_record(GtkWidget* widget);

// Mounting: the model is brought to the driver's row count and every shown row bound again.
void install_list_driver(GtkWidget* widget, std::shared_ptr<zub::core::ListCallbacks> binding);
// Applies a list change record (zub::core::ListUpdate); false for other widgets or records.
bool apply_list_update(GtkWidget* widget, const zub::core::PropsValue& props);

}
