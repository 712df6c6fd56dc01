#include "gtk_tree_fixture.hpp"
#include "native_rows.hpp"

#include <algorithm>
#include <random>
#include <set>

#include <zub/core/lists/list_access.hpp>
#include <zub/core/lists/list_nodes.hpp>
#include <zub/core/lists/list_row_updates.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/node_handler.hpp>
#include <zub/gtk/containers/scroll.hpp>
#include <zub/gtk/lists/list_view.hpp>
#include <zub/gtk/lists/outline_view.hpp>
#include <zub/gtk/lists/row_runs.hpp>
#include <zub/spec/host_props.hpp>
#include <zub/spec/node_updates.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::ListOp;

    TEST(RowRunsTest, OpsFoldIntoTheFewestRunsTheyCanBeBuiltFrom)
    {
        using Runs = std::vector<SpliceRun>;
        struct Case {
            const char* name;
            uint64_t count;
            std::vector<ListOp> ops;
            uint64_t final_count;
            std::optional<Runs> runs;
        };
        for (const Case& c : {
                 Case { "nothing", 4, {}, 4, Runs {} },
                 Case { "three removals at one place", 10,
                     { ListOp::remove(5), ListOp::remove(5), ListOp::remove(5) }, 7, Runs { { 5, 3, 0 } } },
                 Case { "removals upwards", 10, { ListOp::remove(7), ListOp::remove(6), ListOp::remove(5) },
                     7, Runs { { 5, 3, 0 } } },
                 Case { "inserts in a row", 4, { ListOp::insert(2), ListOp::insert(3), ListOp::insert(4) }, 7,
                     Runs { { 2, 0, 3 } } },
                 Case { "inserts at the same place", 4, { ListOp::insert(2), ListOp::insert(2) }, 6,
                     Runs { { 2, 0, 2 } } },
                 Case { "inserts apart", 4, { ListOp::insert(4), ListOp::insert(2) }, 6,
                     Runs { { 4, 0, 1 }, { 2, 0, 1 } } },
                 Case { "a removal then an insert at one place", 4, { ListOp::remove(1), ListOp::insert(1) },
                     4, Runs { { 1, 1, 0 }, { 1, 0, 1 } } },
                 Case { "a move onto itself", 5, { ListOp::move(3, 3) }, 5, Runs {} },
                 Case { "first to last", 10, { ListOp::move(0, 9) }, 10, Runs { { 0, 1, 0 }, { 9, 0, 1 } } },
                 Case { "a removal beyond the rows", 3, { ListOp::remove(3) }, 2, std::nullopt },
                 Case { "an insert beyond the end", 3, { ListOp::insert(4) }, 4, std::nullopt },
                 Case { "a move beyond the rows", 3, { ListOp::move(0, 3) }, 3, std::nullopt },
                 Case { "the count left differs", 3, { ListOp::insert(0) }, 3, std::nullopt },
                 Case { "past 32 bits", uint64_t(1) << 33, { ListOp::remove(uint64_t(1) << 32) },
                     (uint64_t(1) << 33) - 1, std::nullopt },
             }) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(coalesce_row_changes(c.count, c.ops, c.final_count), c.runs);
        }
    }

    // What the ops do to a sequence, one by one.
    void apply_op(std::vector<uint64_t>& rows, const ListOp& op, uint64_t& next_key)
    {
        switch (zub::core::ListOpTag(op.tag)) {
        case zub::core::ListOpTag::Insert:
            rows.insert(rows.begin() + ptrdiff_t(op.a), next_key++);
            break;
        case zub::core::ListOpTag::Remove:
            rows.erase(rows.begin() + ptrdiff_t(op.a));
            break;
        case zub::core::ListOpTag::Move: {
            uint64_t moved = rows[op.a];
            rows.erase(rows.begin() + ptrdiff_t(op.a));
            rows.insert(rows.begin() + ptrdiff_t(op.b), moved);
            break;
        }
        }
    }

    // A batch of random ops in bursts (inserts one after another, removals at one place or
    // upwards, moves), as edits of neighbouring rows come; it changes `rows` as it goes.
    std::vector<ListOp> random_ops(
        std::mt19937& random, std::vector<uint64_t>& rows, size_t wanted, uint64_t& next_key)
    {
        std::vector<ListOp> ops;
        while (ops.size() < wanted) {
            int kind = int(random() % 3);
            size_t burst = 1 + random() % 8;
            uint64_t at = rows.empty() ? 0 : random() % (rows.size() + 1);
            for (size_t step = 0; step < burst && ops.size() < wanted; ++step) {
                ListOp op;
                if (kind == 0 || rows.size() < 2) {
                    op = ListOp::insert(std::min<uint64_t>(at + step, rows.size()));
                } else if (kind == 1) {
                    uint64_t place = random() % 2 ? at : (at > step ? at - step : 0);
                    op = ListOp::remove(std::min<uint64_t>(place, rows.size() - 1));
                } else {
                    op = ListOp::move(random() % rows.size(), random() % rows.size());
                }
                apply_op(rows, op, next_key);
                ops.push_back(op);
            }
        }
        return ops;
    }

    TEST(RowRunsTest, RandomBatchesSplicedInOrderGiveTheRowsTheOpsGive)
    {
        std::mt19937 random(17);
        for (int batch = 0; batch < 200; ++batch) {
            SCOPED_TRACE(batch);
            uint64_t next_key = 1000;
            std::vector<uint64_t> before(random() % 40);
            for (uint64_t& key : before)
                key = next_key++;
            std::vector<uint64_t> after = before;
            std::vector<ListOp> ops = random_ops(random, after, 1 + random() % 30, next_key);
            std::optional<std::vector<SpliceRun>> runs
                = coalesce_row_changes(before.size(), ops, after.size());
            ASSERT_TRUE(runs);
            EXPECT_LE(runs->size(), 2 * ops.size());
            // Splicing the runs with the keys of the rows where each inserted item lands.
            auto landing = final_positions(*runs);
            std::vector<uint64_t> spliced = before;
            for (size_t j = 0; j < runs->size(); ++j) {
                const SpliceRun& run = (*runs)[j];
                ASSERT_LE(uint64_t(run.position) + run.removed, spliced.size());
                spliced.erase(spliced.begin() + run.position, spliced.begin() + run.position + run.removed);
                std::vector<uint64_t> added;
                for (const auto& at : landing[j])
                    added.push_back(at ? after.at(*at) : 0);
                spliced.insert(spliced.begin() + run.position, added.begin(), added.end());
            }
            EXPECT_EQ(spliced, after);
        }
    }

    class ListSplicesTest : public GtkTreeFixture {
    protected:
        std::vector<uint64_t> keys;
        NodeId list;
        uint64_t built { 0 };
        std::shared_ptr<ListRecord> record;
        int splices { 0 };
        bool reloaded { false };

        static void count_splice(GListModel*, guint, guint removed, guint, gpointer data)
        {
            auto* self = static_cast<ListSplicesTest*>(data);
            ++self->splices;
            if (removed > 0 && removed == self->shown_before)
                self->reloaded = true;
        }
        guint shown_before { 0 };

        std::vector<zub::core::payload::VisibleRows> reports;

        void make(uint64_t rows, bool report_visible = false)
        {
            keys.resize(rows);
            for (uint64_t row = 0; row < rows; ++row)
                keys[row] = 5000 + row;
            list = append(root(), "zub.list", zub::spec::ListProps { 40.0, true });
            gtk_widget_set_size_request(widget_for(list), 300, 400);
            zub::core::ListSpec spec;
            spec.row_height_mode = 1;
            spec.row_height = 40.0;
            spec.row_count = [this] { return uint64_t(keys.size()); };
            spec.row_key = [this](uint64_t row) { return row < keys.size() ? keys[row] : 0; };
            spec.report_visible = report_visible;
            spec.build_row = [this](uint64_t index, NodeId cell) {
                ++built;
                append(cell, "zub.label", zub::spec::LabelProps { "Row " + std::to_string(index) });
                return zub::core::RowContent {};
            };
            zub::core::with_tree(
                [&](zub::core::NativeTree& tree) { tree.mount_list(list, std::move(spec)); });
            record = list_record(widget_for(list));
            ASSERT_TRUE(record);
            g_signal_connect(record->model, "items-changed", G_CALLBACK(count_splice), this);
            zub::core::on_node_event(list, [this](const zub::core::NativeEvent& event) {
                if (const auto* rows = event.as<zub::core::payload::VisibleRows>())
                    reports.push_back(*rows);
            });
        }
        // The display position of the row GTK finds under a point of the list view.
        std::optional<uint64_t> row_at(double y)
        {
            GtkWidget* view = GTK_WIDGET(record->view);
            GtkWidget* picked = gtk_widget_pick(view, gtk_widget_get_width(view) / 2.0, y, GTK_PICK_DEFAULT);
            for (; picked && picked != view; picked = gtk_widget_get_parent(picked))
                for (const auto& [item, cell] : record->items)
                    if (cell == picked && gtk_list_item_get_position(item) != GTK_INVALID_LIST_POSITION)
                        return gtk_list_item_get_position(item);
            return std::nullopt;
        }
        // What the list should report now, from GTK's own picking at its top and bottom edges.
        std::optional<zub::core::payload::VisibleRows> expected_report()
        {
            double page = gtk_adjustment_get_page_size(adjustment());
            std::optional<uint64_t> top = row_at(1.0);
            std::optional<uint64_t> bottom = row_at(page - 1.0);
            if (!top || !bottom)
                return std::nullopt;
            double distance
                = gtk_adjustment_get_upper(adjustment()) - gtk_adjustment_get_value(adjustment()) - page;
            return zub::core::payload::VisibleRows { std::max(distance, 0.0), *top, *bottom + 1 };
        }
        bool reported_as_shown()
        {
            run_pending();
            std::optional<zub::core::payload::VisibleRows> expected = expected_report();
            return expected && !reports.empty() && reports.back() == *expected;
        }
        // Hands the list view a batch of changes; they reach the model at the end of the turn.
        void send(std::vector<ListOp> ops, bool end_turn = true)
        {
            shown_before = g_list_model_get_n_items(G_LIST_MODEL(record->model));
            zub::core::with_tree([&](zub::core::NativeTree& tree) {
                tree.update_node(list,
                    PropsValue::make(
                        zub::core::ListUpdate { zub::core::ListUpdate::Tag::Changes, std::move(ops) }),
                    false);
            });
            if (end_turn)
                run_pending();
        }
        // The identity every item of the native model holds, in order.
        std::vector<uint64_t> native_rows() { return native_row_keys(G_LIST_MODEL(record->model)); }
        GtkAdjustment* adjustment() { return gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(record->view)); }
        bool laid_out()
        {
            return gtk_adjustment_get_upper(adjustment()) > gtk_adjustment_get_page_size(adjustment())
                && gtk_adjustment_get_page_size(adjustment()) > 0;
        }
    };

    TEST_F(ListSplicesTest, AThousandRandomRowOpsReachTheModelAsOneSplicePerRun)
    {
        make(10'000);
        ASSERT_EQ(native_rows(), keys);
        std::mt19937 random(34);
        uint64_t next_key = 1'000'000;
        std::vector<uint64_t> before = keys;
        std::vector<ListOp> ops = random_ops(random, keys, 1000, next_key);
        std::optional<std::vector<SpliceRun>> runs = coalesce_row_changes(before.size(), ops, keys.size());
        ASSERT_TRUE(runs);
        splices = 0;
        send(ops);
        EXPECT_FALSE(reloaded);
        EXPECT_EQ(size_t(splices), runs->size());
        EXPECT_LT(size_t(splices), ops.size()) << "neighbouring edits share a splice";
        EXPECT_EQ(native_rows(), keys) << "row by row";

        // The same through the core's own row reconciliation, in batches it can animate.
        for (int batch = 0; batch < 20; ++batch) {
            SCOPED_TRACE(batch);
            std::vector<uint64_t> old_keys = keys;
            random_ops(random, keys, 1 + random() % 40, next_key);
            splices = 0;
            reloaded = false;
            shown_before = g_list_model_get_n_items(G_LIST_MODEL(record->model));
            EXPECT_EQ(zub::core::apply_row_keys(list, old_keys, std::nullopt, keys, std::nullopt),
                zub::core::RowKeysOutcome::Applied);
            run_pending();
            EXPECT_FALSE(reloaded);
            EXPECT_GT(splices, 0);
            ASSERT_EQ(native_rows(), keys);
        }
    }

    TEST_F(ListSplicesTest, BatchesOfOneTurnReachTheModelInOneUpdate)
    {
        make(100);
        ASSERT_EQ(native_rows(), keys);
        splices = 0;
        keys.insert(keys.begin() + 10, 1);
        send({ ListOp::insert(10) }, false);
        keys.insert(keys.begin() + 11, 2);
        send({ ListOp::insert(11) }, false);
        EXPECT_EQ(splices, 0) << "nothing before the turn ends";
        EXPECT_EQ(g_list_model_get_n_items(G_LIST_MODEL(record->model)), 100u);
        run_pending();
        EXPECT_EQ(splices, 1) << "the two inserts are one run";
        EXPECT_EQ(native_rows(), keys);

        // A reload in the turn replaces the changes queued before it.
        splices = 0;
        keys.erase(keys.begin());
        send({ ListOp::remove(0) }, false);
        keys.push_back(3);
        zub::core::with_tree_list_reload(list);
        send({ ListOp::insert(100) }, false);
        run_pending();
        EXPECT_EQ(native_rows(), keys) << "the queued removal is not applied on top of the reload";
    }

    TEST_F(ListSplicesTest, AHundredThousandRowsBindOnlyTheShownOnesAndSplicesKeepTheScrollPosition)
    {
        make(100'000);
        ASSERT_TRUE(run_until([&] { return laid_out() && built > 0; }));
        // GTK keeps a couple of hundred rows around the page, whatever the length of the list.
        EXPECT_LT(built, 500u) << "only the rows in and near the 400 px page are bound";
        EXPECT_LT(record->items.size(), 500u);

        gtk_adjustment_set_value(adjustment(), 40.0 * 5000);
        ASSERT_TRUE(run_until([&] { return gtk_adjustment_get_value(adjustment()) == 40.0 * 5000; }));
        run_pending();
        double offset = gtk_adjustment_get_value(adjustment());

        struct Case {
            const char* name;
            std::function<std::vector<ListOp>()> change;
        };
        for (const Case& c : {
                 Case { "rows added at the end",
                     [&] {
                         keys.push_back(1);
                         keys.push_back(2);
                         return std::vector<ListOp> { ListOp::insert(100'000), ListOp::insert(100'001) };
                     } },
                 Case { "rows removed at the end",
                     [&] {
                         keys.pop_back();
                         return std::vector<ListOp> { ListOp::remove(100'001) };
                     } },
                 Case { "a change that does not fit reloads",
                     [&] {
                         keys.pop_back();
                         return std::vector<ListOp> { ListOp::remove(7'000'000) };
                     } },
             }) {
            SCOPED_TRACE(c.name);
            send(c.change());
            EXPECT_EQ(native_rows().size(), keys.size());
            run_pending();
            EXPECT_EQ(gtk_adjustment_get_value(adjustment()), offset);
        }
        EXPECT_EQ(native_rows(), keys);
    }

    TEST_F(ListSplicesTest, TheVisibleRangeIsReportedAfterPaintsAndFollowsScrolling)
    {
        make(1000, true);
        ASSERT_TRUE(run_until([&] { return laid_out() && reported_as_shown(); }));
        EXPECT_EQ(reports.back().first, 0u);
        EXPECT_GT(reports.back().end, 1u);

        for (double offset : { 4013.0, 12000.0, 200.0 }) {
            SCOPED_TRACE(offset);
            gtk_adjustment_set_value(adjustment(), offset);
            ASSERT_TRUE(run_until([&] { return reported_as_shown(); }))
                << "last report " << (reports.empty() ? 0 : reports.back().first);
            EXPECT_GT(reports.back().first, 0u);
        }
        // Scrolled to the bottom: nothing left to scroll.
        gtk_adjustment_set_value(adjustment(), gtk_adjustment_get_upper(adjustment()));
        ASSERT_TRUE(run_until([&] { return reported_as_shown(); }));
        EXPECT_EQ(reports.back().end, 1000u);
        EXPECT_EQ(reports.back().distance, std::optional<double>(0.0));

        // Once the report is in, the list no longer holds the settle query up.
        ASSERT_TRUE(run_until([&] {
            return zub::core::with_tree(
                [](zub::core::NativeTree& tree) { return tree.toolkit().native_transitions_settled(); });
        }));
        size_t seen = reports.size();
        run_pending();
        EXPECT_EQ(reports.size(), seen) << "paints without a change report nothing new";
    }

    void texts_under(GtkWidget* widget, std::vector<std::string>& out)
    {
        if (GTK_IS_LABEL(widget))
            out.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child))
            texts_under(child, out);
    }

    TEST_F(ListSplicesTest, APinnedHeaderShowsTheSectionWhoseRowsAreAtTheTop)
    {
        // Ten sections of ten rows: the header of section s is at display position 11 s.
        list = append(root(), "zub.list", zub::spec::ListProps { std::nullopt, false, false, true });
        gtk_widget_set_size_request(widget_for(list), 300, 400);
        zub::core::ListSpec spec;
        spec.row_count = [] { return uint64_t(100); };
        spec.row_key = [](uint64_t row) { return 7000 + row; };
        spec.section_key = [](uint64_t row) { return row / 10; };
        spec.build_row = [this](uint64_t index, NodeId cell) {
            append(cell, "zub.label", zub::spec::LabelProps { "Row " + std::to_string(index) });
            return zub::core::RowContent {};
        };
        // A header cell shown for another section is pointed at it, as a row piece would be.
        spec.build_section_header = [this](uint64_t first, NodeId cell) {
            NodeId label = append(
                cell, "zub.label", zub::spec::LabelProps { "Section " + std::to_string(first / 10) });
            auto rebind = std::make_shared<zub::core::Rebind>([label](uint64_t index) {
                zub::core::with_tree_update_node_relayout(
                    label, zub::spec::LabelUpdate::text("Section " + std::to_string(index / 10)), true);
                return true;
            });
            return zub::core::RowContent { {}, rebind };
        };
        zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.mount_list(list, std::move(spec)); });
        record = list_record(widget_for(list));
        ASSERT_TRUE(record && record->overlay && record->pinned_cell);
        EXPECT_EQ(widget_for(list), record->overlay) << "the overlay stands in the list's place";
        EXPECT_TRUE(gtk_widget_has_css_class(record->pinned_cell, "zub-list-pinned"));
        ASSERT_TRUE(run_until([&] { return laid_out() && row_at(1.0); }));

        auto pinned_bounds = [&] {
            graphene_rect_t bounds {};
            EXPECT_TRUE(gtk_widget_compute_bounds(record->pinned_cell, record->overlay, &bounds));
            return bounds;
        };
        auto pinned_text = [&] {
            std::vector<std::string> texts;
            texts_under(record->pinned_cell, texts);
            return texts.empty() ? std::string() : texts.front();
        };

        // At the top the first section's own header row shows; the pinned cell waits above.
        EXPECT_TRUE(
            run_until([&] { return pinned_bounds().origin.y + pinned_bounds().size.height <= 0.0f; }));

        // Rows of a later section at the top: its header is pinned over them.
        gtk_adjustment_set_value(adjustment(), 700.0);
        ASSERT_TRUE(run_until([&] {
            std::optional<uint64_t> top = row_at(1.0);
            return top && *top % 11 != 0 && pinned_text() == "Section " + std::to_string(*top / 11)
                && pinned_bounds().origin.y <= 0.0f
                && pinned_bounds().origin.y + pinned_bounds().size.height > 1.0f;
        })) << "pinned "
            << pinned_text() << " at " << pinned_bounds().origin.y << " height "
            << pinned_bounds().size.height << ", top row " << row_at(1.0).value_or(0);

        // Back at the top, the first section's own header row shows again.
        gtk_adjustment_set_value(adjustment(), 0.0);
        EXPECT_TRUE(
            run_until([&] { return pinned_bounds().origin.y + pinned_bounds().size.height <= 0.0f; }));
    }

    void note_value(GtkAdjustment* adjustment, gpointer data)
    {
        static_cast<std::vector<double>*>(data)->push_back(gtk_adjustment_get_value(adjustment));
    }

    TEST_F(ListSplicesTest, AScrollToARowMovesFrameByFrameAndEndsWithTheRowAtTheTop)
    {
        make(1000);
        ASSERT_TRUE(run_until([&] { return laid_out() && row_at(1.0); }));
        std::vector<double> values;
        gulong watch = g_signal_connect(adjustment(), "value-changed", G_CALLBACK(note_value), &values);
        struct Case {
            const char* name;
            uint64_t row;
            zub::core::ScrollAnchor anchor;
            bool animated;
            size_t least_frames;
        };
        for (const Case& c : {
                 Case { "animated to row 500 at the top", 500, zub::core::ScrollAnchor::Start, true, 3 },
                 Case { "at once back to row 20", 20, zub::core::ScrollAnchor::Start, false, 1 },
                 Case { "row 400 to the bottom edge", 400, zub::core::ScrollAnchor::End, true, 3 },
             }) {
            SCOPED_TRACE(c.name);
            values.clear();
            zub::core::with_tree_list_scroll_to(list, c.row, c.anchor, c.animated);
            ASSERT_TRUE(run_until([&] {
                return zub::core::with_tree(
                    [](zub::core::NativeTree& tree) { return tree.toolkit().native_transitions_settled(); });
            }));
            run_pending();
            double page = gtk_adjustment_get_page_size(adjustment());
            double edge = c.anchor == zub::core::ScrollAnchor::Start ? 1.0 : page - 1.0;
            EXPECT_EQ(row_at(edge), std::optional<uint64_t>(c.row));
            EXPECT_GE(values.size(), c.least_frames);
            if (c.animated) {
                // One way (GTK rounds each step down to whole pixels), no overshoot.
                double direction = values.back() >= values.front() ? 1.0 : -1.0;
                for (size_t i = 1; i < values.size(); ++i)
                    EXPECT_GE(direction * (values[i] - values[i - 1]), -1.0) << "step " << i;
                EXPECT_GE(std::set<long>(values.begin(), values.end()).size(), 3u) << "several frames";
            }
        }
        // A stop (what the user's press, wheel or touch does) leaves the list where it is.
        values.clear();
        zub::core::with_tree_list_scroll_to(list, 900, zub::core::ScrollAnchor::Start, true);
        GtkWidget* scrolled = gtk_widget_get_parent(GTK_WIDGET(record->view));
        ASSERT_TRUE(run_until([&] { return values.size() >= 2; }));
        stop_scroll_animation(scrolled);
        size_t moved = values.size();
        run_pending();
        EXPECT_LE(values.size(), moved + 1);
        EXPECT_NE(row_at(1.0), std::optional<uint64_t>(900));
        g_signal_handler_disconnect(adjustment(), watch);
    }

}
}
