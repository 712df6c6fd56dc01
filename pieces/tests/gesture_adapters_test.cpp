#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <zub/core/input/gesture.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/gestures.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::EventKind;
    using zub::core::GestureKind;
    using zub::core::NativeEvent;
    namespace payload = zub::core::payload;

    using Log = std::vector<std::string>;

    std::string point(double x, double y) { return number_text(x) + "," + number_text(y); }
    const char* phase_name(GesturePhase phase)
    {
        return phase == GesturePhase::Began ? "began" : phase == GesturePhase::Changed ? "changed" : "ended";
    }
    std::string drag_text(const DragValue& d)
    {
        return std::string("drag ") + phase_name(d.phase) + " at " + point(d.location.x, d.location.y)
            + " by " + point(d.translation.x, d.translation.y) + " v " + point(d.velocity.x, d.velocity.y)
            + " speed " + number_text(drag_speed(d));
    }
    NativeEvent key_event(
        std::optional<std::string> text, uint32_t code, uint8_t phase, uint8_t modifiers = 0)
    {
        return { EventKind::Key, payload::Key { std::move(text), code, phase, modifiers } };
    }
    NativeEvent transform(EventKind kind, double amount, double x, double y, uint8_t phase)
    {
        return { kind, payload::Transform { amount, x, y, phase } };
    }
    NativeEvent pan(double dx, double dy, double cx, double cy, uint8_t phase)
    {
        return { EventKind::Scroll, payload::Scroll { dx, dy, cx, cy, phase } };
    }

    // One synthesised event, optionally with the release velocity the toolkit measured for it.
    struct Sent {
        NativeEvent event;
        std::optional<std::pair<GestureKind, Vec2>> velocity {};
    };

    struct AdapterCase {
        const char* name;
        std::function<Decorated(Decorated, Log&)> decorate;
        std::optional<GestureKind> registers;
        std::vector<Sent> events;
        Log heard;
    };

    class GestureAdapters : public PieceTest { };

    TEST_F(GestureAdapters, EachAdapterTakesOnlyItsEventAndHandsOverItsValue)
    {
        const NativeEvent unrelated[]
            = { NativeEvent::tap(), NativeEvent::focus(true), NativeEvent::resized(4, 4) };
        const AdapterCase cases[] = {
            { "tap at a point",
                [](Decorated d, Log& log) {
                    return std::move(d).on_tap_at(
                        [&log](double x, double y) { log.push_back("tap " + point(x, y)); });
                },
                GestureKind::Tap,
                { { NativeEvent::tap_at(3, 4) }, { { EventKind::DoubleTap, payload::Point { 1, 1 } } } },
                { "tap 3,4" } },
            { "double tap",
                [](Decorated d, Log& log) {
                    return std::move(d).on_double_tap(
                        [&log](double x, double y) { log.push_back("double " + point(x, y)); });
                },
                GestureKind::DoubleTap,
                { { NativeEvent::tap_at(3, 4) }, { { EventKind::DoubleTap, payload::Point { 5, 6 } } } },
                { "double 5,6" } },
            { "long press",
                [](Decorated d, Log& log) {
                    return std::move(d).on_long_press(
                        [&log](double x, double y) { log.push_back("hold " + point(x, y)); });
                },
                GestureKind::LongPress,
                { { { EventKind::LongPress, payload::Point { 7, 8 } } }, { NativeEvent::tap_at(7, 8) } },
                { "hold 7,8" } },
            { "press going down and up",
                [](Decorated d, Log& log) {
                    return std::move(d).on_pressed([&log](bool down, double x, double y) {
                        log.push_back(std::string(down ? "down " : "up ") + point(x, y));
                    });
                },
                GestureKind::Press,
                { { NativeEvent::press(1, 2, true) }, { NativeEvent::press(3, 4, false) } },
                { "down 1,2", "up 3,4" } },
            { "hover entered, moved and left at the last point",
                [](Decorated d, Log& log) {
                    return std::move(d).on_hover([&log](double x, double y, HoverPhase phase) {
                        log.push_back("hover " + std::to_string(int(phase)) + " " + point(x, y));
                    });
                },
                GestureKind::Hover,
                { { NativeEvent::hover(1, 1, 0) }, { NativeEvent::hover(2, 3, 1) },
                    { NativeEvent::hover(2, 3, 2) } },
                { "hover 0 1,1", "hover 1 2,3", "hover 2 2,3" } },
            { "touches pass unchanged",
                [](Decorated d, Log& log) {
                    return std::move(d).on_touches([&log](const std::vector<payload::TouchPoint>& contacts) {
                        std::string line = "touches";
                        for (const payload::TouchPoint& c : contacts)
                            line += " " + std::to_string(c.id) + ":" + std::to_string(c.phase) + "@"
                                + point(c.x, c.y);
                        log.push_back(line);
                    });
                },
                GestureKind::Touches,
                { { { EventKind::Touches,
                    payload::Touches { { { 0, 1.0, 0, 5, 6, 0 }, { 1, 0.5, 3, 7, 8, 0 } } } } } },
                { "touches 0:0@5,6 1:3@7,8" } },
            { "a drag that never measured a velocity",
                [](Decorated d, Log& log) {
                    return std::move(d).on_drag([&log](const DragValue& v) { log.push_back(drag_text(v)); });
                },
                GestureKind::Drag, { { NativeEvent::drag(10, 10, 0, 0, 0) } },
                { "drag began at 10,10 by 0,0 v 0,0 speed 0" } },
            { "a fling hands its release velocity to the end",
                [](Decorated d, Log& log) {
                    return std::move(d).on_drag([&log](const DragValue& v) { log.push_back(drag_text(v)); });
                },
                GestureKind::Drag,
                { { NativeEvent::drag(10, 10, 0, 0, 0) }, { NativeEvent::drag(40, 10, 30, 0, 1) },
                    { NativeEvent::drag(70, 14, 60, 4, 2),
                        std::pair { GestureKind::Drag, Vec2 { 300, -400 } } } },
                { "drag began at 10,10 by 0,0 v 0,0 speed 0", "drag changed at 40,10 by 30,0 v 0,0 speed 0",
                    "drag ended at 70,14 by 60,4 v 300,-400 speed 500" } },
            { "a drag bound to an axis",
                [](Decorated d, Log& log) {
                    return std::move(d).on_drag_along(
                        DragAxis::Horizontal, [&log](const DragValue& v) { log.push_back(drag_text(v)); });
                },
                GestureKind::Drag, { { NativeEvent::drag(1, 1, 6, 0, 1) } },
                { "drag changed at 1,1 by 6,0 v 0,0 speed 0" } },
            { "pinch scale and centre",
                [](Decorated d, Log& log) {
                    return std::move(d).on_pinch(
                        [&log](double scale, double x, double y, GesturePhase phase) {
                            log.push_back(
                                "pinch " + number_text(scale) + " " + point(x, y) + " " + phase_name(phase));
                        });
                },
                GestureKind::Pinch,
                { { transform(EventKind::Magnify, 1.0, 50, 60, 0) },
                    { transform(EventKind::Magnify, 2.5, 50, 61, 1) },
                    { transform(EventKind::Rotate, 1.0, 0, 0, 1) } },
                { "pinch 1 50,60 began", "pinch 2.5 50,61 changed" } },
            { "rotation in degrees",
                [](Decorated d, Log& log) {
                    return std::move(d).on_rotate(
                        [&log](double degrees, double x, double y, GesturePhase phase) {
                            log.push_back("rotate " + number_text(degrees) + " " + point(x, y) + " "
                                + phase_name(phase));
                        });
                },
                GestureKind::Rotate,
                { { transform(EventKind::Rotate, std::numbers::pi, 5, 5, 1) },
                    { transform(EventKind::Rotate, -std::numbers::pi / 2, 5, 5, 2) },
                    { transform(EventKind::Magnify, 2.0, 5, 5, 1) } },
                { "rotate 180 5,5 changed", "rotate -90 5,5 ended" } },
            { "pan deltas with the pan's velocity",
                [](Decorated d, Log& log) {
                    return std::move(d).on_pan([&log](const PanValue& p) {
                        log.push_back("pan " + point(p.delta.x, p.delta.y) + " at "
                            + point(p.centre.x, p.centre.y) + " v " + point(p.velocity.x, p.velocity.y) + " "
                            + phase_name(p.phase));
                    });
                },
                GestureKind::Pan,
                { { pan(0, 0, 9, 9, 0) }, { pan(2, -3, 9, 9, 1) },
                    { pan(0, 0, 9, 9, 2), std::pair { GestureKind::Pan, Vec2 { 0, -120 } } } },
                { "pan 0,0 at 9,9 v 0,0 began", "pan 2,-3 at 9,9 v 0,0 changed",
                    "pan 0,0 at 9,9 v 0,-120 ended" } },
            { "a key-down handler hears presses and repeats, never releases",
                [](Decorated d, Log& log) {
                    return std::move(d).on_key_down([&log](const KeyValue& k) {
                        log.push_back("down " + k.key.name() + " " + k.text.value_or("-") + " "
                            + std::to_string(k.phase) + " mods " + std::to_string(k.modifiers));
                    });
                },
                std::nullopt,
                { { key_event("a", 'a', 0, 0b1010) }, { key_event("a", 'a', 1, 0b1010) },
                    { key_event(std::nullopt, 'a', 2) }, { key_event(std::nullopt, 1, 0) } },
                { "down a a 0 mods 10", "down a a 1 mods 10", "down ArrowLeft - 0 mods 0" } },
            { "a key-up handler hears releases only",
                [](Decorated d, Log& log) {
                    return std::move(d).on_key_up([&log](const KeyValue& k) {
                        log.push_back("up " + k.key.name() + " " + std::to_string(k.phase));
                    });
                },
                std::nullopt,
                { { key_event("x", 'x', 0) }, { key_event("x", 'x', 1) }, { key_event(std::nullopt, 'x', 2) },
                    { key_event(std::nullopt, 0x13, 2) } },
                { "up x 2", "up F3 2" } },
        };
        for (const AdapterCase& c : cases) {
            SCOPED_TRACE(c.name);
            Log log;
            NodeId node;
            NodeId built = c.decorate(Decorated(leaf_piece("zub.canvas", &node)), log).build(root());
            ASSERT_EQ(built, node);
            if (c.registers) {
                EXPECT_EQ(tree->gesture_registrations(node), (std::vector<GestureKind> { *c.registers }));
            }
            for (const NativeEvent& other : unrelated)
                post(node, other);
            for (const Sent& sent : c.events) {
                if (sent.velocity)
                    zub::core::set_velocity_override(node, sent.velocity->first, sent.velocity->second);
                post(node, sent.event);
            }
            EXPECT_EQ(log, c.heard);
        }
    }

    TEST_F(GestureAdapters, AnAdapterWhoseScopeIsGoneRunsNoMore)
    {
        Log log;
        NodeId node;
        zub::reactive::ScopeKey owner = zub::reactive::Scope::new_child();
        zub::reactive::with_scope(owner, [&] {
            Decorated(leaf_piece("zub.canvas", &node))
                .on_long_press([&log](double x, double y) { log.push_back("hold " + point(x, y)); })
                .build(root());
        });
        post(node, { EventKind::LongPress, payload::Point { 1, 2 } });
        zub::reactive::Scope::dispose(owner);
        post(node, { EventKind::LongPress, payload::Point { 3, 4 } });
        EXPECT_EQ(log, (Log { "hold 1,2" }));
    }

    TEST_F(GestureAdapters, ADragsVelocityComesFromItsOwnSamples)
    {
        std::vector<DragValue> seen;
        NodeId node;
        Decorated(leaf_piece("zub.canvas", &node))
            .on_drag([&](const DragValue& d) { seen.push_back(d); })
            .build(root());
        // A release velocity left over from an earlier drag is not this one's.
        zub::core::set_velocity_override(node, GestureKind::Drag, Vec2 { 999, 999 });
        post(node, NativeEvent::drag(0, 0, 0, 0, 0));
        post(node, NativeEvent::drag(5, 0, 5, 0, 2));
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_NE(seen.back().velocity, (Vec2 { 999, 999 }));
        EXPECT_TRUE(std::isfinite(seen.back().velocity.x));
        EXPECT_EQ(seen.back().velocity.y, 0.0) << "no vertical movement, no vertical speed";
    }

}
}
