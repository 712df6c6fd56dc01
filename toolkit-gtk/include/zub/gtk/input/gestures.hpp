#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <gtk/gtk.h>

#include <zub/core/input/gesture.hpp>
#include <zub/core/runtime/native_event.hpp>

// Pointer gestures that nodes ask for, wired to GTK controllers on the node's widget; their
// signals come back to the node as gesture events.
namespace zub::gtk {

enum class PointerKind : uint8_t { Touch = 0, Mouse = 1, Pen = 2 };
inline constexpr uint8_t NO_POINTER = 255;

enum class ContactPhase : uint8_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

// One touch point or the mouse pointer. `device` tells contacts apart: a touch sequence, or 0 for
// the one mouse contact.
struct Contact {
    double x { 0.0 };
    double y { 0.0 };
    uint64_t id { 0 };
    double pressure { 1.0 };
    ContactPhase phase { ContactPhase::Began };
    PointerKind kind { PointerKind::Touch };
    const void* device { nullptr };
};

// Stores the contact's change and answers the contacts to report (sorted by id, every other one
// stationary), or none when the change is not reported: a second Began for a known contact, or
// anything but Began for an unknown one. Ended and cancelled contacts leave the store after the
// report that shows them.
std::optional<std::vector<Contact>> update_contacts(std::vector<Contact>& contacts, Contact change);

// The pointer kind of a pointer or touch event, NO_POINTER for other events and for pointer
// events emulated from touch.
uint8_t classify_pointer(GdkEvent* event);

// The event's position in the widget's coordinates, when it has one.
std::optional<std::pair<double, double>> event_position_in_widget(GtkWidget* widget, GdkEvent* event);

// The per-widget record of the gestures wired on it.
struct GestureRecord {
    GWeakRef first_gesture;
    std::vector<std::pair<zub::core::GestureKind, uint64_t>> kinds; // at most one node per kind
    guint pending_tap { 0 };
    double pending_x { 0.0 };
    double pending_y { 0.0 };
    std::vector<Contact> contacts;
    bool click_installed { false };
    bool press_installed { false };
    // The axis a drag on the widget is bound to, and how the current drag was decided: a bound
    // drag that first moves across its axis is refused, so an enclosing scroller takes the input.
    zub::core::DragAxis drag_axis { zub::core::DragAxis::Free };
    enum class DragDecision : uint8_t { Undecided, Started, Refused };
    DragDecision drag_decision { DragDecision::Undecided };
    // Where the pointer was last seen over the widget: a leave reports it again.
    double hover_x { 0.0 };
    double hover_y { 0.0 };

    GestureRecord() { g_weak_ref_init(&first_gesture, nullptr); }
    ~GestureRecord();
    GestureRecord(const GestureRecord&) = delete;
    GestureRecord& operator=(const GestureRecord&) = delete;

    std::optional<uint64_t> node_for(zub::core::GestureKind kind) const;
};

// The widget's record, made on first use.
std::shared_ptr<GestureRecord> gesture_record(GtkWidget* widget);

// True when the kind is new for the widget (the node then receives its events); a kind already
// registered keeps its first node.
bool register_gesture_kind(GtkWidget* widget, uint64_t node_key, zub::core::GestureKind kind);

// Lets the widget take pointer input.
void make_hit_testable(GtkWidget* widget);

// Adds the controller and groups it with the widget's first gesture, so they claim together.
void add_grouped_gesture(GtkWidget* widget, GtkGesture* gesture);

// The add-gesture hook: registers the kind and, when it is new, installs its controllers.
void install_node_gesture(GtkWidget* widget, uint64_t node_key, zub::core::GestureKind kind);

// The distance a drag moves before it is started or refused.
inline constexpr double DRAG_DECISION_DISTANCE = 3.0;
// Whether a drag bound to `axis` that moved (dx, dy) so far starts (the move along the axis is at
// least the move across it); a free drag always does.
bool drag_follows_axis(zub::core::DragAxis axis, double dx, double dy);

// Delivers a single tap that is being held back in case a second click follows.
void flush_pending_tap(GtkWidget* widget);
// Reports every current contact as cancelled.
void cancel_contacts(GtkWidget* widget);

}
