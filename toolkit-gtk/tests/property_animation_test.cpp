#include <cmath>
#include <memory>
#include <vector>

#include "gtk_tree_fixture.hpp"

#include <zub/core/motion/motion.hpp>
#include <zub/gtk/drawing/widget_surface.hpp>
#include <zub/gtk/toolkit/property_animation.hpp>
#include <zub/gtk/toolkit/toolkit_state.hpp>

#include "containers/child_transform.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::Animation;

    Animation linear(uint32_t duration_ms, uint32_t delay_ms = 0)
    {
        return Animation { 0, 0, 0, duration_ms, delay_ms, 0 };
    }

    // Frame times in these tests start here; the frame clock's own are far later, so a frame of the
    // real clock that slips in afterwards finds every animation finished.
    constexpr int64_t T0 = 1'000'000;
    // GTK keeps a widget's opacity in steps of 1/255.
    constexpr double OPACITY_STEP = 1.0 / 255.0;
    int64_t at_ms(int64_t ms) { return T0 + ms * 1000; }

    class PropertyAnimationTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            // A plain child of the window's fixed container, placed by nothing but these tests.
            widget = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
            gtk_widget_set_size_request(widget, 80, 40);
            gtk_fixed_put(GTK_FIXED(content), widget, 0, 0);
            ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(widget); }));
        }
        double opacity() { return gtk_widget_get_opacity(widget); }
        std::pair<float, float> position()
        {
            return toolkit_state().fixed_positions.get(widget_key(widget)).value();
        }
        GtkWidget* widget { nullptr };
    };

    TEST_F(PropertyAnimationTest, OpacityFollowsTheCurveFrameByFrame)
    {
        struct Sample {
            int64_t ms;
            double opacity;
            bool more;
        };
        struct Case {
            const char* name;
            Animation animation;
            double from, to;
            std::vector<Sample> frames;
        };
        const Case cases[] = {
            { "linear 200 ms", linear(200), 1.0, 0.0,
                { { 0, 1.0, true }, { 50, 0.75, true }, { 100, 0.5, true }, { 200, 0.0, false } } },
            { "a delay holds the start", linear(200, 300), 1.0, 0.0,
                { { 0, 1.0, true }, { 299, 1.0, true }, { 400, 0.5, true }, { 500, 0.0, false } } },
            { "ease in", Animation { 1, 0, 0, 100, 0, 0 }, 0.0, 1.0,
                { { 0, 0.0, true }, { 50, 0.25, true }, { 100, 1.0, false } } },
            { "a delay without a duration jumps once it has passed", linear(0, 100), 0.2, 0.8,
                { { 0, 0.2, true }, { 99, 0.2, true }, { 100, 0.8, false } } },
            { "frames late past the end land on the target", linear(250), 0.0, 1.0,
                { { 0, 0.0, true }, { 900, 1.0, false } } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            gtk_widget_set_opacity(widget, c.from);
            set_opacity_animated(widget, c.animation, c.to);
            EXPECT_EQ(opacity(), c.from) << "nothing moves before the next frame";
            for (const Sample& frame : c.frames) {
                EXPECT_EQ(advance_property_animation(widget, at_ms(frame.ms)), frame.more) << frame.ms;
                EXPECT_NEAR(opacity(), frame.opacity, OPACITY_STEP) << frame.ms;
                EXPECT_NEAR(property_animation(widget)->opacity.current, frame.opacity, 1e-9) << frame.ms;
            }
            EXPECT_EQ(opacity(), c.to) << "exactly the target";
            EXPECT_FALSE(property_animation(widget)->ticking);
        }
    }

    TEST_F(PropertyAnimationTest, ANewTargetMidFlightStartsFromTheValueShown)
    {
        set_opacity_animated(widget, linear(200), 0.0);
        advance_property_animation(widget, at_ms(0));
        advance_property_animation(widget, at_ms(100));
        ASSERT_NEAR(opacity(), 0.5, OPACITY_STEP);
        set_opacity_animated(widget, linear(200), 1.0);
        EXPECT_NEAR(property_animation(widget)->opacity.from, 0.5, 1e-9) << "not from 1, nor from 0";
        advance_property_animation(widget, at_ms(100));
        EXPECT_NEAR(opacity(), 0.5, OPACITY_STEP);
        advance_property_animation(widget, at_ms(200));
        EXPECT_NEAR(opacity(), 0.75, OPACITY_STEP);
        EXPECT_FALSE(advance_property_animation(widget, at_ms(300)));
        EXPECT_EQ(opacity(), 1.0);
    }

    TEST_F(PropertyAnimationTest, ImmediateChangesJumpAndStopTheirChannel)
    {
        set_opacity_animated(widget, linear(200), 0.0);
        advance_property_animation(widget, at_ms(0));
        set_opacity_animated(widget, std::nullopt, 0.3);
        EXPECT_NEAR(opacity(), 0.3, OPACITY_STEP) << "no animation: at once";
        EXPECT_FALSE(property_animation(widget)->opacity.running()) << "and the running one stops";
        set_opacity_animated(widget, linear(0), 0.6);
        EXPECT_NEAR(opacity(), 0.6, OPACITY_STEP) << "neither a duration nor a delay: at once";
        set_opacity_animated(widget, linear(200), std::nan(""));
        advance_property_animation(widget, at_ms(0));
        EXPECT_FALSE(advance_property_animation(widget, at_ms(200)));
        EXPECT_EQ(opacity(), 1.0) << "NaN is full opacity";

        // A widget that is not on screen takes every change at once.
        GtkWidget* loose = gtk_label_new("x");
        g_object_ref_sink(loose);
        set_opacity_animated(loose, linear(200), 0.4);
        EXPECT_NEAR(gtk_widget_get_opacity(loose), 0.4, OPACITY_STEP);
        EXPECT_FALSE(property_animation(loose));
        g_object_unref(loose);
    }

    TEST_F(PropertyAnimationTest, TransformAndOpacityShareOneTickThatStopsWithTheLonger)
    {
        zub::spec::Transform target;
        target.translate_x = 100;
        target.scale_x = target.scale_y = 2;
        target.rotation = 90;
        target.anchor_x = 0; // the anchor is the new transform's from the first frame
        set_opacity_animated(widget, linear(100), 0.0);
        set_transform_animated(widget, target, linear(200), 80, 40);
        EXPECT_TRUE(property_animation(widget)->ticking);
        EXPECT_TRUE(advance_property_animation(widget, at_ms(0)));
        EXPECT_TRUE(advance_property_animation(widget, at_ms(100)));
        EXPECT_EQ(opacity(), 0.0) << "the shorter one has ended";
        std::optional<zub::spec::Transform> half = recorded_child_transform(widget);
        ASSERT_TRUE(half);
        EXPECT_NEAR(half->translate_x, 50, 1e-9);
        EXPECT_NEAR(half->scale_x, 1.5, 1e-9);
        EXPECT_NEAR(half->rotation, 45, 1e-9);
        EXPECT_EQ(half->anchor_x, 0.0);
        EXPECT_EQ(property_animation(widget)->presented_transform, *half);
        EXPECT_FALSE(advance_property_animation(widget, at_ms(200)));
        EXPECT_EQ(recorded_child_transform(widget), target);
        EXPECT_FALSE(property_animation(widget)->ticking);
    }

    TEST_F(PropertyAnimationTest, AFrameMovesFromWhereTheWidgetStands)
    {
        set_frame_animated(widget, { 10, 20, 80, 40 }, linear(200));
        EXPECT_EQ(position(), std::make_pair(10.0f, 20.0f)) << "the first placement is immediate";
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(widget); }));
        set_frame_animated(widget, { 110, 20, 120, 40 }, linear(200));
        EXPECT_EQ(position(), std::make_pair(10.0f, 20.0f));
        advance_property_animation(widget, at_ms(0));
        advance_property_animation(widget, at_ms(100));
        EXPECT_EQ(position(), std::make_pair(60.0f, 20.0f));
        int width = 0;
        gtk_widget_get_size_request(widget, &width, nullptr);
        EXPECT_EQ(width, 100);
        // The layout committing the same frame again leaves the course alone.
        set_frame_animated(widget, { 110, 20, 120, 40 }, linear(200));
        advance_property_animation(widget, at_ms(150));
        EXPECT_EQ(position(), std::make_pair(85.0f, 20.0f));
        EXPECT_FALSE(advance_property_animation(widget, at_ms(200)));
        EXPECT_EQ(position(), std::make_pair(110.0f, 20.0f));
        // A change of less than a quarter point is no move.
        set_frame_animated(widget, { 110.2, 20.1, 120, 40 }, linear(200));
        EXPECT_FALSE(property_animation(widget)->frame.running());
    }

    TEST_F(PropertyAnimationTest, ABackgroundMovesBetweenColoursAndEndsOnTheFillAskedFor)
    {
        using zub::spec::Color;
        using zub::spec::Paint;
        using zub::spec::Rgba;
        auto shown = [&] { return applied_surface(widget)->style.fill; };
        auto surfaced = [&](Paint fill) {
            zub::spec::DecorationProps style;
            style.fill = fill;
            style.corner_radius = 6;
            apply_surface(widget, style, 80, 40);
        };
        const Paint red = Paint::solid(Color::rgba(1, 0, 0, 1));
        const Paint blue = Paint::solid(Color::rgba(0, 0, 1, 1));

        surfaced(red);
        set_background_animated(widget, blue, linear(200));
        EXPECT_EQ(shown(), red) << "nothing moves before the next frame";
        advance_property_animation(widget, at_ms(0));
        advance_property_animation(widget, at_ms(100));
        ASSERT_TRUE(shown());
        EXPECT_EQ(shown()->tag, Paint::Tag::Rgba) << "a literal colour in flight";
        EXPECT_EQ(zub::spec::resolve_color(shown()->color), (Rgba { 0.5, 0, 0.5, 1 }));
        EXPECT_EQ(applied_surface(widget)->style.corner_radius, 6.0) << "the rest of the style stays";
        EXPECT_FALSE(advance_property_animation(widget, at_ms(200)));
        EXPECT_EQ(shown(), blue);

        // A theme colour: literal colours on the way, the theme colour itself at the end.
        const Paint accent = Paint::solid(Color::role(zub::core::ColorRole::Accent));
        set_background_animated(widget, accent, linear(100));
        advance_property_animation(widget, at_ms(300));
        advance_property_animation(widget, at_ms(350));
        EXPECT_EQ(shown()->tag, Paint::Tag::Rgba);
        EXPECT_FALSE(advance_property_animation(widget, at_ms(400)));
        EXPECT_EQ(shown(), accent) << "so it follows the theme from now on";

        struct Immediate {
            const char* name;
            Paint from, to;
        };
        const Immediate immediate[] = {
            { "to a gradient", red,
                Paint::linear(
                    { { 0, Color::rgba(1, 1, 1, 1) }, { 1, Color::rgba(0, 0, 0, 1) } }, 0, 0, 1, 1) },
            { "from a gradient",
                Paint::linear({ { 0, Color::rgba(1, 1, 1, 1) }, { 1, Color::rgba(0, 0, 0, 1) } }, 0, 0, 1, 1),
                red },
            { "to the same colour", red, Paint::solid(Color::rgba(1, 0, 0, 1)) },
        };
        for (const Immediate& c : immediate) {
            surfaced(c.from);
            set_background_animated(widget, c.to, linear(200));
            EXPECT_EQ(shown(), c.to) << c.name;
            EXPECT_FALSE(property_animation(widget)->background.running()) << c.name;
        }

        // A whole new style keeps the fill shown and moves it to the new one.
        surfaced(red);
        zub::spec::DecorationProps restyled;
        restyled.fill = blue;
        restyled.corner_radius = 12;
        apply_decoration_update(widget, zub::spec::DecorationUpdate { restyled }, linear(200));
        EXPECT_EQ(shown(), red);
        EXPECT_EQ(applied_surface(widget)->style.corner_radius, 12.0);
        advance_property_animation(widget, at_ms(500));
        EXPECT_FALSE(advance_property_animation(widget, at_ms(700)));
        EXPECT_EQ(shown(), blue);
    }

    TEST_F(PropertyAnimationTest, ADecorationContainersFillChangesThroughTheTree)
    {
        zub::spec::DecorationProps style;
        style.fill = zub::spec::Paint::solid(zub::spec::Color::rgba(0, 1, 0, 1));
        NodeId node = append(root(), "zub.container", style);
        GtkWidget* view = widget_for(node);
        ASSERT_TRUE(applied_surface(view)) << "the container shows its decoration from the start";
        EXPECT_EQ(applied_surface(view)->style.fill, style.fill);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(view); }));
        const zub::spec::Paint white = zub::spec::Paint::solid(zub::spec::Color::rgba(1, 1, 1, 1));
        zub::core::with_animation(linear(150),
            [&] { zub::core::with_tree_update_node(node, zub::spec::DecorationUpdate { white }); });
        ASSERT_TRUE(property_animation(view));
        EXPECT_TRUE(property_animation(view)->background.running());
        ASSERT_TRUE(run_until([&] { return !property_animation(view)->ticking; }, std::chrono::seconds(20)));
        EXPECT_EQ(applied_surface(view)->style.fill, white);

        // Outside an animation the fill changes at once.
        zub::core::with_tree_update_node(node, zub::spec::DecorationUpdate { *style.fill });
        EXPECT_EQ(applied_surface(view)->style.fill, style.fill);
        EXPECT_FALSE(property_animation(view)->background.running());
    }

    // On the real frame clock, through the tree's operations inside an animation.
    TEST_F(PropertyAnimationTest, TheTreesChangesMoveOnTheFrameClockAndLandOnTheTarget)
    {
        struct Frame {
            int64_t time;
            double opacity;
            double translate_x;
        };
        auto frames = std::make_shared<std::vector<Frame>>();
        struct Sampler {
            GtkWidget* widget;
            std::vector<Frame>* frames;
        };
        // After the frame's update phase: what that frame shows, at that frame's time.
        auto sample = [](GdkFrameClock* clock, gpointer data) {
            auto* sampler = static_cast<Sampler*>(data);
            std::optional<zub::spec::Transform> t = recorded_child_transform(sampler->widget);
            sampler->frames->push_back({ gdk_frame_clock_get_frame_time(clock),
                property_animation(sampler->widget)->opacity.current, t ? t->translate_x : 0.0 });
        };
        NodeId node = append(root(), "zub.container", zub::spec::ContainerProps {});
        GtkWidget* view = widget_for(node);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(view); }));
        auto target = std::make_shared<zub::spec::Transform>();
        target->translate_x = 100;
        zub::core::with_animation(linear(250), [&] {
            zub::core::with_tree([&](zub::core::NativeTree& tree) {
                tree.set_opacity(node, 0.0);
                tree.set_transform(node, target);
            });
        });
        GdkFrameClock* clock = gtk_widget_get_frame_clock(view);
        ASSERT_TRUE(clock);
        Sampler sampler { view, frames.get() };
        gulong id = g_signal_connect(clock, "after-paint", G_CALLBACK(+sample), &sampler);
        ASSERT_TRUE(run_until([&] { return !property_animation(view)->ticking; }, std::chrono::seconds(20)));
        g_signal_handler_disconnect(clock, id);

        ASSERT_FALSE(frames->empty());
        EXPECT_EQ(frames->back().opacity, 0.0) << "exactly the target";
        EXPECT_EQ(gtk_widget_get_opacity(view), 0.0);
        EXPECT_EQ(frames->back().translate_x, 100.0);
        EXPECT_EQ(recorded_child_transform(view), *target);
        // Every frame shows the curve at that frame's time, counted from the first frame.
        int64_t start = property_animation(view)->opacity.start_time;
        size_t between = 0;
        for (const Frame& f : *frames) {
            double p = std::clamp(double(f.time - start) / 250000.0, 0.0, 1.0);
            EXPECT_NEAR(f.opacity, 1.0 - p, 1e-6) << f.time - start;
            EXPECT_NEAR(f.translate_x, 100.0 * p, 1e-6) << f.time - start;
            between += f.opacity > 0.0 && f.opacity < 1.0 ? 1 : 0;
        }
        EXPECT_GE(between, 1u) << "intermediate values on the way, not a jump";
    }

    TEST(AnimationTiming, CoreAnimationsBecomeCurvesAndDurations)
    {
        struct Case {
            const char* name;
            std::optional<Animation> animation;
            bool animates;
            zub::spec::Curve::Tag curve;
            uint32_t duration, delay;
        };
        using Tag = zub::spec::Curve::Tag;
        const Case cases[] = {
            { "none", std::nullopt, false, Tag::Linear, 0, 0 },
            { "absent", Animation {}, false, Tag::Linear, 0, 0 },
            { "no duration, no delay", linear(0), false, Tag::Linear, 0, 0 },
            { "linear", linear(250), true, Tag::Linear, 250, 0 },
            { "ease out with a delay", Animation { 2, 0, 0, 120, 30, 0 }, true, Tag::EaseOut, 120, 30 },
            { "ease in and out", Animation { 3, 0, 0, 90, 0, 0 }, true, Tag::EaseInOut, 90, 0 },
            { "an unknown curve is linear", Animation { 77, 0, 0, 90, 0, 0 }, true, Tag::Linear, 90, 0 },
            { "a spring with its duration", Animation { 4, 0.5, 0.8, 400, 0, 0 }, true, Tag::Spring, 400, 0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::optional<zub::spec::Animation> timing = animation_timing(c.animation);
            ASSERT_EQ(timing.has_value(), c.animates);
            if (!timing)
                continue;
            EXPECT_EQ(timing->curve.tag, c.curve);
            EXPECT_EQ(timing->duration_ms, c.duration);
            EXPECT_EQ(timing->delay_ms, c.delay);
        }
        std::optional<zub::spec::Animation> spring = animation_timing(Animation { 4, 0.5, 0.8, 0, 0, 0 });
        ASSERT_TRUE(spring) << "a spring without a duration settles in its own time";
        EXPECT_EQ(spring->duration_ms, zub::spec::Animation::spring(0.5, 0.8).duration_ms);
        EXPECT_GT(spring->duration_ms, 0u);
    }

}
}
