#pragma once

#include <cstdint>
#include <optional>

#include <gtk/gtk.h>

#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/motion/animation.hpp>
#include <zub/spec/animation.hpp>
#include <zub/spec/color.hpp>
#include <zub/spec/drawing.hpp>
#include <zub/spec/node_updates.hpp>
#include <zub/spec/transform.hpp>

// Animated widget properties: a change of a widget's opacity, transform, frame or background
// colour made inside an animation does not jump. Each widget so changed keeps one record with a channel per
// property; on every frame of the widget's frame clock the channels move the presented values from where they
// were towards the new ones along the animation's curve. A change made while a channel runs starts from the
// value shown at that moment.
namespace zub::gtk {

template <class T> struct AnimationChannel {
    enum class State : uint8_t { Starting = 0, Running = 1, Idle = 2 };
    State state { State::Idle };
    int64_t start_time { 0 }; // frame-clock microseconds, once running
    zub::spec::Animation animation {};
    T from {};
    T to {};
    T current {}; // the value shown at the last frame
    bool running() const { return state != State::Idle; }
};

struct PropertyAnimation {
    std::optional<zub::core::Rect> presented_frame;
    AnimationChannel<double> opacity;
    AnimationChannel<zub::spec::Transform> transform;
    AnimationChannel<zub::core::Rect> frame;
    // Between colours as they resolve now; the fill shown once it ends is the one asked for (a
    // theme colour then follows the theme).
    AnimationChannel<zub::spec::Rgba> background;
    std::optional<zub::spec::Paint> background_target;
    zub::spec::Transform presented_transform {};
    bool ticking { false };
    // The size the transform pivots on.
    double width { 0.0 }, height { 0.0 };
};

// The timing of a core animation: its curve (linear, ease in, ease out, ease in and out, spring),
// its duration (a spring without one takes its settling time) and its delay; none when the
// change is immediate (no animation, or neither a duration nor a delay).
std::optional<zub::spec::Animation> animation_timing(const std::optional<zub::core::Animation>& animation);

// The setters the tree's hooks call. A change animates when it has a timing and the widget is
// mapped; otherwise it applies at once (and stops that property's channel).
void set_opacity_animated(
    GtkWidget* widget, const std::optional<zub::core::Animation>& animation, double opacity);
void set_transform_animated(GtkWidget* widget, const zub::spec::Transform& transform,
    const std::optional<zub::core::Animation>& animation, double width, double height);
// The widget's place in its GtkFixed parent; the first placement and a change of less than a
// quarter point on every side apply at once.
void set_frame_animated(
    GtkWidget* widget, const zub::core::Rect& rect, const std::optional<zub::core::Animation>& animation);

// The widget's surface fill. Only a colour changing into another colour animates; a gradient on
// either side, or two colours that look the same now, change at once.
void set_background_animated(
    GtkWidget* widget, const zub::spec::Paint& fill, const std::optional<zub::core::Animation>& animation);
// A decoration container's update: a new fill (animated as above) or a whole new surface style
// (whose fill animates the same way).
void apply_decoration_update(GtkWidget* widget, const zub::spec::DecorationUpdate& update,
    const std::optional<zub::core::Animation>& animation);

// Places a child of a GtkFixed at the rectangle (its position and size request), keeping its
// transform.
void place_in_fixed(GtkWidget* widget, const zub::core::Rect& rect);

// Moves the widget's channels to frame time `now_us` and applies what they give; false once every
// channel is idle. The widget's tick callback runs this with the frame clock's time.
bool advance_property_animation(GtkWidget* widget, int64_t now_us);

// The widget's record, if any change of it was ever animated.
std::optional<PropertyAnimation> property_animation(GtkWidget* widget);

}
