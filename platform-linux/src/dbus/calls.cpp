// The operations on an open connection: calls, sends, the bus's own methods, exported objects and
// signal subscriptions.
#include <zub/platform/dbus/connection.hpp>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

#include <zub/platform/dbus/signature.hpp>

#include "connection_shared.hpp"
#include <zub/process/quote.hpp>

namespace zub::platform {

namespace {

    constexpr std::string_view BUS_NAME = "org.freedesktop.DBus";
    constexpr std::string_view BUS_PATH = "/org/freedesktop/DBus";

    Message method_call(std::string_view destination, std::string_view path, std::string_view interface,
        std::string_view member, std::vector<DbusValue> arguments)
    {
        return Message::method_call(std::string(destination), std::string(path), std::string(interface),
            std::string(member), std::move(arguments));
    }

    std::vector<DbusValue> one_string(std::string_view text)
    {
        std::vector<DbusValue> values;
        values.emplace_back(DbusValue::String { std::string(text) });
        return values;
    }

}

// --- Reply slots and the shared record --------------------------------------------------------------

void ReplySender::deliver(Message reply) &&
{
    auto slot = std::move(m_slot);
    if (!slot)
        return;
    {
        std::lock_guard lock(slot->mutex);
        slot->reply.emplace(std::move(reply));
    }
    slot->ready.notify_one();
}

void ReplySender::drop() noexcept
{
    auto slot = std::move(m_slot);
    if (!slot)
        return;
    {
        std::lock_guard lock(slot->mutex);
        slot->dropped = true;
    }
    slot->ready.notify_one();
}

void ConnectionShared::wait_out_dispatch()
{
    if (reader_thread.load() == std::this_thread::get_id())
        return;
    std::lock_guard wait(dispatch_lock);
}

void ConnectionShared::release_handles()
{
    released.store(true);
    if (closer)
        ::shutdown(closer.get(), SHUT_RDWR);
    mark_closed(*this);
    wait_out_dispatch();
}

// --- Handles ----------------------------------------------------------------------------------------

Connection::Connection(std::shared_ptr<ConnectionShared> shared, bool owning)
    : m_shared(std::move(shared))
    , m_owning(owning)
{
    if (m_owning)
        m_shared->handles.fetch_add(1, std::memory_order_relaxed);
}

Connection::Connection(const Connection& other)
    : m_shared(other.m_shared)
{
    if (m_shared)
        m_shared->handles.fetch_add(1, std::memory_order_relaxed);
}

Connection::Connection(Connection&& other) noexcept
    : m_shared(std::move(other.m_shared))
    , m_owning(other.m_owning)
{
}

Connection& Connection::operator=(const Connection& other)
{
    if (this != &other)
        *this = Connection(other);
    return *this;
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        drop();
        m_shared = std::move(other.m_shared);
        m_owning = other.m_owning;
    }
    return *this;
}

Connection::~Connection() { drop(); }

void Connection::drop() noexcept
{
    auto shared = std::move(m_shared);
    if (shared && m_owning && shared->handles.fetch_sub(1, std::memory_order_acq_rel) == 1)
        shared->release_handles();
}

uint32_t ConnectionShared::take_serial()
{
    uint32_t serial = next_serial.fetch_add(1, std::memory_order_relaxed);
    if (serial == 0)
        serial = next_serial.fetch_add(1, std::memory_order_relaxed);
    return serial;
}

bool send_all(int fd, std::span<const uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (sent == 0) {
            errno = EPIPE;
            return false;
        }
        bytes = bytes.subspan(static_cast<size_t>(sent));
    }
    return true;
}

void patch_serial(std::vector<uint8_t>& bytes, uint32_t serial)
{
    bytes[8] = static_cast<uint8_t>(serial);
    bytes[9] = static_cast<uint8_t>(serial >> 8);
    bytes[10] = static_cast<uint8_t>(serial >> 16);
    bytes[11] = static_cast<uint8_t>(serial >> 24);
}

Result<void, DbusError> ConnectionShared::write(std::span<const uint8_t> bytes)
{
    std::lock_guard lock(write_lock);
    if (!send_all(writer.get(), bytes))
        return Err { DbusError::io(errno) };
    return {};
}

Result<uint32_t, DbusError> ConnectionShared::send_encoded(std::vector<uint8_t>& bytes)
{
    const uint32_t serial = take_serial();
    patch_serial(bytes, serial);
    if (auto written = write(bytes); !written)
        return Err { written.error() };
    return serial;
}

void mark_closed(ConnectionShared& shared)
{
    std::unordered_map<uint32_t, ReplySender> dropped;
    std::lock_guard lock(shared.table_lock);
    shared.tables.closed = true;
    dropped.swap(shared.tables.pending);
    // The slots are dropped once the lock is released, which wakes their callers.
}

// --- Calls and sends ------------------------------------------------------------------------------

Result<std::vector<DbusValue>, DbusError> Connection::call(std::string_view destination,
    std::string_view path, std::string_view interface, std::string_view member,
    std::vector<DbusValue> arguments, std::chrono::milliseconds timeout) const
{
    ConnectionShared& shared = *m_shared;
    if (shared.reader_thread.load() == std::this_thread::get_id())
        return Err { DbusError::reader_thread() };
    auto bytes = encode_message(method_call(destination, path, interface, member, std::move(arguments)));
    if (!bytes)
        return Err { std::move(bytes).error() };
    const uint32_t serial = shared.take_serial();
    patch_serial(*bytes, serial);

    auto slot = std::make_shared<ReplySlot>();
    {
        std::lock_guard lock(shared.table_lock);
        if (shared.tables.closed)
            return Err { DbusError::closed() };
        shared.tables.pending.insert_or_assign(serial, ReplySender(slot));
    }
    auto forget = [&] {
        std::lock_guard lock(shared.table_lock);
        auto found = shared.tables.pending.find(serial);
        if (found != shared.tables.pending.end() && found->second.slot() == slot.get())
            shared.tables.pending.erase(found);
    };
    if (auto written = shared.write(*bytes); !written) {
        forget();
        return Err { written.error() };
    }

    std::optional<Message> reply;
    {
        std::unique_lock lock(slot->mutex);
        if (!slot->ready.wait_for(lock, timeout, [&] { return slot->reply || slot->dropped; })) {
            lock.unlock();
            forget();
            return Err { DbusError::timed_out() };
        }
        if (!slot->reply)
            return Err { DbusError::closed() };
        reply = std::move(slot->reply);
    }
    if (reply->kind == MessageType::Error) {
        std::string text;
        if (!reply->body.empty()) {
            if (auto message = reply->body[0].as_str())
                text = *message;
        }
        return Err { DbusError::remote(MethodError(reply->error_name.value_or(""), std::move(text))) };
    }
    return std::move(reply->body);
}

Result<std::vector<DbusValue>, DbusError> Connection::call_default(std::string_view destination,
    std::string_view path, std::string_view interface, std::string_view member,
    std::vector<DbusValue> arguments) const
{
    return call(destination, path, interface, member, std::move(arguments), DEFAULT_TIMEOUT);
}

Result<uint32_t, DbusError> Connection::send(Message message) const
{
    ConnectionShared& shared = *m_shared;
    {
        std::lock_guard lock(shared.table_lock);
        if (shared.tables.closed)
            return Err { DbusError::closed() };
    }
    auto bytes = encode_message(message);
    if (!bytes)
        return Err { std::move(bytes).error() };
    return shared.send_encoded(*bytes);
}

Result<void, DbusError> Connection::call_no_reply(std::string_view destination, std::string_view path,
    std::string_view interface, std::string_view member, std::vector<DbusValue> arguments) const
{
    Message message = method_call(destination, path, interface, member, std::move(arguments));
    message.flags = NO_REPLY_EXPECTED;
    if (auto sent = send(std::move(message)); !sent)
        return Err { std::move(sent).error() };
    return {};
}

Result<void, DbusError> Connection::emit_signal(std::string_view path, std::string_view interface,
    std::string_view member, std::vector<DbusValue> arguments) const
{
    auto sent = send(Message::signal(
        std::string(path), std::string(interface), std::string(member), std::move(arguments)));
    if (!sent)
        return Err { std::move(sent).error() };
    return {};
}

// --- The message bus's methods ----------------------------------------------------------------------

Result<uint32_t, DbusError> Connection::request_name(std::string_view name, uint32_t flags) const
{
    std::vector<DbusValue> arguments = one_string(name);
    arguments.emplace_back(DbusValue::UInt32 { flags });
    auto reply = call(BUS_NAME, BUS_PATH, BUS_NAME, "RequestName", std::move(arguments), DEFAULT_TIMEOUT);
    if (!reply)
        return Err { std::move(reply).error() };
    if (!reply->empty()) {
        if (const auto* code = reply->front().get_if<DbusValue::UInt32>())
            return code->value;
    }
    return Err { DbusError::protocol("RequestName returned no code") };
}

Result<void, DbusError> Connection::release_name(std::string_view name) const
{
    return call_no_reply(BUS_NAME, BUS_PATH, BUS_NAME, "ReleaseName", one_string(name));
}

bool Connection::name_has_owner(std::string_view name) const
{
    auto reply = call(BUS_NAME, BUS_PATH, BUS_NAME, "NameHasOwner", one_string(name), DEFAULT_TIMEOUT);
    if (!reply || reply->size() != 1)
        return false;
    const auto* owned = reply->front().get_if<DbusValue::Bool>();
    return owned && owned->value;
}

Result<void, DbusError> Connection::add_match(std::string_view rule) const
{
    auto reply = call(BUS_NAME, BUS_PATH, BUS_NAME, "AddMatch", one_string(rule), DEFAULT_TIMEOUT);
    if (!reply)
        return Err { std::move(reply).error() };
    return {};
}

Result<void, DbusError> Connection::remove_match(std::string_view rule) const
{
    return call_no_reply(BUS_NAME, BUS_PATH, BUS_NAME, "RemoveMatch", one_string(rule));
}

// --- Exported objects and subscriptions -------------------------------------------------------------

Result<void, DbusError> Connection::export_object(std::string_view path, ObjectHandler handler) const
{
    if (!is_valid_object_path(path))
        return Err { DbusError::protocol("invalid object path " + zub::process::quoted(path)) };
    auto shared_handler = std::make_shared<const ObjectHandler>(std::move(handler));
    std::lock_guard lock(m_shared->table_lock);
    auto [at, inserted] = m_shared->tables.objects.try_emplace(std::string(path), std::move(shared_handler));
    if (!inserted)
        return Err { DbusError::protocol(std::string(path) + " is already exported") };
    return {};
}

void Connection::unexport(std::string_view path) const
{
    // The handler is released after the lock, in case it holds the last copy of something whose
    // destructor uses this connection.
    std::shared_ptr<const ObjectHandler> removed;
    {
        std::lock_guard lock(m_shared->table_lock);
        auto found = m_shared->tables.objects.find(path);
        if (found == m_shared->tables.objects.end())
            return;
        removed = std::move(found->second);
        m_shared->tables.objects.erase(found);
    }
    m_shared->wait_out_dispatch();
}

uint64_t Connection::subscribe(MatchRule rule, SignalHandler handler) const
{
    auto shared_handler = std::make_shared<const SignalHandler>(std::move(handler));
    std::lock_guard lock(m_shared->table_lock);
    const uint64_t id = m_shared->tables.next_subscription_id++;
    m_shared->tables.subscriptions.push_back({ std::move(rule), id, std::move(shared_handler) });
    return id;
}

void Connection::unsubscribe(uint64_t id) const
{
    std::vector<Subscription> removed;
    {
        std::lock_guard lock(m_shared->table_lock);
        auto& list = m_shared->tables.subscriptions;
        auto keep = std::stable_partition(
            list.begin(), list.end(), [id](const Subscription& entry) { return entry.id != id; });
        removed.assign(std::make_move_iterator(keep), std::make_move_iterator(list.end()));
        list.erase(keep, list.end());
    }
    if (!removed.empty())
        m_shared->wait_out_dispatch();
}

std::vector<std::string> Connection::child_nodes(std::string_view path) const
{
    const std::string prefix = path == "/" ? std::string("/") : std::string(path) + "/";
    std::vector<std::string> names;
    std::lock_guard lock(m_shared->table_lock);
    for (auto at = m_shared->tables.objects.lower_bound(prefix); at != m_shared->tables.objects.end(); ++at) {
        const std::string_view exported = at->first;
        if (exported.substr(0, prefix.size()) != prefix)
            break;
        std::string_view rest = exported.substr(prefix.size());
        rest = rest.substr(0, rest.find('/'));
        if (!rest.empty() && (names.empty() || names.back() != rest))
            names.emplace_back(rest);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// --- Match rules --------------------------------------------------------------------------------------

MatchRule MatchRule::sender(std::string value) const
{
    MatchRule rule = *this;
    rule.m_sender = std::move(value);
    return rule;
}

MatchRule MatchRule::path(std::string value) const
{
    MatchRule rule = *this;
    rule.m_path = std::move(value);
    return rule;
}

MatchRule MatchRule::interface(std::string value) const
{
    MatchRule rule = *this;
    rule.m_interface = std::move(value);
    return rule;
}

MatchRule MatchRule::member(std::string value) const
{
    MatchRule rule = *this;
    rule.m_member = std::move(value);
    return rule;
}

bool MatchRule::matches(const Message& message) const
{
    auto fits = [](const std::optional<std::string>& wanted, const std::optional<std::string>& field) {
        return !wanted || (field && *field == *wanted);
    };
    return fits(m_sender, message.sender) && fits(m_path, message.path)
        && fits(m_interface, message.interface) && fits(m_member, message.member);
}

}
