#include "gtk_tree_fixture.hpp"
#include "private_gdk_display.hpp"
#include "private_pointer.hpp"

#include <algorithm>
#include <functional>

#include <zub/core/lists/list_access.hpp>
#include <zub/core/lists/list_nodes.hpp>
#include <zub/gtk/lists/list_view.hpp>
#include <zub/spec/host_props.hpp>
#include <zub/testing/processes.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;

    // The texts of the labels under `widget`, in widget order.
    void label_texts(GtkWidget* widget, std::vector<std::string>& out)
    {
        if (GTK_IS_LABEL(widget))
            out.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child))
            label_texts(child, out);
    }

    class ListRowDragTest : public GtkTreeFixture {
    protected:
        std::vector<std::string> rows { "a", "b", "c", "d", "e", "f" };
        std::vector<std::pair<uint64_t, uint64_t>> checks;
        std::vector<std::pair<uint64_t, uint64_t>> moves;
        std::optional<uint64_t> refused_target;
        NodeId list;
        std::shared_ptr<ListRecord> record;

        void make(zub::spec::ListProps props)
        {
            list = append(root(), "zub.list", props);
            gtk_widget_set_size_request(widget_for(list), 300, 400);
            zub::core::ListSpec spec;
            spec.row_count = [this] { return uint64_t(rows.size()); };
            spec.row_key = [this](uint64_t row) { return uint64_t(std::hash<std::string> {}(rows.at(row))); };
            spec.build_row = [this](uint64_t index, NodeId cell) {
                append(cell, "zub.label", zub::spec::LabelProps { "Row " + rows.at(index) });
                return zub::core::RowContent {};
            };
            spec.move_guard = [this](uint64_t from, uint64_t to) -> int64_t {
                checks.emplace_back(from, to);
                return refused_target == to ? -1 : int64_t(to);
            };
            spec.move_commit = [this](uint64_t from, uint64_t to) {
                moves.emplace_back(from, to);
                std::string moved = rows[from];
                rows.erase(rows.begin() + ptrdiff_t(from));
                rows.insert(rows.begin() + ptrdiff_t(to), moved);
            };
            zub::core::with_tree(
                [&](zub::core::NativeTree& tree) { tree.mount_list(list, std::move(spec)); });
            record = list_record(widget_for(list));
            ASSERT_TRUE(record && record->reorderable);
        }
        std::vector<std::string> shown()
        {
            std::vector<std::string> texts;
            label_texts(widget_for(list), texts);
            return texts;
        }
        std::vector<std::string> expected_labels()
        {
            std::vector<std::string> out;
            for (const std::string& row : rows)
                out.push_back("Row " + row);
            return out;
        }
        // The centre of the row at `position`, in the coordinates of the window's surface.
        std::optional<std::pair<int, int>> row_centre(uint64_t position)
        {
            for (const auto& [item, cell] : record->items) {
                if (gtk_list_item_get_position(item) != position)
                    continue;
                graphene_rect_t bounds;
                if (!gtk_widget_compute_bounds(gtk_widget_get_parent(cell), window, &bounds)
                    || bounds.size.height <= 0 || bounds.size.width < 50)
                    return std::nullopt;
                double dx = 0, dy = 0;
                gtk_native_get_surface_transform(GTK_NATIVE(window), &dx, &dy);
                return std::pair { int(dx + bounds.origin.x + bounds.size.width / 2),
                    int(dy + bounds.origin.y + bounds.size.height / 2) };
            }
            return std::nullopt;
        }
    };

    TEST_F(ListRowDragTest, DraggingARowWithThePointerChecksTheTargetAndMovesItOnce)
    {
        // The display lives to the process's exit: GTK keeps the drag surface of a display it has
        // dragged on.
        static PrivateGdkDisplay server(PrivateGdkDisplay::AtEnd::KeepOpen);
        if (!server.display())
            GTEST_SKIP() << "no Xvfb to run a private pointer on";
        make(zub::spec::ListProps { std::nullopt, false, true });
        // The window goes back to the shared display, every button let go, when the pointer goes.
        PrivatePointer pointer(window, server);
        ASSERT_TRUE(pointer.shown());
        ASSERT_TRUE(run_until([&] { return shown() == expected_labels() && row_centre(4); }));

        // Press on row b, pull it down past GTK's drag threshold and over row e, and let go.
        std::pair<int, int> from = *row_centre(1);
        std::pair<int, int> to = *row_centre(4);
        ASSERT_TRUE(pointer.move_to(from));
        ASSERT_TRUE(pointer.press(1));
        // Until the drag starts the window sees each step; then the drag holds the pointer.
        ASSERT_TRUE(pointer.slide_to(to, 4, [&] { return row_drag().active; }));
        ASSERT_TRUE(pointer.drag_to(
            to, 6, [&] { return !checks.empty() && checks.back() == std::pair<uint64_t, uint64_t>(1, 4); }))
            << "the list asks whether b may go where the pointer is; drag active " << row_drag().active
            << ", checks " << checks.size() << ", last " << (checks.empty() ? 0 : checks.back().second)
            << ", from " << from.first << "," << from.second << " to " << to.second;
        ASSERT_TRUE(pointer.release(1, false));
        ASSERT_TRUE(run_until([&] { return !moves.empty() && !row_drag().active; }));
        run_pending();
        EXPECT_EQ(moves, (std::vector<std::pair<uint64_t, uint64_t>> { { 1, 4 } })) << "moved once";
        EXPECT_EQ(rows, (std::vector<std::string> { "a", "c", "d", "e", "b", "f" }));
        EXPECT_TRUE(run_until([&] { return shown() == expected_labels(); })) << "the rows show the new order";

        // A place the list refuses: the pointer gets no move, the drop moves nothing.
        refused_target = 0;
        ASSERT_TRUE(run_until([&] { return row_centre(3) && row_centre(0); }));
        std::pair<int, int> from2 = *row_centre(3);
        std::pair<int, int> to2 = *row_centre(0);
        ASSERT_TRUE(pointer.move_to(from2));
        ASSERT_TRUE(pointer.press(1));
        ASSERT_TRUE(pointer.slide_to(to2, 4, [&] { return row_drag().active; }));
        ASSERT_TRUE(pointer.drag_to(
            to2, 6, [&] { return !checks.empty() && checks.back() == std::pair<uint64_t, uint64_t>(3, 0); }))
            << "drag active " << row_drag().active << " source " << row_drag().source << ", checks "
            << checks.size() << " from " << from2.second << " to " << to2.second;
        ASSERT_TRUE(pointer.release(1, false));
        ASSERT_TRUE(run_until([&] { return !row_drag().active; }));
        run_pending();
        EXPECT_EQ(moves.size(), 1u);
        EXPECT_EQ(rows, (std::vector<std::string> { "a", "c", "d", "e", "b", "f" }));
    }

    // The row drag's source of a cell, as its drag source's prepare answers it.
    std::optional<uint64_t> prepared_source(GtkWidget* cell)
    {
        GListModel* controllers = gtk_widget_observe_controllers(cell);
        GtkDragSource* source = nullptr;
        for (guint k = 0; k < g_list_model_get_n_items(controllers) && !source; ++k) {
            auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, k));
            if (GTK_IS_DRAG_SOURCE(controller))
                source = GTK_DRAG_SOURCE(controller);
            g_object_unref(controller);
        }
        g_object_unref(controllers);
        if (!source)
            return std::nullopt;
        GdkContentProvider* content = nullptr;
        g_signal_emit_by_name(source, "prepare", 4.0, 4.0, &content);
        if (!content)
            return std::nullopt;
        GValue value = G_VALUE_INIT;
        g_value_init(&value, G_TYPE_UINT64);
        std::optional<uint64_t> answer;
        if (gdk_content_provider_get_value(content, &value, nullptr))
            answer = g_value_get_uint64(&value);
        g_value_unset(&value);
        g_object_unref(content);
        EXPECT_EQ(row_drag().source, answer.value_or(~uint64_t(0))) << "the drag holds what it hands out";
        row_drag() = RowDrag {};
        return answer;
    }

    TEST_F(ListRowDragTest, ADragStartedAfterRowsWentInAboveCarriesEachRowsNewPosition)
    {
        make(zub::spec::ListProps { std::nullopt, false, true });
        ASSERT_TRUE(run_until([&] { return shown() == expected_labels(); }));
        // Two rows go in above every shown row and one goes out below b: GTK keeps each cell with
        // its item, and a drag taken from a cell must start from where its row is now.
        rows.insert(rows.begin(), { "y", "z" });
        rows.erase(rows.begin() + 4);
        zub::core::with_tree_list_changes(list,
            { zub::core::ListOp::insert(0), zub::core::ListOp::insert(0), zub::core::ListOp::remove(4) });
        ASSERT_TRUE(run_until([&] { return shown() == expected_labels(); }));
        size_t checked = 0;
        for (const auto& [item, cell] : record->items) {
            if (gtk_list_item_get_position(item) == GTK_INVALID_LIST_POSITION)
                continue;
            std::vector<std::string> texts;
            label_texts(cell, texts);
            ASSERT_EQ(texts.size(), 1u);
            auto row = std::find(rows.begin(), rows.end(), texts[0].substr(4));
            ASSERT_NE(row, rows.end()) << texts[0];
            uint64_t now = uint64_t(row - rows.begin());
            SCOPED_TRACE(texts[0]);
            EXPECT_EQ(cell_position(*record, cell), std::optional<uint64_t>(now));
            EXPECT_EQ(prepared_source(cell), std::optional<uint64_t>(now));
            ++checked;
        }
        EXPECT_EQ(checked, rows.size()) << "every row is shown";
        // A widget of no row cell of the list has no position.
        EXPECT_EQ(cell_position(*record, widget_for(list)), std::nullopt);
    }

    TEST_F(ListRowDragTest, ADropPositionCountsDeclaredRowHeightsFromTheScrollOffset)
    {
        rows.clear();
        for (int row = 0; row < 200; ++row)
            rows.push_back("r" + std::to_string(row));
        make(zub::spec::ListProps { 50.0, false, true });
        GtkWidget* scrolled = widget_for(list);
        ASSERT_TRUE(run_until([&] {
            GtkAdjustment* adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(record->view));
            return gtk_adjustment_get_upper(adjustment) > gtk_adjustment_get_page_size(adjustment) + 200.0;
        })) << "upper "
            << gtk_adjustment_get_upper(gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(record->view)))
            << " page "
            << gtk_adjustment_get_page_size(gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(record->view)))
            << " rows shown " << shown().size();
        struct Case {
            const char* name;
            bool active;
            GtkWidget* from;
            uint64_t source;
            double y;
            std::optional<uint64_t> expected;
        };
        GtkWidget* other = gtk_scrolled_window_new();
        g_object_ref_sink(other);
        for (const Case& c : {
                 Case { "no drag", false, scrolled, 0, 120.0, std::nullopt },
                 Case { "a drag from another list", true, other, 0, 120.0, std::nullopt },
                 Case { "below the first rows", true, scrolled, 2, 120.0, 2 },
                 Case { "past the last row", true, scrolled, 2, 50000.0, 199 },
                 Case { "above the top", true, scrolled, 2, -30.0, 0 },
             }) {
            SCOPED_TRACE(c.name);
            row_drag() = RowDrag { c.active, c.from, c.source };
            EXPECT_EQ(drop_position(*record, scrolled, c.y), c.expected);
        }
        // Scrolled by 200, a pointer at 120 is over row 6.
        ASSERT_TRUE(run_until([&] {
            GtkAdjustment* adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(record->view));
            gtk_adjustment_set_value(adjustment, 200.0);
            return gtk_adjustment_get_value(adjustment) == 200.0;
        }));
        row_drag() = RowDrag { true, scrolled, 2 };
        EXPECT_EQ(drop_position(*record, scrolled, 120.0), std::optional<uint64_t>(6));
        refused_target = 6;
        EXPECT_EQ(drop_position(*record, scrolled, 120.0), std::nullopt) << "the driver refuses";
        row_drag() = RowDrag {};
        g_object_unref(other);
    }

}
}
