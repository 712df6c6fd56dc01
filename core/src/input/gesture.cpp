#include <zub/core/input/gesture.hpp>

#include <unordered_map>

#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/runtime/core_state.hpp>

namespace zub::core {

namespace {

    using GestureMap = std::unordered_map<NodeId, GestureState, NodeIdHash>;

    BorrowCell<GestureMap>& gestures()
    {
        // Reached through the core state's liveness check, so an access during thread teardown
        // panics instead of touching a destroyed map.
        (void)core_state();
        thread_local BorrowCell<GestureMap> map;
        return map;
    }

    GestureState& record(GestureMap& map, NodeId node) { return map[node]; }

    constexpr double SAMPLE_KEEP = 0.2;
    constexpr double VELOCITY_WINDOW = 0.1;
    constexpr double MIN_SPAN = 0.001;

    void push_sample(std::deque<VelocitySample>& samples, VelocitySample sample)
    {
        samples.push_back(sample);
        while (samples.size() > 1 && sample.time - samples.front().time > SAMPLE_KEEP)
            samples.pop_front();
    }

}

const char* gesture_kind_name(GestureKind kind)
{
    switch (kind) {
    case GestureKind::Tap:
        return "Tap";
    case GestureKind::LongPress:
        return "LongPress";
    case GestureKind::DoubleTap:
        return "DoubleTap";
    case GestureKind::Press:
        return "Press";
    case GestureKind::Touches:
        return "Touches";
    case GestureKind::Drag:
        return "Drag";
    case GestureKind::Hover:
        return "Hover";
    case GestureKind::Pinch:
        return "Pinch";
    case GestureKind::Rotate:
        return "Rotate";
    case GestureKind::Pan:
        return "Pan";
    }
    return "Unknown";
}

uint64_t GestureState::next_token()
{
    ++token_counter;
    if (token_counter == 0)
        token_counter = 1;
    return token_counter;
}

void register_gesture(NodeId node, GestureKind kind, bool synthesise)
{
    auto map = gestures().borrow_mut();
    GestureState& state = record(*map, node);
    switch (kind) {
    case GestureKind::Tap:
        state.has_tap = true;
        break;
    case GestureKind::LongPress:
        state.synth_long_press = synthesise;
        break;
    case GestureKind::DoubleTap:
        state.has_double_tap = true;
        state.synth_double_tap = synthesise;
        break;
    case GestureKind::Press:
        state.synth_press = synthesise;
        break;
    case GestureKind::Touches:
        state.synth_touches = synthesise;
        break;
    case GestureKind::Drag:
        state.has_drag = true;
        break;
    case GestureKind::Hover:
    case GestureKind::Pinch:
    case GestureKind::Rotate:
    case GestureKind::Pan:
        break;
    }
}

void set_drag_axis(NodeId node, DragAxis axis)
{
    auto map = gestures().borrow_mut();
    record(*map, node).drag_axis = axis;
}

bool has_gesture_state(NodeId node)
{
    auto map = gestures().borrow();
    return map->contains(node);
}

bool handles_kind(NodeId node, GestureKind kind)
{
    auto map = gestures().borrow();
    auto found = map->find(node);
    if (found == map->end())
        return true;
    const GestureState& s = found->second;
    if (kind == GestureKind::Tap) {
        if (s.synth_press || s.synth_long_press)
            return s.has_tap || s.has_double_tap;
        return true;
    }
    if (kind == GestureKind::Drag) {
        if (s.synth_press || s.synth_long_press || s.synth_touches)
            return s.has_drag;
        return true;
    }
    return true;
}

void with_gesture_state(NodeId node, const GestureStep& step, std::vector<GestureOutput>& out)
{
    auto map = gestures().borrow_mut();
    step(record(*map, node), out);
}

void set_velocity_override(NodeId node, GestureKind kind, Vec2 velocity)
{
    auto map = gestures().borrow_mut();
    GestureState& state = record(*map, node);
    if (kind == GestureKind::Pan)
        state.pan_velocity_override = velocity;
    else
        state.drag_velocity_override = velocity;
}

Vec2 velocity_from_samples(const std::deque<VelocitySample>& samples, double now)
{
    const VelocitySample* oldest = nullptr;
    const VelocitySample* newest = nullptr;
    for (const VelocitySample& sample : samples) {
        if (!(now - sample.time <= VELOCITY_WINDOW))
            continue;
        if (!oldest)
            oldest = &sample;
        newest = &sample;
    }
    if (!oldest)
        return {};
    double span = newest->time - oldest->time;
    if (!(span >= MIN_SPAN))
        return {};
    return { (newest->x - oldest->x) / span, (newest->y - oldest->y) / span };
}

void track_drag(
    NodeId node, uint8_t phase, std::optional<Vec2> native_velocity, double time, Vec2 translation)
{
    auto map = gestures().borrow_mut();
    GestureState& state = record(*map, node);
    if (phase == uint8_t(GesturePhase::Began)) {
        state.drag_samples.clear();
        state.drag_velocity_override.reset();
    }
    if (native_velocity)
        state.drag_velocity_override = native_velocity;
    push_sample(state.drag_samples, { time, translation.x, translation.y });
    std::optional<Vec2> override_velocity = std::exchange(state.drag_velocity_override, std::nullopt);
    if (phase == uint8_t(GesturePhase::Ended) && override_velocity)
        state.drag_velocity = *override_velocity;
    else
        state.drag_velocity = velocity_from_samples(state.drag_samples, time);
}

void track_pan(NodeId node, uint8_t phase, Vec2 delta, double time)
{
    auto map = gestures().borrow_mut();
    GestureState& state = record(*map, node);
    if (phase == uint8_t(GesturePhase::Began)) {
        state.pan_samples.clear();
        state.pan_velocity_override.reset();
        state.pan_translation = {};
    }
    state.pan_translation.x += delta.x;
    state.pan_translation.y += delta.y;
    push_sample(state.pan_samples, { time, state.pan_translation.x, state.pan_translation.y });
    std::optional<Vec2> override_velocity = std::exchange(state.pan_velocity_override, std::nullopt);
    if (phase == uint8_t(GesturePhase::Ended) && override_velocity)
        state.pan_velocity = *override_velocity;
    else
        state.pan_velocity = velocity_from_samples(state.pan_samples, time);
}

Vec2 gesture_velocity(NodeId node, GestureKind kind)
{
    auto map = gestures().borrow();
    auto found = map->find(node);
    if (found == map->end())
        return {};
    return kind == GestureKind::Pan ? found->second.pan_velocity : found->second.drag_velocity;
}

std::vector<NodeId> pressed_nodes()
{
    auto map = gestures().borrow();
    std::vector<NodeId> nodes;
    for (const auto& [node, state] : *map)
        if (state.press)
            nodes.push_back(node);
    return nodes;
}

void remove_gesture_state(NodeId node)
{
    GestureState removed;
    {
        auto map = gestures().borrow_mut();
        auto found = map->find(node);
        if (found == map->end())
            return;
        removed = std::move(found->second);
        map->erase(found);
    }
}

std::optional<GestureState> gesture_state_snapshot(NodeId node)
{
    auto map = gestures().borrow();
    auto found = map->find(node);
    if (found == map->end())
        return std::nullopt;
    return found->second;
}

}
