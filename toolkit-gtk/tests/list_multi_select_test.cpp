#include "gtk_tree_fixture.hpp"

#include <zub/gtk/lists/list_view.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/list.hpp>
#include <zub/reactive/drain.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using Names = std::vector<std::string>;
    using NameList = zub::pieces::List<std::string, std::string>;

    // A list of several selected rows: the application's positions are shown without a report,
    // and what the user selects reaches it as the rows' keys in position order.
    class ListMultiSelectTest : public GtkTreeFixture {
    protected:
        std::optional<zub::reactive::Signal<Names>> names;
        std::optional<zub::reactive::Signal<std::vector<uint64_t>>> wanted;
        std::vector<Names> reports;
        NodeId list;
        std::shared_ptr<ListRecord> record;

        void make(bool multi)
        {
            names = zub::reactive::Signal<Names>::create(Names { "ant", "bee", "cat", "dog", "eel", "fox" });
            wanted = zub::reactive::Signal<std::vector<uint64_t>>::create(std::vector<uint64_t> { 1, 3 });
            NameList piece([this] { return names->get(); }, [](const std::string& name) { return name; },
                [](NameList::RowSignals signals) {
                    return zub::pieces::boxed(zub::pieces::Label(
                        zub::pieces::TextSource::dynamic([row = signals.first] { return row.get(); })));
                });
            list = zub::pieces::build_piece(
                zub::pieces::boxed(
                    std::move(piece)
                        .row_height(zub::pieces::RowHeight::uniform(30.0))
                        .multi_select(multi)
                        .selected_rows([this] { return wanted->get(); })
                        .on_selection_change([this](const Names& keys) { reports.push_back(keys); })),
                root());
            gtk_widget_set_size_request(widget_for(list), 300, 260);
            record = list_record(widget_for(list));
            ASSERT_TRUE(record);
            ASSERT_TRUE(
                run_until([&] { return g_list_model_get_n_items(G_LIST_MODEL(record->model)) == 6; }));
        }
        GtkSelectionModel* selection() { return gtk_list_view_get_model(record->view); }
        std::vector<guint> selected()
        {
            std::vector<guint> out;
            for (guint position = 0; position < 6; ++position)
                if (gtk_selection_model_is_selected(selection(), position))
                    out.push_back(position);
            return out;
        }
    };

    TEST_F(ListMultiSelectTest, TheApplicationsRowsShowWithoutAReportAndTheUsersReachItInOrder)
    {
        make(true);
        ASSERT_TRUE(GTK_IS_MULTI_SELECTION(selection())) << "several rows can be selected";
        ASSERT_TRUE(run_until([&] { return selected() == std::vector<guint> { 1, 3 }; }));
        run_pending();
        EXPECT_TRUE(reports.empty()) << "the application's own selection is not reported back";

        // The user adds a row, then selects one alone.
        gtk_selection_model_select_item(selection(), 5, FALSE);
        ASSERT_TRUE(run_until([&] { return reports.size() == 1u; }));
        EXPECT_EQ(reports.back(), (Names { "bee", "dog", "fox" }));
        gtk_selection_model_select_item(selection(), 0, TRUE);
        ASSERT_TRUE(run_until([&] { return reports.size() == 2u; }));
        EXPECT_EQ(reports.back(), Names { "ant" });
        gtk_selection_model_unselect_all(selection());
        ASSERT_TRUE(run_until([&] { return reports.size() == 3u; }));
        EXPECT_TRUE(reports.back().empty()) << "clearing the selection reports no rows";

        // A new wish replaces the whole selection, rows past the end left out.
        wanted->set({ 4, 2, 9 });
        zub::reactive::drain_effects();
        ASSERT_TRUE(run_until([&] { return selected() == std::vector<guint> { 2, 4 }; }));
        run_pending();
        EXPECT_EQ(reports.size(), 3u);

        // Rows inserted before the selection carry it along; the user's next change names them.
        names->update([](Names& n) { n.insert(n.begin(), "asp"); });
        zub::reactive::drain_effects();
        ASSERT_TRUE(run_until([&] { return g_list_model_get_n_items(G_LIST_MODEL(record->model)) == 7; }));
        EXPECT_EQ(reports.size(), 3u) << "a splice is no selection of the user's";
        gtk_selection_model_select_item(selection(), 0, FALSE);
        ASSERT_TRUE(run_until([&] { return reports.size() == 4u; }));
        EXPECT_EQ(reports.back(), (Names { "asp", "cat", "eel" }));
    }

    TEST_F(ListMultiSelectTest, WithoutMultipleSelectionTheListSelectsOneRow)
    {
        make(false);
        ASSERT_TRUE(GTK_IS_SINGLE_SELECTION(selection()));
        ASSERT_TRUE(run_until([&] { return selected() == std::vector<guint> { 1 }; }))
            << "the first wanted row";
        gtk_selection_model_select_item(selection(), 4, TRUE);
        ASSERT_TRUE(run_until([&] { return !reports.empty(); }));
        EXPECT_EQ(reports.back(), Names { "eel" });
    }

}
}
