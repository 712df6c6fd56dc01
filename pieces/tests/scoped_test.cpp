#include <cmath>
#include <limits>

#include <zub/pieces/scope_guard.hpp>
#include <zub/pieces/split_handlers.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;

    class Scoped : public PieceTest { };

    TEST_F(Scoped, DragSourcesAndDropRunnersStopWithTheirPage)
    {
        ScopeKey page = Scope::new_child();
        ScopeKey seen;
        auto source = zub::reactive::with_scope(page, [&] {
            return guarded_drag_source<int>([&](double x, double) -> std::optional<int> {
                seen = zub::reactive::current_scope();
                return int(x);
            });
        });
        auto runner = zub::reactive::with_scope(page, [] { return guarded_runner(); });
        int drops = 0;
        EXPECT_EQ(source(7, 0), 7);
        EXPECT_EQ(seen, page);
        runner([&] { ++drops; });
        Scope::dispose(page);
        EXPECT_EQ(source(7, 0), std::nullopt);
        runner([&] { ++drops; });
        EXPECT_EQ(drops, 1);
    }

    TEST_F(Scoped, ContentInItsOwnScopeGoesWithIt)
    {
        Signal<int> made;
        ScopedContent content = build_in_child_scope(
            [&] {
                made = Signal<int>::create(3);
                return leaf_piece("zub.label");
            },
            root());
        EXPECT_TRUE(tree->contains_node(content.node));
        EXPECT_EQ(made.try_get(), 3);
        Scope::dispose(content.scope);
        EXPECT_EQ(made.try_get(), std::nullopt);
    }

    TEST_F(Scoped, InteractionFlagsStartFalse)
    {
        InteractionState state = InteractionState::create();
        EXPECT_FALSE(state.hovered.get());
        EXPECT_FALSE(state.pressed.get());
        EXPECT_FALSE(state.focused.get());
        state.pressed.set(true);
        EXPECT_TRUE(state.pressed.get());
        EXPECT_FALSE(state.hovered.get());
    }

    TEST_F(Scoped, NativeSplitReportsAreClampedAndWrittenOnlyWhenMoved)
    {
        struct Case {
            const char* name;
            double model_before;
            double report;
            double reported;
            double model_after;
            int writes;
        };
        const Case cases[] = {
            { "above one", 1.0, 1.3, 1.0, 1.0, 0 },
            { "moved", 0.5, 0.25, 0.25, 0.25, 1 },
            { "within the epsilon", 0.5, 0.5000005, 0.5000005, 0.5, 0 },
            { "below zero", 0.5, -2, 0, 0, 1 },
            { "model at NaN takes a number", NaN, 0.4, 0.4, 0.4, 1 },
        };
        for (const Case& c : cases) {
            Signal<double> model = Signal<double>::create(c.model_before);
            int writes = 0;
            Binding<double> binding { [model] { return model.get(); },
                [&, model](double v) {
                    ++writes;
                    model.set(v);
                } };
            std::optional<double> reported;
            apply_native_split_report(c.report, reported, binding);
            EXPECT_EQ(reported, c.reported) << c.name;
            EXPECT_EQ(model.get_untracked(), c.model_after) << c.name;
            EXPECT_EQ(writes, c.writes) << c.name;
        }
        Signal<double> model = Signal<double>::create(0.5);
        Binding<double> binding = Binding<double>::from_signal(model);
        std::optional<double> reported;
        apply_native_split_report(NaN, reported, binding);
        EXPECT_TRUE(std::isnan(*reported));
        EXPECT_EQ(model.get_untracked(), 0.5) << "NaN never reaches the model";
    }

    TEST(DividerDrag, FractionsStayWithinTheMinimumPanes)
    {
        struct Case {
            const char* name;
            double start, translation, extent, min_pane;
            double expected;
        };
        const Case cases[] = {
            { "tiny extent uses one unit", 0.5, 0.25, 9, 0, 0.75 },
            { "inside the bounds", 0.5, 10, 109, 30, 0.6 },
            { "held at the lower bound", 0.5, -90, 109, 30, 0.3 },
            { "held at the upper bound", 0.5, 90, 109, 30, 0.7 },
            { "minimum too large: whole range", 0.5, 90, 109, 60, 1.0 },
            { "NaN minimum: whole range", 0.5, -90, 109, NaN, 0.0 },
        };
        for (const Case& c : cases)
            EXPECT_NEAR(
                divider_drag_fraction(c.start, c.translation, c.extent, c.min_pane), c.expected, 1e-12)
                << c.name;
        EXPECT_TRUE(std::isnan(divider_drag_fraction(NaN, 1, 109, 30)));
    }

}
}
