#include <cmath>

#include "gtk_tree_fixture.hpp"
#include "private_gdk_display.hpp"
#include "private_pointer.hpp"

#include <zub/gtk/containers/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/split.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;
    using zub::core::NativeEvent;
    using zub::reactive::Signal;

    // Counts the fractions the backend reports, then hands every event on to the core.
    struct CountingSink final : CoreEventSink {
        std::shared_ptr<CoreEventSink> core = core_event_sink();
        int reports { 0 };
        void deliver(uint64_t key, NativeEvent event) override
        {
            reports += event.kind == EventKind::ValueChanged ? 1 : 0;
            core->deliver(key, std::move(event));
        }
    };

    class SplitPieceTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            owner = zub::reactive::Scope::new_root();
            zub::reactive::restore_owner(owner);
            install_event_sink(sink);
        }
        void TearDown() override
        {
            zub::reactive::Scope::dispose(owner);
            zub::reactive::restore_owner(zub::reactive::root_scope());
            GtkTreeFixture::TearDown();
        }

        zub::reactive::ScopeKey owner;
        std::shared_ptr<CountingSink> sink = std::make_shared<CountingSink>();
    };

    TEST_F(SplitPieceTest, TheUsersDividerMovesTheFractionWhichComesBackWithoutAnEcho)
    {
        Signal<double> position = Signal<double>::create(0.25);
        int writes = 0;
        zub::reactive::Effect::create_plain([&] {
            position.get();
            ++writes;
        });
        writes = 0;
        NodeId split = zub::pieces::build_piece(
            zub::pieces::boxed(
                zub::pieces::split(zub::pieces::label("Leading"), zub::pieces::label("Trailing"))
                    .position(zub::pieces::Binding<double>::from_signal(position))
                    .min_pane(20)),
            root());
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        std::shared_ptr<SplitState> state = split_state(widget_for(split));
        ASSERT_TRUE(state);
        GtkPaned* paned = GTK_PANED(state->paned.get());
        ASSERT_TRUE(run_until([&] { return state->initial_position_applied; }));
        int length = gtk_widget_get_width(GTK_WIDGET(paned));
        ASSERT_GT(length, 100);
        EXPECT_EQ(gtk_paned_get_position(paned), std::lround(0.25 * (length - 1)));
        EXPECT_EQ(sink->reports, 0) << "placing the divider from the fraction is not the user's move";

        // The user drags the divider: GtkPaned moves it and the backend reports the fraction.
        int dragged_to = length / 2 + 17;
        gtk_paned_set_position(paned, dragged_to);
        double expected = double(dragged_to) / double(length - 1);
        ASSERT_TRUE(run_until([&] { return position.get_untracked() != 0.25; }));
        run_pending();
        EXPECT_NEAR(position.get_untracked(), expected, 1e-12);
        EXPECT_EQ(writes, 1);
        EXPECT_EQ(sink->reports, 1);
        EXPECT_EQ(gtk_paned_get_position(paned), dragged_to) << "the divider stays where the user left it";

        // The application moves it back: the divider follows and reports nothing.
        position.set(0.75);
        zub::reactive::drain_effects();
        run_pending();
        EXPECT_EQ(gtk_paned_get_position(paned), std::lround(0.75 * (length - 1)));
        EXPECT_EQ(sink->reports, 1);
        EXPECT_EQ(writes, 2);
        EXPECT_EQ(position.get_untracked(), 0.75);
    }

    // A split side by side (0) or stacked (1) whose second pane holds a button against the
    // divider.
    class SplitDividerStrip : public SplitPieceTest, public ::testing::WithParamInterface<uint8_t> { };

    TEST_P(SplitDividerStrip,
        APressBesideTheDividerReachesTheButtonInTheSecondPaneAndOnlyPressesAroundTheLineDrag)
    {
        static PrivateGdkDisplay server(PrivateGdkDisplay::AtEnd::KeepOpen);
        if (!server.display())
            GTEST_SKIP() << "no Xvfb to run a private pointer on";
        const bool stacked = GetParam() != 0;
        // On the private server before anything is built: widgets shown on the shared display and
        // then moved can make GTK query the pointer on a window the private server does not know.
        PrivatePointer pointer(window, server);
        ASSERT_TRUE(pointer.shown());
        int clicks = 0;
        NodeId split = zub::pieces::build_piece(
            zub::pieces::boxed(
                zub::pieces::split(zub::pieces::label("Leading"), zub::pieces::button("Beside").action([&] {
                    ++clicks;
                })).orientation(GetParam())),
            root());
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        std::shared_ptr<SplitState> state = split_state(widget_for(split));
        ASSERT_TRUE(state);
        ASSERT_TRUE(run_until([&] { return state->initial_position_applied; }));
        GtkWidget* paned = state->paned.get();
        GtkWidget* divider = divider_of(paned);
        ASSERT_TRUE(divider);

        GtkWidget* beside = nullptr;
        for (GtkWidget* widget : widgets_of_type(state->panes[1].get(), GTK_TYPE_BUTTON))
            beside = widget;
        ASSERT_TRUE(beside);
        ASSERT_TRUE(run_until([&] { return pointer.centre_of(beside) && pointer.centre_of(divider); }));
        // The divider's line and the button's middle across it, in surface pixels.
        auto line = [&] {
            std::optional<std::pair<int, int>> at
                = pointer.surface_point(paned, stacked ? 0.0 : gtk_paned_get_position(GTK_PANED(paned)),
                    stacked ? gtk_paned_get_position(GTK_PANED(paned)) : 0.0);
            return stacked ? at->second : at->first;
        };
        auto beside_line = [&](int past) {
            std::pair<int, int> middle = *pointer.centre_of(beside);
            return stacked ? std::pair { middle.first, line() + past }
                           : std::pair { line() + past, middle.second };
        };

        for (int past : { 8, 10, 12, 14, 18 }) {
            SCOPED_TRACE(::testing::Message() << past << " px past the divider's line");
            std::pair<int, int> point = beside_line(past);
            GtkWidget* picked = pointer.picked_at(point);
            ASSERT_TRUE(picked && (picked == beside || gtk_widget_is_ancestor(picked, beside)))
                << "the point is on the button";
            // (A pointer resting on a divider of a window moved to another display makes GTK fail
            // on an X error, so a point the divider takes is not clicked.)
            ASSERT_FALSE(pointer.claims(divider, point)) << "the divider takes a press on the button";
            int before = clicks;
            ASSERT_TRUE(pointer.move_to(point));
            ASSERT_TRUE(pointer.press(1));
            ASSERT_TRUE(pointer.release(1));
            EXPECT_TRUE(run_until([&] {
                zub::reactive::drain_effects();
                return clicks == before + 1;
            })) << "clicks: "
                << clicks;
        }

        // The divider keeps its line as its box and still takes the presses around that line.
        EXPECT_EQ(stacked ? gtk_widget_get_height(divider) : gtk_widget_get_width(divider), 1);
        for (int off : { -5, 0, 5 })
            EXPECT_TRUE(pointer.claims(divider, beside_line(off))) << off << " px from the divider's line";
    }

    INSTANTIATE_TEST_SUITE_P(Orientations, SplitDividerStrip, ::testing::Values(uint8_t(0), uint8_t(1)),
        [](const ::testing::TestParamInfo<uint8_t>& info) {
            return std::string(info.param == 0 ? "SideBySide" : "Stacked");
        });

}
}
