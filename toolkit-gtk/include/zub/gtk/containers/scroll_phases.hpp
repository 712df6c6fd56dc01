#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <gtk/gtk.h>

// What the user does to a scrolled window, as GTK's scroll controllers, touches, scroll bars and
// kinetic scrolling show it: the phases of a scroll (at rest, dragged by the user, coasting after
// a fling), the pull past the top edge, and whether a list's movement is the user's.
namespace zub::gtk {

// The clock the trackers time their phases by: GLib's monotonic time and main-loop sources unless
// a test installs a clock it advances by hand. A tracker keeps the clock it was created with.
class ScrollClock {
public:
    virtual ~ScrollClock() = default;
    virtual int64_t now_us() = 0;
    // A one-shot timeout at default priority; the id is never 0.
    virtual uint64_t start_timeout(uint32_t ms, std::function<void()> fire) = 0;
    // A one-shot callback at default idle priority; the id is never 0.
    virtual uint64_t start_idle(std::function<void()> run) = 0;
    // Removes a source that has not run yet.
    virtual void cancel(uint64_t id) = 0;
};

// Installs the calling thread's clock for trackers created from now on (null: GLib's) and returns
// the one before.
std::shared_ptr<ScrollClock> install_scroll_clock(std::shared_ptr<ScrollClock> clock);

// The phases of one scrolled window. Wheel steps end 150 ms after the last one; a touchpad
// gesture ends at its end, or coasts on when it ended in a fling; a touch released while dragging
// coasts; coasting ends once the position has been still for 100 ms; a scroll bar drag ends at
// the button's release. Each change is reported to the node as a ScrollState event (0 idle,
// 1 dragging, 2 coasting) once reports are on; a repeated phase is never reported.
class ScrollPhaseTracker : public std::enable_shared_from_this<ScrollPhaseTracker> {
public:
    enum class Phase : uint8_t { Idle = 0, Dragging = 1, Coasting = 2 };
    static constexpr uint32_t WHEEL_END_MS = 150;
    static constexpr uint32_t STILL_MS = 100;

    explicit ScrollPhaseTracker(std::shared_ptr<ScrollClock> clock);

    // Reports go to the node from now on.
    void report_to(uint64_t node_key);

    // The scroll controller: a touchpad gesture begins, moves, ends, and decelerates (the speed
    // GTK measured at its end). `ends_itself`: the device reports its gesture's end (a touchpad
    // in surface units); a wheel, even one that scrolls smoothly, does not, so each of its steps
    // is timed like a wheel step.
    void scroll_begin();
    void scroll(bool ends_itself);
    void scroll_end();
    void decelerate(double vx, double vy);
    // A touch on the content, a button on a scroll bar.
    void touch_began();
    void touch_ended();
    void bar_pressed();
    void bar_released();
    // Either adjustment moved.
    void value_changed();

    Phase phase() const { return m_phase; }
    bool end_timer_pending() const { return m_end_timer != 0; }
    // True for the first pull past the top edge of one interaction (a touch or button held, a
    // gesture or a phase under way), and for every pull when none is.
    bool claim_pull();

private:
    void set(Phase phase);
    void restart_end_timer(uint32_t ms);
    void cancel_end_timer();
    bool interacting() const { return m_phase != Phase::Idle || m_held || m_in_gesture; }
    void rearm_pull();

    std::shared_ptr<ScrollClock> m_clock;
    uint64_t m_end_timer { 0 };
    std::optional<uint64_t> m_node;
    Phase m_phase { Phase::Idle };
    bool m_in_gesture { false };
    bool m_held { false };
    bool m_awaiting_momentum { false };
    bool m_pulled { false };
};

// The window's tracker, created with its controllers on first use (reporting to nobody yet); null
// for any other widget.
std::shared_ptr<ScrollPhaseTracker> scroll_phase_tracker(GtkWidget* widget);

// The name of the tracker's scroll controller on the window.
inline constexpr char SCROLL_PHASES_CONTROLLER[] = "zub-scroll-phases";

// Reports the window's scroll phases to the node.
void track_scroll_phase(GtkScrolledWindow* window, uint64_t node_key);

// Calls `callback` whenever the list's position changes, or is about to, because of the user: a
// wheel or touchpad scroll that can move it, a change within 250 ms of a vertical navigation key
// (which also stops a running animated scroll), or any change while a touch or a scroll bar button
// is held. A programmatic scroll calls nothing.
void watch_list_user_scroll(GtkScrolledWindow* window, std::function<void()> callback);

// What the watch's event controllers do with a touch on the window's content or a button on its
// vertical scroll bar (`on_bar`), by event type: a touch or button held counts as the user's.
void list_user_scroll_pointer(GtkWidget* window, GdkEventType type, bool on_bar);

// Lets a widget floating over a list (its pinned section header) pass the wheel on to the list:
// the list's vertical adjustment moves by the scroll (a wheel notch by page size^(2/3), GTK's own
// step), and `moved` is called when it did move. The header takes the scroll either way.
void forward_header_scroll(GtkWidget* header, GtkAdjustment* vertical, std::function<void()> moved);

// The vertical navigation keys (Home, End, Up, Down, Page Up, Page Down and their keypad forms).
bool is_vertical_scroll_key(guint keyval);

// How long after a navigation key a list's movement counts as the user's.
constexpr int64_t USER_SCROLL_KEY_WINDOW_US = 250000;

}
