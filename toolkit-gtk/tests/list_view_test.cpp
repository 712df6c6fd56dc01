#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"

#include <functional>

#include <zub/core/lists/list_nodes.hpp>
#include <zub/core/tree/node_handler.hpp>
#include <zub/gtk/lists/list_view.hpp>
#include <zub/spec/host_props.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;
    using zub::core::NativeEvent;

    // The texts of the labels under `widget`, in widget order.
    void collect_labels(GtkWidget* widget, std::vector<std::string>& out)
    {
        if (GTK_IS_LABEL(widget))
            out.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child))
            collect_labels(child, out);
    }

    class ListViewTest : public GtkTreeFixture {
    protected:
        uint64_t rows { 3 };
        NodeId list;

        NodeId make_list(zub::spec::ListProps props)
        {
            list = append(*zub::core::current_root(), "zub.list", props);
            gtk_widget_set_size_request(widget_for(list), 300, 400);
            return list;
        }
        // A driver whose rows are labels "Row <index>".
        void mount()
        {
            zub::core::ListSpec spec;
            spec.row_count = [this] { return rows; };
            spec.row_key = [](uint64_t row) { return 100 + row; };
            spec.build_row = [this](uint64_t index, NodeId cell) {
                append(cell, "zub.label", zub::spec::LabelProps { "Row " + std::to_string(index) });
                return zub::core::RowContent {};
            };
            zub::core::with_tree(
                [&](zub::core::NativeTree& tree) { tree.mount_list(list, std::move(spec)); });
        }
        std::vector<std::string> shown_rows()
        {
            std::vector<std::string> texts;
            collect_labels(widget_for(list), texts);
            return texts;
        }
        GtkListView* view() { return list_record(widget_for(list))->view; }
    };

    TEST_F(ListViewTest, AMountedListShowsTheDriversRowsAndActivationReachesTheListNode)
    {
        make_list(zub::spec::ListProps {});
        std::shared_ptr<ListRecord> record = list_record(widget_for(list));
        ASSERT_TRUE(record);
        EXPECT_TRUE(GTK_IS_SCROLLED_WINDOW(widget_for(list)));
        EXPECT_TRUE(gtk_widget_has_css_class(GTK_WIDGET(record->view), "zub-list"));
        EXPECT_EQ(g_list_model_get_n_items(G_LIST_MODEL(record->model)), 0u) << "no rows before the mount";

        mount();
        EXPECT_EQ(g_list_model_get_n_items(G_LIST_MODEL(record->model)), 3u);
        ASSERT_TRUE(run_until([&] { return shown_rows().size() == 3; }));
        EXPECT_EQ(shown_rows(), (std::vector<std::string> { "Row 0", "Row 1", "Row 2" }));

        auto sink = record_events();
        g_signal_emit_by_name(view(), "activate", 1u);
        ASSERT_EQ(sink->events.size(), 1u);
        EXPECT_EQ(sink->events[0].first, list.key());
        EXPECT_EQ(sink->events[0].second,
            (NativeEvent { EventKind::Activated, zub::core::payload::Unsigned { 1 } }));
    }

    TEST_F(ListViewTest, RowEditsFromTheCoreReachTheNativeModel)
    {
        make_list(zub::spec::ListProps {});
        mount();
        std::shared_ptr<ListRecord> record = list_record(widget_for(list));
        ASSERT_TRUE(run_until([&] { return shown_rows().size() == 3; }));
        struct Case {
            const char* name;
            std::vector<zub::core::ListOp> ops;
            uint64_t rows_after;
        };
        for (const Case& c : { Case { "insert", { zub::core::ListOp::insert(3) }, 4 },
                 Case { "remove two", { zub::core::ListOp::remove(0), zub::core::ListOp::remove(0) }, 2 },
                 Case { "move", { zub::core::ListOp::move(0, 1) }, 2 },
                 Case { "out of range", { zub::core::ListOp::remove(9) }, 2 } }) {
            SCOPED_TRACE(c.name);
            rows = c.rows_after;
            zub::core::with_tree([&](zub::core::NativeTree& tree) {
                tree.update_node(list,
                    zub::core::PropsValue::make(
                        zub::core::ListUpdate { zub::core::ListUpdate::Tag::Changes, c.ops }),
                    false);
            });
            run_pending();
            EXPECT_EQ(g_list_model_get_n_items(G_LIST_MODEL(record->model)), c.rows_after);
        }
        rows = 5;
        zub::core::with_tree([&](zub::core::NativeTree& tree) {
            tree.update_node(list,
                zub::core::PropsValue::make(zub::core::ListUpdate { zub::core::ListUpdate::Tag::Reload }),
                false);
        });
        run_pending();
        EXPECT_EQ(g_list_model_get_n_items(G_LIST_MODEL(record->model)), 5u);
        ASSERT_TRUE(run_until([&] { return shown_rows().size() == 5; }));
        EXPECT_EQ(shown_rows().back(), "Row 4");
    }

    TEST_F(ListViewTest, SelectionByTheUserIsReportedAndTheCoresOwnIsNot)
    {
        make_list(zub::spec::ListProps { std::nullopt, true });
        mount();
        std::shared_ptr<ListRecord> record = list_record(widget_for(list));
        ASSERT_TRUE(record->selection);
        auto sink = record_events();

        zub::core::with_tree([&](zub::core::NativeTree& tree) {
            tree.update_node(list,
                zub::core::PropsValue::make(
                    zub::core::ListUpdate { zub::core::ListUpdate::Tag::Select, {}, 0, 0.0, 0, { 2 } }),
                false);
        });
        ASSERT_TRUE(run_until([&] { return gtk_single_selection_get_selected(record->selection) == 2; }));
        EXPECT_TRUE(sink->events.empty());

        gtk_selection_model_select_item(GTK_SELECTION_MODEL(record->selection), 1, TRUE);
        gtk_selection_model_unselect_item(GTK_SELECTION_MODEL(record->selection), 1);
        ASSERT_EQ(sink->events.size(), 2u);
        EXPECT_EQ(sink->events[0].second, NativeEvent::selected(1));
        EXPECT_EQ(sink->events[1].second, NativeEvent::selected(-1)) << "deselecting reports none";
    }

    TEST_F(ListViewTest, RowEventsReachTheCoreAsRowIndicesOfASectionedList)
    {
        // Two sections of two rows: positions 0 and 3 are headers, rows 0..3 sit at 1, 2, 4, 5.
        make_list(zub::spec::ListProps { std::nullopt, true });
        rows = 4;
        zub::core::ListSpec spec;
        spec.row_count = [this] { return rows; };
        spec.row_key = [](uint64_t row) { return 100 + row; };
        spec.section_key = [](uint64_t row) { return row / 2; };
        spec.build_row = [this](uint64_t index, NodeId cell) {
            append(cell, "zub.label", zub::spec::LabelProps { "Row " + std::to_string(index) });
            return zub::core::RowContent {};
        };
        spec.build_section_header = [this](uint64_t first, NodeId cell) {
            append(cell, "zub.label", zub::spec::LabelProps { "Section of " + std::to_string(first) });
            return zub::core::RowContent {};
        };
        zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.mount_list(list, std::move(spec)); });
        std::shared_ptr<ListRecord> record = list_record(widget_for(list));
        ASSERT_TRUE(record && record->selection);
        ASSERT_EQ(g_list_model_get_n_items(G_LIST_MODEL(record->model)), 6u);
        ASSERT_TRUE(run_until([&] { return shown_rows().size() == 6; }));
        ASSERT_EQ(shown_rows()[4], "Row 2");

        std::vector<NativeEvent> received;
        zub::core::on_node_event(list, [&](const NativeEvent& event) {
            if (event.kind == EventKind::Activated || event.kind == EventKind::Selected)
                received.push_back(event);
        });
        struct Case {
            const char* name;
            std::function<void()> act;
            std::vector<NativeEvent> expected;
        };
        auto activate = [this](guint position) {
            return [this, position] { g_signal_emit_by_name(view(), "activate", position); };
        };
        auto select = [&](guint position) {
            return [&, position] {
                gtk_selection_model_select_item(GTK_SELECTION_MODEL(record->selection), position, TRUE);
            };
        };
        using zub::core::payload::Unsigned;
        for (const Case& c : {
                 Case { "activate row 2 at position 4", activate(4),
                     { NativeEvent { EventKind::Activated, Unsigned { 2 } } } },
                 Case { "activate row 0 at position 1", activate(1),
                     { NativeEvent { EventKind::Activated, Unsigned { 0 } } } },
                 Case { "activating a header reaches nobody", activate(3), {} },
                 Case { "select row 3 at position 5", select(5), { NativeEvent::selected(3) } },
                 Case { "select row 1 at position 2", select(2), { NativeEvent::selected(1) } },
             }) {
            SCOPED_TRACE(c.name);
            received.clear();
            c.act();
            run_pending();
            EXPECT_EQ(received, c.expected);
        }
    }

    TEST_F(ListViewTest, ReleasingTheListForgetsItsRecordAndItsRowCells)
    {
        make_list(zub::spec::ListProps {});
        mount();
        ASSERT_TRUE(run_until([&] { return shown_rows().size() == 3; }));
        zub::spec::WidgetKey key = widget_key(widget_for(list));
        std::weak_ptr<ListRecord> record = list_record(widget_for(list));
        size_t placed = 0;
        for (const auto& [item, cell] : record.lock()->items)
            placed += cell_position(*record.lock(), cell).has_value();
        EXPECT_GE(placed, 3u) << "every shown row cell answers its position";
        zub::core::with_tree_call(&zub::core::NativeTree::remove_subtree, list);
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        run_pending();
        EXPECT_FALSE(list_registries().lists.contains(key));
        EXPECT_TRUE(record.expired()) << "the record goes, and with it what it knew of its cells";
    }

    TEST_F(ListViewTest, AListWithAForeignRecordIsAPlaceholder)
    {
        NodeId wrong = append(*zub::core::current_root(), "zub.list", zub::spec::LabelProps { "x" });
        GtkWidget* widget = widget_for(wrong);
        ASSERT_TRUE(GTK_IS_LABEL(widget));
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget)), "\u27e8zub.list\u27e9");
        EXPECT_FALSE(list_record(widget));
    }

}
}
