#include <zub/gtk/input/gestures.hpp>

#include <algorithm>
#include <cmath>

#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/process/ffi_guard.hpp>

namespace zub::gtk {

using zub::core::EventKind;
using zub::core::GestureKind;
using zub::core::NativeEvent;
namespace payload = zub::core::payload;

namespace {
    constexpr int DEFAULT_DOUBLE_CLICK_MS = 400;

    bool ends(ContactPhase phase) { return phase == ContactPhase::Ended || phase == ContactPhase::Cancelled; }

    GtkWidget* widget_of_controller(gpointer controller)
    {
        return gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
    }

    // Emits the event to the widget's node of `kind`; nothing when no node registered it.
    void emit_for(GtkWidget* widget, GestureKind kind, NativeEvent event)
    {
        std::optional<std::shared_ptr<GestureRecord>> record
            = toolkit_state().gestures.get(widget_key(widget));
        if (!record)
            return;
        if (std::optional<uint64_t> node = (*record)->node_for(kind))
            emit_native_event(*node, std::move(event));
    }

    int double_click_ms()
    {
        GtkSettings* settings = gtk_settings_get_default();
        if (!settings)
            return DEFAULT_DOUBLE_CLICK_MS;
        int ms = 0;
        g_object_get(settings, "gtk-double-click-time", &ms, nullptr);
        return std::max(ms, 1);
    }

    void drop_pending_tap(GestureRecord& record)
    {
        if (record.pending_tap != 0) {
            g_source_remove(record.pending_tap);
            record.pending_tap = 0;
        }
    }

    // Click: single taps, and double taps when the widget has a double-tap node.
    void click_pressed(GtkGestureClick* gesture, gint presses, gdouble x, gdouble y, gpointer)
    {
        zub::process::ffi_guard([&] {
            GtkWidget* widget = widget_of_controller(gesture);
            std::shared_ptr<GestureRecord> record = gesture_record(widget);
            if (presses == 1) {
                flush_pending_tap(widget);
                return;
            }
            if (presses == 2 && record->node_for(GestureKind::DoubleTap)) {
                drop_pending_tap(*record);
                emit_for(widget, GestureKind::DoubleTap,
                    NativeEvent { EventKind::DoubleTap, payload::Point { x, y } });
            }
        });
    }

    void click_released(GtkGestureClick* gesture, gint presses, gdouble x, gdouble y, gpointer)
    {
        zub::process::ffi_guard([&] {
            GtkWidget* widget = widget_of_controller(gesture);
            std::shared_ptr<GestureRecord> record = gesture_record(widget);
            if (!record->node_for(GestureKind::Tap))
                return;
            if (!record->node_for(GestureKind::DoubleTap)) {
                emit_for(widget, GestureKind::Tap, NativeEvent::tap_at(x, y));
                return;
            }
            if (presses != 1)
                return; // the second click of a pair was a double tap
            // Held back until the double-click time has passed without a second click.
            drop_pending_tap(*record);
            record->pending_x = x;
            record->pending_y = y;
            auto* ref = new GWeakRef;
            g_weak_ref_init(ref, widget);
            record->pending_tap = g_timeout_add_full(
                G_PRIORITY_DEFAULT, guint(double_click_ms()),
                [](gpointer data) -> gboolean {
                    zub::process::ffi_guard([&] {
                        if (auto* w = static_cast<GtkWidget*>(g_weak_ref_get(static_cast<GWeakRef*>(data)))) {
                            std::shared_ptr<GestureRecord> r = gesture_record(w);
                            r->pending_tap = 0;
                            emit_for(w, GestureKind::Tap, NativeEvent::tap_at(r->pending_x, r->pending_y));
                            g_object_unref(w);
                        }
                    });
                    return G_SOURCE_REMOVE;
                },
                ref,
                [](gpointer data) {
                    g_weak_ref_clear(static_cast<GWeakRef*>(data));
                    delete static_cast<GWeakRef*>(data);
                });
        });
    }

    void long_pressed(GtkGestureLongPress* gesture, gdouble x, gdouble y, gpointer)
    {
        zub::process::ffi_guard([&] {
            emit_for(widget_of_controller(gesture), GestureKind::LongPress,
                NativeEvent { EventKind::LongPress, payload::Point { x, y } });
        });
    }

    bool drag_start(GtkGestureDrag* gesture, double& x, double& y)
    {
        return gtk_gesture_drag_get_start_point(gesture, &x, &y);
    }

    // The shared press gesture: down at the start, up at the end or when cancelled.
    void press_began(GtkGestureDrag* gesture, gdouble x, gdouble y, gpointer)
    {
        zub::process::ffi_guard([&] {
            emit_for(widget_of_controller(gesture), GestureKind::Press, NativeEvent::press(x, y, true));
        });
    }
    void press_ended(GtkGestureDrag* gesture, gdouble dx, gdouble dy, gpointer)
    {
        zub::process::ffi_guard([&] {
            double x = 0, y = 0;
            drag_start(gesture, x, y);
            emit_for(
                widget_of_controller(gesture), GestureKind::Press, NativeEvent::press(x + dx, y + dy, false));
        });
    }
    void press_cancelled(GtkGesture* gesture, GdkEventSequence*, gpointer)
    {
        zub::process::ffi_guard([&] {
            GtkWidget* widget = widget_of_controller(gesture);
            double x = 0, y = 0;
            drag_start(GTK_GESTURE_DRAG(gesture), x, y);
            emit_for(widget, GestureKind::Press, NativeEvent::press(x, y, false));
            cancel_contacts(widget);
        });
    }
    void widget_unmapped(GtkWidget* widget, gpointer)
    {
        zub::process::ffi_guard([&] { cancel_contacts(widget); });
    }

    // Drag: began, changed and ended with the position and the offset from the start.
    void drag_phase(GtkGestureDrag* gesture, double dx, double dy, uint8_t phase)
    {
        double x = 0, y = 0;
        drag_start(gesture, x, y);
        emit_for(widget_of_controller(gesture), GestureKind::Drag,
            NativeEvent::drag(x + dx, y + dy, dx, dy, phase));
    }
    void drag_began(GtkGestureDrag* gesture, gdouble, gdouble, gpointer)
    {
        zub::process::ffi_guard([&] {
            gesture_record(widget_of_controller(gesture))->drag_decision
                = GestureRecord::DragDecision::Undecided;
            drag_phase(gesture, 0, 0, 0);
        });
    }
    void drag_updated(GtkGestureDrag* gesture, gdouble dx, gdouble dy, gpointer)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<GestureRecord> record = gesture_record(widget_of_controller(gesture));
            using Decision = GestureRecord::DragDecision;
            if (record->drag_decision == Decision::Refused)
                return;
            if (record->drag_decision == Decision::Undecided
                && std::hypot(dx, dy) >= DRAG_DECISION_DISTANCE) {
                if (!drag_follows_axis(record->drag_axis, dx, dy)) {
                    record->drag_decision = Decision::Refused;
                    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
                    return;
                }
                record->drag_decision = Decision::Started;
            }
            drag_phase(gesture, dx, dy, 1);
        });
    }
    void drag_ended(GtkGestureDrag* gesture, gdouble dx, gdouble dy, gpointer)
    {
        zub::process::ffi_guard([&] { drag_phase(gesture, dx, dy, 2); });
    }
    void drag_cancelled(GtkGesture* gesture, GdkEventSequence*, gpointer)
    {
        zub::process::ffi_guard([&] {
            double dx = 0, dy = 0;
            gtk_gesture_drag_get_offset(GTK_GESTURE_DRAG(gesture), &dx, &dy);
            drag_phase(GTK_GESTURE_DRAG(gesture), dx, dy, 2);
        });
    }

    // Hover: 0 entered, 1 moved, 2 left (at the last point seen).
    void hover_at(GtkEventControllerMotion* motion, double x, double y, uint8_t phase)
    {
        GtkWidget* widget = widget_of_controller(motion);
        std::shared_ptr<GestureRecord> record = gesture_record(widget);
        record->hover_x = x;
        record->hover_y = y;
        emit_for(widget, GestureKind::Hover, NativeEvent::hover(x, y, phase));
    }
    void hover_entered(GtkEventControllerMotion* motion, gdouble x, gdouble y, gpointer)
    {
        zub::process::ffi_guard([&] { hover_at(motion, x, y, 0); });
    }
    void hover_moved(GtkEventControllerMotion* motion, gdouble x, gdouble y, gpointer)
    {
        zub::process::ffi_guard([&] { hover_at(motion, x, y, 1); });
    }
    void hover_left(GtkEventControllerMotion* motion, gpointer)
    {
        zub::process::ffi_guard([&] {
            GtkWidget* widget = widget_of_controller(motion);
            std::shared_ptr<GestureRecord> record = gesture_record(widget);
            emit_for(widget, GestureKind::Hover, NativeEvent::hover(record->hover_x, record->hover_y, 2));
        });
    }

    // Pinch and rotate: the amount with the bounding-box centre, 0 began, 1 changed, 2 ended.
    void transform_event(GtkGesture* gesture, GestureKind kind, double amount, uint8_t phase)
    {
        double x = 0, y = 0;
        gtk_gesture_get_bounding_box_center(gesture, &x, &y);
        EventKind event = kind == GestureKind::Pinch ? EventKind::Magnify : EventKind::Rotate;
        emit_for(widget_of_controller(gesture), kind,
            NativeEvent { event, payload::Transform { amount, x, y, phase } });
    }
    void zoom_began(GtkGesture* gesture, GdkEventSequence*, gpointer)
    {
        zub::process::ffi_guard([&] { transform_event(gesture, GestureKind::Pinch, 1.0, 0); });
    }
    void zoom_changed(GtkGestureZoom* gesture, gdouble scale, gpointer)
    {
        zub::process::ffi_guard([&] { transform_event(GTK_GESTURE(gesture), GestureKind::Pinch, scale, 1); });
    }
    void zoom_ended(GtkGesture* gesture, GdkEventSequence*, gpointer)
    {
        zub::process::ffi_guard([&] {
            transform_event(
                gesture, GestureKind::Pinch, gtk_gesture_zoom_get_scale_delta(GTK_GESTURE_ZOOM(gesture)), 2);
        });
    }
    void rotate_began(GtkGesture* gesture, GdkEventSequence*, gpointer)
    {
        zub::process::ffi_guard([&] { transform_event(gesture, GestureKind::Rotate, 0.0, 0); });
    }
    void rotate_changed(GtkGestureRotate* gesture, gdouble, gdouble delta, gpointer)
    {
        zub::process::ffi_guard(
            [&] { transform_event(GTK_GESTURE(gesture), GestureKind::Rotate, delta, 1); });
    }
    void rotate_ended(GtkGesture* gesture, GdkEventSequence*, gpointer)
    {
        zub::process::ffi_guard([&] {
            transform_event(gesture, GestureKind::Rotate,
                gtk_gesture_rotate_get_angle_delta(GTK_GESTURE_ROTATE(gesture)), 2);
        });
    }

    // Pan over wheel and touchpad scrolling: 0 began, 1 changed, 2 ended.
    void pan_event(GtkEventControllerScroll* scroll, double dx, double dy, uint8_t phase)
    {
        emit_for(widget_of_controller(scroll), GestureKind::Pan,
            NativeEvent { EventKind::Scroll, payload::Scroll { dx, dy, 0.0, 0.0, phase } });
    }
    void pan_began(GtkEventControllerScroll* scroll, gpointer)
    {
        zub::process::ffi_guard([&] { pan_event(scroll, 0, 0, 0); });
    }
    gboolean pan_scrolled(GtkEventControllerScroll* scroll, gdouble dx, gdouble dy, gpointer)
    {
        gboolean consumed = FALSE;
        zub::process::ffi_guard([&] {
            // In the capture phase a mostly vertical movement is left to the page around the node.
            bool capture = gtk_event_controller_get_propagation_phase(GTK_EVENT_CONTROLLER(scroll))
                == GTK_PHASE_CAPTURE;
            if (capture && std::abs(dy) >= std::abs(dx))
                return;
            pan_event(scroll, dx, dy, 1);
            consumed = TRUE;
        });
        return consumed;
    }
    void pan_ended(GtkEventControllerScroll* scroll, gpointer)
    {
        zub::process::ffi_guard([&] { pan_event(scroll, 0, 0, 2); });
    }

    // Raw contacts: observed in the capture phase, never claimed.
    gboolean touches_event(GtkEventControllerLegacy* controller, GdkEvent* event, gpointer)
    {
        zub::process::ffi_guard([&] {
            GtkWidget* widget = widget_of_controller(controller);
            GdkEventType type = gdk_event_get_event_type(event);
            bool emulated = gdk_event_get_pointer_emulated(event);
            ContactPhase phase = ContactPhase::Moved;
            const void* device = nullptr;
            switch (type) {
            case GDK_MOTION_NOTIFY:
                if (emulated)
                    return;
                break;
            case GDK_BUTTON_PRESS:
            case GDK_BUTTON_RELEASE:
                if (emulated || gdk_button_event_get_button(event) != GDK_BUTTON_PRIMARY)
                    return;
                phase = type == GDK_BUTTON_PRESS ? ContactPhase::Began : ContactPhase::Ended;
                break;
            case GDK_TOUCH_BEGIN:
            case GDK_TOUCH_UPDATE:
            case GDK_TOUCH_END:
            case GDK_TOUCH_CANCEL:
                device = gdk_event_get_event_sequence(event);
                phase = type == GDK_TOUCH_BEGIN ? ContactPhase::Began
                    : type == GDK_TOUCH_UPDATE  ? ContactPhase::Moved
                    : type == GDK_TOUCH_END     ? ContactPhase::Ended
                                                : ContactPhase::Cancelled;
                break;
            default:
                return;
            }
            std::optional<std::pair<double, double>> position = event_position_in_widget(widget, event);
            if (!position)
                return;
            double pressure = 1.0;
            if (gdk_event_get_axis(event, GDK_AXIS_PRESSURE, &pressure))
                pressure = std::isfinite(pressure) ? std::clamp(pressure, 0.0, 1.0) : 1.0;
            else
                pressure = 1.0;
            uint8_t classified = classify_pointer(event);
            PointerKind kind = classified != NO_POINTER ? PointerKind(classified)
                : device                                ? PointerKind::Touch
                                                        : PointerKind::Mouse;
            std::shared_ptr<GestureRecord> record = gesture_record(widget);
            std::optional<std::vector<Contact>> report = update_contacts(record->contacts,
                Contact { position->first, position->second, 0, pressure, phase, kind, device });
            if (!report)
                return;
            payload::Touches touches;
            for (const Contact& c : *report)
                touches.points.push_back({ c.id, c.pressure, uint8_t(c.phase), c.x, c.y, uint8_t(c.kind) });
            emit_for(widget, GestureKind::Touches, NativeEvent { EventKind::Touches, std::move(touches) });
        });
        return FALSE;
    }

    template <class Handler> void connect(gpointer instance, const char* signal, Handler handler)
    {
        g_signal_connect(instance, signal, G_CALLBACK(handler), nullptr);
    }

    void install_press(GtkWidget* widget, GestureRecord& record)
    {
        if (record.press_installed)
            return;
        record.press_installed = true;
        GtkGesture* drag = gtk_gesture_drag_new();
        connect(drag, "drag-begin", press_began);
        connect(drag, "drag-end", press_ended);
        connect(drag, "cancel", press_cancelled);
        g_signal_connect(widget, "unmap", G_CALLBACK(widget_unmapped), nullptr);
        add_grouped_gesture(widget, drag);
    }
}

uint8_t classify_pointer(GdkEvent* event)
{
    switch (gdk_event_get_event_type(event)) {
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
        return uint8_t(PointerKind::Touch);
    case GDK_MOTION_NOTIFY:
    case GDK_BUTTON_PRESS:
    case GDK_PROXIMITY_IN:
        break;
    default:
        return NO_POINTER;
    }
    if (gdk_event_get_pointer_emulated(event))
        return NO_POINTER;
    if (GdkDeviceTool* tool = gdk_event_get_device_tool(event)) {
        switch (gdk_device_tool_get_tool_type(tool)) {
        case GDK_DEVICE_TOOL_TYPE_PEN:
        case GDK_DEVICE_TOOL_TYPE_ERASER:
        case GDK_DEVICE_TOOL_TYPE_BRUSH:
        case GDK_DEVICE_TOOL_TYPE_PENCIL:
        case GDK_DEVICE_TOOL_TYPE_AIRBRUSH:
            return uint8_t(PointerKind::Pen);
        default:
            break;
        }
    }
    GdkDevice* device = gdk_event_get_device(event);
    if (!device)
        return uint8_t(PointerKind::Mouse);
    switch (gdk_device_get_source(device)) {
    case GDK_SOURCE_TOUCHSCREEN:
        return uint8_t(PointerKind::Touch);
    case GDK_SOURCE_PEN:
        return uint8_t(PointerKind::Pen);
    default:
        return uint8_t(PointerKind::Mouse);
    }
}

std::optional<std::pair<double, double>> event_position_in_widget(GtkWidget* widget, GdkEvent* event)
{
    double x = 0, y = 0;
    if (!gdk_event_get_position(event, &x, &y))
        return std::nullopt;
    GtkNative* native = gtk_widget_get_native(widget);
    if (!native)
        return std::nullopt;
    double nx = 0, ny = 0;
    gtk_native_get_surface_transform(native, &nx, &ny);
    double wx = 0, wy = 0;
    if (!gtk_widget_translate_coordinates(GTK_WIDGET(native), widget, x - nx, y - ny, &wx, &wy))
        return std::nullopt;
    return std::make_pair(wx, wy);
}

std::optional<std::vector<Contact>> update_contacts(std::vector<Contact>& contacts, Contact change)
{
    auto stored = std::find_if(
        contacts.begin(), contacts.end(), [&](const Contact& c) { return c.device == change.device; });
    size_t changed = 0;
    if (stored != contacts.end()) {
        if (change.phase == ContactPhase::Began)
            return std::nullopt;
        stored->x = change.x;
        stored->y = change.y;
        stored->pressure = change.pressure;
        stored->phase = change.phase;
        stored->kind = change.kind;
        changed = stored->id;
    } else {
        if (change.phase != ContactPhase::Began)
            return std::nullopt;
        uint64_t id = 0;
        while (std::any_of(contacts.begin(), contacts.end(), [&](const Contact& c) { return c.id == id; }))
            ++id;
        change.id = id;
        changed = id;
        contacts.push_back(change);
    }
    std::stable_sort(
        contacts.begin(), contacts.end(), [](const Contact& a, const Contact& b) { return a.id < b.id; });
    std::vector<Contact> report = contacts;
    for (Contact& c : report)
        if (c.id != changed)
            c.phase = ContactPhase::Stationary;
    std::erase_if(contacts, [](const Contact& c) { return ends(c.phase); });
    return report;
}

GestureRecord::~GestureRecord()
{
    drop_pending_tap(*this);
    g_weak_ref_clear(&first_gesture);
}

std::optional<uint64_t> GestureRecord::node_for(GestureKind kind) const
{
    for (const auto& [registered, node] : kinds)
        if (registered == kind)
            return node;
    return std::nullopt;
}

std::shared_ptr<GestureRecord> gesture_record(GtkWidget* widget)
{
    ToolkitState& state = toolkit_state();
    if (std::optional<std::shared_ptr<GestureRecord>> found = state.gestures.get(widget_key(widget)))
        return *found;
    auto record = std::make_shared<GestureRecord>();
    state.gestures.insert(widget_key(widget), record);
    return record;
}

bool register_gesture_kind(GtkWidget* widget, uint64_t node_key, GestureKind kind)
{
    std::shared_ptr<GestureRecord> record = gesture_record(widget);
    if (record->node_for(kind))
        return false;
    record->kinds.emplace_back(kind, node_key);
    return true;
}

void make_hit_testable(GtkWidget* widget)
{
    set_fixed_pass_through(widget, false);
    gtk_widget_set_can_target(widget, TRUE);
}

void add_grouped_gesture(GtkWidget* widget, GtkGesture* gesture)
{
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(gesture));
    std::shared_ptr<GestureRecord> record = gesture_record(widget);
    auto* first = static_cast<GtkGesture*>(g_weak_ref_get(&record->first_gesture));
    if (first && gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(first)) == widget)
        gtk_gesture_group(first, gesture);
    else
        g_weak_ref_set(&record->first_gesture, gesture);
    if (first)
        g_object_unref(first);
}

bool drag_follows_axis(zub::core::DragAxis axis, double dx, double dy)
{
    switch (axis) {
    case zub::core::DragAxis::Horizontal:
        return std::abs(dx) >= std::abs(dy);
    case zub::core::DragAxis::Vertical:
        return std::abs(dy) >= std::abs(dx);
    case zub::core::DragAxis::Free:
        break;
    }
    return true;
}

void install_node_gesture(GtkWidget* widget, uint64_t node_key, GestureKind kind)
{
    if (!widget || !register_gesture_kind(widget, node_key, kind))
        return;
    make_hit_testable(widget);
    std::shared_ptr<GestureRecord> record = gesture_record(widget);
    switch (kind) {
    case GestureKind::Tap:
    case GestureKind::DoubleTap: {
        if (record->click_installed)
            return;
        record->click_installed = true;
        GtkGesture* click = gtk_gesture_click_new();
        connect(click, "pressed", click_pressed);
        connect(click, "released", click_released);
        add_grouped_gesture(widget, click);
        return;
    }
    case GestureKind::LongPress: {
        GtkGesture* long_press = gtk_gesture_long_press_new();
        connect(long_press, "pressed", long_pressed);
        add_grouped_gesture(widget, long_press);
        return;
    }
    case GestureKind::Press:
        install_press(widget, *record);
        return;
    case GestureKind::Touches: {
        install_press(widget, *record);
        GtkEventController* legacy = gtk_event_controller_legacy_new();
        gtk_event_controller_set_propagation_phase(legacy, GTK_PHASE_CAPTURE);
        connect(legacy, "event", touches_event);
        gtk_widget_add_controller(widget, legacy);
        return;
    }
    case GestureKind::Drag: {
        GtkGesture* drag = gtk_gesture_drag_new();
        connect(drag, "drag-begin", drag_began);
        connect(drag, "drag-update", drag_updated);
        connect(drag, "drag-end", drag_ended);
        connect(drag, "cancel", drag_cancelled);
        add_grouped_gesture(widget, drag);
        return;
    }
    case GestureKind::Hover: {
        GtkEventController* motion = gtk_event_controller_motion_new();
        connect(motion, "enter", hover_entered);
        connect(motion, "motion", hover_moved);
        connect(motion, "leave", hover_left);
        gtk_widget_add_controller(widget, motion);
        return;
    }
    case GestureKind::Pinch: {
        GtkGesture* zoom = gtk_gesture_zoom_new();
        connect(zoom, "begin", zoom_began);
        connect(zoom, "scale-changed", zoom_changed);
        connect(zoom, "end", zoom_ended);
        add_grouped_gesture(widget, zoom);
        return;
    }
    case GestureKind::Rotate: {
        GtkGesture* rotate = gtk_gesture_rotate_new();
        connect(rotate, "begin", rotate_began);
        connect(rotate, "angle-changed", rotate_changed);
        connect(rotate, "end", rotate_ended);
        add_grouped_gesture(widget, rotate);
        return;
    }
    case GestureKind::Pan: {
        GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
        if (!GTK_IS_DRAWING_AREA(widget))
            gtk_event_controller_set_propagation_phase(scroll, GTK_PHASE_CAPTURE);
        connect(scroll, "scroll-begin", pan_began);
        connect(scroll, "scroll", pan_scrolled);
        connect(scroll, "scroll-end", pan_ended);
        gtk_widget_add_controller(widget, scroll);
        return;
    }
    }
}

void flush_pending_tap(GtkWidget* widget)
{
    std::shared_ptr<GestureRecord> record = gesture_record(widget);
    if (record->pending_tap == 0)
        return;
    drop_pending_tap(*record);
    emit_for(widget, GestureKind::Tap, NativeEvent::tap_at(record->pending_x, record->pending_y));
}

void cancel_contacts(GtkWidget* widget)
{
    std::shared_ptr<GestureRecord> record = gesture_record(widget);
    if (record->contacts.empty())
        return;
    std::vector<Contact> removed = std::move(record->contacts);
    record->contacts.clear();
    payload::Touches touches;
    for (const Contact& c : removed)
        touches.points.push_back(
            { c.id, c.pressure, uint8_t(ContactPhase::Cancelled), c.x, c.y, uint8_t(c.kind) });
    emit_for(widget, GestureKind::Touches, NativeEvent { EventKind::Touches, std::move(touches) });
}

}
