// Popovers the core presents at a node, through the backend: placement under the anchor, the
// closed event when GTK closes one, and silence when the core takes one down itself.

#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;

    class Popovers : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            log = record_events();
            zub::spec::ButtonProps props;
            props.title = "Anchor";
            NodeId node = append(*zub::core::current_root(), "zub.button", props);
            anchor_widget = widget_for(node);
            anchor = adopt_widget(anchor_widget);
        }
        void TearDown() override
        {
            anchor.reset();
            GtkTreeFixture::TearDown();
        }
        GtkWidget* popover_of(GtkWidget* content)
        {
            return gtk_widget_get_ancestor(content, GTK_TYPE_POPOVER);
        }

        GtkToolkit toolkit;
        std::shared_ptr<EventLog> log;
        GtkWidget* anchor_widget { nullptr };
        zub::core::NativeView anchor;
    };

    TEST_F(Popovers, APresentedPopoverSitsBelowItsAnchorAndTellsTheNodeOnceWhenItCloses)
    {
        zub::core::NativeView content = adopt_widget(new_fixed_container());
        ASSERT_TRUE(toolkit.present_native_popover(anchor, content, 77, 120.2, 40.0));
        GtkWidget* popover = popover_of(widget_of(content));
        ASSERT_TRUE(popover);
        EXPECT_EQ(gtk_widget_get_parent(popover), anchor_widget);
        EXPECT_EQ(gtk_popover_get_position(GTK_POPOVER(popover)), GTK_POS_BOTTOM);
        EXPECT_TRUE(gtk_popover_get_autohide(GTK_POPOVER(popover)));
        int width = 0, height = 0;
        gtk_widget_get_size_request(widget_of(content), &width, &height);
        EXPECT_EQ(width, 121) << "sizes round up";
        EXPECT_EQ(height, 40);

        g_object_ref(popover);
        // Closed once it was open (another test's pointer grab on the shared display may close it
        // by itself; that is a close too).
        run_until([&] { return gtk_widget_get_mapped(popover) || !log->events.empty(); });
        gtk_popover_popdown(GTK_POPOVER(popover));
        gtk_popover_popdown(GTK_POPOVER(popover));
        run_pending();
        ASSERT_EQ(log->events.size(), 1u) << "one closed event however it closes";
        EXPECT_EQ(log->events[0].first, 77u);
        EXPECT_EQ(log->events[0].second.kind, EventKind::PopoverClosed);

        // The core then takes it down: no second event, and nothing is left on the anchor.
        toolkit.dismiss_popover(content);
        run_pending();
        EXPECT_EQ(log->events.size(), 1u);
        EXPECT_FALSE(gtk_widget_get_parent(popover));
        EXPECT_FALSE(gtk_widget_get_parent(widget_of(content)));
        g_object_unref(popover);
    }

    TEST_F(Popovers, APopoverTheCoreTakesDownRaisesNoClosedEvent)
    {
        zub::core::NativeView content = adopt_widget(new_fixed_container());
        ASSERT_TRUE(toolkit.present_native_popover(anchor, content, 78, std::nan(""), -3.0));
        int width = 7, height = 7;
        gtk_widget_get_size_request(widget_of(content), &width, &height);
        EXPECT_EQ(width, 0) << "a size that is no number asks for nothing";
        EXPECT_EQ(height, 0);
        GtkWidget* popover = GTK_WIDGET(g_object_ref(popover_of(widget_of(content))));
        toolkit.dismiss_popover(content);
        run_pending();
        EXPECT_TRUE(log->events.empty());
        EXPECT_FALSE(gtk_widget_get_parent(popover));
        EXPECT_FALSE(gtk_widget_get_visible(popover));
        EXPECT_FALSE(gtk_widget_get_parent(widget_of(content)));
        g_object_unref(popover);

        // Content that sits somewhere already cannot be presented; a widget in no popover is left
        // alone by the dismissal.
        EXPECT_FALSE(toolkit.present_native_popover(anchor, anchor, 79, 10, 10));
        toolkit.dismiss_popover(content);
        EXPECT_TRUE(log->events.empty());
    }

}
}
