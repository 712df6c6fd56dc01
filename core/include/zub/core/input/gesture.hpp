#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_id.hpp>

// The per-node recognition record of gestures, the registry that keeps one per node on the UI
// thread, and the two velocity trackers that give drag and pan handlers their release velocity.
namespace zub::core {

// The kinds of gesture a piece can attach to a node; the names are also their text form.
enum class GestureKind : uint8_t {
    Tap = 0,
    LongPress = 1,
    DoubleTap = 2,
    Press = 3,
    Touches = 4,
    Drag = 5,
    Hover = 6,
    Pinch = 7,
    Rotate = 8,
    Pan = 9,
};

// "Tap", "LongPress", … ("Unknown" for a byte outside the enumeration).
const char* gesture_kind_name(GestureKind kind);

enum class DragAxis : uint8_t { Horizontal = 0, Vertical = 1, Free = 2 };

enum class PointerKind : uint8_t { Touch = 0, Mouse = 1, Stylus = 2 };

struct VelocitySample {
    double time { 0 };
    double x { 0 };
    double y { 0 };
};

struct Vec2 {
    double x { 0 };
    double y { 0 };
    friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct PendingTap {
    double x { 0 }, y { 0 };
    double time { 0 };
    uint64_t token { 0 };
};

struct LastTap {
    double x { 0 }, y { 0 };
    double time { 0 };
};

// Decision of an axis-bound drag; while Holding, the first event's position and translation wait.
struct DragLock {
    enum : uint64_t { Undecided = 0, Holding = 1, Accepted = 2, Rejected = 3 };
    uint64_t state { Undecided };
    double x { 0 }, y { 0 }, dx { 0 }, dy { 0 };
};

// One node's recognition record. Times are seconds on the process clock; positions are the node's
// logical pixels; a token is a non-zero id of one timer request.
struct GestureState {
    std::optional<Vec2> press;
    std::optional<PendingTap> pending_tap;
    std::optional<LastTap> last_tap;
    DragLock drag_lock;
    double last_release { 0 };
    double suppress_taps_until { 0 };
    uint64_t long_press_token { 0 };
    uint64_t token_counter { 0 };
    bool synth_press { false };
    bool synth_long_press { false };
    bool synth_double_tap { false };
    bool synth_touches { false };
    bool has_tap { false };
    bool has_double_tap { false };
    bool has_drag { false };
    bool moved { false };
    bool long_press_fired { false };
    DragAxis drag_axis { DragAxis::Free };
    std::optional<Vec2> drag_velocity_override;
    std::optional<Vec2> pan_velocity_override;
    std::deque<VelocitySample> drag_samples;
    std::deque<VelocitySample> pan_samples;
    Vec2 pan_translation;
    Vec2 drag_velocity;
    Vec2 pan_velocity;

    // The next timer token: the counter plus one (the first is 1, and 0 is never handed out).
    uint64_t next_token();
};

// What a recogniser step hands back: an event to dispatch to the node, or a timer to start.
struct LongPressTimerRequest {
    uint64_t token { 0 };
    friend bool operator==(const LongPressTimerRequest&, const LongPressTimerRequest&) = default;
};
struct TapTimerRequest {
    uint64_t token { 0 };
    friend bool operator==(const TapTimerRequest&, const TapTimerRequest&) = default;
};
using GestureOutput = std::variant<NativeEvent, LongPressTimerRequest, TapTimerRequest>;

// A recogniser step: mutates the node's record and appends its outputs. It runs while the registry is
// borrowed, so it must not call back into it.
using GestureStep = std::function<void(GestureState&, std::vector<GestureOutput>&)>;

// Creates the node's record if absent and records the kind (handler presence or synthesis).
void register_gesture(NodeId node, GestureKind kind, bool synthesise);
void set_drag_axis(NodeId node, DragAxis axis);
bool has_gesture_state(NodeId node);
// Whether the node consumes taps (or drags) itself; false sends them on to the nearest ancestor that
// owns that kind. True for a node without a record and for kinds other than Tap and Drag.
bool handles_kind(NodeId node, GestureKind kind);
// Runs the step on the node's record (created if absent) with the registry borrowed exclusively.
void with_gesture_state(NodeId node, const GestureStep& step, std::vector<GestureOutput>& out);
// A native release velocity for the next tracker call, used only when that call ends the gesture.
void set_velocity_override(NodeId node, GestureKind kind, Vec2 velocity);

enum class GesturePhase : uint8_t { Began = 0, Changed = 1, Ended = 2 };

// Feeds one drag sample (translation since the drag began) and recomputes the drag velocity from the
// samples of the last 0.1 s (samples older than 0.2 s are dropped).
void track_drag(
    NodeId node, uint8_t phase, std::optional<Vec2> native_velocity, double time, Vec2 translation);
// The same for a pan, whose events carry deltas that are summed since the pan began.
void track_pan(NodeId node, uint8_t phase, Vec2 delta, double time);
// The pan velocity for Pan, the drag velocity for every other kind; (0, 0) without a record.
Vec2 gesture_velocity(NodeId node, GestureKind kind);
// The nodes with a press in progress (in map order).
std::vector<NodeId> pressed_nodes();
// Forgets the node's record (the node left the tree).
void remove_gesture_state(NodeId node);
// A copy of the node's record, for diagnostics and tests.
std::optional<GestureState> gesture_state_snapshot(NodeId node);

// The velocity of a sample buffer: from the oldest to the newest sample no more than 0.1 s before
// `now`; (0, 0) with none or when they are less than 1 ms apart.
Vec2 velocity_from_samples(const std::deque<VelocitySample>& samples, double now);

}
