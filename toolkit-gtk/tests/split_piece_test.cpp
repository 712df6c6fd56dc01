#include <cmath>

#include "gtk_tree_fixture.hpp"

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

}
}
