#include <cmath>

#include <zub/core/environment/ambient.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>

#include "test_support.hpp"

namespace zub::core::testing {
namespace {

    using C = WindowSizeClass;

    // Counts the placements of the node it lays out, so a test can see whether a layout flush ran.
    class PlacementCounter final : public Layout {
    public:
        int places { 0 };
        Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override
        {
            return { 10, 10 };
        }
        void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override { ++places; }
    };

    class AmbientTest : public TreeTest {
    protected:
        void SetUp() override
        {
            TreeTest::SetUp();
            window = tree->root();
            forget_window_ambient(window);
            counter = std::make_shared<PlacementCounter>();
            NewNode spec;
            spec.kind = "zub.layout";
            spec.layout = counter;
            tree->append_child(window, tree->create_node(std::move(spec)));
            tree->flush_layout();
            counter->places = 0;
        }
        void TearDown() override
        {
            clear_forced_size_classes();
            forget_window_ambient(window);
            TreeTest::TearDown();
        }
        // Whether a layout flush ran since the last call: a pending layout is requested first, so only
        // a flush clears it.
        bool flushed()
        {
            bool ran = counter->places > 0;
            counter->places = 0;
            tree->request_layout();
            return ran;
        }
        void measure(double width, double height)
        {
            SizeClasses classes = size_classes_for_size(width, height);
            ambient_size_class(window, classes.width, classes.height);
        }

        NodeId window;
        std::shared_ptr<PlacementCounter> counter;
    };

    TEST(SizeClassTable, Thresholds)
    {
        struct Case {
            double width, height;
            C w, h;
        } cases[] = {
            { 599.9, 479.9, C::Compact, C::Compact },
            { 600, 480, C::Medium, C::Medium },
            { 839.9, 899.9, C::Medium, C::Medium },
            { 840, 900, C::Expanded, C::Expanded },
            { 1199.9, 2000, C::Expanded, C::Expanded },
            { 1200, 0, C::Large, C::Compact },
            { 1599.9, -5, C::Large, C::Compact },
            { 1600, 900, C::ExtraLarge, C::Expanded },
            { 1e9, 1e9, C::ExtraLarge, C::Expanded },
            { NAN, NAN, C::Compact, C::Compact },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
            SizeClasses classes = size_classes_for_size(c.width, c.height);
            EXPECT_EQ(classes.width, c.w);
            EXPECT_EQ(classes.height, c.h);
        }
    }

    TEST_F(AmbientTest, MeasurementsReachEffectiveOnlyWhenTheyCrossAThreshold)
    {
        flushed();
        EXPECT_FALSE(ambient_value()) << "not measured yet";
        measure(800, 600);
        EXPECT_EQ(ambient_value(), (SizeClasses { C::Medium, C::Medium }));
        EXPECT_TRUE(flushed());
        measure(830, 600);
        EXPECT_FALSE(flushed()) << "still medium: no flush";
        measure(900, 600);
        EXPECT_EQ(peek_size_classes(window), (SizeClasses { C::Expanded, C::Medium }));
        EXPECT_TRUE(flushed());
    }

    TEST_F(AmbientTest, ForcingHoldsUntilCleared)
    {
        measure(800, 600);
        flushed();
        force_size_classes(C::Compact, C::Compact);
        EXPECT_EQ(ambient_value(), (SizeClasses { C::Compact, C::Compact }));
        EXPECT_TRUE(flushed());
        measure(2000, 1000);
        EXPECT_EQ(ambient_value(), (SizeClasses { C::Compact, C::Compact }))
            << "measurements do not reach it";
        EXPECT_FALSE(flushed());
        clear_forced_size_classes();
        EXPECT_EQ(ambient_value(), (SizeClasses { C::ExtraLarge, C::Expanded }));
        EXPECT_TRUE(flushed());
        clear_forced_size_classes();
        EXPECT_FALSE(flushed()) << "already the measured classes";
    }

    TEST_F(AmbientTest, ClearingBeforeAnyMeasurementLeavesEffectiveAsItWas)
    {
        flushed();
        force_size_classes(C::Large, C::Expanded);
        clear_forced_size_classes();
        EXPECT_EQ(ambient_value(), (SizeClasses { C::Large, C::Expanded }));
        measure(100, 100);
        EXPECT_EQ(ambient_value(), (SizeClasses { C::Compact, C::Compact })) << "forcing really ended";
    }

    TEST_F(AmbientTest, TrackedReadsSubscribeAndPeeksDoNot)
    {
        measure(800, 600);
        int tracked_runs = 0;
        int peek_runs = 0;
        zub::reactive::Effect::create_in_phase(
            [&] {
                ambient_value();
                ++tracked_runs;
            },
            1);
        zub::reactive::Effect::create_in_phase(
            [&] {
                peek_size_classes(window);
                ++peek_runs;
            },
            1);
        measure(1300, 600);
        zub::reactive::drain_effects();
        EXPECT_EQ(tracked_runs, 2);
        EXPECT_EQ(peek_runs, 1);
        measure(1310, 600);
        zub::reactive::drain_effects();
        EXPECT_EQ(tracked_runs, 2) << "same class: effective untouched";
    }

    TEST_F(AmbientTest, CurrentWindowAndForgetting)
    {
        NodeId other { 77, 1 };
        ambient_size_class(other, C::Large, C::Medium);
        measure(100, 100);
        std::optional<SizeClasses> inside;
        with_current_window(other, [&] { inside = ambient_value(); });
        EXPECT_EQ(inside, (SizeClasses { C::Large, C::Medium }));
        EXPECT_EQ(ambient_value(), (SizeClasses { C::Compact, C::Compact })) << "main window outside";
        forget_window_ambient(other);
        EXPECT_FALSE(ambient_value_for(other)) << "a fresh record";
    }

    TEST_F(AmbientTest, ASurfaceOverAWindowReadsAndFollowsThatWindowsClassesUntilForgotten)
    {
        NodeId cover { 91, 1 };
        NodeId inner { 92, 1 };
        NodeId other { 93, 1 };
        ambient_size_class(other, C::Large, C::Large);
        share_window_ambient(cover, window);
        share_window_ambient(inner, cover);
        EXPECT_FALSE(ambient_value_for(cover)) << "the window is not measured yet";
        measure(800, 600);
        std::optional<SizeClasses> seen;
        int runs = 0;
        zub::reactive::Effect::create_in_phase(
            [&] {
                with_current_window(cover, [&] { seen = ambient_value(); });
                ++runs;
            },
            1);
        EXPECT_EQ(seen, (SizeClasses { C::Medium, C::Medium }));
        EXPECT_EQ(ambient_value_for(inner), seen) << "a cover in a cover reads the window too";
        measure(100, 100);
        zub::reactive::drain_effects();
        EXPECT_EQ(runs, 2) << "the surface's read follows the window";
        EXPECT_EQ(seen, (SizeClasses { C::Compact, C::Compact }));
        share_window_ambient(cover, other);
        EXPECT_EQ(peek_size_classes(cover), (SizeClasses { C::Large, C::Large })) << "shared anew";
        forget_window_ambient(cover);
        EXPECT_FALSE(peek_size_classes(cover)) << "a record of its own again";
        EXPECT_EQ(peek_size_classes(window), (SizeClasses { C::Compact, C::Compact }))
            << "the window keeps its own";
        forget_window_ambient(inner);
        forget_window_ambient(other);
    }

    TEST(AmbientWithoutTree, ReadsNone)
    {
        install_tree(nullptr);
        EXPECT_FALSE(ambient_value());
    }

}
}
