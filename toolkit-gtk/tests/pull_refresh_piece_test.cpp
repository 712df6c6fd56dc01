#include <cmath>
#include <string>
#include <vector>

#include "gtk_tree_fixture.hpp"

#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/pull_refresh.hpp>
#include <zub/pieces/scroll.hpp>
#include <zub/reactive/drain.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;
    using zub::reactive::Signal;

    class PullRefreshPiece : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            owner = zub::reactive::Scope::new_root();
            zub::reactive::restore_owner(owner);
            refreshing = Signal<bool>::create(false);
        }
        void TearDown() override
        {
            zub::reactive::Scope::dispose(owner);
            zub::reactive::restore_owner(zub::reactive::root_scope());
            GtkTreeFixture::TearDown();
        }
        // A pull-to-refresh area around a scroll container of sixty lines.
        void build()
        {
            std::vector<pieces::BoxedPiece> lines;
            for (int i = 0; i < 60; ++i)
                lines.push_back(pieces::boxed(pieces::label("Line " + std::to_string(i))));
            pieces::PullRefresh piece(pieces::boxed(pieces::scroll(pieces::column_of(std::move(lines)))),
                refreshing, std::make_shared<const std::function<void()>>([this] { ++refreshes; }));
            area = pieces::build_piece(pieces::boxed(std::move(piece)), root());
            zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
            run_pending();
            scroll_node = zub::core::with_tree(
                [&](zub::core::NativeTree& tree) { return tree.node(area)->children.at(0); });
            scrolled = widget_for(scroll_node);
        }
        // The indicators shown: the indeterminate progress is a spinner on GTK.
        std::vector<GtkWidget*> bars() { return widgets_of_type(widget_for(area), GTK_TYPE_SPINNER); }
        // What GTK does with a scroll device's event: every scroll controller on the window hears it.
        void scroll(const char* signal, double dy = 0.0)
        {
            for (GtkEventController* controller :
                controllers_on(scrolled, GTK_TYPE_EVENT_CONTROLLER_SCROLL)) {
                if (g_str_equal(signal, "scroll")) {
                    gboolean handled = FALSE;
                    g_signal_emit_by_name(controller, "scroll", 0.0, dy, &handled);
                } else
                    g_signal_emit_by_name(controller, signal);
            }
            run_pending();
        }
        void settle()
        {
            zub::reactive::drain_effects();
            zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
            run_pending();
        }

        zub::reactive::ScopeKey owner;
        Signal<bool> refreshing;
        int refreshes { 0 };
        NodeId area {};
        NodeId scroll_node {};
        GtkWidget* scrolled { nullptr };
    };

    TEST_F(PullRefreshPiece, APullPastTheTopOfTheListShowsTheIndicatorUntilTheApplicationIsDone)
    {
        build();
        ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(scrolled)) << "the content's own scroll container";
        GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled));
        ASSERT_TRUE(run_until([&] { return gtk_adjustment_get_upper(vertical) > 800.0; }));
        EXPECT_TRUE(bars().empty());

        // The user scrolls down and back up: no pull while the top edge is not passed.
        scroll("scroll-begin");
        scroll("scroll", 3.0);
        scroll("scroll", -2.0);
        scroll("scroll-end");
        settle();
        EXPECT_FALSE(refreshing.get_untracked());
        EXPECT_EQ(refreshes, 0);

        // A pull past the top: GTK repeats the overshoot for every move past the edge.
        gtk_adjustment_set_value(vertical, 0.0);
        scroll("scroll-begin");
        for (int step = 0; step < 3; ++step) {
            scroll("scroll", -2.0);
            g_signal_emit_by_name(scrolled, "edge-overshot", GTK_POS_TOP);
        }
        ASSERT_TRUE(run_until([&] { return refreshing.get_untracked(); })) << "the pull reached the core";
        scroll("scroll-end");
        settle();
        EXPECT_EQ(refreshes, 1) << "one pull, one refresh";

        std::vector<GtkWidget*> shown = bars();
        ASSERT_EQ(shown.size(), 1u) << "the indicator";
        GtkWidget* bar = shown.front();
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(bar) && gtk_widget_get_width(bar) > 0; }));
        EXPECT_TRUE(gtk_spinner_get_spinning(GTK_SPINNER(bar)));
        // Over the middle of the content's top edge, inside the rounded box: 20 from the top. A
        // loaded machine can map the indicator a frame before the overlay gives it its place, so
        // the place is read once GTK has laid it out there (or the wait ends and the checks fail).
        graphene_rect_t bounds;
        double area_width = 0.0;
        auto placed = [&] {
            area_width = gtk_widget_get_width(widget_for(area));
            return gtk_widget_compute_bounds(bar, widget_for(area), &bounds)
                && std::abs(bounds.origin.x + bounds.size.width / 2.0 - area_width / 2.0) <= 1.5
                && std::abs(bounds.origin.y - 20.0) <= 1.5;
        };
        static_cast<void>(run_until(placed));
        ASSERT_TRUE(gtk_widget_compute_bounds(bar, widget_for(area), &bounds));
        EXPECT_NEAR(bounds.origin.x + bounds.size.width / 2.0, area_width / 2.0, 1.5);
        EXPECT_NEAR(bounds.origin.y, 20.0, 1.5);
        EXPECT_TRUE(gtk_widget_get_mapped(scrolled)) << "the list stays under the indicator";

        // A pull while the refresh runs does nothing more.
        g_signal_emit_by_name(scrolled, "edge-overshot", GTK_POS_TOP);
        settle();
        EXPECT_EQ(refreshes, 1);

        // The application is done: the indicator goes, the list stays.
        refreshing.set(false);
        settle();
        EXPECT_TRUE(bars().empty());
        EXPECT_EQ(widget_for(scroll_node), scrolled);

        // The next pull is the next refresh.
        scroll("scroll-begin");
        g_signal_emit_by_name(scrolled, "edge-overshot", GTK_POS_TOP);
        g_signal_emit_by_name(scrolled, "edge-overshot", GTK_POS_BOTTOM);
        ASSERT_TRUE(run_until([&] { return refreshing.get_untracked(); }));
        scroll("scroll-end");
        settle();
        EXPECT_EQ(refreshes, 2);
        EXPECT_EQ(bars().size(), 1u);
    }

}
}
