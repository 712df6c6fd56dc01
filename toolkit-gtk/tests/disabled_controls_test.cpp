// Controls inside a disabled part of the tree stay disabled on GTK whatever their pieces send, and
// take back the state their pieces asked for when that part is enabled again.

#include "gtk_tree_fixture.hpp"

#include <functional>

#include <zub/spec/node_updates.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;

    struct ControlCase {
        const char* name;
        std::string_view kind;
        std::function<PropsValue(bool enabled)> props; // the control's creation record
        std::function<void(NodeId, bool enabled)> send; // the update its piece sends
    };

    template <class U> std::function<void(NodeId, bool)> sends(U (*make)(bool))
    {
        return [make](NodeId node, bool on) { zub::core::with_tree_update_node(node, make(on)); };
    }

    const std::vector<ControlCase>& control_cases()
    {
        using namespace zub::spec;
        static const std::vector<ControlCase> cases {
            { "text field", "zub.text_field",
                [](bool on) {
                    return PropsValue::make(TextFieldProps { "typed", std::nullopt, on });
                },
                sends(&TextFieldUpdate::enabled) },
            { "button", "zub.button",
                [](bool on) {
                    return PropsValue::make(ButtonProps { "Go", on });
                },
                sends(&ButtonUpdate::enabled) },
            { "toggle", "zub.toggle",
                [](bool on) {
                    return PropsValue::make(ToggleProps { true, on });
                },
                sends(&ToggleUpdate::enabled) },
            { "slider", "zub.slider",
                [](bool on) {
                    return PropsValue::make(SliderProps { 0.5, 0.0, 1.0, std::nullopt, on });
                },
                sends(&SliderUpdate::enabled) },
            { "picker", "zub.picker",
                [](bool on) {
                    return PropsValue::make(PickerProps { { "One", "Two" }, 0, on, 0 });
                },
                sends(&PickerChange::set_enabled) },
        };
        return cases;
    }

    class DisabledControlsTest : public GtkTreeFixture {
    protected:
        // A node without a widget of its own: its children's widgets go into the root's.
        NodeId group()
        {
            PropsValue props = PropsValue::make(zub::spec::ContainerProps {});
            zub::core::NewNode node;
            node.kind = "zub.container";
            node.props = &props;
            node.create_native = false;
            return zub::core::append_new_node(root(), std::move(node));
        }
        NodeId control(NodeId parent, const ControlCase& c, bool enabled)
        {
            PropsValue props = c.props(enabled);
            zub::core::NewNode node;
            node.kind = c.kind;
            node.props = &props;
            node.create_native = true;
            return zub::core::append_new_node(parent, std::move(node));
        }
        static void set_enabled(NodeId node, bool enabled)
        {
            zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.set_enabled(node, enabled); });
        }
        bool sensitive(NodeId node) { return gtk_widget_get_sensitive(widget_for(node)); }
    };

    TEST_F(DisabledControlsTest, AControlInADisabledGroupStaysDisabledUntilTheGroupIsEnabled)
    {
        for (const ControlCase& c : control_cases()) {
            NodeId box = group();
            NodeId wanted = control(box, c, true);
            NodeId off = control(box, c, false); // its piece keeps it disabled
            ASSERT_EQ(gtk_widget_get_parent(widget_for(wanted)), content) << c.name << ": no widget between";
            EXPECT_TRUE(sensitive(wanted)) << c.name;
            EXPECT_FALSE(sensitive(off)) << c.name;

            set_enabled(box, false);
            EXPECT_FALSE(sensitive(wanted)) << c.name;
            // The piece asks for its control to be enabled: the group keeps it disabled.
            c.send(wanted, true);
            EXPECT_FALSE(sensitive(wanted)) << c.name << ": enabled inside a disabled group";
            c.send(off, true);
            c.send(off, false);
            EXPECT_FALSE(sensitive(off)) << c.name;

            // Enabled again, each control shows what its piece asked for last.
            set_enabled(box, true);
            EXPECT_TRUE(sensitive(wanted)) << c.name;
            EXPECT_FALSE(sensitive(off)) << c.name;
            c.send(off, true);
            EXPECT_TRUE(sensitive(off)) << c.name << ": outside a disabled group the piece decides";
        }
    }

}
}
