#include "gtk_tree_fixture.hpp"

#include <zub/spec/node_updates.hpp>

#include "controls/picker.hpp"
#include "event_log.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;
    using zub::spec::PickerChange;

    class PickerTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            log = record_events();
        }
        std::pair<NodeId, GtkWidget*> make(std::vector<std::string> options, uint64_t selected, uint8_t style)
        {
            NodeId node = append(*zub::core::current_root(), "zub.picker",
                zub::spec::PickerProps { std::move(options), selected, true, style });
            return { node, widget_for(node) };
        }
        static std::vector<GtkWidget*> buttons(GtkWidget* box)
        {
            std::vector<GtkWidget*> out;
            for (GtkWidget* child = gtk_widget_get_first_child(box); child;
                 child = gtk_widget_get_next_sibling(child))
                out.push_back(child);
            return out;
        }
        // The index of each active option button.
        static std::vector<size_t> active(GtkWidget* box)
        {
            std::vector<size_t> out;
            std::vector<GtkWidget*> all = buttons(box);
            for (size_t i = 0; i < all.size(); ++i) {
                bool on = GTK_IS_TOGGLE_BUTTON(all[i])
                    ? gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(all[i]))
                    : gtk_check_button_get_active(GTK_CHECK_BUTTON(all[i]));
                if (on)
                    out.push_back(i);
            }
            return out;
        }
        std::vector<int64_t> selections() const
        {
            std::vector<int64_t> out;
            for (const auto& [key, event] : log->events)
                if (event.kind == EventKind::Selected)
                    out.push_back(event.as<zub::core::payload::Signed>()->value);
            return out;
        }
        std::shared_ptr<EventLog> log;
    };

    TEST_F(PickerTest, LinkedButtonsReportTheUsersChoiceAndKeepTheirSelectionThroughRebuilds)
    {
        auto [node, box] = make({ "a", "b", "c", "d", "e" }, 4, 1);
        ASSERT_TRUE(GTK_IS_BOX(box));
        EXPECT_TRUE(gtk_widget_has_css_class(box, "linked"));
        ASSERT_EQ(buttons(box).size(), 5u);
        EXPECT_TRUE(GTK_IS_TOGGLE_BUTTON(buttons(box)[0]));
        EXPECT_EQ(active(box), (std::vector<size_t> { 4 }));
        EXPECT_TRUE(selections().empty()) << "the initial selection is the program's";

        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(buttons(box)[1]), TRUE);
        EXPECT_EQ(active(box), (std::vector<size_t> { 1 })) << "one group";
        EXPECT_EQ(selections(), (std::vector<int64_t> { 1 })) << "the deactivated button reports nothing";
        EXPECT_EQ(read_picker_selection(box), std::optional<std::string>("b"));

        log->events.clear();
        zub::core::with_tree_update_node(node, PickerChange::select(3));
        EXPECT_EQ(active(box), (std::vector<size_t> { 3 }));
        zub::core::with_tree_update_node(node, PickerChange::set_options({ "x", "y", "z" }));
        EXPECT_EQ(buttons(box).size(), 3u);
        EXPECT_EQ(active(box), (std::vector<size_t> { 2 })) << "shrunk past the selection: the last option";
        zub::core::with_tree_update_node(node, PickerChange::set_options({ "x", "y", "z", "w", "v" }));
        EXPECT_EQ(active(box), (std::vector<size_t> { 2 })) << "growing keeps it";
        EXPECT_EQ(read_picker_selection(box), std::optional<std::string>("z"));
        zub::core::with_tree_update_node(node, PickerChange::select(9));
        EXPECT_EQ(active(box), (std::vector<size_t> { 2 })) << "an index out of range changes nothing";
        EXPECT_TRUE(selections().empty());

        // A button added by a rebuild reports its own index.
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(buttons(box)[4]), TRUE);
        EXPECT_EQ(selections(), (std::vector<int64_t> { 4 }));
        zub::core::with_tree_update_node(node, PickerChange::set_enabled(false));
        EXPECT_FALSE(gtk_widget_get_sensitive(box));
    }

    TEST_F(PickerTest, RadioButtonsStartWithNoneActiveWhenTheSelectionIsPastTheEnd)
    {
        auto [node, box] = make({ "one", "two" }, 7, 2);
        ASSERT_TRUE(GTK_IS_BOX(box));
        EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(box)), GTK_ORIENTATION_VERTICAL);
        EXPECT_TRUE(GTK_IS_CHECK_BUTTON(buttons(box)[0]));
        EXPECT_TRUE(active(box).empty());
        EXPECT_FALSE(read_picker_selection(box));
        gtk_check_button_set_active(GTK_CHECK_BUTTON(buttons(box)[0]), TRUE);
        gtk_check_button_set_active(GTK_CHECK_BUTTON(buttons(box)[1]), TRUE);
        EXPECT_EQ(selections(), (std::vector<int64_t> { 0, 1 }));
        EXPECT_EQ(active(box), (std::vector<size_t> { 1 }));

        auto [odd, other] = make({ "p" }, 0, 9);
        EXPECT_TRUE(GTK_IS_CHECK_BUTTON(buttons(other)[0])) << "an unknown style is the radio list";
    }

    TEST_F(PickerTest, ADropDownAppliesASelectionAfterTheOptionsChangedInTheSameTurn)
    {
        auto [node, menu] = make({ "red", "green" }, 1, 0);
        ASSERT_TRUE(GTK_IS_DROP_DOWN(menu));
        EXPECT_EQ(gtk_drop_down_get_selected(GTK_DROP_DOWN(menu)), 1u);
        EXPECT_EQ(read_picker_selection(menu), std::optional<std::string>("green"));

        zub::core::with_tree_update_node(node, PickerChange::set_options({ "a", "b", "c", "d" }));
        zub::core::with_tree_update_node(node, PickerChange::select(3));
        EXPECT_EQ(read_picker_selection(menu), std::optional<std::string>("green")) << "both wait for idle";
        run_pending();
        EXPECT_EQ(gtk_drop_down_get_selected(GTK_DROP_DOWN(menu)), 3u);
        EXPECT_EQ(read_picker_selection(menu), std::optional<std::string>("d"));
        EXPECT_TRUE(selections().empty());

        gtk_drop_down_set_selected(GTK_DROP_DOWN(menu), 0);
        EXPECT_EQ(selections(), (std::vector<int64_t> { 0 })) << "the user's choice";

        log->events.clear();
        zub::core::with_tree_update_node(node, PickerChange::set_options({}));
        run_pending();
        EXPECT_EQ(gtk_drop_down_get_selected(GTK_DROP_DOWN(menu)), GTK_INVALID_LIST_POSITION);
        EXPECT_FALSE(read_picker_selection(menu));
        zub::core::with_tree_update_node(node, PickerChange::set_options({ "only", "last" }));
        run_pending();
        EXPECT_EQ(read_picker_selection(menu), std::optional<std::string>("last"))
            << "after no selection the last option is taken";
        EXPECT_TRUE(selections().empty());
    }

    TEST_F(PickerTest, DeferredChangesOfARemovedPickerLeaveNothingPending)
    {
        auto [node, menu] = make({ "a" }, 0, 0);
        zub::core::with_tree_update_node(node, PickerChange::set_options({ "b", "c" }));
        zub::core::with_tree_update_node(node, PickerChange::select(1));
        zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.remove_node(node); });
        run_pending();
        auto [later, fresh] = make({ "x", "y" }, 0, 0);
        zub::core::with_tree_update_node(later, PickerChange::select(1));
        EXPECT_EQ(gtk_drop_down_get_selected(GTK_DROP_DOWN(fresh)), 1u)
            << "the finished rebuilds left no pending count behind";
        EXPECT_TRUE(selections().empty());
    }

}
}
