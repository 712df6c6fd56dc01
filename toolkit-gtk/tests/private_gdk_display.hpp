#pragma once

// An X server of a test's own, opened for GDK, so that the keys it holds down and the pointer it
// moves meet no other test's windows on the shared display.

#include <string>
#include <vector>

#include <gtk/gtk.h>

#include <zub/testing/private_display.hpp>
#include <zub/testing/processes.hpp>

namespace zub::gtk::test {

class PrivateGdkDisplay {
public:
    // A display GTK has dragged on keeps objects (the drag surface) that closing it would leave
    // dangling: such a test keeps it open to the process's exit.
    enum class AtEnd { Close, KeepOpen };

    explicit PrivateGdkDisplay(AtEnd at_end = AtEnd::Close)
        : m_at_end(at_end)
    {
        if (!m_server.name().empty())
            m_display = gdk_display_open(m_server.name().c_str());
    }
    ~PrivateGdkDisplay()
    {
        if (m_display && m_at_end == AtEnd::Close)
            gdk_display_close(m_display);
    }
    PrivateGdkDisplay(const PrivateGdkDisplay&) = delete;
    PrivateGdkDisplay& operator=(const PrivateGdkDisplay&) = delete;

    // Null when the server did not start or GDK could not open it.
    GdkDisplay* display() const { return m_display; }
    // Runs xdotool against this server: { "keydown", "shift" }, { "mouseup", "1" } and so on.
    int xdotool(std::vector<std::string> args) const
    {
        args.insert(args.begin(), { "env", "DISPLAY=" + m_server.name(), "xdotool" });
        return zub::testing::run_tool(std::move(args)).status;
    }

private:
    zub::testing::PrivateDisplay m_server;
    AtEnd m_at_end;
    GdkDisplay* m_display { nullptr };
};

}
