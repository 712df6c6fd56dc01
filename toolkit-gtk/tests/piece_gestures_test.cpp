#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "gtk_tree_fixture.hpp"

#include <zub/core/motion/frame_clock.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/gestures.hpp>

// The piece library's gesture decorators on real GTK gesture controllers: GTK's signals in, the
// values the pieces' closures are handed out.
namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;
    using pieces::DragValue;
    using pieces::GesturePhase;

    std::string pair_text(double x, double y)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g,%g", x, y);
        return buffer;
    }
    std::string phase_text(GesturePhase phase)
    {
        return phase == GesturePhase::Began ? "began" : phase == GesturePhase::Changed ? "changed" : "ended";
    }

    class PieceGestures : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            scope = zub::reactive::Scope::new_root();
        }
        void TearDown() override
        {
            zub::reactive::Scope::dispose(scope);
            GtkTreeFixture::TearDown();
        }
        // A container given the decorations; answers its widget.
        GtkWidget* decorated(const std::function<pieces::Decorated(pieces::Decorated)>& decorate)
        {
            NodeId node = zub::reactive::with_scope(scope, [&] {
                pieces::BoxedPiece surface = pieces::make_piece([this](NodeId parent) {
                    return append(parent, "zub.container", zub::spec::ContainerProps {});
                });
                return decorate(pieces::Decorated(std::move(surface))).build(root());
            });
            return widget_for(node);
        }
        zub::reactive::ScopeKey scope;
        std::vector<std::string> heard;
    };

    GtkEventController* only(GtkWidget* widget, GType type)
    {
        std::vector<GtkEventController*> found = controllers_on(widget, type);
        EXPECT_EQ(found.size(), 1u) << g_type_name(type);
        return found.empty() ? nullptr : found.front();
    }

    TEST_F(PieceGestures, TapsDoubleTapsAndHoldsReachTheirClosures)
    {
        GtkSettings* settings = gtk_settings_get_default();
        int saved = 0;
        g_object_get(settings, "gtk-double-click-time", &saved, nullptr);
        g_object_set(settings, "gtk-double-click-time", 40, nullptr);
        GtkWidget* widget = decorated([this](pieces::Decorated d) {
            return std::move(d)
                .on_tap_at([this](double x, double y) { heard.push_back("tap " + pair_text(x, y)); })
                .on_double_tap([this](double x, double y) { heard.push_back("double " + pair_text(x, y)); })
                .on_long_press([this](double x, double y) { heard.push_back("hold " + pair_text(x, y)); });
        });
        GtkEventController* click = only(widget, GTK_TYPE_GESTURE_CLICK);
        GtkEventController* hold = only(widget, GTK_TYPE_GESTURE_LONG_PRESS);
        ASSERT_TRUE(click && hold);

        struct Step {
            const char* name;
            std::function<void()> act;
            std::vector<std::string> heard;
        };
        const Step steps[] = {
            { "two clicks in a row are one double tap",
                [&] {
                    g_signal_emit_by_name(click, "pressed", 1, 4.0, 5.0);
                    g_signal_emit_by_name(click, "released", 1, 4.0, 5.0);
                    g_signal_emit_by_name(click, "pressed", 2, 4.0, 5.0);
                    g_signal_emit_by_name(click, "released", 2, 4.0, 5.0);
                },
                { "double 4,5" } },
            { "one click is a tap once the double-click time has passed",
                [&] {
                    g_signal_emit_by_name(click, "pressed", 1, 7.0, 8.0);
                    g_signal_emit_by_name(click, "released", 1, 7.0, 8.0);
                    EXPECT_TRUE(heard.empty()) << "held back";
                    run_until([&] { return !heard.empty(); }, std::chrono::seconds(3));
                },
                { "tap 7,8" } },
            { "a long press", [&] { g_signal_emit_by_name(hold, "pressed", 9.0, 10.0); }, { "hold 9,10" } },
        };
        for (const Step& step : steps) {
            heard.clear();
            step.act();
            run_pending();
            EXPECT_EQ(heard, step.heard) << step.name;
        }
        g_object_set(settings, "gtk-double-click-time", saved, nullptr);
    }

    std::string drag_line(const DragValue& d)
    {
        return phase_text(d.phase) + " at " + pair_text(d.location.x, d.location.y) + " by "
            + pair_text(d.translation.x, d.translation.y);
    }

    TEST_F(PieceGestures, ADragAlongAnAxisIsDecidedPastTheThreshold)
    {
        GtkWidget* widget = decorated([this](pieces::Decorated d) {
            return std::move(d).on_drag_along(zub::core::DragAxis::Horizontal,
                [this](const DragValue& v) { heard.push_back(drag_line(v)); });
        });
        GtkEventController* drag = only(widget, GTK_TYPE_GESTURE_DRAG);
        ASSERT_TRUE(drag);
        struct Case {
            const char* name;
            std::vector<std::pair<double, double>> moves;
            std::vector<std::string> heard;
        };
        const Case cases[] = {
            { "along the axis: every move goes on", { { 1, 0 }, { 12, 1 }, { 20, 1 } },
                { "began at 0,0 by 0,0", "changed at 1,0 by 1,0", "changed at 12,1 by 12,1",
                    "changed at 20,1 by 20,1", "ended at 20,1 by 20,1" } },
            { "across the axis past the threshold: refused, the end still closes it",
                { { 0, 2 }, { 1, 8 }, { 2, 20 } },
                { "began at 0,0 by 0,0", "changed at 0,2 by 0,2", "ended at 2,20 by 2,20" } },
        };
        for (const Case& c : cases) {
            heard.clear();
            g_signal_emit_by_name(drag, "drag-begin", 0.0, 0.0);
            for (auto [dx, dy] : c.moves)
                g_signal_emit_by_name(drag, "drag-update", dx, dy);
            g_signal_emit_by_name(drag, "drag-end", c.moves.back().first, c.moves.back().second);
            run_pending();
            EXPECT_EQ(heard, c.heard) << c.name;
        }
    }

    TEST_F(PieceGestures, AFlingReleasesWithTheSpeedOfItsLastMoves)
    {
        std::vector<DragValue> drags;
        GtkWidget* widget = decorated([&](pieces::Decorated d) {
            return std::move(d).on_drag([&](const DragValue& v) { drags.push_back(v); });
        });
        GtkEventController* drag = only(widget, GTK_TYPE_GESTURE_DRAG);
        ASSERT_TRUE(drag);
        // Four moves 10 ms apart; a machine too loaded to make them within the velocity's window
        // (0.1 s) tries again.
        bool in_time = false;
        for (int attempt = 0; attempt < 3 && !in_time; ++attempt) {
            drags.clear();
            double started = zub::core::process_seconds();
            g_signal_emit_by_name(drag, "drag-begin", 0.0, 0.0);
            for (int step = 1; step <= 4; ++step) {
                g_usleep(10000);
                g_signal_emit_by_name(drag, "drag-update", 10.0 * step, 0.0);
            }
            g_signal_emit_by_name(drag, "drag-end", 40.0, 0.0);
            in_time = zub::core::process_seconds() - started < 0.08;
        }
        ASSERT_TRUE(in_time) << "three tries, each slower than the velocity window";
        ASSERT_EQ(drags.size(), 6u);
        EXPECT_EQ(drags.front().velocity, (pieces::Vec2 {})) << "nothing measured at the start";
        const DragValue& end = drags.back();
        EXPECT_EQ(end.phase, GesturePhase::Ended);
        EXPECT_GT(end.velocity.x, 100.0) << "40 points in about 40 ms";
        EXPECT_LT(end.velocity.x, 4000.0 / 0.001);
        EXPECT_EQ(end.velocity.y, 0.0);
        EXPECT_EQ(pieces::drag_speed(end), end.velocity.x);
    }

    TEST_F(PieceGestures, PinchRotationHoverAndPressHandTheirValues)
    {
        GtkWidget* widget = decorated([this](pieces::Decorated d) {
            return std::move(d)
                .on_pinch([this](double scale, double, double, GesturePhase phase) {
                    heard.push_back("pinch " + pair_text(scale, 0) + " " + phase_text(phase));
                })
                .on_rotate([this](double degrees, double, double, GesturePhase phase) {
                    heard.push_back("rotate " + pair_text(degrees, 0) + " " + phase_text(phase));
                })
                .on_hover([this](double x, double y, pieces::HoverPhase phase) {
                    heard.push_back("hover " + pair_text(x, y) + " " + std::to_string(int(phase)));
                })
                .on_pressed([this](bool down, double x, double y) {
                    heard.push_back(std::string(down ? "down " : "up ") + pair_text(x, y));
                });
        });
        GtkEventController* zoom = only(widget, GTK_TYPE_GESTURE_ZOOM);
        GtkEventController* rotate = only(widget, GTK_TYPE_GESTURE_ROTATE);
        GtkEventController* motion = only(widget, GTK_TYPE_EVENT_CONTROLLER_MOTION);
        GtkEventController* press = only(widget, GTK_TYPE_GESTURE_DRAG);
        ASSERT_TRUE(zoom && rotate && motion && press);
        struct Step {
            const char* name;
            std::function<void()> act;
            std::vector<std::string> heard;
        };
        const Step steps[] = {
            { "a pinch from its start",
                [&] {
                    g_signal_emit_by_name(zoom, "begin", nullptr);
                    g_signal_emit_by_name(zoom, "scale-changed", 2.5);
                },
                { "pinch 1,0 began", "pinch 2.5,0 changed" } },
            { "a rotation in degrees",
                [&] {
                    g_signal_emit_by_name(rotate, "begin", nullptr);
                    g_signal_emit_by_name(rotate, "angle-changed", 1.0, std::numbers::pi);
                    g_signal_emit_by_name(rotate, "angle-changed", 1.0, -std::numbers::pi / 2);
                },
                { "rotate 0,0 began", "rotate 180,0 changed", "rotate -90,0 changed" } },
            { "hover in, over and out at the last point",
                [&] {
                    g_signal_emit_by_name(motion, "enter", 1.0, 2.0);
                    g_signal_emit_by_name(motion, "motion", 3.0, 4.0);
                    g_signal_emit_by_name(motion, "leave");
                },
                { "hover 1,2 0", "hover 3,4 1", "hover 3,4 2" } },
            { "a press down and up",
                [&] {
                    g_signal_emit_by_name(press, "drag-begin", 2.0, 3.0);
                    g_signal_emit_by_name(press, "drag-end", 1.0, 1.0);
                },
                { "down 2,3", "up 1,1" } },
        };
        for (const Step& step : steps) {
            heard.clear();
            step.act();
            run_pending();
            EXPECT_EQ(heard, step.heard) << step.name;
        }
    }

}
}
