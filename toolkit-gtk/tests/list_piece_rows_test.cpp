#include "gtk_tree_fixture.hpp"
#include "native_rows.hpp"

#include <map>
#include <random>

#include <zub/gtk/containers/scroll.hpp>
#include <zub/gtk/lists/list_view.hpp>
#include <zub/gtk/lists/outline_view.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/list.hpp>
#include <zub/reactive/drain.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using Rows = std::vector<int64_t>;
    using NumberList = zub::pieces::List<int64_t, int64_t>;

    // A list piece of numbered rows, each row a label that follows the row it is bound to.
    class ListPieceRowsTest : public GtkTreeFixture {
    protected:
        std::optional<zub::reactive::Signal<Rows>> rows;
        uint64_t built { 0 };
        // How often a row's label text was worked out.
        uint64_t texts { 0 };
        NodeId list;
        std::shared_ptr<ListRecord> record;
        uint64_t splices { 0 };
        bool reloaded { false };
        guint shown_before { 0 };

        static void count_splice(GListModel* model, guint, guint removed, guint, gpointer data)
        {
            auto* self = static_cast<ListPieceRowsTest*>(data);
            ++self->splices;
            if (removed > 0 && removed == self->shown_before)
                self->reloaded = true;
            self->shown_before = g_list_model_get_n_items(model);
        }

        void make(int64_t count)
        {
            Rows numbers;
            numbers.resize(size_t(count));
            for (int64_t i = 0; i < count; ++i)
                numbers[size_t(i)] = i;
            rows = zub::reactive::Signal<Rows>::create(std::move(numbers));
            NumberList piece([this] { return rows->get(); }, [](const int64_t& row) { return row; },
                [this](NumberList::RowSignals signals) -> zub::pieces::BoxedPiece {
                    ++built;
                    return zub::pieces::boxed(
                        zub::pieces::Label(zub::pieces::TextSource::dynamic([this, row = signals.first] {
                            ++texts;
                            return "Row " + std::to_string(row.get());
                        })));
                });
            list = zub::pieces::build_piece(
                zub::pieces::boxed(std::move(piece).row_height(zub::pieces::RowHeight::uniform(40.0))),
                root());
            gtk_widget_set_size_request(widget_for(list), 300, 400);
            record = list_record(widget_for(list));
            ASSERT_TRUE(record);
            shown_before = g_list_model_get_n_items(G_LIST_MODEL(record->model));
            g_signal_connect(record->model, "items-changed", G_CALLBACK(count_splice), this);
            ASSERT_TRUE(run_until([&] { return laid_out(); }));
        }
        GtkAdjustment* adjustment() { return gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(record->view)); }
        bool laid_out()
        {
            return gtk_adjustment_get_page_size(adjustment()) > 0
                && gtk_adjustment_get_upper(adjustment()) > gtk_adjustment_get_page_size(adjustment());
        }
        void change(const std::function<void(Rows&)>& edit)
        {
            rows->update(edit);
            zub::reactive::drain_effects();
        }
        std::vector<uint64_t> native_rows() { return native_row_keys(G_LIST_MODEL(record->model)); }
        std::vector<uint64_t> model_rows()
        {
            std::vector<uint64_t> out;
            for (int64_t row : rows->get_untracked())
                out.push_back(zub::pieces::row_key(row));
            return out;
        }
        // Every row GTK shows carries the label of the model's row at its place.
        ::testing::AssertionResult shown_rows_match()
        {
            Rows model = rows->get_untracked();
            size_t checked = 0;
            for (const auto& [item, cell] : record->items) {
                guint position = gtk_list_item_get_position(item);
                if (position == GTK_INVALID_LIST_POSITION
                    || !gtk_widget_get_child_visible(gtk_widget_get_parent(cell)))
                    continue;
                GtkWidget* label = cell;
                while (label && !GTK_IS_LABEL(label))
                    label = gtk_widget_get_first_child(label);
                if (!label)
                    return ::testing::AssertionFailure() << "no label in the cell at " << position;
                std::string wanted = "Row " + std::to_string(model.at(position));
                if (gtk_label_get_text(GTK_LABEL(label)) != wanted)
                    return ::testing::AssertionFailure()
                        << "the row at " << position << " shows " << gtk_label_get_text(GTK_LABEL(label))
                        << ", not " << wanted;
                ++checked;
            }
            if (checked == 0)
                return ::testing::AssertionFailure() << "no row shown";
            return ::testing::AssertionSuccess();
        }
    };

    TEST_F(ListPieceRowsTest, AHundredThousandRowsBindOnlyTheShownOnesAndSplicesKeepTheScrollPosition)
    {
        make(100'000);
        EXPECT_EQ(g_list_model_get_n_items(G_LIST_MODEL(record->model)), 100'000u);
        // GTK keeps a couple of hundred rows around the page, whatever the length of the list.
        EXPECT_LT(built, 500u) << "only the rows in and near the 400 px page get pieces";
        EXPECT_TRUE(shown_rows_match());
        for (const auto& [item, cell] : record->items)
            if (gtk_list_item_get_position(item) != GTK_INVALID_LIST_POSITION
                && gtk_widget_get_child_visible(gtk_widget_get_parent(cell))) {
                EXPECT_EQ(gtk_widget_get_height(gtk_widget_get_parent(cell)), 40)
                    << "the row at " << gtk_list_item_get_position(item) << " has the declared height";
            }

        uint64_t before = built;
        gtk_adjustment_set_value(adjustment(), 40.0 * 50'000);
        ASSERT_TRUE(run_until([&] { return shown_rows_match(); }));
        EXPECT_LT(built - before, 50u) << "scrolling far rebinds the row pieces it has";
        double offset = gtk_adjustment_get_value(adjustment());
        splices = 0;
        change([](Rows& r) { r.insert(r.begin() + 80'000, { -1, -2, -3 }); });
        change([](Rows& r) { r.erase(r.begin() + 90'000); });
        change([](Rows& r) {
            int64_t moved = r[95'000];
            r.erase(r.begin() + 95'000);
            r.insert(r.begin() + 99'000, moved);
        });
        run_pending();
        EXPECT_EQ(splices, 4u) << "one splice per inserted run and removal, two for the move";
        EXPECT_FALSE(reloaded);
        EXPECT_EQ(gtk_adjustment_get_value(adjustment()), offset);
        EXPECT_EQ(native_rows(), model_rows());
        EXPECT_TRUE(shown_rows_match());

        // A removal above the shown rows shifts what they show, and the labels follow.
        change([](Rows& r) { r.erase(r.begin() + 10); });
        ASSERT_TRUE(run_until([&] { return shown_rows_match(); }));
        EXPECT_FALSE(reloaded);
    }

    TEST_F(ListPieceRowsTest, ARowInsertedAboveTheShownRowsLeavesTheirCellsAsTheyWere)
    {
        make(1'000);
        gtk_adjustment_set_value(adjustment(), 40.0 * 500);
        ASSERT_TRUE(run_until([&] { return shown_rows_match(); }));
        run_pending();
        // GTK keeps each row's widget with its item across the splice: the cells shown before
        // still show their rows, those below the new row one place further down, without working
        // out their text again.
        std::map<GtkWidget*, guint> places;
        for (const auto& [item, cell] : record->items)
            if (guint position = gtk_list_item_get_position(item); position != GTK_INVALID_LIST_POSITION)
                places[cell] = position;
        ASSERT_GT(places.size(), 10u);
        uint64_t texts_before = texts;
        uint64_t built_before = built;
        splices = 0;
        change([](Rows& r) { r.insert(r.begin() + 100, -1); });
        ASSERT_TRUE(run_until([&] { return shown_rows_match(); }));
        run_pending();
        EXPECT_EQ(splices, 1u);
        EXPECT_FALSE(reloaded);
        EXPECT_EQ(native_rows(), model_rows());
        EXPECT_LE(texts - texts_before, 1u) << "at most the new row's text, should GTK show it";
        EXPECT_EQ(built, built_before);
        size_t followed = 0;
        for (const auto& [item, cell] : record->items) {
            auto before = places.find(cell);
            guint position = gtk_list_item_get_position(item);
            if (before == places.end() || position == GTK_INVALID_LIST_POSITION)
                continue;
            // GTK may keep a cell above the insertion too (the first row's).
            EXPECT_EQ(position, before->second < 100 ? before->second : before->second + 1)
                << "the cell stays with its row";
            EXPECT_EQ(cell_position(*record, cell), std::optional<uint64_t>(position));
            ++followed;
        }
        EXPECT_EQ(followed, places.size());

        // A change of a shown row's data still reaches its cell.
        change([](Rows& r) { r[600] = -600; });
        ASSERT_TRUE(run_until([&] { return shown_rows_match(); }));
    }

    TEST_F(ListPieceRowsTest, AThousandRandomRowChangesReachGtkAsSplicesThatGiveTheModel)
    {
        make(10'000);
        std::mt19937 random(34);
        int64_t next = 1'000'000;
        splices = 0;
        for (int op = 0; op < 1000; ++op) {
            change([&](Rows& r) {
                uint64_t n = r.size();
                switch (random() % 3) {
                case 0: {
                    auto at = r.begin() + ptrdiff_t(random() % (n + 1));
                    r.insert(at, next++);
                    break;
                }
                case 1:
                    r.erase(r.begin() + ptrdiff_t(random() % n));
                    break;
                default: {
                    uint64_t from = random() % n;
                    int64_t moved = r[from];
                    r.erase(r.begin() + ptrdiff_t(from));
                    r.insert(r.begin() + ptrdiff_t(random() % n), moved);
                }
                }
            });
            if (op % 100 == 0)
                run_pending();
        }
        run_pending();
        EXPECT_FALSE(reloaded) << "no change of one row reloads";
        EXPECT_LE(splices, 2000u) << "at most two splices per change";
        EXPECT_GE(splices, 600u);
        EXPECT_EQ(native_rows(), model_rows()) << "row by row";
        EXPECT_TRUE(run_until([&] { return shown_rows_match(); }));
    }

    // Rows given and scrolled to in one turn: GTK has not laid them out when the scroll starts, so
    // the scroll has to go on to where they end once it has.
    TEST_F(ListPieceRowsTest, AScrollToTheEndOrToANewRowInTheSameTurnAsTheRowsReachesThem)
    {
        make(100);
        GtkWidget* scrolled = gtk_widget_get_parent(GTK_WIDGET(record->view));
        struct Case {
            const char* name;
            int64_t added;
            std::optional<uint64_t> row; // none: the end
        };
        const Case cases[] = {
            { "the end after 20 rows more", 20, std::nullopt },
            { "the last of 30 rows more", 30, std::nullopt },
            { "a new row near the end", 25, 160 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            change([&](Rows& numbers) {
                int64_t next = int64_t(numbers.size());
                for (int64_t i = 0; i < c.added; ++i)
                    numbers.push_back(next + i);
            });
            if (c.row)
                zub::core::with_tree_list_scroll_to(list, *c.row, zub::core::ScrollAnchor::End, false);
            else
                zub::core::with_tree_list_scroll_to(list, false);
            ASSERT_TRUE(run_until([&] { return !scroll_animation_running(scrolled); }));
            double rows_height = 40.0 * double(c.row ? *c.row + 1 : rows->get_untracked().size());
            GtkAdjustment* scroll = adjustment();
            EXPECT_NEAR(
                gtk_adjustment_get_value(scroll) + gtk_adjustment_get_page_size(scroll), rows_height, 1.0)
                << "upper " << gtk_adjustment_get_upper(scroll);
        }
    }
}
}
