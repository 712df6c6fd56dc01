#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"

#include <algorithm>
#include <cmath>

#include <zub/spec/node_updates.hpp>

#include "controls/leaf_controls.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;

    TEST(SliderStep, GivenOrAThousandthOfTheRangeNeverBelowAFloor)
    {
        struct Case {
            const char* name;
            std::optional<double> step;
            double min, max, expected;
        };
        const Case cases[] = {
            { "no step on 0..1", std::nullopt, 0, 1, 0.001 },
            { "no step on 0..100", std::nullopt, 0, 100, 0.1 },
            { "a given step", 0.25, 0, 1, 0.25 },
            { "a step of 0 is raised", 0.0, 0, 1, 1e-9 },
            { "a negative step is raised", -1.0, 0, 1, 1e-9 },
            { "an empty range", std::nullopt, 3, 3, 1e-9 },
            { "a NaN step counts as none", std::nan(""), 0, 10, 0.01 },
        };
        for (const Case& c : cases)
            EXPECT_DOUBLE_EQ(slider_step(c.step, c.min, c.max), c.expected) << c.name;
    }

    class LeafControlTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            log = record_events();
        }
        template <class P> std::pair<NodeId, GtkWidget*> make(std::string_view kind, P props)
        {
            NodeId node = append(*zub::core::current_root(), kind, std::move(props));
            return { node, widget_for(node) };
        }
        template <class U> void update(NodeId node, U change)
        {
            zub::core::with_tree_update_node(node, std::move(change));
        }
        template <class T> GtkEventController* controller(GtkWidget* widget, GType type)
        {
            return last_controller_on(widget, type, GTK_PHASE_CAPTURE);
        }
        std::shared_ptr<EventLog> log;
    };

    TEST_F(LeafControlTest, ASliderReportsTheUsersMovesButNotTheCoresAndCommitsOnRelease)
    {
        auto [node, slider] = make("zub.slider", zub::spec::SliderProps { 0.5, 0.0, 1.0 });
        ASSERT_TRUE(GTK_IS_SCALE(slider));
        EXPECT_FALSE(gtk_scale_get_draw_value(GTK_SCALE(slider)));
        GtkAdjustment* range = gtk_range_get_adjustment(GTK_RANGE(slider));
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_step_increment(range), 0.001);
        EXPECT_TRUE(log->events.empty()) << "creation reports nothing";

        update(node, zub::spec::SliderUpdate::with_value(0.5005));
        EXPECT_DOUBLE_EQ(gtk_range_get_value(GTK_RANGE(slider)), 0.5)
            << "a change within 0.001 is left alone";
        update(node, zub::spec::SliderUpdate::with_value(0.502));
        EXPECT_DOUBLE_EQ(gtk_range_get_value(GTK_RANGE(slider)), 0.502);
        EXPECT_TRUE(log->events.empty()) << "the core's own value does not come back";

        gtk_range_set_value(GTK_RANGE(slider), 0.75); // as a drag does
        GtkEventController* release = controller<void>(slider, GTK_TYPE_GESTURE_CLICK);
        GtkEventController* keys = controller<void>(slider, GTK_TYPE_EVENT_CONTROLLER_KEY);
        ASSERT_TRUE(release && keys);
        g_signal_emit_by_name(release, "released", 1, 0.0, 0.0);
        g_signal_emit_by_name(keys, "key-released", guint(GDK_KEY_Right), guint(0), GdkModifierType(0));
        ASSERT_EQ(log->kinds(),
            (std::vector<EventKind> {
                EventKind::ValueChanged, EventKind::ValueCommitted, EventKind::ValueCommitted }));
        EXPECT_EQ(log->events[0].first, node.key());
        EXPECT_EQ(log->events[1].second.as<zub::core::payload::Real>()->value, 0.75);

        update(node, zub::spec::SliderUpdate::enabled(false));
        EXPECT_FALSE(gtk_widget_get_sensitive(slider));
    }

    TEST_F(LeafControlTest, ASliderWithAnUnorderedOrBrokenRangeIsStillMade)
    {
        struct Case {
            const char* name;
            zub::spec::SliderProps props;
            double lower, upper, value;
        };
        const Case cases[] = {
            { "max below min", { 3.0, 5.0, 1.0 }, 5, 5, 5 },
            { "NaN bounds", { 0.2, std::nan(""), std::nan("") }, 0, 0, 0 },
            { "NaN value", { std::nan(""), 1.0, 2.0 }, 1, 2, 1 },
        };
        for (const Case& c : cases) {
            auto [node, slider] = make("zub.slider", c.props);
            ASSERT_TRUE(GTK_IS_SCALE(slider)) << c.name;
            GtkAdjustment* range = gtk_range_get_adjustment(GTK_RANGE(slider));
            EXPECT_EQ(gtk_adjustment_get_lower(range), c.lower) << c.name;
            EXPECT_EQ(gtk_adjustment_get_upper(range), c.upper) << c.name;
            EXPECT_EQ(gtk_range_get_value(GTK_RANGE(slider)), c.value) << c.name;
        }
    }

    // The mark widgets GTK keeps for a scale, by the side of the track they sit on: each side is a
    // "marks" node (class "top" or "bottom") whose "mark" children are the marks in value order.
    std::vector<GtkWidget*> scale_marks(GtkWidget* scale, const char* side)
    {
        std::vector<GtkWidget*> marks;
        std::vector<GtkWidget*> pending { scale };
        while (!pending.empty()) {
            GtkWidget* widget = pending.back();
            pending.pop_back();
            for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
                 child = gtk_widget_get_next_sibling(child)) {
                if (std::string_view(gtk_widget_get_css_name(child)) == "marks"
                    && gtk_widget_has_css_class(child, side)) {
                    for (GtkWidget* mark = gtk_widget_get_first_child(child); mark;
                         mark = gtk_widget_get_next_sibling(mark))
                        if (std::string_view(gtk_widget_get_css_name(mark)) == "mark")
                            marks.push_back(mark);
                } else {
                    pending.push_back(child);
                }
            }
        }
        return marks;
    }

    TEST_F(LeafControlTest, SliderMarksAreSpreadFromTheLowerToTheUpperBoundOnTheChosenSide)
    {
        NodeId node = zub::core::append_new_text_node(
            root(), "zub.slider", PropsValue::make(zub::spec::SliderProps { 30, 0, 100 }));
        GtkWidget* slider = widget_for(node);
        ASSERT_TRUE(GTK_IS_SCALE(slider));
        gtk_widget_set_size_request(slider, 300, -1); // room to tell the marks apart
        zub::core::with_tree_request_layout();
        run_pending();
        double plain_height = zub::core::with_tree_call(&zub::core::NativeTree::frame, node)->height;

        struct Case {
            const char* name;
            uint32_t count;
            uint8_t placement;
            size_t above, below;
        };
        const Case cases[] = {
            { "eleven above", 11, 1, 11, 0 },
            { "three below", 3, 0, 0, 3 },
            { "both sides", 5, 2, 5, 5 },
            { "one mark", 1, 0, 0, 1 },
            { "none clears them", 0, 0, 0, 0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            zub::core::slider_marks(node, c.count, c.placement);
            zub::core::with_tree_request_layout();
            std::vector<GtkWidget*> above, below;
            // The marks are placed at the scale's next allocation.
            run_until([&] {
                above = scale_marks(slider, "top");
                below = scale_marks(slider, "bottom");
                std::vector<GtkWidget*> all = above;
                all.insert(all.end(), below.begin(), below.end());
                return std::all_of(all.begin(), all.end(), [](GtkWidget* mark) {
                    return gtk_widget_get_mapped(mark) && gtk_widget_get_width(mark) > 0;
                });
            });
            EXPECT_EQ(above.size(), c.above);
            EXPECT_EQ(below.size(), c.below);
            double height = zub::core::with_tree_call(&zub::core::NativeTree::frame, node)->height;
            if (c.count == 0)
                EXPECT_EQ(height, plain_height) << "the core laid the slider out again without marks";
            else
                EXPECT_GT(height, plain_height) << "the core laid the slider out again with its marks";
            // Evenly spaced from the track's start to its end: equal gaps between neighbours.
            std::vector<GtkWidget*>& marks = above.empty() ? below : above;
            if (marks.size() >= 3) {
                std::vector<double> x;
                for (GtkWidget* mark : marks) {
                    graphene_rect_t bounds;
                    ASSERT_TRUE(gtk_widget_compute_bounds(mark, slider, &bounds));
                    x.push_back(bounds.origin.x + bounds.size.width / 2);
                }
                double gap = (x.back() - x.front()) / double(x.size() - 1);
                EXPECT_GT(gap, 0.0);
                for (size_t i = 1; i < x.size(); ++i)
                    EXPECT_NEAR(x[i] - x[i - 1], gap, 1.5) << "gap " << i;
            }
        }

        // A widget that is no slider keeps its children and its size.
        auto [toggle_node, toggle] = make("zub.toggle", zub::spec::ToggleProps {});
        zub::core::slider_marks(toggle_node, 4, 2);
        EXPECT_TRUE(scale_marks(toggle, "top").empty());
        EXPECT_TRUE(scale_marks(toggle, "bottom").empty());
    }

    TEST_F(LeafControlTest, AToggleReportsTheUsersFlipsButNotTheCoresStates)
    {
        auto [node, toggle] = make("zub.toggle", zub::spec::ToggleProps { true, true });
        ASSERT_TRUE(GTK_IS_SWITCH(toggle));
        EXPECT_TRUE(gtk_switch_get_active(GTK_SWITCH(toggle)));
        update(node, zub::spec::ToggleUpdate { zub::spec::ToggleUpdate::Tag::On, true });
        EXPECT_TRUE(log->events.empty()) << "the same state reports nothing";
        update(node, zub::spec::ToggleUpdate { zub::spec::ToggleUpdate::Tag::On, false });
        EXPECT_FALSE(gtk_switch_get_active(GTK_SWITCH(toggle)));
        EXPECT_TRUE(log->events.empty()) << "the core's own state does not come back";
        update(node, zub::spec::ToggleUpdate { zub::spec::ToggleUpdate::Tag::Enabled, false });
        EXPECT_FALSE(gtk_widget_get_sensitive(toggle));
        gtk_switch_set_active(GTK_SWITCH(toggle), TRUE); // the user's flip, at the end of its animation
        ASSERT_EQ(log->events.size(), 1u);
        EXPECT_EQ(log->events[0].second, zub::core::NativeEvent::toggled(true));
        update(node, zub::spec::ToggleUpdate { zub::spec::ToggleUpdate::Tag::On, false });
        gtk_switch_set_active(GTK_SWITCH(toggle), TRUE); // and the user's flip after the core's
        ASSERT_EQ(log->events.size(), 2u);
        EXPECT_EQ(log->events[1].second, zub::core::NativeEvent::toggled(true));
    }

    TEST_F(LeafControlTest, ATextFieldTakesTheCoresTextQuietlyAndReportsTheUsers)
    {
        zub::spec::TextFieldProps props { "abcd" };
        props.placeholder = "Name";
        auto [node, field] = make("zub.text_field", props);
        ASSERT_TRUE(GTK_IS_ENTRY(field));
        EXPECT_STREQ(gtk_entry_get_placeholder_text(GTK_ENTRY(field)), "Name");
        gtk_editable_set_position(GTK_EDITABLE(field), 2);

        update(node, zub::spec::TextFieldUpdate::with_text("abcd"));
        EXPECT_EQ(gtk_editable_get_position(GTK_EDITABLE(field)), 2) << "the same text leaves the cursor";
        update(node, zub::spec::TextFieldUpdate::with_text("typed elsewhere", true));
        EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(field)), "abcd") << "an echo is already shown";
        update(node, zub::spec::TextFieldUpdate::with_text("wxyz"));
        EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(field)), "wxyz");
        EXPECT_TRUE(log->events.empty());

        update(node, zub::spec::TextFieldUpdate::selection(10, 2));
        int start = -1, end = -1;
        gtk_editable_get_selection_bounds(GTK_EDITABLE(field), &start, &end);
        EXPECT_EQ(start, 2);
        EXPECT_EQ(end, 4);

        int at = 4;
        gtk_editable_insert_text(GTK_EDITABLE(field), "!", 1, &at); // as typing does
        g_signal_emit_by_name(field, "activate");
        ASSERT_EQ(log->kinds(), (std::vector<EventKind> { EventKind::TextChanged, EventKind::Submitted }));
        EXPECT_EQ(log->events[0].second, zub::core::NativeEvent::text_changed("wxyz!"));

        update(node, zub::spec::TextFieldUpdate::with_placeholder(std::nullopt));
        const char* cleared = gtk_entry_get_placeholder_text(GTK_ENTRY(field));
        EXPECT_TRUE(!cleared || !*cleared) << "no placeholder shown";
        update(node, zub::spec::TextFieldUpdate::enabled(false));
        EXPECT_FALSE(gtk_widget_get_sensitive(field));
    }

    TEST_F(LeafControlTest, DividersAndProgressIndicators)
    {
        auto [vertical_node, vertical] = make("zub.divider", zub::spec::DividerProps { 1 });
        ASSERT_TRUE(GTK_IS_SEPARATOR(vertical));
        EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(vertical)), GTK_ORIENTATION_VERTICAL);
        EXPECT_FALSE(gtk_widget_get_can_target(vertical));
        update(vertical_node, zub::spec::DividerProps { 0 });
        EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(vertical)), GTK_ORIENTATION_HORIZONTAL);
        update(vertical_node, zub::spec::DividerProps { 1 });
        EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(vertical)), GTK_ORIENTATION_VERTICAL);
        {
            zub::testing::StderrCapture capture;
            auto [foreign_node, foreign] = make("zub.divider", zub::spec::ToggleProps {});
            ASSERT_TRUE(GTK_IS_SEPARATOR(foreign)) << "a foreign record still makes a separator";
            EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(foreign)), GTK_ORIENTATION_HORIZONTAL);
        }

        auto [bar_node, bar] = make("zub.progress", zub::spec::ProgressProps { 0.4 });
        ASSERT_TRUE(GTK_IS_PROGRESS_BAR(bar));
        EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar)), 0.4);
        update(bar_node, zub::spec::ProgressUpdate::with_fraction(0.40005));
        EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar)), 0.4) << "within 0.0001";
        update(bar_node, zub::spec::ProgressUpdate::with_fraction(0.6));
        EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar)), 0.6);

        zub::spec::ProgressProps busy;
        busy.large = true;
        auto [spinner_node, spinner] = make("zub.progress", busy);
        ASSERT_TRUE(GTK_IS_SPINNER(spinner));
        int width = 0, height = 0;
        gtk_widget_get_size_request(spinner, &width, &height);
        EXPECT_EQ(width, 48);
        EXPECT_EQ(height, 48);
        EXPECT_TRUE(gtk_spinner_get_spinning(GTK_SPINNER(spinner)));
        update(spinner_node, zub::spec::ProgressUpdate::with_spinning(false));
        EXPECT_FALSE(gtk_spinner_get_spinning(GTK_SPINNER(spinner)));
        update(spinner_node, zub::spec::ProgressUpdate::with_fraction(0.5)); // not a bar: ignored
        EXPECT_FALSE(gtk_spinner_get_spinning(GTK_SPINNER(spinner)));
    }

}
}
