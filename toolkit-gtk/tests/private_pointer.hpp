#pragma once

// A real pointer for a test's window: the window moves to an X server of the test's own, xdotool
// moves the pointer and presses its buttons there, and each step is waited for until the window
// has seen it, so nothing depends on how fast the X server and GTK get to the events.

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include <gtk/gtk.h>

#include <zub/testing/main_loop.hpp>

#include "private_gdk_display.hpp"

// GDK's two X11 calls this needs, declared as GDK declares them, so that Xlib's macros (None, Bool,
// Status ...) stay out of the sources that include this.
extern "C" {
GType gdk_x11_surface_get_type(void);
unsigned long gdk_x11_surface_get_xid(GdkSurface* surface);
}

namespace zub::gtk::test {

inline bool is_x11_surface(GdkSurface* surface)
{
    return surface && G_TYPE_CHECK_INSTANCE_TYPE(surface, gdk_x11_surface_get_type());
}

// The divider of a paned: its own "separator" child; null when it has none.
inline GtkWidget* divider_of(GtkWidget* paned)
{
    for (GtkWidget* child = gtk_widget_get_first_child(paned); child;
         child = gtk_widget_get_next_sibling(child))
        if (std::string(gtk_widget_get_css_name(child)) == "separator")
            return child;
    return nullptr;
}

class PrivatePointer {
public:
    // Moves `window` onto the server's display and shows it there. The window goes back to the
    // default display when this goes, with every button let go. Make it before anything is built in
    // the window: widgets already shown on the shared display can make GTK query the pointer on a
    // window the private server does not know (a BadWindow error that ends the test).
    PrivatePointer(GtkWidget* window, const PrivateGdkDisplay& server)
        : m_window(window)
        , m_server(server)
    {
        gtk_window_set_display(GTK_WINDOW(window), server.display());
        m_probe = gtk_event_controller_legacy_new();
        gtk_event_controller_set_propagation_phase(m_probe, GTK_PHASE_CAPTURE);
        g_signal_connect(m_probe, "event", G_CALLBACK(&PrivatePointer::seen), this);
        gtk_widget_add_controller(window, m_probe);
        gtk_window_present(GTK_WINDOW(window));
    }
    ~PrivatePointer()
    {
        for (int button = 1; button <= 3; ++button)
            if (m_held[button])
                m_server.xdotool({ "mouseup", std::to_string(button) });
        gtk_widget_remove_controller(m_window, m_probe);
        gtk_window_set_display(GTK_WINDOW(m_window), gdk_display_get_default());
        zub::testing::run_pending();
    }
    PrivatePointer(const PrivatePointer&) = delete;
    PrivatePointer& operator=(const PrivatePointer&) = delete;

    // Waits until the window is mapped on the server.
    bool shown()
    {
        return zub::testing::run_until([&] {
            GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(m_window));
            return is_x11_surface(surface) && gdk_surface_get_mapped(surface);
        });
    }

    // The point (x, y) of `widget`, in whole pixels of the window's surface; none while the widget
    // is not laid out in the window.
    std::optional<std::pair<int, int>> surface_point(GtkWidget* widget, double x, double y) const
    {
        graphene_point_t in_window;
        graphene_point_t point = GRAPHENE_POINT_INIT(float(x), float(y));
        if (!gtk_widget_get_mapped(widget) || !gtk_widget_compute_point(widget, m_window, &point, &in_window))
            return std::nullopt;
        double dx = 0, dy = 0;
        gtk_native_get_surface_transform(GTK_NATIVE(m_window), &dx, &dy);
        return std::pair { int(std::lround(dx + in_window.x)), int(std::lround(dy + in_window.y)) };
    }
    std::optional<std::pair<int, int>> centre_of(GtkWidget* widget) const
    {
        return surface_point(widget, gtk_widget_get_width(widget) / 2.0, gtk_widget_get_height(widget) / 2.0);
    }

    // The widget GTK hands a pointer event at the surface point to.
    GtkWidget* picked_at(std::pair<int, int> point) const
    {
        double dx = 0, dy = 0;
        gtk_native_get_surface_transform(GTK_NATIVE(m_window), &dx, &dy);
        return gtk_widget_pick(m_window, point.first - dx, point.second - dy, GTK_PICK_DEFAULT);
    }

    // Whether GTK gives a press at the surface point to `widget` itself (a paned's divider starts a
    // drag from the points its widget contains, whatever is drawn below them).
    bool claims(GtkWidget* widget, std::pair<int, int> point) const
    {
        double dx = 0, dy = 0;
        gtk_native_get_surface_transform(GTK_NATIVE(m_window), &dx, &dy);
        graphene_point_t in_window = GRAPHENE_POINT_INIT(float(point.first - dx), float(point.second - dy));
        graphene_point_t in_widget;
        return gtk_widget_compute_point(m_window, widget, &in_window, &in_widget)
            && gtk_widget_contains(widget, in_widget.x, in_widget.y);
    }

    // Moves the pointer to the surface point without waiting: while a drag runs, the drag takes
    // the pointer's events before the window sees them.
    bool warp(std::pair<int, int> point)
    {
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(m_window));
        if (!is_x11_surface(surface))
            return false;
        return m_server.xdotool({ "mousemove", "--window", std::to_string(gdk_x11_surface_get_xid(surface)),
                   std::to_string(point.first), std::to_string(point.second) })
            == 0;
    }

    // Moves the pointer to the surface point and waits until the window has seen it there.
    bool move_to(std::pair<int, int> point)
    {
        if (m_last == point)
            return true;
        // The first move goes by a neighbouring point: a pointer already standing where it is sent
        // makes no motion.
        if (!m_last && !warp({ point.first + 2, point.second + 2 }))
            return false;
        return warp(point) && zub::testing::run_until([&] { return m_last == point; });
    }
    // Moves to `to` in steps of at most `step` pixels, each seen by the window, stopping early
    // once `stop` holds (a drag that started takes the pointer's events).
    template <class Stop> bool slide_to(std::pair<int, int> to, int step, Stop&& stop)
    {
        std::pair<int, int> from = m_last.value_or(to);
        int dx = to.first - from.first, dy = to.second - from.second;
        int steps = std::max(1, (std::max(std::abs(dx), std::abs(dy)) + step - 1) / step);
        for (int i = 1; i <= steps; ++i) {
            std::pair<int, int> point { from.first + dx * i / steps, from.second + dy * i / steps };
            if (!warp(point))
                return false;
            if (!zub::testing::run_until([&] { return m_last == point || stop(); }))
                return false;
            if (stop())
                return true;
        }
        return true;
    }

    // Moves the pointer that a drag holds to `to` in steps of at most `step` pixels, then nudges
    // it there by a pixel until `done` holds. The drag takes the pointer's events, so they cannot
    // be waited for one by one, and it may miss a lone motion made as it starts: the nudges go on
    // until the drag has answered.
    template <class Done>
    bool drag_to(std::pair<int, int> to, int step, Done&& done,
        std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::pair<int, int> from = m_last.value_or(to);
        int dx = to.first - from.first, dy = to.second - from.second;
        int steps = std::max(1, (std::max(std::abs(dx), std::abs(dy)) + step - 1) / step);
        for (int i = 1; i <= steps; ++i) {
            if (!warp({ from.first + dx * i / steps, from.second + dy * i / steps }))
                return false;
            zub::testing::run_pending();
        }
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (int nudge = 0; !done(); ++nudge) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            if (!warp({ to.first + nudge % 2, to.second }))
                return false;
            zub::testing::run_until(done, std::chrono::milliseconds(100));
        }
        return true;
    }

    // Presses `button` and waits until the window has seen the press.
    bool press(int button)
    {
        int before = m_presses;
        if (m_server.xdotool({ "mousedown", std::to_string(button) }) != 0)
            return false;
        m_held[button] = true;
        return zub::testing::run_until([&] { return m_presses > before; });
    }
    // Lets `button` go; waits until the window has seen it unless a drag takes the release.
    bool release(int button, bool seen_by_window = true)
    {
        int before = m_releases;
        if (m_server.xdotool({ "mouseup", std::to_string(button) }) != 0)
            return false;
        m_held[button] = false;
        return !seen_by_window || zub::testing::run_until([&] { return m_releases > before; });
    }

    // The last point the window saw the pointer at, in surface pixels.
    std::optional<std::pair<int, int>> last_seen() const { return m_last; }

private:
    static gboolean seen(GtkEventControllerLegacy*, GdkEvent* event, gpointer data)
    {
        auto* self = static_cast<PrivatePointer*>(data);
        double x = 0, y = 0;
        GdkEventType type = gdk_event_get_event_type(event);
        if ((type == GDK_MOTION_NOTIFY || type == GDK_ENTER_NOTIFY) && gdk_event_get_position(event, &x, &y))
            self->m_last = std::pair { int(std::lround(x)), int(std::lround(y)) };
        if (type == GDK_BUTTON_PRESS)
            ++self->m_presses;
        if (type == GDK_BUTTON_RELEASE)
            ++self->m_releases;
        return FALSE;
    }

    GtkWidget* m_window;
    const PrivateGdkDisplay& m_server;
    GtkEventController* m_probe { nullptr };
    std::optional<std::pair<int, int>> m_last;
    int m_presses { 0 };
    int m_releases { 0 };
    bool m_held[4] {};
};

}
