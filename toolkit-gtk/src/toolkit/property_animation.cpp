#include <zub/gtk/toolkit/property_animation.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <zub/gtk/drawing/widget_surface.hpp>
#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/widget_registry.hpp>

#include "containers/child_transform.hpp"
#include "toolkit/thread_registries.hpp"

namespace zub::gtk {

namespace {
    using Record = std::shared_ptr<PropertyAnimation>;

    struct AnimationRegistry {
        zub::spec::WidgetRegistry<Record> records;
    };
    zub::spec::WidgetRegistry<Record>& records() { return thread_registries<AnimationRegistry>().records; }

    Record existing_record(GtkWidget* widget) { return records().get(widget_key(widget)).value_or(nullptr); }

    Record record_of(GtkWidget* widget)
    {
        if (Record found = existing_record(widget))
            return found;
        auto made = std::make_shared<PropertyAnimation>();
        records().insert(widget_key(widget), made);
        return made;
    }

    double lerp(double from, double to, double progress) { return from + (to - from) * progress; }

    zub::spec::Transform lerp(const zub::spec::Transform& from, const zub::spec::Transform& to, double p)
    {
        zub::spec::Transform value = to; // the anchor is the new one's
        value.translate_x = lerp(from.translate_x, to.translate_x, p);
        value.translate_y = lerp(from.translate_y, to.translate_y, p);
        value.scale_x = lerp(from.scale_x, to.scale_x, p);
        value.scale_y = lerp(from.scale_y, to.scale_y, p);
        value.rotation = lerp(from.rotation, to.rotation, p);
        return value;
    }

    zub::core::Rect lerp(const zub::core::Rect& from, const zub::core::Rect& to, double p)
    {
        return zub::core::Rect { lerp(from.x, to.x, p), lerp(from.y, to.y, p), lerp(from.width, to.width, p),
            lerp(from.height, to.height, p) };
    }

    zub::spec::Rgba lerp(const zub::spec::Rgba& from, const zub::spec::Rgba& to, double p)
    {
        return zub::spec::Rgba { lerp(from.red, to.red, p), lerp(from.green, to.green, p),
            lerp(from.blue, to.blue, p), lerp(from.alpha, to.alpha, p) };
    }

    // The colour a fill shows now; none for a gradient or no fill.
    std::optional<zub::spec::Rgba> fill_colour(const std::optional<zub::spec::Paint>& fill)
    {
        if (!fill)
            return std::nullopt;
        switch (fill->tag) {
        case zub::spec::Paint::Tag::Rgba:
        case zub::spec::Paint::Tag::Adaptive:
        case zub::spec::Paint::Tag::Role:
            return zub::spec::resolve_color(fill->color);
        default:
            return std::nullopt;
        }
    }

    // Shows the fill on the widget's surface, keeping the rest of its style and its size.
    void show_fill(GtkWidget* widget, const zub::spec::Paint& fill)
    {
        std::optional<AppliedSurface> surface = applied_surface(widget);
        zub::spec::DecorationProps style = surface ? surface->style : zub::spec::DecorationProps {};
        style.fill = fill;
        apply_surface(widget, style, surface ? surface->width : 0.0, surface ? surface->height : 0.0);
    }

    // The channel's value at frame time `now`, when it runs.
    template <class T> std::optional<T> step(AnimationChannel<T>& channel, int64_t now)
    {
        using State = typename AnimationChannel<T>::State;
        if (!channel.running())
            return std::nullopt;
        int64_t elapsed = 0;
        if (channel.state == State::Starting) {
            channel.state = State::Running;
            channel.start_time = now;
        } else if (now > channel.start_time) {
            elapsed = now - channel.start_time;
        }
        auto [finished, progress] = channel.animation.sample(double(elapsed) / 1e6);
        T value = finished ? channel.to : lerp(channel.from, channel.to, progress);
        if (finished)
            channel.state = State::Idle;
        channel.current = value;
        return value;
    }

    template <class T>
    void start(AnimationChannel<T>& channel, T from, T to, const zub::spec::Animation& timing)
    {
        channel.from = from;
        channel.to = to;
        channel.current = from;
        channel.animation = timing;
        channel.state = AnimationChannel<T>::State::Starting;
    }

    gboolean property_tick(GtkWidget* widget, GdkFrameClock* clock, gpointer)
    {
        bool more = false;
        zub::process::ffi_guard(
            [&] { more = advance_property_animation(widget, gdk_frame_clock_get_frame_time(clock)); });
        return more ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }

    // One tick callback drives every channel of the widget.
    void keep_ticking(GtkWidget* widget, PropertyAnimation& record)
    {
        if (std::exchange(record.ticking, true))
            return;
        gtk_widget_add_tick_callback(widget, property_tick, nullptr, nullptr);
    }

    bool near(const zub::core::Rect& a, const zub::core::Rect& b)
    {
        return std::fabs(a.x - b.x) < 0.25 && std::fabs(a.y - b.y) < 0.25
            && std::fabs(a.width - b.width) < 0.25 && std::fabs(a.height - b.height) < 0.25;
    }

    bool in_fixed(GtkWidget* widget)
    {
        GtkWidget* parent = gtk_widget_get_parent(widget);
        return parent && GTK_IS_FIXED(parent);
    }

    // Where the widget stands now in its fixed parent, when it has been placed there before.
    std::optional<zub::core::Rect> placed_frame(GtkWidget* widget)
    {
        std::optional<std::pair<float, float>> at = toolkit_state().fixed_positions.get(widget_key(widget));
        if (!at)
            return std::nullopt;
        int width = -1, height = -1;
        gtk_widget_get_size_request(widget, &width, &height);
        return zub::core::Rect { at->first, at->second, double(std::max(width, 0)),
            double(std::max(height, 0)) };
    }
}

std::optional<zub::spec::Animation> animation_timing(const std::optional<zub::core::Animation>& animation)
{
    if (!animation || !animation->present())
        return std::nullopt;
    zub::spec::Animation timing;
    switch (animation->curve) {
    case 1:
        timing.curve.tag = zub::spec::Curve::Tag::EaseIn;
        break;
    case 2:
        timing.curve.tag = zub::spec::Curve::Tag::EaseOut;
        break;
    case 3:
        timing.curve.tag = zub::spec::Curve::Tag::EaseInOut;
        break;
    case zub::core::Animation::SPRING:
        timing = zub::spec::Animation::spring(animation->first, animation->second);
        break;
    default:
        break; // linear
    }
    if (animation->duration_ms != 0 || animation->curve != zub::core::Animation::SPRING)
        timing.duration_ms = animation->duration_ms;
    timing.delay_ms = animation->delay_ms;
    if (timing.duration_ms == 0 && timing.delay_ms == 0)
        return std::nullopt;
    return timing;
}

void set_opacity_animated(
    GtkWidget* widget, const std::optional<zub::core::Animation>& animation, double opacity)
{
    if (!widget)
        return;
    double target = std::isnan(opacity) ? 1.0 : std::clamp(opacity, 0.0, 1.0);
    std::optional<zub::spec::Animation> timing = animation_timing(animation);
    if (!timing || !gtk_widget_get_mapped(widget)) {
        if (Record record = existing_record(widget))
            record->opacity.state = AnimationChannel<double>::State::Idle;
        gtk_widget_set_opacity(widget, target);
        return;
    }
    Record record = record_of(widget);
    AnimationChannel<double>& channel = record->opacity;
    double from = channel.running() ? channel.current : gtk_widget_get_opacity(widget);
    start(channel, from, target, *timing);
    keep_ticking(widget, *record);
}

void set_transform_animated(GtkWidget* widget, const zub::spec::Transform& transform,
    const std::optional<zub::core::Animation>& animation, double width, double height)
{
    if (!widget)
        return;
    std::optional<zub::spec::Animation> timing = animation_timing(animation);
    if (!timing || !gtk_widget_get_mapped(widget)) {
        if (Record record = existing_record(widget)) {
            record->transform.state = AnimationChannel<zub::spec::Transform>::State::Idle;
            record->presented_transform = transform;
        }
        set_child_transform(widget, transform, width, height);
        return;
    }
    Record record = record_of(widget);
    record->width = width;
    record->height = height;
    AnimationChannel<zub::spec::Transform>& channel = record->transform;
    zub::spec::Transform from = channel.running() ? channel.current : record->presented_transform;
    start(channel, from, transform, *timing);
    keep_ticking(widget, *record);
}

void place_in_fixed(GtkWidget* widget, const zub::core::Rect& rect)
{
    GtkWidget* parent = widget ? gtk_widget_get_parent(widget) : nullptr;
    if (!parent || !GTK_IS_FIXED(parent))
        return;
    double x = std::isfinite(rect.x) ? rect.x : 0.0;
    double y = std::isfinite(rect.y) ? rect.y : 0.0;
    gtk_fixed_move(GTK_FIXED(parent), widget, x, y);
    toolkit_state().fixed_positions.insert(widget_key(widget), std::make_pair(float(x), float(y)));
    gtk_widget_set_size_request(widget, size_pixels(rect.width), size_pixels(rect.height));
    // Moving set the child transform to the bare position: the node's own transform goes on it again.
    reapply_child_transform(widget, rect.width, rect.height);
}

void set_frame_animated(
    GtkWidget* widget, const zub::core::Rect& rect, const std::optional<zub::core::Animation>& animation)
{
    if (!widget)
        return;
    std::optional<zub::spec::Animation> timing = animation_timing(animation);
    Record record = existing_record(widget);
    std::optional<zub::core::Rect> shown;
    if (timing && gtk_widget_get_mapped(widget))
        shown = record && record->presented_frame ? record->presented_frame : placed_frame(widget);
    if (!shown || near(*shown, rect)) {
        if (record) {
            record->frame.state = AnimationChannel<zub::core::Rect>::State::Idle;
            record->presented_frame = rect;
        }
        place_in_fixed(widget, rect);
        return;
    }
    if (!record)
        record = record_of(widget);
    AnimationChannel<zub::core::Rect>& channel = record->frame;
    // A layout that commits the frame under way again leaves its course alone.
    if (channel.running() && near(channel.to, rect))
        return;
    start(channel, channel.running() ? channel.current : *shown, rect, *timing);
    record->presented_frame = channel.from;
    keep_ticking(widget, *record);
}

void set_background_animated(
    GtkWidget* widget, const zub::spec::Paint& fill, const std::optional<zub::core::Animation>& animation)
{
    if (!widget)
        return;
    std::optional<zub::spec::Animation> timing = animation_timing(animation);
    Record record = existing_record(widget);
    std::optional<zub::spec::Rgba> from, to;
    std::optional<AppliedSurface> surface = applied_surface(widget);
    if (timing && gtk_widget_get_mapped(widget) && surface) {
        from = record && record->background.running() ? std::optional(record->background.current)
                                                      : fill_colour(surface->style.fill);
        to = fill_colour(fill);
    }
    if (!from || !to || *from == *to) {
        if (record)
            record->background.state = AnimationChannel<zub::spec::Rgba>::State::Idle;
        show_fill(widget, fill);
        return;
    }
    if (!record)
        record = record_of(widget);
    start(record->background, *from, *to, *timing);
    record->background_target = fill;
    keep_ticking(widget, *record);
}

void apply_decoration_update(GtkWidget* widget, const zub::spec::DecorationUpdate& update,
    const std::optional<zub::core::Animation>& animation)
{
    if (!widget)
        return;
    if (const auto* fill = std::get_if<zub::spec::Paint>(&update.value)) {
        set_background_animated(widget, *fill, animation);
        return;
    }
    zub::spec::DecorationProps style = std::get<zub::spec::DecorationProps>(update.value);
    double width = gtk_widget_get_width(widget), height = gtk_widget_get_height(widget);
    std::optional<zub::spec::Paint> fill = style.fill;
    // A theme surface shows no fill of the record's own, and a record without a fill has none to
    // move to.
    if (!fill || style.native_style == 0 || style.native_style == 1) {
        if (Record record = existing_record(widget))
            record->background.state = AnimationChannel<zub::spec::Rgba>::State::Idle;
        apply_surface(widget, style, width, height);
        return;
    }
    // The new style with the fill shown until now; the fill then moves to the new one.
    std::optional<AppliedSurface> before = applied_surface(widget);
    style.fill = before ? before->style.fill : std::nullopt;
    apply_surface(widget, style, width, height);
    set_background_animated(widget, *fill, animation);
}

bool advance_property_animation(GtkWidget* widget, int64_t now_us)
{
    Record found = widget ? existing_record(widget) : nullptr;
    if (!found)
        return false;
    PropertyAnimation& record = *found;
    std::optional<double> opacity = step(record.opacity, now_us);
    std::optional<zub::core::Rect> frame = step(record.frame, now_us);
    std::optional<zub::spec::Transform> transform = step(record.transform, now_us);
    std::optional<zub::spec::Rgba> background = step(record.background, now_us);
    if (frame)
        record.presented_frame = *frame;
    if (transform)
        record.presented_transform = *transform;
    record.ticking = record.opacity.running() || record.frame.running() || record.transform.running()
        || record.background.running();
    if (opacity)
        gtk_widget_set_opacity(widget, std::clamp(*opacity, 0.0, 1.0));
    if (background) {
        bool done = !record.background.running() && record.background_target;
        show_fill(widget,
            done ? *record.background_target : zub::spec::Paint::solid(zub::spec::Color::rgba(*background)));
    }
    if (in_fixed(widget)) {
        if (frame)
            place_in_fixed(widget, *frame);
        if (transform) {
            double width = frame ? frame->width : record.width;
            double height = frame ? frame->height : record.height;
            set_child_transform(widget, *transform, width, height);
        }
    }
    return record.ticking;
}

std::optional<PropertyAnimation> property_animation(GtkWidget* widget)
{
    if (Record found = widget ? existing_record(widget) : nullptr)
        return *found;
    return std::nullopt;
}

}
