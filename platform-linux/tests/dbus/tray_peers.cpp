#include "tray_peers.hpp"

#include <stdexcept>

namespace zub::platform::testing {

namespace {

    constexpr auto MONITOR_WAIT = 10s;

    // A monitor is watching once the bus has told it it lost its name, as a monitor does.
    void wait_until_watching(ChildProcess& monitor)
    {
        while (auto line = monitor.read_line(MONITOR_WAIT)) {
            if (line->find("member=NameLost") != std::string::npos)
                return;
        }
        throw std::runtime_error("dbus-monitor did not start watching");
    }

    std::string field(const std::string& header, const std::string& name)
    {
        const size_t at = header.find(" " + name + "=");
        if (at == std::string::npos)
            return {};
        const size_t start = at + name.size() + 2;
        const size_t end = header.find_first_of(" ;", start);
        return header.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }

    // The line without its indent, runs of spaces inside it as one.
    std::string without_indent(const std::string& line)
    {
        std::string text;
        for (char c : line) {
            if (c == ' ' && (text.empty() || text.back() == ' '))
                continue;
            text += c;
        }
        if (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }

}

Connection tray_connection(const PrivateBus& bus)
{
    auto connection = Connection::open(bus.address());
    if (!connection)
        throw std::runtime_error(connection.error().message());
    return std::move(*connection);
}

GioPeer::GioPeer(const std::string& address)
{
    GError* error = nullptr;
    m_connection.reset(g_dbus_connection_new_for_address_sync(address.c_str(),
        GDBusConnectionFlags(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error));
    if (!m_connection) {
        std::string text = error->message;
        g_error_free(error);
        throw std::runtime_error(text);
    }
}

GioPeer::Reply GioPeer::call(const std::string& destination, const char* path, const char* interface,
    const char* member, const char* body)
{
    GObjectPtr<GDBusMessage> message(
        g_dbus_message_new_method_call(destination.c_str(), path, interface, member));
    if (body) {
        GError* error = nullptr;
        GVariant* parsed = g_variant_parse(nullptr, body, nullptr, nullptr, &error);
        if (!parsed) {
            std::string text = error->message;
            g_error_free(error);
            throw std::runtime_error("bad body text " + std::string(body) + ": " + text);
        }
        g_dbus_message_set_body(message.get(), parsed);
    }
    GError* error = nullptr;
    GObjectPtr<GDBusMessage> answer(g_dbus_connection_send_message_with_reply_sync(
        m_connection.get(), message.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, 5000, nullptr, nullptr, &error));
    Reply reply;
    if (!answer) {
        reply.error_name = "(no reply)";
        reply.error_message = error->message;
        g_error_free(error);
        return reply;
    }
    Message decoded = from_gdbus(answer.get());
    if (decoded.kind == MessageType::Error) {
        reply.error_name = decoded.error_name.value_or("");
        if (!decoded.body.empty())
            reply.error_message = decoded.body[0].as_string().value_or("");
        return reply;
    }
    reply.body = std::move(decoded.body);
    return reply;
}

std::vector<DbusValue> gdbus_call(const PrivateBus& bus, const std::string& destination,
    const std::string& path, const std::string& method, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv { "gdbus", "call", "--address", bus.address(), "--dest", destination,
        "--object-path", path, "--method", method };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto finished = run_program(argv);
    if (finished.exit_code != 0)
        throw std::runtime_error("gdbus call " + method + " failed: " + finished.output);
    GError* error = nullptr;
    GVariantPtr parsed(g_variant_parse(nullptr, finished.output.c_str(), nullptr, nullptr, &error));
    if (!parsed) {
        std::string text = error->message;
        g_error_free(error);
        throw std::runtime_error("gdbus printed what GVariant cannot read: " + finished.output + text);
    }
    g_variant_ref_sink(parsed.get());
    DbusValue tuple = from_gvariant(parsed.get());
    return tuple.get_if<DbusValue::Struct>() ? tuple.get_if<DbusValue::Struct>()->fields
                                             : std::vector<DbusValue> {};
}

SignalMonitor::SignalMonitor(const PrivateBus& bus, const std::string& rule)
    : m_monitor({ "dbus-monitor", "--address", bus.address(), rule }, true)
{
    wait_until_watching(m_monitor);
}

std::vector<std::string> SignalMonitor::take(size_t count, std::chrono::milliseconds wait)
{
    std::vector<std::string> seen;
    while (seen.size() < count) {
        std::optional<std::string> header = std::exchange(m_pending, std::nullopt);
        if (!header)
            header = m_monitor.read_line(wait);
        if (!header)
            break;
        if (!header->starts_with("signal "))
            continue;
        std::string text
            = field(*header, "path") + " " + field(*header, "interface") + " " + field(*header, "member");
        // The arguments follow at once: dbus-monitor writes a message whole.
        while (auto line = m_monitor.read_line(200ms)) {
            if (!line->starts_with(" ")) {
                m_pending = std::move(line);
                break;
            }
            text += " " + without_indent(*line);
        }
        const std::string sender = field(*header, "sender");
        if (sender != "org.freedesktop.DBus") {
            seen.push_back(std::move(text));
            m_senders.push_back(sender);
        }
    }
    return seen;
}

CallMonitor::CallMonitor(const PrivateBus& bus, const std::string& member)
    : m_peer(bus.address())
    , m_monitor({ "dbus-monitor", "--address", bus.address(), "type='method_call',member='" + member + "'",
                    "type='signal',interface='org.zub.Marker'" },
          true)
    , m_member(member)
{
    wait_until_watching(m_monitor);
}

std::vector<std::string> CallMonitor::after_marker(const std::vector<const Connection*>& connections)
{
    std::vector<std::string> markers;
    for (const Connection* connection : connections) {
        auto ping = m_peer.call(connection->unique_name(), "/", "org.freedesktop.DBus.Peer", "Ping", nullptr);
        if (!ping.error_name.empty())
            throw std::runtime_error("the connection did not answer a ping: " + ping.error());
        const std::string token = "m" + std::to_string(++m_markers);
        if (!connection->emit_signal("/", "org.zub.Marker", "Mark", { DbusValue::String { token } }))
            throw std::runtime_error("no marker sent");
        markers.push_back("string \"" + token + "\"");
    }
    std::vector<std::string> calls;
    std::optional<std::string> header;
    while (!markers.empty()) {
        auto line = m_monitor.read_line(MONITOR_WAIT);
        if (!line)
            throw std::runtime_error("a marker never came");
        if (!line->starts_with(" ")) {
            header = line;
            continue;
        }
        if (!header)
            continue;
        const std::string argument = without_indent(*line);
        if (field(*header, "member") == "Mark") {
            std::erase(markers, argument);
        } else if (field(*header, "member") == m_member) {
            calls.push_back(argument + " from " + field(*header, "sender"));
        }
        header.reset();
    }
    return calls;
}

FakeWatcher::FakeWatcher(const PrivateBus& bus, Answer answer)
    : m_peer(bus.address())
    , m_process([&] {
        std::vector<std::string> argv { system_python(), test_data("fake_watcher.py"), bus.address() };
        if (answer == Answer::Refuse)
            argv.emplace_back("refuse");
        return argv;
    }())
{
    auto ready = m_process.read_line();
    if (!ready || !ready->starts_with("ready "))
        throw std::runtime_error("the fake watcher did not start");
}

FakeWatcher::~FakeWatcher()
{
    m_process.kill();
    eventually([&] {
        auto owned = m_peer.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", "('org.kde.StatusNotifierWatcher',)");
        return !owned.body.empty() && owned.body[0] == DbusValue(DbusValue::Bool { false });
    });
}

bool FakeWatcher::wait_registered(const std::string& service, const std::optional<std::string>& sender)
{
    const std::string wanted = "registered " + service + (sender ? " " + *sender : std::string());
    auto matches = [&](const std::string& line) {
        return line == wanted || (!sender && line.starts_with(wanted + " "));
    };
    if (std::any_of(m_lines.begin(), m_lines.end(), matches))
        return true;
    while (auto line = m_process.read_line()) {
        m_lines.push_back(*line);
        if (matches(*line))
            return true;
    }
    return false;
}

}
