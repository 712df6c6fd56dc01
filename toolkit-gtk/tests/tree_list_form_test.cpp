#include "gtk_tree_fixture.hpp"
#include "native_rows.hpp"

#include <set>
#include <unordered_set>

#include <zub/gtk/containers/scroll.hpp>
#include <zub/gtk/lists/list_view.hpp>
#include <zub/gtk/lists/outline_view.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/tree_list.hpp>
#include <zub/reactive/drain.hpp>

// The list form of an outline through a real GtkListView. GTK has an outline of its own, so the
// tree piece never picks this form here; the tests build it as a backend without one would.
namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;

    struct Item {
        int32_t id;
        std::optional<int32_t> parent;
    };
    using Options = zub::pieces::TreeOptions<Item, int32_t>;
    using Model = zub::pieces::TreeModel<Item, int32_t>;
    using IdSet = std::unordered_set<int32_t>;

    constexpr int32_t ROOTS = 30;
    constexpr double INDENT = 14.0;

    // Thirty roots r, each with the children 100 r + 1 … 100 r + 3; the first child c of each root
    // has the two children 100 c + 1 and 100 c + 2.
    std::vector<Item> sample()
    {
        std::vector<Item> items;
        for (int32_t r = 1; r <= ROOTS; ++r) {
            items.push_back({ r, std::nullopt });
            for (int32_t c = 1; c <= 3; ++c) {
                int32_t child = 100 * r + c;
                items.push_back({ child, r });
                if (c == 1)
                    for (int32_t g = 1; g <= 2; ++g)
                        items.push_back({ 100 * child + g, child });
            }
        }
        return items;
    }

    struct Shown {
        int32_t id;
        int depth;
    };

    // The rows the expansion `open` shows, in pre-order with their depth.
    std::vector<Shown> visible(const IdSet& open)
    {
        std::vector<Shown> out;
        for (int32_t r = 1; r <= ROOTS; ++r) {
            out.push_back({ r, 0 });
            if (!open.count(r))
                continue;
            for (int32_t c = 1; c <= 3; ++c) {
                int32_t child = 100 * r + c;
                out.push_back({ child, 1 });
                if (c == 1 && open.count(child))
                    for (int32_t g = 1; g <= 2; ++g)
                        out.push_back({ 100 * child + g, 2 });
            }
        }
        return out;
    }

    std::vector<uint64_t> keys_of(const std::vector<Shown>& rows)
    {
        std::vector<uint64_t> out;
        for (const Shown& row : rows)
            out.push_back(zub::pieces::row_key(row.id));
        return out;
    }

    class TreeListFormTest : public GtkTreeFixture {
    protected:
        std::optional<zub::reactive::Signal<IdSet>> open;
        std::optional<zub::reactive::Signal<std::optional<int32_t>>> reveal;
        std::optional<zub::reactive::Signal<std::vector<int32_t>>> chosen;
        std::vector<std::vector<int32_t>> picks;
        NodeId list;
        std::shared_ptr<ListRecord> record;
        uint64_t reloads { 0 };
        guint count_before { 0 };

        void TearDown() override
        {
            record.reset(); // the record goes with its widget
            run_pending(); // the selection jobs posted last still find the tree
            GtkTreeFixture::TearDown();
        }

        static void count_change(GListModel* model, guint, guint removed, guint, gpointer data)
        {
            auto* self = static_cast<TreeListFormTest*>(data);
            if (removed > 0 && removed == self->count_before)
                ++self->reloads;
            self->count_before = g_list_model_get_n_items(model);
        }

        // Each row shows "n" and its id; the expansion, reveal and selection are the signals above.
        void make(IdSet initially, std::vector<int32_t> selected = {})
        {
            open = zub::reactive::Signal<IdSet>::create(std::move(initially));
            reveal = zub::reactive::Signal<std::optional<int32_t>>::create(std::nullopt);
            chosen = zub::reactive::Signal<std::vector<int32_t>>::create(std::move(selected));
            Options options;
            options.row_builder = std::make_shared<Options::RowBuilder>([](Options::RowSignals row) {
                return zub::pieces::boxed(zub::pieces::Label(zub::pieces::TextSource::dynamic(
                    [id = row.second] { return "n" + std::to_string(id.get()); })));
            });
            options.row_height = zub::pieces::RowHeight::uniform(30.0);
            options.indent = INDENT;
            options.expanded = zub::pieces::Binding<IdSet>::from_signal(*open);
            options.reveal = zub::pieces::Binding<std::optional<int32_t>>::from_signal(*reveal);
            options.row_element_id = [](const int32_t& id) { return "row-" + std::to_string(id); };
            options.selected = [this] { return chosen->get(); };
            options.on_select = [this](const std::vector<int32_t>& ids) {
                picks.push_back(ids);
                chosen->set(ids);
            };
            auto model = std::make_shared<Model>(std::make_shared<Model::Items>([] { return sample(); }),
                std::make_shared<Model::IdOf>([](const Item& item) { return item.id; }),
                std::make_shared<Model::ParentOf>([](const Item& item) { return item.parent; }));
            list = zub::pieces::build_tree_as_list(std::move(options), std::move(model), root());
            gtk_widget_set_size_request(widget_for(list), 300, 300);
            record = list_record(widget_for(list));
            ASSERT_TRUE(record) << "the list form is a GtkListView";
            count_before = g_list_model_get_n_items(G_LIST_MODEL(record->model));
            g_signal_connect(record->model, "items-changed", G_CALLBACK(count_change), this);
        }

        std::vector<uint64_t> native_rows() { return native_row_keys(G_LIST_MODEL(record->model)); }

        // The row label of a cell (the one after the disclosure mark) and its distance from the
        // cell's leading edge; none while GTK has not laid it out.
        struct CellView {
            guint position;
            std::string text;
            double x;
        };
        std::vector<CellView> shown_cells()
        {
            std::vector<CellView> out;
            for (const auto& [item, cell] : record->items) {
                guint position = gtk_list_item_get_position(item);
                if (position == GTK_INVALID_LIST_POSITION || !gtk_widget_get_mapped(cell)
                    || !gtk_widget_get_child_visible(gtk_widget_get_parent(cell)))
                    continue;
                for (GtkWidget* label : widgets_of_type(cell, GTK_TYPE_LABEL)) {
                    std::string text = gtk_label_get_text(GTK_LABEL(label));
                    if (text.rfind("n", 0) != 0)
                        continue;
                    graphene_rect_t bounds;
                    if (!gtk_widget_compute_bounds(label, cell, &bounds))
                        continue;
                    out.push_back({ position, text, bounds.origin.x });
                }
            }
            return out;
        }

        // Every cell GTK shows carries the label of the row at its place, pushed in by the row's
        // depth, and the row's element id is known to the tree.
        ::testing::AssertionResult cells_show(const std::vector<Shown>& rows)
        {
            std::vector<CellView> cells = shown_cells();
            if (cells.empty())
                return ::testing::AssertionFailure() << "no row shown";
            std::vector<std::string> ids
                = zub::core::with_tree([](zub::core::NativeTree& tree) { return tree.element_ids(); });
            std::set<std::string> known(ids.begin(), ids.end());
            std::optional<double> leading;
            for (const CellView& cell : cells) {
                if (cell.position >= rows.size())
                    return ::testing::AssertionFailure() << "a cell at " << cell.position << " past the rows";
                const Shown& row = rows[cell.position];
                if (cell.text != "n" + std::to_string(row.id))
                    return ::testing::AssertionFailure()
                        << "the cell at " << cell.position << " shows " << cell.text << ", not n" << row.id;
                double base = cell.x - row.depth * INDENT;
                if (!leading)
                    leading = base;
                if (std::abs(base - *leading) > 0.5)
                    return ::testing::AssertionFailure()
                        << "the row " << row.id << " at depth " << row.depth << " starts at " << cell.x
                        << ", the rows at depth 0 at " << *leading;
                if (!known.count("row-" + std::to_string(row.id)))
                    return ::testing::AssertionFailure() << "no element id for the row " << row.id;
            }
            return ::testing::AssertionSuccess();
        }

        std::optional<guint> selected_position()
        {
            guint at = gtk_single_selection_get_selected(record->selection);
            return at == GTK_INVALID_LIST_POSITION ? std::nullopt : std::optional<guint>(at);
        }
    };

    TEST_F(TreeListFormTest, OpeningAndClosingRowsSplicesAndEveryShownCellFollowsItsRowAndDepth)
    {
        make({});
        ASSERT_TRUE(run_until([&] { return native_rows() == keys_of(visible({})); }));
        ASSERT_TRUE(run_until([&] { return bool(cells_show(visible({}))); })) << cells_show(visible({}));

        // Opening the first root and its first child puts five rows in after the first one: the
        // cells below it are shifted onto the rows they showed, the new ones come in indented.
        struct Step {
            const char* name;
            IdSet open;
        };
        const Step steps[] = {
            { "the first root and its first child", { 1, 101 } },
            { "the first child closed again", { 1 } },
            { "a root in the middle opened too", { 1, 3, 301 } },
            { "all closed", {} },
        };
        for (const Step& step : steps) {
            open->set(step.open);
            zub::reactive::drain_effects();
            std::vector<Shown> rows = visible(step.open);
            ASSERT_TRUE(run_until([&] { return native_rows() == keys_of(rows); })) << step.name;
            EXPECT_TRUE(run_until([&] { return bool(cells_show(rows)); }))
                << step.name << ": " << cells_show(rows);
        }
        EXPECT_EQ(reloads, 0u) << "each change is spliced into the rows GTK has";
    }

    TEST_F(TreeListFormTest, ARevealOpensTheAncestorsAndGtkScrollsTheRowIntoView)
    {
        make({});
        ASSERT_TRUE(run_until([&] { return native_rows() == keys_of(visible({})); }));
        GtkAdjustment* scroll = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(record->view));
        ASSERT_TRUE(run_until([&] { return gtk_adjustment_get_page_size(scroll) > 0; }));
        EXPECT_EQ(gtk_adjustment_get_value(scroll), 0.0);

        // A leaf under the 28th root: both its ancestors open and the list scrolls to it.
        const int32_t leaf = 100 * 2801 + 2;
        reveal->set(leaf);
        zub::reactive::drain_effects();
        IdSet opened { 28, 2801 };
        EXPECT_EQ(open->get_untracked(), opened) << "the ancestors are written to the expansion";
        std::vector<Shown> rows = visible(opened);
        ASSERT_TRUE(run_until([&] { return native_rows() == keys_of(rows); }));
        // The leaf's cell lies inside the list's viewport (GTK keeps cells outside it too).
        auto leaf_shown = [&] {
            GtkWidget* view = GTK_WIDGET(record->view);
            double height = gtk_widget_get_height(view);
            for (const auto& [item, cell] : record->items) {
                guint position = gtk_list_item_get_position(item);
                if (position >= rows.size() || rows[position].id != leaf || !gtk_widget_get_mapped(cell))
                    continue;
                graphene_rect_t bounds;
                if (gtk_widget_compute_bounds(cell, view, &bounds) && bounds.size.height > 0
                    && bounds.origin.y >= 0 && bounds.origin.y + bounds.size.height <= height)
                    return true;
            }
            return false;
        };
        // Laid out, the rows reach past the viewport and the list has scrolled down to the leaf.
        auto scrolled = [&] {
            return gtk_adjustment_get_upper(scroll) >= 30.0 * double(rows.size())
                && gtk_adjustment_get_value(scroll) > 0.0 && leaf_shown();
        };
        ASSERT_TRUE(run_until(scrolled)) << "scrolled to " << gtk_adjustment_get_value(scroll) << " of "
                                         << gtk_adjustment_get_upper(scroll);
        EXPECT_TRUE(run_until([&] { return bool(cells_show(rows)); })) << cells_show(rows);

        // Scrolled back to the top once the scroll is over, the same reveal scrolls to the row again.
        GtkWidget* scrolled_window = gtk_widget_get_parent(GTK_WIDGET(record->view));
        ASSERT_TRUE(run_until([&] { return !scroll_animation_running(scrolled_window); }));
        EXPECT_TRUE(leaf_shown());
        gtk_adjustment_set_value(scroll, 0.0);
        ASSERT_TRUE(run_until([&] { return !leaf_shown(); }));
        reveal->set(leaf);
        zub::reactive::drain_effects();
        EXPECT_TRUE(run_until(scrolled)) << "a repeated reveal scrolls again";
    }

    TEST_F(TreeListFormTest, TheSelectionFollowsItsRowAsRowsOpenAboveItAndAPickOnGtkReachesTheApplication)
    {
        make({}, { 5 });
        ASSERT_TRUE(run_until([&] { return native_rows() == keys_of(visible({})); }));
        ASSERT_TRUE(run_until([&] { return selected_position() == 4u; }));

        open->set({ 1, 101 });
        zub::reactive::drain_effects();
        EXPECT_TRUE(run_until([&] { return selected_position() == 9u; })) << "five rows came in above it";

        chosen->set({ 102 });
        zub::reactive::drain_effects();
        EXPECT_TRUE(run_until([&] { return selected_position() == 4u; }));
        open->set({});
        zub::reactive::drain_effects();
        EXPECT_TRUE(run_until([&] { return !selected_position(); }))
            << "a selected row under a closed parent";
        EXPECT_TRUE(picks.empty()) << "the program's changes are not told back";

        gtk_selection_model_select_item(GTK_SELECTION_MODEL(record->selection), 6, TRUE);
        ASSERT_TRUE(run_until([&] { return !picks.empty(); }));
        EXPECT_EQ(picks.back(), std::vector<int32_t> { 7 });
        EXPECT_TRUE(run_until([&] { return selected_position() == 6u; }));
    }

}
}
