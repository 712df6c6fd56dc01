#include "gtk_tree_fixture.hpp"

#include <cmath>

#include <zub/gtk/lists/list_view.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/list.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using NumberList = zub::pieces::List<int64_t, int64_t>;

    void texts_under(GtkWidget* widget, std::vector<std::string>& out)
    {
        if (GTK_IS_LABEL(widget))
            out.push_back(gtk_label_get_text(GTK_LABEL(widget)));
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child))
            texts_under(child, out);
    }

    // A list piece of ten sections of ten rows: the header of section s is at display position 11 s.
    class PinnedHeaderTest : public GtkTreeFixture {
    protected:
        NodeId list;
        std::shared_ptr<ListRecord> record;

        void make()
        {
            auto label = [](std::string prefix, int64_t divisor) {
                return [prefix, divisor](NumberList::RowSignals signals) {
                    return zub::pieces::boxed(zub::pieces::Label(zub::pieces::TextSource::dynamic(
                        [=, row = signals.first] { return prefix + std::to_string(row.get() / divisor); })));
                };
            };
            NumberList piece(
                [] {
                    std::vector<int64_t> rows(100);
                    for (int64_t i = 0; i < 100; ++i)
                        rows[size_t(i)] = i;
                    return rows;
                },
                [](const int64_t& row) { return row; }, label("Row ", 1));
            list = zub::pieces::build_piece(
                zub::pieces::boxed(
                    std::move(piece).sections([](uint64_t row) { return row / 10; }, label("Section ", 10))),
                root());
            gtk_widget_set_size_request(widget_for(list), 300, 400);
            record = list_record(widget_for(list));
            ASSERT_TRUE(record && record->overlay && record->pinned_cell);
            ASSERT_TRUE(run_until([&] { return laid_out() && row_y(0); }));
        }
        GtkAdjustment* adjustment() { return gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(record->view)); }
        bool laid_out()
        {
            return gtk_adjustment_get_page_size(adjustment()) > 0
                && gtk_adjustment_get_upper(adjustment()) > gtk_adjustment_get_page_size(adjustment());
        }
        // The top of the row shown at a display position, in the list view, when GTK shows it.
        std::optional<double> row_y(uint64_t position)
        {
            for (const auto& [item, cell] : record->items) {
                GtkWidget* row = gtk_widget_get_parent(cell);
                graphene_rect_t bounds;
                if (gtk_list_item_get_position(item) == position && row && gtk_widget_get_child_visible(row)
                    && gtk_widget_compute_bounds(row, GTK_WIDGET(record->view), &bounds))
                    return bounds.origin.y;
            }
            return std::nullopt;
        }
        // The row crossing the top edge.
        std::optional<uint64_t> top_row()
        {
            std::optional<uint64_t> top;
            for (const auto& [item, cell] : record->items) {
                guint position = gtk_list_item_get_position(item);
                GtkWidget* row = gtk_widget_get_parent(cell);
                graphene_rect_t bounds;
                if (position == GTK_INVALID_LIST_POSITION || !row || !gtk_widget_get_child_visible(row)
                    || !gtk_widget_compute_bounds(row, GTK_WIDGET(record->view), &bounds))
                    continue;
                if (bounds.origin.y <= 0.5 && bounds.origin.y + bounds.size.height > 0.5)
                    top = std::min<uint64_t>(top.value_or(position), position);
            }
            return top;
        }
        std::string pinned_text()
        {
            std::vector<std::string> texts;
            texts_under(record->pinned_cell, texts);
            return texts.empty() ? std::string() : texts.front();
        }
        graphene_rect_t pinned_bounds()
        {
            graphene_rect_t bounds {};
            EXPECT_TRUE(gtk_widget_compute_bounds(record->pinned_cell, record->overlay, &bounds));
            return bounds;
        }
    };

    TEST_F(PinnedHeaderTest, TheNextSectionsHeaderPushesThePinnedHeaderUpAndTakesItsPlace)
    {
        make();
        gtk_adjustment_set_value(adjustment(), 700.0);
        std::optional<uint64_t> top;
        ASSERT_TRUE(run_until([&] {
            top = top_row();
            return top && *top % 11 != 0 && pinned_header_geometry(*record).shown
                && pinned_text() == "Section " + std::to_string(*top / 11);
        })) << "pinned "
            << pinned_text();
        PinnedGeometry resting = pinned_header_geometry(*record);
        EXPECT_EQ(resting.y, 0) << "nothing below pushes it yet";
        ASSERT_GT(resting.height, 4);

        // Bring the next section's header row to half the pinned header's height from the top.
        uint64_t next = (*top / 11 + 1) * 11;
        std::optional<double> next_y;
        ASSERT_TRUE(run_until([&] { return bool(next_y = row_y(next)); }));
        gtk_adjustment_set_value(
            adjustment(), gtk_adjustment_get_value(adjustment()) + *next_y - resting.height / 2.0);
        ASSERT_TRUE(run_until([&] {
            next_y = row_y(next);
            PinnedGeometry pushed = pinned_header_geometry(*record);
            return next_y && *next_y > 0.0 && *next_y < resting.height && pushed.shown
                && pushed.y == int(std::lround(*next_y)) - pushed.height;
        })) << "next header at "
            << next_y.value_or(-1) << ", pinned at " << pinned_header_geometry(*record).y;
        PinnedGeometry pushed = pinned_header_geometry(*record);
        EXPECT_LT(pushed.y, 0) << "pushed up, its bottom on the next header's top";
        EXPECT_EQ(pinned_text(), "Section " + std::to_string(*top / 11)) << "still the section above";
        ASSERT_TRUE(run_until([&] { return std::fabs(pinned_bounds().origin.y - float(pushed.y)) < 1.0f; }))
            << "the overlay placed the cell where the geometry says";

        // The next header at the very top is shown by its own row; one row further it is pinned.
        gtk_adjustment_set_value(adjustment(), gtk_adjustment_get_value(adjustment()) + *next_y);
        ASSERT_TRUE(run_until([&] { return top_row() == next && !pinned_header_geometry(*record).shown; }));
        std::optional<double> first_row = row_y(next + 1);
        ASSERT_TRUE(first_row);
        gtk_adjustment_set_value(adjustment(), gtk_adjustment_get_value(adjustment()) + *first_row + 1.0);
        EXPECT_TRUE(run_until([&] {
            return top_row() == next + 1 && pinned_header_geometry(*record).shown
                && pinned_text() == "Section " + std::to_string(next / 11);
        })) << "pinned "
            << pinned_text();
    }

}
}
