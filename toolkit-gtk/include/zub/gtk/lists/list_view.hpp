#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <gtk/gtk.h>

#include <zub/core/lists/list_callbacks.hpp>
#include <zub/core/lists/list_ops.hpp>
#include <zub/core/tree/props.hpp>
#include <zub/spec/widget_registry.hpp>

// Lists: GTK's virtualised list view over the core's list driver. The native model holds only the
// number of display rows; each row widget is a hosted cell that the driver fills with the row's
// nodes when GTK binds it to a position.
namespace zub::gtk {

// Where the pinned header cell goes in the overlay: over the top of the list while a section
// header has scrolled away, pushed up by the next one; just above the list otherwise.
struct PinnedGeometry {
    int x { 0 }, y { 0 }, width { 1 }, height { 1 };
    bool shown { false };
    bool operator==(const PinnedGeometry&) const = default;
};

struct ListRecord {
    uint64_t node_key { 0 };
    // Owned by the scrolled window the record is kept under.
    GtkListView* view { nullptr };
    GtkStringList* model { nullptr };
    GtkSingleSelection* selection { nullptr }; // none for a list without single selection
    GtkMultiSelection* multi_selection { nullptr }; // for a list that selects several rows
    // The driver's callbacks, present once the core has mounted the list.
    std::shared_ptr<zub::core::ListCallbacks> binding;
    // The row cell of every list item that has been set up, and the item of each such cell.
    std::unordered_map<GtkListItem*, GtkWidget*> items;
    std::unordered_map<GtkWidget*, GtkListItem*> cell_items;
    std::optional<uint32_t> last_selected;
    // With several selected rows: their positions, as the core or the user last set them.
    std::vector<uint64_t> selected_positions;
    // Raised while the backend changes the selection itself.
    bool suppress { false };
    // The frame clock whose paints drive the visible-range report, while the view is realized.
    GdkFrameClock* paint_clock { nullptr };
    gulong paint_handler { 0 };
    // A report is owed since the rows or the scroll offset changed; the paints that found no
    // visible row so far (a list that fails 30 times no longer holds the settle query up).
    bool report_pending { true };
    uint32_t report_retries { 0 };
    // Every row has the declared height, so an offset tells the rows shown.
    bool uniform_rows { false };
    // The number of rows when GTK last gave the view its content height: until it has laid out
    // rows it was just given, that height is the one of the rows before.
    uint32_t measured_rows { 0 };
    // Rows may be dragged to another place in the list; the height a drop position is counted
    // in when no row is under the pointer (the declared one, else 44 and the rows are looked up).
    bool reorderable { false };
    // The row-menu gestures are on the view (added with the first driver that has row menus).
    bool row_menu_gestures { false };
    double drop_row_height { 44.0 };
    bool drop_lookup { true };
    // With pinned section headers: the overlay that stands in the list's place, the cell over
    // the rows that shows the header of the section at the top, the header row it shows and
    // the one it is to show next.
    GtkWidget* overlay { nullptr };
    GtkWidget* pinned_cell { nullptr };
    std::optional<uint64_t> pinned_row;
    std::optional<uint64_t> pinned_request;
    // Where the pinned cell was last placed, and whether a frame is asked for to place it again.
    std::optional<PinnedGeometry> pinned_placed;
    bool pinned_settle_scheduled { false };
    // Row changes of this main-loop turn, applied together once the turn's handlers are done;
    // a reload asked for in the turn replaces them.
    std::vector<zub::core::ListOp> pending_ops;
    bool pending_reload { false };
    bool update_scheduled { false };
};

// The row drag of this thread: at most one, from one list (its scrolled window).
struct RowDrag {
    bool active { false };
    GtkWidget* list { nullptr };
    uint64_t source { 0 };
};
RowDrag& row_drag();

struct ListRegistries {
    ListRegistries();
    // Forgetting a list gives its row cells back to the driver at once, whenever GTK itself lets
    // the list view go.
    zub::spec::WidgetRegistry<std::shared_ptr<ListRecord>> lists;
};

ListRegistries& list_registries();

// The scrolled window of a new list; its record is kept under it.
GtkWidget* create_list_view(const zub::core::PropsValue& props, uint64_t node_key);
std::shared_ptr<ListRecord> list_record(GtkWidget* widget);
// The display position a row cell of the list shows now, as GTK has it; none for a cell of
// another list or one GTK holds at no position.
std::optional<uint64_t> cell_position(const ListRecord& record, GtkWidget* cell);

// Mounting: the model is brought to the driver's row count and every shown row bound again.
void install_list_driver(GtkWidget* widget, std::shared_ptr<zub::core::ListCallbacks> binding);
// Applies a list change record (zub::core::ListUpdate); false for other widgets or records. Row
// changes and reloads are queued and reach the model in one update at the end of the turn; any
// other record first applies what is queued.
bool apply_list_update(GtkWidget* widget, const zub::core::PropsValue& props);
// Applies the queued row changes now.
void flush_row_changes(ListRecord& record);

// The visible rows, first and last display position: the bound rows crossing the viewport, or
// for a list of uniform rows without one the offset divided by the average row height.
struct VisibleRange {
    uint64_t first { 0 };
    uint64_t last { 0 };
    // How far the list can still scroll down.
    double distance { 0.0 };
    bool operator==(const VisibleRange&) const = default;
};
std::optional<VisibleRange> visible_range(ListRecord& record);
// Reports the visible range to the driver when one is owed (run after each paint).
void report_visible_range(ListRecord& record);
// The display position a row dragged from `source` would be dropped at, pointer at `y` in the
// list view, or none when the drag is not from this list or the driver refuses the place.
std::optional<uint64_t> drop_position(ListRecord& record, GtkWidget* list, double y);
PinnedGeometry pinned_header_geometry(ListRecord& record);
// Puts the scrolled window of a list with pinned headers into an overlay with the header cell.
GtkWidget* build_pinned_overlay(const std::shared_ptr<ListRecord>& record, GtkWidget* scrolled);

// Scrolls the list to its end or to a display position over the frames of its frame clock (at
// once when not animated), finding rows GTK has not made yet by the average row height until it
// makes them; the pinned header's height is kept clear above the row. False for other widgets.
bool start_list_scroll(GtkWidget* widget, const zub::core::ListScrollRequest& request);
// The height the pinned section header covers when the row at `position` is scrolled to.
double pinned_header_height(ListRecord& record, uint64_t position);

// Whether a list view still owes its visible-range report (and then asks for another paint).
bool list_view_settling(GtkWidget* view);

}
