#include <zub/gtk/containers/scroll.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include <zub/gtk/containers/scroll_phases.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/spec/node_props.hpp>

namespace zub::gtk {

namespace {
    // Once per thread; the flag is set before the display is looked up, so a thread without a
    // display never retries.
    void install_scroll_style()
    {
        thread_local bool installed = false;
        if (std::exchange(installed, true))
            return;
        GdkDisplay* display = gdk_display_get_default();
        if (!display)
            return;
        static constexpr char CSS[]
            = "scrolledwindow.zub-scroll, scrolledwindow.zub-scroll > viewport { background: none; }";
        GtkCssProvider* provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(provider, CSS, -1);
        gtk_style_context_add_provider_for_display(
            display, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(provider);
    }

    // One report per frame: the first change of a frame schedules it, later ones ride along.
    struct OffsetReporter {
        bool pending { false };
        GWeakRef window;
        uint64_t node_key { 0 };
        OffsetReporter() { g_weak_ref_init(&window, nullptr); }
        ~OffsetReporter() { g_weak_ref_clear(&window); }
    };
    using SharedReporter = std::shared_ptr<OffsetReporter>;

    void drop_reporter_share(gpointer data) { delete static_cast<SharedReporter*>(data); }

    gboolean report_offset(GtkWidget* widget, GdkFrameClock*, gpointer data)
    {
        OffsetReporter& reporter = **static_cast<SharedReporter*>(data);
        reporter.pending = false;
        if (GTK_IS_SCROLLED_WINDOW(widget)) {
            GtkScrolledWindow* window = GTK_SCROLLED_WINDOW(widget);
            double x = gtk_adjustment_get_value(gtk_scrolled_window_get_hadjustment(window));
            double y = gtk_adjustment_get_value(gtk_scrolled_window_get_vadjustment(window));
            emit_native_event(reporter.node_key,
                zub::core::NativeEvent {
                    zub::core::EventKind::ScrollOffset, zub::core::payload::Point { x, y } });
        }
        return G_SOURCE_REMOVE;
    }

    void offset_changed(GtkAdjustment*, gpointer data)
    {
        const SharedReporter& reporter = *static_cast<SharedReporter*>(data);
        if (reporter->pending)
            return;
        reporter->pending = true;
        GtkWidget* window = static_cast<GtkWidget*>(g_weak_ref_get(&reporter->window));
        if (!window)
            return;
        gtk_widget_add_tick_callback(
            window, report_offset, new SharedReporter(reporter), drop_reporter_share);
        g_object_unref(window);
    }

    // Reveal animations: the window's current animation id lives on the window itself; a tick
    // whose id is no longer there stops without touching the adjustments.
    constexpr char ANIMATION_KEY[] = "zub-scroll-animation";
    constexpr char INTERRUPT_KEY[] = "zub-scroll-interrupt";
    constexpr gint64 REVEAL_DURATION_US = 250000;
    constexpr uint32_t MAX_TICKS = 240;
    constexpr uint32_t MAX_CONTENT_WAITS = 10;

    uint64_t next_animation_id()
    {
        thread_local uint64_t counter = 0;
        return ++counter;
    }

    uint64_t running_animation(GtkWidget* widget)
    {
        auto* id = static_cast<uint64_t*>(g_object_get_data(G_OBJECT(widget), ANIMATION_KEY));
        return id ? *id : 0;
    }

    void set_running_animation(GtkWidget* widget, uint64_t id)
    {
        if (id == 0) {
            g_object_set_data(G_OBJECT(widget), ANIMATION_KEY, nullptr);
            return;
        }
        g_object_set_data_full(G_OBJECT(widget), ANIMATION_KEY, new uint64_t(id),
            [](gpointer p) { delete static_cast<uint64_t*>(p); });
    }

    void end_scroll_animation(GtkWidget* widget, uint64_t id)
    {
        if (running_animation(widget) == id)
            set_running_animation(widget, 0);
    }

    gboolean interrupt_animation(GtkEventControllerLegacy* controller, GdkEvent* event, gpointer)
    {
        GdkEventType type = gdk_event_get_event_type(event);
        if (type == GDK_BUTTON_PRESS || type == GDK_SCROLL || type == GDK_TOUCH_BEGIN)
            set_running_animation(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller)), 0);
        return FALSE;
    }

    void install_interrupt(GtkWidget* widget)
    {
        if (g_object_get_data(G_OBJECT(widget), INTERRUPT_KEY))
            return;
        g_object_set_data(G_OBJECT(widget), INTERRUPT_KEY, GINT_TO_POINTER(1));
        GtkEventController* legacy = gtk_event_controller_legacy_new();
        gtk_event_controller_set_propagation_phase(legacy, GTK_PHASE_CAPTURE);
        g_signal_connect(legacy, "event", G_CALLBACK(interrupt_animation), nullptr);
        gtk_widget_add_controller(widget, legacy);
    }

    struct RevealAnimation {
        GtkWidget* content { nullptr }; // owned by the window, which outlives its tick callbacks
        bool computed { false };
        double target_x { 0.0 }, target_y { 0.0 };
        double x0, y0, x1, y1;
        uint32_t waits { 0 };
        uint64_t id { 0 };
        bool started { false };
        gint64 start_time { 0 };
        double start_v { 0.0 }, start_h { 0.0 };
        uint32_t ticks { 0 };
        bool animate { true };
    };

    bool at_scroll_target(GtkAdjustment* adjustment, double target)
    {
        double lower = gtk_adjustment_get_lower(adjustment);
        double largest = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
        largest = std::isnan(largest) ? lower : std::max(largest, lower);
        return std::fabs(std::clamp(target, lower, largest) - gtk_adjustment_get_value(adjustment)) < 0.5;
    }

    // The least movement that brings [low, high) into the page; the low edge wins when the range
    // is larger than the page.
    double reveal_target(GtkAdjustment* adjustment, double low, double high)
    {
        double value = gtk_adjustment_get_value(adjustment);
        double page = gtk_adjustment_get_page_size(adjustment);
        double moved = value + page < high ? high - page : value;
        return std::min(low, moved);
    }

    bool content_ready(GtkWidget* content, GtkAdjustment* horizontal, GtkAdjustment* vertical)
    {
        if (!content)
            return true;
        int width = -1, height = -1;
        gtk_widget_get_size_request(content, &width, &height);
        if (height > 0 && double(height) > gtk_adjustment_get_upper(vertical) + 0.5)
            return false;
        if (width > 0 && double(width) > gtk_adjustment_get_upper(horizontal) + 0.5)
            return false;
        return true;
    }

    gboolean reveal_tick(GtkWidget* widget, GdkFrameClock* clock, gpointer data)
    {
        RevealAnimation& a = *static_cast<RevealAnimation*>(data);
        if (!GTK_IS_SCROLLED_WINDOW(widget) || running_animation(widget) != a.id)
            return G_SOURCE_REMOVE;
        if (++a.ticks > MAX_TICKS) {
            end_scroll_animation(widget, a.id);
            return G_SOURCE_REMOVE;
        }
        GtkScrolledWindow* window = GTK_SCROLLED_WINDOW(widget);
        GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(window);
        GtkAdjustment* horizontal = gtk_scrolled_window_get_hadjustment(window);
        // The content's new extent may not have reached the adjustments yet.
        if (!content_ready(a.content, horizontal, vertical) && a.waits++ < MAX_CONTENT_WAITS)
            return G_SOURCE_CONTINUE;
        if (!a.computed) {
            a.target_y = reveal_target(vertical, a.y0, a.y1);
            a.target_x = reveal_target(horizontal, a.x0, a.x1);
            a.computed = true;
        }
        gint64 now = gdk_frame_clock_get_frame_time(clock);
        if (!a.started) {
            a.started = true;
            a.start_time = now;
            a.start_v = gtk_adjustment_get_value(vertical);
            a.start_h = gtk_adjustment_get_value(horizontal);
        }
        double t
            = a.animate ? std::clamp(double(now - a.start_time) / double(REVEAL_DURATION_US), 0.0, 1.0) : 1.0;
        if (t >= 1.0 && at_scroll_target(vertical, a.target_y) && at_scroll_target(horizontal, a.target_x)) {
            end_scroll_animation(widget, a.id);
            return G_SOURCE_REMOVE;
        }
        double eased = 1.0 - std::pow(1.0 - t, 3.0);
        gtk_adjustment_set_value(vertical, a.start_v + (a.target_y - a.start_v) * eased);
        gtk_adjustment_set_value(horizontal, a.start_h + (a.target_x - a.start_h) * eased);
        return G_SOURCE_CONTINUE;
    }

}

GtkWidget* create_scroll_view(const zub::core::PropsValue& props, uint64_t node_key)
{
    const auto* scroll = props.get<zub::spec::ScrollProps>();
    bool horizontal = scroll && scroll->axis == 1;
    GtkPolicyType along = scroll && scroll->hide_indicators ? GTK_POLICY_EXTERNAL : GTK_POLICY_AUTOMATIC;
    GtkWidget* window = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(window), horizontal ? along : GTK_POLICY_NEVER,
        horizontal ? GTK_POLICY_NEVER : along);
    // GTK puts a viewport between the window and the fixed; the core places the node's children
    // inside the fixed at their frames.
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(window), gtk_fixed_new());
    install_scroll_style();
    gtk_widget_add_css_class(window, "zub-scroll");
    if (scroll && scroll->report_offsets)
        track_scroll_offset(GTK_SCROLLED_WINDOW(window), node_key);
    if (scroll && scroll->report_phase)
        track_scroll_phase(GTK_SCROLLED_WINDOW(window), node_key);
    return window;
}

void track_scroll_offset(GtkScrolledWindow* window, uint64_t node_key)
{
    auto reporter = std::make_shared<OffsetReporter>();
    g_weak_ref_set(&reporter->window, window);
    reporter->node_key = node_key;
    for (GtkAdjustment* adjustment :
        { gtk_scrolled_window_get_hadjustment(window), gtk_scrolled_window_get_vadjustment(window) })
        connect_owned(adjustment, "value-changed", G_CALLBACK(offset_changed), new SharedReporter(reporter));
}

void reveal_in_scroll_view(GtkWidget* widget, const zub::core::Rect& rect, bool animated)
{
    if (!widget || !GTK_IS_SCROLLED_WINDOW(widget))
        return;
    auto* a = new RevealAnimation;
    a->id = next_animation_id();
    set_running_animation(widget, a->id);
    install_interrupt(widget);
    GtkWidget* content = scrollable_content(widget);
    a->content = content == widget ? nullptr : content;
    a->x0 = std::min(rect.x, rect.x + rect.width);
    a->x1 = std::max(rect.x, rect.x + rect.width);
    a->y0 = std::min(rect.y, rect.y + rect.height);
    a->y1 = std::max(rect.y, rect.y + rect.height);
    a->animate = animated;
    gtk_widget_add_tick_callback(
        widget, reveal_tick, a, [](gpointer p) { delete static_cast<RevealAnimation*>(p); });
}

bool scroll_animation_running(GtkWidget* widget) { return widget && running_animation(widget) != 0; }

uint64_t begin_scroll_animation(GtkWidget* widget)
{
    uint64_t id = next_animation_id();
    set_running_animation(widget, id);
    install_interrupt(widget);
    return id;
}

bool scroll_animation_current(GtkWidget* widget, uint64_t id)
{
    return widget && running_animation(widget) == id;
}

void finish_scroll_animation(GtkWidget* widget, uint64_t id) { end_scroll_animation(widget, id); }

bool adjustment_at(GtkAdjustment* adjustment, double target) { return at_scroll_target(adjustment, target); }

double scroll_target(zub::core::ScrollAnchor anchor, double value, double page, double maximum, double start,
    double length, double inset)
{
    double top = start - inset;
    double bottom = start + length - page;
    double target = value;
    switch (anchor) {
    case zub::core::ScrollAnchor::Start:
        target = top;
        break;
    case zub::core::ScrollAnchor::Centre:
        target = start + length / 2.0 - page / 2.0;
        break;
    case zub::core::ScrollAnchor::End:
        target = bottom;
        break;
    case zub::core::ScrollAnchor::Nearest:
        if (value > top)
            target = top;
        else if (start + length > value + page)
            target = std::isnan(top) ? bottom : std::min(bottom, top);
        break;
    }
    return std::clamp(target, 0.0, std::max(maximum, 0.0));
}

void stop_scroll_animation(GtkWidget* widget)
{
    if (widget)
        set_running_animation(widget, 0);
}

GtkWidget* scrollable_content(GtkWidget* widget)
{
    if (!widget || !GTK_IS_SCROLLED_WINDOW(widget))
        return widget;
    GtkWidget* child = gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(widget));
    if (child && GTK_IS_VIEWPORT(child))
        return gtk_viewport_get_child(GTK_VIEWPORT(child));
    return child;
}

void size_scroll_content(GtkWidget* widget, double width, double height)
{
    GtkWidget* content = scrollable_content(widget);
    if (!content || content == widget)
        return;
    gtk_widget_set_size_request(content, size_pixels(width), size_pixels(height));
}

}
