// The verbs that act like a finger or a mouse: each posts synthetic native events to the element's
// node, so gesture recognition, enabled checks and handlers run as for real input.

#include <zub/core/environment/launch_env.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/drain.hpp>

#include "step_support.hpp"
#include "steps.hpp"

namespace zub::script::steps {

namespace {

    using core::EventKind;
    using core::NativeEvent;
    namespace payload = core::payload;

    // The window root's node key.
    constexpr uint64_t WINDOW_ROOT = ~uint64_t(0);

    uint32_t interpolation_steps(const std::optional<uint32_t>& steps)
    {
        if (!steps)
            return 4;
        return *steps == 0 ? 1 : *steps;
    }

    Point frame_centre(NodeId node) { return element_point(node, std::nullopt); }

    Reply point_event(const std::string& id, const std::optional<Point>& at, EventKind kind)
    {
        auto node = find_element(id);
        if (!node.is_ok())
            return node.error();
        Point p = element_point(node.value(), at);
        post_and_drain(node.value(), NativeEvent { kind, payload::Point { p.x, p.y } });
        return Reply::success();
    }

    NativeEvent transform_event(EventKind kind, double amount, Point at, uint8_t phase)
    {
        return NativeEvent { kind, payload::Transform { amount, at.x, at.y, phase } };
    }

    // Began at `start`, n steps of start + (end − start) × i / n, ended at `end`.
    Reply transform_gesture(
        const std::string& id, EventKind kind, double start, double end, const std::optional<uint32_t>& steps)
    {
        auto node = find_element(id);
        if (!node.is_ok())
            return node.error();
        NodeId target = node.value();
        Point c = frame_centre(target);
        uint32_t n = interpolation_steps(steps);
        post_and_drain(target, transform_event(kind, start, c, 0));
        for (uint32_t i = 1; i <= n; ++i)
            post_and_drain(
                target, transform_event(kind, start + (end - start) * double(i) / double(n), c, 1));
        post_and_drain(target, transform_event(kind, end, c, 2));
        return Reply::success();
    }

}

Reply tap(const Step::Tap& step)
{
    if (std::optional<Reply> settling = settle_gate())
        return *settling;
    if (step.if_present && !lookup_element(step.id))
        return Reply::success();
    if (std::optional<Reply> hidden = require_visible(step.id))
        return *hidden;
    auto snapshot = element_snapshot(step.id);
    if (!snapshot.is_ok())
        return snapshot.error();
    if (!snapshot.value().enabled)
        return failure(q(step.id) + " is disabled", true);
    auto node = find_element(step.id);
    if (!node.is_ok())
        return node.error();
    Point p = element_point(node.value(), step.at);
    if (!step.modifiers.empty())
        core::set_synthetic_modifiers(true, modifier_bits(step.modifiers));
    uint32_t taps = step.repeat ? (*step.repeat == 0 ? 1 : *step.repeat) : 1;
    for (uint32_t i = 0; i < taps; ++i) {
        core::post_event(node.value().key(), NativeEvent::tap());
        core::post_event(node.value().key(), NativeEvent::tap_at(p.x, p.y));
    }
    reactive::drain_effects();
    core::set_synthetic_modifiers(false, 0);
    return Reply::success();
}

Reply press(const Step::Press& step)
{
    auto node = find_element(step.id);
    if (!node.is_ok())
        return node.error();
    Point p = element_point(node.value(), step.at);
    post_and_drain(node.value(), NativeEvent::press(p.x, p.y, !step.release));
    return Reply::success();
}

Reply long_press(const Step::LongPress& step) { return point_event(step.id, step.at, EventKind::LongPress); }

Reply double_tap(const Step::DoubleTap& step) { return point_event(step.id, step.at, EventKind::DoubleTap); }

Reply hover(const Step::Hover& step)
{
    auto node = find_element(step.id);
    if (!node.is_ok())
        return node.error();
    Point p = element_point(node.value(), step.at);
    post_and_drain(node.value(), NativeEvent::hover(p.x, p.y, step.leave ? 2 : 0));
    return Reply::success();
}

Reply touches(const Step::Touches& step)
{
    auto node = find_element(step.id);
    if (!node.is_ok())
        return node.error();
    uint8_t phase = 0;
    if (step.phase) {
        if (*step.phase == "began")
            phase = 0;
        else if (*step.phase == "moved")
            phase = 1;
        else if (*step.phase == "ended")
            phase = 3;
        else if (*step.phase == "cancelled")
            phase = 4;
        else
            return failure(
                "unknown touch phase " + q(*step.phase) + " (began, moved, ended or cancelled)", false);
    }
    payload::Touches list;
    for (size_t i = 0; i < step.points.size(); ++i)
        list.points.push_back(
            payload::TouchPoint { uint64_t(i), 1.0, phase, step.points[i].x, step.points[i].y, 0 });
    post_and_drain(node.value(), NativeEvent { EventKind::Touches, std::move(list) });
    return Reply::success();
}

Reply pointer(const Step::Pointer& step)
{
    std::optional<uint8_t> kind = pointer_kind(step.kind);
    if (!kind)
        return failure("unknown pointer kind " + q(step.kind) + " (touch, mouse or stylus)", false);
    core::post_event(WINDOW_ROOT, NativeEvent::input_kind(*kind));
    reactive::drain_effects();
    return Reply::success();
}

Reply drag(const Step::Drag& step)
{
    auto node = find_element(step.id);
    if (!node.is_ok())
        return node.error();
    NodeId target = node.value();
    uint32_t n = interpolation_steps(step.steps);
    if (!step.modifiers.empty())
        core::set_synthetic_modifiers(true, modifier_bits(step.modifiers));
    post_and_drain(target, NativeEvent::drag(step.from.x, step.from.y, 0, 0, 0));
    for (uint32_t i = 1; i <= n; ++i) {
        double f = double(i) / double(n);
        double x = step.from.x + (step.to.x - step.from.x) * f;
        double y = step.from.y + (step.to.y - step.from.y) * f;
        post_and_drain(target, NativeEvent::drag(x, y, x - step.from.x, y - step.from.y, 1));
    }
    if (step.velocity)
        core::post_event(target.key(),
            NativeEvent {
                EventKind::GestureInput, payload::PointByte { step.velocity->x, step.velocity->y, 5 } });
    post_and_drain(
        target, NativeEvent::drag(step.to.x, step.to.y, step.to.x - step.from.x, step.to.y - step.from.y, 2));
    core::set_synthetic_modifiers(false, 0);
    return Reply::success();
}

Reply pan(const Step::Pan& step)
{
    auto node = find_element(step.id);
    if (!node.is_ok())
        return node.error();
    NodeId target = node.value();
    Point c = frame_centre(target);
    uint32_t n = interpolation_steps(step.steps);
    auto pan_event = [&](double dx, double dy, uint8_t phase) {
        return NativeEvent { EventKind::Scroll, payload::Scroll { dx, dy, c.x, c.y, phase } };
    };
    post_and_drain(target, pan_event(0, 0, 0));
    for (uint32_t i = 1; i <= n; ++i)
        post_and_drain(target, pan_event(step.by.x / double(n), step.by.y / double(n), 1));
    post_and_drain(target, pan_event(0, 0, 2));
    return Reply::success();
}

Reply pinch(const Step::Pinch& step)
{
    return transform_gesture(step.id, EventKind::Magnify, 1.0, step.scale, step.steps);
}

Reply rotate(const Step::Rotate& step)
{
    return transform_gesture(step.id, EventKind::Rotate, 0.0, step.rotation, step.steps);
}

Reply scroll_to(const Step::ScrollTo& step)
{
    auto node = find_element(step.id);
    if (!node.is_ok())
        return node.error();
    std::optional<core::ScrollTarget> target;
    if (step.edge) {
        if (*step.edge == "top")
            target = core::ScrollTarget { core::ScrollTarget::Top {} };
        else if (*step.edge == "bottom")
            target = core::ScrollTarget { core::ScrollTarget::Bottom {} };
        else if (*step.edge == "leading")
            target = core::ScrollTarget { core::ScrollTarget::Leading {} };
        else if (*step.edge == "trailing")
            target = core::ScrollTarget { core::ScrollTarget::Trailing {} };
        else
            return failure(
                "scroll_to: unknown edge " + q(*step.edge) + " (top|bottom|leading|trailing)", false);
    } else if (step.x || step.y) {
        target = core::ScrollTarget { core::ScrollTarget::Offset { step.x.value_or(0), step.y.value_or(0) } };
    }
    NodeId found = node.value();
    if (target) {
        if (!core::with_tree([&](core::NativeTree& tree) { return tree.scroll_to(found, *target, false); }))
            return failure("scroll_to: " + q(step.id) + " does not support this scroll target", true);
    } else if (!core::with_tree([&](core::NativeTree& tree) { return tree.scroll_reveal(found, false); })) {
        return failure("scroll_to: " + q(step.id) + " has no enclosing scroll", true);
    }
    reactive::drain_effects();
    return Reply::success();
}

}
