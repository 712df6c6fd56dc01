#pragma once

// The outside peers of the tray and launcher tests: a GIO connection that calls with bodies
// written as GVariant text, gdbus, dbus-monitor watching signals or calls, and a python3-dbus
// status-notifier watcher.

#include <optional>
#include <string>
#include <vector>

#include <mutex>

#include <zub/platform/dbus/connection.hpp>
#include <zub/platform/dbus/status_item.hpp>

#include "bus_fixtures.hpp"

namespace zub::platform::testing {

// A connection of this client to the test's bus.
Connection tray_connection(const PrivateBus& bus);

// A GIO connection to the bus as the calling peer.
class GioPeer {
public:
    explicit GioPeer(const std::string& address);

    struct Reply {
        std::vector<DbusValue> body;
        std::string error_name;
        std::string error_message;
        // "{name}: {message}" of an error reply, empty for a return.
        std::string error() const { return error_name.empty() ? "" : error_name + ": " + error_message; }
    };
    // `body` is GVariant text of a tuple ("(1, 'x')"), or null for no arguments; a null interface
    // sends the call without one.
    Reply call(const std::string& destination, const char* path, const char* interface, const char* member,
        const char* body);

private:
    GObjectPtr<GDBusConnection> m_connection;
};

// `gdbus call` of a method ("Interface.Member") with its arguments as gdbus takes them; the reply
// as gdbus prints it, read back into values.
std::vector<DbusValue> gdbus_call(const PrivateBus& bus, const std::string& destination,
    const std::string& path, const std::string& method, const std::vector<std::string>& arguments);

// dbus-monitor watching the messages a match rule selects, ready once constructed.
class SignalMonitor {
public:
    SignalMonitor(const PrivateBus& bus, const std::string& rule);
    // The next `count` signals (the bus's own left out) as "{path} {interface} {member} {args…}",
    // each argument as dbus-monitor prints it ("uint32 2", "string \"x\""); fewer after 10 s.
    std::vector<std::string> take(size_t count, std::chrono::milliseconds wait = 10s);
    // The senders of the signals taken so far, in order.
    const std::vector<std::string>& senders() const { return m_senders; }

private:
    ChildProcess m_monitor;
    std::optional<std::string> m_pending;
    std::vector<std::string> m_senders;
};

// dbus-monitor watching the method calls of one member, read up to a marker that a connection
// sends after everything it was sent before has been handled.
class CallMonitor {
public:
    CallMonitor(const PrivateBus& bus, const std::string& member);
    // Pings each connection (which then has handled what reached it before), has it send a
    // marker, and answers the calls seen until every marker came, as "{first string argument}
    // from {sender}".
    std::vector<std::string> after_marker(const std::vector<const Connection*>& connections);

private:
    GioPeer m_peer;
    ChildProcess m_monitor;
    std::string m_member;
    uint32_t m_markers { 0 };
};

// The python3-dbus watcher "org.kde.StatusNotifierWatcher" (data/fake_watcher.py). Dropping it
// ends it and waits until its name is gone from the bus.
class FakeWatcher {
public:
    // Refuse answers every registration with an error.
    enum class Answer : uint8_t { Accept, Refuse };
    explicit FakeWatcher(const PrivateBus& bus, Answer answer = Answer::Accept);
    ~FakeWatcher();

    // Waits for a registration of `service` (from `sender`, when given).
    bool wait_registered(const std::string& service, const std::optional<std::string>& sender = std::nullopt);

private:
    GioPeer m_peer;
    ChildProcess m_process;
    // What it printed so far.
    std::vector<std::string> m_lines;
};

// The events an item's handler received.
struct EventRecorder {
    std::mutex mutex;
    std::vector<StatusItemEvent> events;

    StatusItemHandler handler()
    {
        return [this](const StatusItemEvent& event) {
            std::lock_guard lock(mutex);
            events.push_back(event);
        };
    }
    std::vector<StatusItemEvent> taken()
    {
        std::lock_guard lock(mutex);
        return std::exchange(events, {});
    }
};

inline MenuEntry entry(int32_t id, std::string label, std::vector<MenuEntry> children = {})
{
    MenuEntry made;
    made.id = id;
    made.label = std::move(label);
    made.children = std::move(children);
    return made;
}

// 1 Open, 2 Recent (3 Save_As checked, 4 separator, 5 Disabled), 6 Quit, 7 Share.
inline std::vector<MenuEntry> sample_menu()
{
    MenuEntry save = entry(3, "Save_As");
    save.toggle = MenuToggle::Checked;
    MenuEntry disabled = entry(5, "Disabled");
    disabled.enabled = false;
    return { entry(1, "Open"), entry(2, "Recent", { save, MenuEntry::make_separator(4), disabled }),
        entry(6, "Quit"), entry(7, "Share") };
}

inline StatusItemProps sample_props()
{
    StatusItemProps props;
    props.id = "zub-tray";
    props.title = "Vitrello";
    props.icon_name = "mail-unread-symbolic";
    props.icon_pixmaps.push_back(
        *IconPixmap::from_rgba(1, 1, std::vector<uint8_t> { 0x11, 0x22, 0x33, 0x44 }));
    return props;
}

// An item on a connection of its own, with the test's bus as the session bus.
struct RunningItem {
    EventRecorder recorder;
    Connection connection;
    std::optional<StatusItem> item;

    RunningItem(const PrivateBus& bus, StatusItemProps props = sample_props(),
        std::vector<MenuEntry> menu = sample_menu())
        : connection(tray_connection(bus))
    {
        auto started = StatusItem::start(connection, std::move(props), std::move(menu), recorder.handler());
        if (!started)
            throw std::runtime_error(started.error().message());
        item.emplace(std::move(*started));
    }
    const std::string& name() const { return connection.unique_name(); }
};

}
