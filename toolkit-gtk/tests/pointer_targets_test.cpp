// Which widget the pointer reaches: a plain container lets the pointer through where it has no
// child while its children stay reachable; a container with a surface of its own, a gesture, a drop
// target or a drag source takes the pointer itself. A real click on a private X server shows it.

#include "gtk_tree_fixture.hpp"
#include "private_pointer.hpp"

#include <zub/core/input/gesture.hpp>
#include <zub/core/layout/stack_layout.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/piece.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;

    class PointerTargets : public GtkTreeFixture {
    protected:
        NodeId row(NodeId parent, bool targetable = false)
        {
            zub::spec::ContainerProps props;
            props.targetable = targetable;
            return append(parent, "zub.container", props,
                std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config {
                    10.0, zub::core::CrossAlignment::Start, zub::core::StackAxis::Horizontal }));
        }
        // A square of `side` points that draws nothing, built as a page builds a fixed frame.
        NodeId square(NodeId parent, double side, bool targetable = false)
        {
            NodeId node {};
            zub::spec::ContainerProps props;
            props.targetable = targetable;
            pieces::Decorated(
                pieces::make_piece([&](NodeId in) { return node = append(in, "zub.container", props); }))
                .frame(side, side)
                .build(parent);
            return node;
        }
        static bool is_within(GtkWidget* widget, GtkWidget* ancestor)
        {
            return widget && (widget == ancestor || gtk_widget_is_ancestor(widget, ancestor));
        }
    };

    TEST_F(PointerTargets, APlainContainerPassesThePointerToItsChildrenAndWhatIsBehindIt)
    {
        // Rows of plain containers nested two deep, as a page's columns and rows are.
        NodeId outer = row(root());
        NodeId inner = row(outer);
        NodeId empty = square(inner, 60);
        NodeId surface = square(inner, 60, true);
        NodeId gestured = square(inner, 60);
        NodeId pressed = append(inner, "zub.button", zub::spec::ButtonProps { "Press" });
        zub::core::with_tree(
            [&](zub::core::NativeTree& tree) { tree.enable_gesture(gestured, zub::core::GestureKind::Tap); });
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        ASSERT_TRUE(run_until([&] {
            for (NodeId node : { pressed, empty, surface, gestured })
                if (gtk_widget_get_width(widget_for(node)) <= 0)
                    return false;
            return true;
        }));

        auto pick_centre = [&](NodeId node) {
            GtkWidget* widget = widget_for(node);
            graphene_point_t centre = GRAPHENE_POINT_INIT(
                float(gtk_widget_get_width(widget) / 2.0), float(gtk_widget_get_height(widget) / 2.0));
            graphene_point_t at;
            EXPECT_TRUE(gtk_widget_compute_point(widget, window, &centre, &at));
            return gtk_widget_pick(window, at.x, at.y, GTK_PICK_DEFAULT);
        };
        struct Case {
            const char* name;
            NodeId node;
            bool takes_it;
        };
        for (const Case& c : {
                 Case { "a button inside plain rows", pressed, true },
                 Case { "a plain container with no child there", empty, false },
                 Case { "a container with a surface of its own", surface, true },
                 Case { "a plain container with a tap gesture", gestured, true },
             }) {
            SCOPED_TRACE(c.name);
            GtkWidget* picked = pick_centre(c.node);
            EXPECT_EQ(is_within(picked, widget_for(c.node)), c.takes_it)
                << (picked ? G_OBJECT_TYPE_NAME(picked) : "nothing");
            EXPECT_TRUE(picked) << "something behind takes the pointer";
            if (!c.takes_it) {
                EXPECT_FALSE(is_within(picked, widget_for(inner)) && picked != widget_for(inner))
                    << "nothing inside the plain rows";
            }
        }
        EXPECT_FALSE(is_within(pick_centre(empty), widget_for(outer))) << "the plain rows let it through";
    }

    TEST_F(PointerTargets, ARealClickReachesAButtonInsidePlainRows)
    {
        static PrivateGdkDisplay server(PrivateGdkDisplay::AtEnd::KeepOpen);
        if (!server.display())
            GTEST_SKIP() << "no Xvfb to run a private pointer on";
        NodeId inner = row(row(root()));
        NodeId pressed = append(inner, "zub.button", zub::spec::ButtonProps { "Press" });
        square(inner, 60);
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        int clicks = 0;
        GtkWidget* button = widget_for(pressed);
        ASSERT_TRUE(GTK_IS_BUTTON(button));
        g_signal_connect_swapped(button, "clicked", G_CALLBACK(+[](int* count) { ++*count; }), &clicks);

        PrivatePointer pointer(window, server);
        ASSERT_TRUE(pointer.shown());
        std::optional<std::pair<int, int>> centre;
        ASSERT_TRUE(run_until([&] { return (centre = pointer.centre_of(button)).has_value(); }));
        ASSERT_TRUE(pointer.move_to(*centre));
        ASSERT_TRUE(is_within(pointer.picked_at(*centre), button)) << "the pointer stands on the button";
        ASSERT_TRUE(pointer.press(1));
        ASSERT_TRUE(pointer.release(1));
        EXPECT_TRUE(run_until([&] { return clicks == 1; })) << clicks << " clicks";
    }

}
}
