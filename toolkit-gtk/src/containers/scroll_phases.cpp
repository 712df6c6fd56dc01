#include <zub/gtk/containers/scroll_phases.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/containers/scroll.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/process/ffi_guard.hpp>

namespace zub::gtk {

namespace {
    gboolean run_source_once(gpointer data)
    {
        zub::process::ffi_guard([&] { (*static_cast<std::function<void()>*>(data))(); });
        return G_SOURCE_REMOVE;
    }

    void drop_source_closure(gpointer data) { delete static_cast<std::function<void()>*>(data); }

    class GlibScrollClock final : public ScrollClock {
    public:
        int64_t now_us() override { return g_get_monotonic_time(); }
        uint64_t start_timeout(uint32_t ms, std::function<void()> fire) override
        {
            return g_timeout_add_full(G_PRIORITY_DEFAULT, ms, run_source_once,
                new std::function<void()>(std::move(fire)), drop_source_closure);
        }
        uint64_t start_idle(std::function<void()> run) override
        {
            return g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, run_source_once,
                new std::function<void()>(std::move(run)), drop_source_closure);
        }
        void cancel(uint64_t id) override { g_source_remove(guint(id)); }
    };

    std::shared_ptr<ScrollClock>& thread_clock()
    {
        thread_local std::shared_ptr<ScrollClock> clock;
        return clock;
    }

    std::shared_ptr<ScrollClock> current_clock()
    {
        std::shared_ptr<ScrollClock>& clock = thread_clock();
        if (!clock)
            clock = std::make_shared<GlibScrollClock>();
        return clock;
    }

    using SharedTracker = std::shared_ptr<ScrollPhaseTracker>;
    constexpr char TRACKER_KEY[] = "zub-scroll-phases";

    SharedTracker& tracker_of(gpointer data) { return *static_cast<SharedTracker*>(data); }

    void phase_scroll_begin(GtkEventControllerScroll*, gpointer data)
    {
        zub::process::ffi_guard([&] { tracker_of(data)->scroll_begin(); });
    }

    gboolean phase_scroll(GtkEventControllerScroll* controller, gdouble, gdouble, gpointer data)
    {
        zub::process::ffi_guard([&] {
            tracker_of(data)->scroll(
                gtk_event_controller_scroll_get_unit(controller) == GDK_SCROLL_UNIT_SURFACE);
        });
        return FALSE; // the window scrolls as usual
    }

    void phase_scroll_end(GtkEventControllerScroll*, gpointer data)
    {
        zub::process::ffi_guard([&] { tracker_of(data)->scroll_end(); });
    }

    void phase_decelerate(GtkEventControllerScroll*, gdouble vx, gdouble vy, gpointer data)
    {
        zub::process::ffi_guard([&] { tracker_of(data)->decelerate(vx, vy); });
    }

    gboolean phase_content_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer data)
    {
        zub::process::ffi_guard([&] {
            switch (gdk_event_get_event_type(event)) {
            case GDK_TOUCH_BEGIN:
                tracker_of(data)->touch_began();
                break;
            case GDK_TOUCH_END:
            case GDK_TOUCH_CANCEL:
                tracker_of(data)->touch_ended();
                break;
            default:
                break;
            }
        });
        return FALSE;
    }

    gboolean phase_bar_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer data)
    {
        zub::process::ffi_guard([&] {
            GdkEventType type = gdk_event_get_event_type(event);
            if (type == GDK_BUTTON_PRESS)
                tracker_of(data)->bar_pressed();
            else if (type == GDK_BUTTON_RELEASE)
                tracker_of(data)->bar_released();
        });
        return FALSE;
    }

    void phase_value_changed(GtkAdjustment*, gpointer data)
    {
        zub::process::ffi_guard([&] { tracker_of(data)->value_changed(); });
    }

    void add_capture_legacy(GtkWidget* widget, GCallback handler, gpointer data, GClosureNotify drop)
    {
        GtkEventController* legacy = gtk_event_controller_legacy_new();
        gtk_event_controller_set_propagation_phase(legacy, GTK_PHASE_CAPTURE);
        g_signal_connect_data(legacy, "event", handler, data, drop, GConnectFlags(0));
        gtk_widget_add_controller(widget, legacy);
    }

    void drop_tracker_share(gpointer data) { delete static_cast<SharedTracker*>(data); }
    void drop_tracker_closure(gpointer data, GClosure*) { drop_tracker_share(data); }
    gpointer share(const SharedTracker& tracker) { return new SharedTracker(tracker); }

    void install_phase_controllers(GtkScrolledWindow* window, const SharedTracker& tracker)
    {
        GtkWidget* widget = GTK_WIDGET(window);
        GtkEventController* scroll = gtk_event_controller_scroll_new(GtkEventControllerScrollFlags(
            GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES | GTK_EVENT_CONTROLLER_SCROLL_KINETIC));
        gtk_event_controller_set_propagation_phase(scroll, GTK_PHASE_CAPTURE);
        gtk_event_controller_set_name(scroll, SCROLL_PHASES_CONTROLLER);
        connect_owned(scroll, "scroll-begin", G_CALLBACK(phase_scroll_begin), new SharedTracker(tracker));
        connect_owned(scroll, "scroll", G_CALLBACK(phase_scroll), new SharedTracker(tracker));
        connect_owned(scroll, "scroll-end", G_CALLBACK(phase_scroll_end), new SharedTracker(tracker));
        connect_owned(scroll, "decelerate", G_CALLBACK(phase_decelerate), new SharedTracker(tracker));
        gtk_widget_add_controller(widget, scroll);

        add_capture_legacy(widget, G_CALLBACK(phase_content_event), share(tracker), drop_tracker_closure);
        for (GtkWidget* bar :
            { gtk_scrolled_window_get_vscrollbar(window), gtk_scrolled_window_get_hscrollbar(window) })
            if (bar)
                add_capture_legacy(bar, G_CALLBACK(phase_bar_event), share(tracker), drop_tracker_closure);
        for (GtkAdjustment* adjustment :
            { gtk_scrolled_window_get_vadjustment(window), gtk_scrolled_window_get_hadjustment(window) })
            connect_owned(
                adjustment, "value-changed", G_CALLBACK(phase_value_changed), new SharedTracker(tracker));
    }
}

std::shared_ptr<ScrollClock> install_scroll_clock(std::shared_ptr<ScrollClock> clock)
{
    return std::exchange(thread_clock(), std::move(clock));
}

ScrollPhaseTracker::ScrollPhaseTracker(std::shared_ptr<ScrollClock> clock)
    : m_clock(std::move(clock))
{
}

void ScrollPhaseTracker::report_to(uint64_t node_key) { m_node = node_key; }

void ScrollPhaseTracker::set(Phase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    rearm_pull();
    if (m_node)
        emit_native_event(*m_node,
            zub::core::NativeEvent {
                zub::core::EventKind::ScrollState, zub::core::payload::Byte { uint8_t(phase) } });
}

void ScrollPhaseTracker::cancel_end_timer()
{
    if (uint64_t id = std::exchange(m_end_timer, 0))
        m_clock->cancel(id);
}

void ScrollPhaseTracker::restart_end_timer(uint32_t ms)
{
    cancel_end_timer();
    // The timer holds a share, so a tracker whose window has gone still ends its phase.
    m_end_timer = m_clock->start_timeout(ms, [self = shared_from_this()] {
        self->m_end_timer = 0;
        // A gesture whose device never says it ended (a smooth wheel) has ended by now.
        self->m_in_gesture = false;
        self->set(Phase::Idle);
    });
}

void ScrollPhaseTracker::rearm_pull()
{
    if (!interacting())
        m_pulled = false;
}

void ScrollPhaseTracker::scroll_begin()
{
    m_in_gesture = true;
    // The gesture says when it ends; a coast still timed from before must not end it early.
    cancel_end_timer();
    set(Phase::Dragging);
}

void ScrollPhaseTracker::scroll(bool ends_itself)
{
    // A touchpad's moves within its gesture change nothing: its end says how the scroll ends.
    if (m_in_gesture && ends_itself)
        return;
    set(Phase::Dragging);
    restart_end_timer(WHEEL_END_MS);
}

void ScrollPhaseTracker::scroll_end()
{
    m_in_gesture = false;
    m_awaiting_momentum = true;
    m_clock->start_idle([self = shared_from_this()] {
        if (!std::exchange(self->m_awaiting_momentum, false))
            return; // a deceleration came first and decided
        self->cancel_end_timer();
        self->set(Phase::Idle);
        self->rearm_pull();
    });
}

void ScrollPhaseTracker::decelerate(double vx, double vy)
{
    m_awaiting_momentum = false;
    if (m_phase == Phase::Idle)
        return;
    double speed = std::hypot(vx, vy);
    if (speed > 1.0) {
        set(Phase::Coasting);
        restart_end_timer(STILL_MS);
    } else {
        cancel_end_timer();
        set(Phase::Idle);
    }
}

void ScrollPhaseTracker::touch_began() { m_held = true; }

void ScrollPhaseTracker::touch_ended()
{
    m_held = false;
    if (m_phase == Phase::Dragging) {
        set(Phase::Coasting);
        restart_end_timer(STILL_MS);
    }
    rearm_pull();
}

void ScrollPhaseTracker::bar_pressed() { m_held = true; }

void ScrollPhaseTracker::bar_released()
{
    m_held = false;
    if (m_phase != Phase::Idle) {
        cancel_end_timer();
        set(Phase::Idle);
    }
    rearm_pull();
}

void ScrollPhaseTracker::value_changed()
{
    if (m_held)
        set(Phase::Dragging);
    else if (m_phase == Phase::Coasting)
        restart_end_timer(STILL_MS);
}

bool ScrollPhaseTracker::claim_pull()
{
    if (!interacting())
        return true;
    return !std::exchange(m_pulled, true);
}

std::shared_ptr<ScrollPhaseTracker> scroll_phase_tracker(GtkWidget* widget)
{
    if (!widget || !GTK_IS_SCROLLED_WINDOW(widget))
        return nullptr;
    if (auto* stored = static_cast<SharedTracker*>(g_object_get_data(G_OBJECT(widget), TRACKER_KEY)))
        return *stored;
    auto tracker = std::make_shared<ScrollPhaseTracker>(current_clock());
    g_object_set_data_full(G_OBJECT(widget), TRACKER_KEY, new SharedTracker(tracker), drop_tracker_share);
    install_phase_controllers(GTK_SCROLLED_WINDOW(widget), tracker);
    return tracker;
}

void track_scroll_phase(GtkScrolledWindow* window, uint64_t node_key)
{
    if (SharedTracker tracker = scroll_phase_tracker(GTK_WIDGET(window)))
        tracker->report_to(node_key);
}

// ---- the list's user-scroll watch --------------------------------------------------------------

namespace {
    struct ListScrollWatch {
        std::shared_ptr<ScrollClock> clock;
        GWeakRef window;
        int64_t key_deadline { 0 };
        bool held { false };
        std::function<void()> callback;
        ListScrollWatch() { g_weak_ref_init(&window, nullptr); }
        ~ListScrollWatch() { g_weak_ref_clear(&window); }
    };
    using SharedWatch = std::shared_ptr<ListScrollWatch>;
    constexpr char WATCH_KEY[] = "zub-list-user-scroll";

    ListScrollWatch& watch_of(gpointer data) { return **static_cast<SharedWatch*>(data); }
    void drop_watch_share(gpointer data) { delete static_cast<SharedWatch*>(data); }

    gboolean user_scroll_wheel(GtkEventControllerScroll* controller, gdouble, gdouble dy, gpointer data)
    {
        zub::process::ffi_guard([&] {
            GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
            GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(widget));
            double lower = gtk_adjustment_get_lower(vertical);
            double largest = gtk_adjustment_get_upper(vertical) - gtk_adjustment_get_page_size(vertical);
            largest = std::isnan(largest) ? lower : std::max(largest, lower);
            double value = gtk_adjustment_get_value(vertical);
            if ((dy < 0 && value > lower + 0.5) || (dy > 0 && value < largest - 0.5))
                watch_of(data).callback();
        });
        return FALSE;
    }

    gboolean user_scroll_touch_event(GtkEventControllerLegacy* controller, GdkEvent* event, gpointer)
    {
        zub::process::ffi_guard([&] {
            list_user_scroll_pointer(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller)),
                gdk_event_get_event_type(event), false);
        });
        return FALSE;
    }

    gboolean user_scroll_bar_event(GtkEventControllerLegacy* controller, GdkEvent* event, gpointer)
    {
        zub::process::ffi_guard([&] {
            // The controller sits on the bar; the watch is the scrolled window's.
            GtkWidget* bar = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
            list_user_scroll_pointer(gtk_widget_get_ancestor(bar, GTK_TYPE_SCROLLED_WINDOW),
                gdk_event_get_event_type(event), true);
        });
        return FALSE;
    }

    gboolean user_scroll_key(
        GtkEventControllerKey* controller, guint keyval, guint, GdkModifierType, gpointer data)
    {
        zub::process::ffi_guard([&] {
            if (!is_vertical_scroll_key(keyval))
                return;
            ListScrollWatch& watch = watch_of(data);
            // The user takes over from a programmatic scroll still under way.
            stop_scroll_animation(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller)));
            watch.key_deadline = watch.clock->now_us() + USER_SCROLL_KEY_WINDOW_US;
        });
        return FALSE; // the list still moves by the key
    }

    void user_scroll_value_changed(GtkAdjustment*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            ListScrollWatch& watch = watch_of(data);
            bool by_key = false;
            if (watch.clock->now_us() < watch.key_deadline) {
                auto* window = static_cast<GtkWidget*>(g_weak_ref_get(&watch.window));
                // A programmatic scroll started after the key is not the user's.
                by_key = window && !scroll_animation_running(window);
                if (window)
                    g_object_unref(window);
            }
            if (by_key || watch.held)
                watch.callback();
        });
    }
}

bool is_vertical_scroll_key(guint keyval)
{
    switch (keyval) {
    case GDK_KEY_Home:
    case GDK_KEY_Up:
    case GDK_KEY_Down:
    case GDK_KEY_Page_Up:
    case GDK_KEY_Page_Down:
    case GDK_KEY_End:
    case GDK_KEY_KP_Home:
    case GDK_KEY_KP_Up:
    case GDK_KEY_KP_Down:
    case GDK_KEY_KP_Page_Up:
    case GDK_KEY_KP_Page_Down:
    case GDK_KEY_KP_End:
        return true;
    default:
        return false;
    }
}

void list_user_scroll_pointer(GtkWidget* window, GdkEventType type, bool on_bar)
{
    auto* stored
        = window ? static_cast<SharedWatch*>(g_object_get_data(G_OBJECT(window), WATCH_KEY)) : nullptr;
    if (!stored)
        return;
    ListScrollWatch& watch = **stored;
    if (on_bar ? type == GDK_BUTTON_PRESS : type == GDK_TOUCH_BEGIN)
        watch.held = true;
    else if (on_bar ? type == GDK_BUTTON_RELEASE : (type == GDK_TOUCH_END || type == GDK_TOUCH_CANCEL))
        watch.held = false;
}

void watch_list_user_scroll(GtkScrolledWindow* window, std::function<void()> callback)
{
    GtkWidget* widget = GTK_WIDGET(window);
    auto watch = std::make_shared<ListScrollWatch>();
    watch->clock = current_clock();
    g_weak_ref_set(&watch->window, window);
    watch->callback = std::move(callback);
    g_object_set_data_full(G_OBJECT(widget), WATCH_KEY, new SharedWatch(watch), drop_watch_share);

    GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
    gtk_event_controller_set_propagation_phase(scroll, GTK_PHASE_CAPTURE);
    connect_owned(scroll, "scroll", G_CALLBACK(user_scroll_wheel), new SharedWatch(watch));
    gtk_widget_add_controller(widget, scroll);

    add_capture_legacy(widget, G_CALLBACK(user_scroll_touch_event), nullptr, nullptr);
    if (GtkWidget* bar = gtk_scrolled_window_get_vscrollbar(window))
        add_capture_legacy(bar, G_CALLBACK(user_scroll_bar_event), nullptr, nullptr);

    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    connect_owned(keys, "key-pressed", G_CALLBACK(user_scroll_key), new SharedWatch(watch));
    gtk_widget_add_controller(widget, keys);

    connect_owned(gtk_scrolled_window_get_vadjustment(window), "value-changed",
        G_CALLBACK(user_scroll_value_changed), new SharedWatch(watch));
}

// ---- a pinned header's wheel -------------------------------------------------------------------

namespace {
    struct HeaderScroll {
        GtkAdjustment* vertical { nullptr };
        std::function<void()> moved;
        ~HeaderScroll()
        {
            if (vertical)
                g_object_unref(vertical);
        }
    };

    gboolean header_scrolled(GtkEventControllerScroll* controller, gdouble, gdouble dy, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto& forward = *static_cast<HeaderScroll*>(data);
            double step = 1.0;
            // A wheel notch moves as far as GTK moves a list for it.
            if (gtk_event_controller_scroll_get_unit(controller) == GDK_SCROLL_UNIT_WHEEL)
                step = std::pow(gtk_adjustment_get_page_size(forward.vertical), 2.0 / 3.0);
            double before = gtk_adjustment_get_value(forward.vertical);
            gtk_adjustment_set_value(forward.vertical, before + dy * step);
            if (std::fabs(gtk_adjustment_get_value(forward.vertical) - before)
                > std::numeric_limits<double>::epsilon())
                forward.moved();
        });
        return TRUE; // the header never scrolls itself
    }
}

void forward_header_scroll(GtkWidget* header, GtkAdjustment* vertical, std::function<void()> moved)
{
    auto* forward = new HeaderScroll { GTK_ADJUSTMENT(g_object_ref(vertical)), std::move(moved) };
    GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
    connect_owned(scroll, "scroll", G_CALLBACK(header_scrolled), forward);
    gtk_widget_add_controller(header, scroll);
}

}
