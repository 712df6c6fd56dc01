// A list of the model page's tasks on GTK: a row moved through the native list's drop path shows
// in its new place, keeps it while a task is edited, and gives way to the store's order when a
// task is added.

#include "gtk_tree_fixture.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <zub/gtk/lists/list_view.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/record_list.hpp>
#include <zub/reactive/drain.hpp>

#include "model/task.hpp"

namespace vitrello::test {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;
    using zub::model::Key;
    using zub::model::Store;
    using zub::model::StoreData;

    // The texts of the labels under `widget` in the order the list shows its rows.
    std::vector<std::string> shown_titles(const zub::gtk::ListRecord& record)
    {
        std::vector<std::pair<unsigned, std::string>> rows;
        for (const auto& [item, cell] : record.items) {
            std::vector<GtkWidget*> labels = widgets_of_type(cell, GTK_TYPE_LABEL);
            if (labels.empty() || !gtk_widget_get_visible(cell))
                continue;
            rows.emplace_back(gtk_list_item_get_position(item), gtk_label_get_text(GTK_LABEL(labels[0])));
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> out;
        for (auto& row : rows)
            out.push_back(std::move(row.second));
        return out;
    }

    // The first controller of `type` on `widget`.
    GtkEventController* controller_of(GtkWidget* widget, GType type)
    {
        GListModel* controllers = gtk_widget_observe_controllers(widget);
        GtkEventController* found = nullptr;
        for (guint i = 0; !found && i < g_list_model_get_n_items(controllers); ++i) {
            GObject* controller = G_OBJECT(g_list_model_get_item(controllers, i));
            if (G_TYPE_CHECK_INSTANCE_TYPE(controller, type))
                found = GTK_EVENT_CONTROLLER(controller);
            g_object_unref(controller);
        }
        g_object_unref(controllers);
        return found;
    }

    // Drags the row at `from` with the cell's drag source and drops it on the middle of the row at
    // `to` through the list's drop target, the signals a pointer drag makes GTK emit.
    bool drag_row(zub::gtk::ListRecord& record, guint from, guint to)
    {
        GtkWidget* source_cell = nullptr;
        GtkWidget* target_row = nullptr;
        for (const auto& [item, cell] : record.items) {
            if (gtk_list_item_get_position(item) == from)
                source_cell = cell;
            if (gtk_list_item_get_position(item) == to)
                target_row = gtk_widget_get_parent(cell);
        }
        graphene_rect_t bounds;
        // Only a target row that is laid out can be aimed at: before that it has no height and
        // the drop would land on the first row.
        if (!source_cell || !target_row
            || !gtk_widget_compute_bounds(target_row, GTK_WIDGET(record.view), &bounds)
            || bounds.size.height <= 0 || (to > 0 && bounds.origin.y <= 0))
            return false;
        GtkEventController* source = controller_of(source_cell, GTK_TYPE_DRAG_SOURCE);
        GtkEventController* target = controller_of(GTK_WIDGET(record.view), GTK_TYPE_DROP_TARGET);
        if (!source || !target)
            return false;
        GdkContentProvider* content = nullptr;
        g_signal_emit_by_name(source, "prepare", 4.0, 4.0, &content);
        if (!content)
            return false;
        g_object_unref(content);
        GValue value = G_VALUE_INIT;
        g_value_init(&value, G_TYPE_UINT64);
        g_value_set_uint64(&value, from);
        gboolean accepted = FALSE;
        g_signal_emit_by_name(
            target, "drop", &value, 10.0, double(bounds.origin.y + bounds.size.height / 2), &accepted);
        g_value_unset(&value);
        g_signal_emit_by_name(source, "drag-end", nullptr, FALSE);
        return accepted;
    }

    class StoreListOrderGtk : public GtkTreeFixture {
    protected:
        void settle()
        {
            zub::reactive::drain_effects();
            zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
            run_pending();
            zub::reactive::drain_effects();
        }
    };

    TEST_F(StoreListOrderGtk, AMovedTaskRowStaysUntilTheStoreChangesItsKeys)
    {
        Store<Task> tasks = Store<Task>::create(StoreData<Task>::from_records(
            { { 1, "Task 1", false }, { 2, "Task 2", false }, { 3, "Task 3", false } }));
        pieces::RecordList<Task> list(
            pieces::KeyedRowStore<Task>::Source { tasks }, [](pieces::RecordRow<Task> row) {
                return pieces::boxed(pieces::label(
                    [row] { return row.store.read_field_tracked(task_title(row.store, row.key.get())); }));
            });
        NodeId node
            = pieces::build_piece(pieces::boxed(std::move(list).on_move([](uint64_t, uint64_t) {})), root());
        GtkWidget* widget = widget_for(node);
        gtk_widget_set_size_request(widget, 300, 300);
        settle();
        std::shared_ptr<zub::gtk::ListRecord> record = zub::gtk::list_record(widget);
        ASSERT_TRUE(record && record->binding && record->reorderable);
        ASSERT_TRUE(run_until([&] { return shown_titles(*record).size() == 3; })) << "three rows on screen";
        EXPECT_EQ(shown_titles(*record), (std::vector<std::string> { "Task 1", "Task 2", "Task 3" }));

        ASSERT_TRUE(run_until([&] { return drag_row(*record, 0, 2); }))
            << "the first row dropped on the last";
        settle();
        EXPECT_TRUE(run_until([&] {
            return shown_titles(*record) == std::vector<std::string> { "Task 2", "Task 3", "Task 1" };
        })) << testing::PrintToString(shown_titles(*record));

        tasks.set_field(task_title(tasks, Key(1)), std::string("Renamed"));
        settle();
        EXPECT_TRUE(run_until([&] {
            return shown_titles(*record) == std::vector<std::string> { "Task 2", "Task 3", "Renamed" };
        })) << "an edit keeps the moved order: "
            << testing::PrintToString(shown_titles(*record));

        add_task(tasks);
        settle();
        EXPECT_TRUE(run_until([&] {
            return shown_titles(*record)
                == std::vector<std::string> { "Renamed", "Task 2", "Task 3", "Task 4" };
        })) << "the store's order after an addition: "
            << testing::PrintToString(shown_titles(*record));
    }

}
}
