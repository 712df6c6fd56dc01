// The tray item: its object "/StatusNotifierItem", its start and stop, its registration with the
// watcher and the setters that tell the tray host about changes.
#include <zub/platform/dbus/status_item.hpp>

#include <atomic>
#include <unistd.h>

#include <zub/platform/dbus/launcher_entry.hpp>

#include "read_only_properties.hpp"

namespace zub::platform {

namespace {

    using detail::Answer;
    using V = DbusValue;

    constexpr std::string_view ITEM_PATH = "/StatusNotifierItem";
    constexpr std::string_view MENU_PATH = "/MenuBar";
    constexpr std::string_view ITEM_INTERFACE = "org.kde.StatusNotifierItem";
    constexpr std::string_view MENU_INTERFACE = "com.canonical.dbusmenu";
    constexpr std::string_view WATCHER = "org.kde.StatusNotifierWatcher";
    constexpr std::string_view BUS_NAME = "org.freedesktop.DBus";
    constexpr std::string_view OWNER_CHANGED_RULE
        = "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
          "member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'";
    // RequestName: do not queue; the answers that make the name ours.
    constexpr uint32_t DO_NOT_QUEUE = 4;
    constexpr uint32_t PRIMARY_OWNER = 1;
    constexpr uint32_t ALREADY_OWNER = 4;

    // Counts the names of the process's items, from 1.
    std::atomic<uint32_t> g_item_names { 1 };

    std::vector<DbusValue> one_string(std::string_view text) { return { V::String { std::string(text) } }; }

    detail::PropertyList item_properties(const StatusItemProps& props)
    {
        auto empty_pixmaps = [] { return DbusValue::array("(iiay)", {}); };
        const std::string& tooltip = props.tooltip.empty() ? props.title : props.tooltip;
        detail::PropertyList list;
        list.reserve(16);
        list.emplace_back("Category", V::String { std::string(item_category_text(props.category)) });
        list.emplace_back("Id", V::String { props.id });
        list.emplace_back("Title", V::String { props.title });
        list.emplace_back("Status", V::String { std::string(item_status_text(props.status)) });
        list.emplace_back("WindowId", V::Int32 { 0 });
        list.emplace_back("IconName", V::String { props.icon_name });
        list.emplace_back("IconThemePath", V::String { props.icon_theme_path });
        list.emplace_back("IconPixmap", pixmaps_value(props.icon_pixmaps));
        list.emplace_back("OverlayIconName", V::String { "" });
        list.emplace_back("OverlayIconPixmap", empty_pixmaps());
        list.emplace_back("AttentionIconName", V::String { "" });
        list.emplace_back("AttentionIconPixmap", empty_pixmaps());
        list.emplace_back("AttentionMovieName", V::String { "" });
        list.emplace_back("ToolTip",
            V::Struct { { V::String { "" }, empty_pixmaps(), V::String { tooltip }, V::String { "" } } });
        list.emplace_back("ItemIsMenu", V::Bool { props.item_is_menu });
        list.emplace_back("Menu", V::ObjectPath { std::string(MENU_PATH) });
        return list;
    }

    StatusItemProps props_of(StatusItemShared& shared)
    {
        std::lock_guard lock(shared.state_lock);
        return shared.props;
    }

    bool is_int32(const DbusValue& value) { return value.get_if<V::Int32>() != nullptr; }

    // "horizontal" in any ASCII case, exactly ten bytes.
    bool is_horizontal(std::string_view orientation)
    {
        constexpr std::string_view HORIZONTAL = "horizontal";
        if (orientation.size() != HORIZONTAL.size())
            return false;
        for (size_t at = 0; at < HORIZONTAL.size(); ++at) {
            char c = orientation[at];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != HORIZONTAL[at])
                return false;
        }
        return true;
    }

    Answer item_method(StatusItemShared& shared, const IncomingCall& call)
    {
        using E = StatusItemEvent;
        const auto& body = call.body;
        const bool point
            = call.member == "Activate" || call.member == "SecondaryActivate" || call.member == "ContextMenu";
        if (point) {
            if (body.size() != 2 || !is_int32(body[0]) || !is_int32(body[1]))
                return Err { detail::invalid_args("expected (ii)") };
            const int32_t x = body[0].get_if<V::Int32>()->value;
            const int32_t y = body[1].get_if<V::Int32>()->value;
            if (call.member == "Activate")
                dispatch_event(shared, { E::Activate { x, y } });
            else if (call.member == "SecondaryActivate")
                dispatch_event(shared, { E::SecondaryActivate { x, y } });
            else
                dispatch_event(shared, { E::ContextMenu { x, y } });
            return std::vector<DbusValue> {};
        }
        if (call.member == "Scroll") {
            if (body.size() != 2 || !is_int32(body[0]) || !body[1].get_if<V::String>())
                return Err { detail::invalid_args("expected (is)") };
            dispatch_event(shared,
                { E::Scroll {
                    body[0].get_if<V::Int32>()->value, is_horizontal(body[1].get_if<V::String>()->value) } });
            return std::vector<DbusValue> {};
        }
        if (call.member == "ProvideXdgActivationToken")
            return std::vector<DbusValue> {};
        return Err { unknown_method_error(call) };
    }

}

std::string_view item_interface_xml()
{
    static const std::string xml = [] {
        std::string text = " <interface name=\"org.kde.StatusNotifierItem\">\n";
        for (const auto& [name, value] : item_properties({}))
            text
                += "  <property name=\"" + name + "\" type=\"" + value.signature() + "\" access=\"read\"/>\n";
        for (const char* method : { "ContextMenu", "Activate", "SecondaryActivate" }) {
            text += "  <method name=\"" + std::string(method)
                + "\"><arg name=\"x\" type=\"i\" direction=\"in\"/><arg name=\"y\" type=\"i\" "
                  "direction=\"in\"/></method>\n";
        }
        text += "  <method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/><arg "
                "name=\"orientation\" type=\"s\" direction=\"in\"/></method>\n";
        for (const char* signal :
            { "NewTitle", "NewIcon", "NewAttentionIcon", "NewOverlayIcon", "NewToolTip" })
            text += "  <signal name=\"" + std::string(signal) + "\"/>\n";
        text += "  <signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>\n";
        text += " </interface>\n";
        text += detail::PROPERTIES_INTERFACE_XML;
        return text;
    }();
    return xml;
}

Result<std::vector<DbusValue>, MethodError> handle_item_call(
    StatusItemShared& shared, const IncomingCall& call)
{
    if (!call.interface) {
        if (call.member == "Introspect")
            return detail::introspection_answer(item_interface_xml());
        return item_method(shared, call);
    }
    if (*call.interface == detail::INTROSPECTABLE) {
        if (call.member == "Introspect")
            return detail::introspection_answer(item_interface_xml());
        return Err { unknown_method_error(call) };
    }
    if (*call.interface == detail::PROPERTIES)
        return detail::answer_properties(
            call, ITEM_INTERFACE, [&] { return item_properties(props_of(shared)); });
    if (*call.interface == ITEM_INTERFACE)
        return item_method(shared, call);
    return Err { unknown_method_error(call) };
}

std::optional<DbusValue> StatusItem::properties(const StatusItemProps& props, std::string_view name)
{
    for (auto& [property, value] : item_properties(props)) {
        if (property == name)
            return std::move(value);
    }
    return std::nullopt;
}

// --- The running item -----------------------------------------------------------------------------

StatusItem::StatusItem(Connection connection, std::shared_ptr<StatusItemShared> shared)
    : m_service_name(connection.unique_name())
    , m_connection(std::move(connection))
    , m_shared(std::move(shared))
{
}

StatusItem::StatusItem(StatusItem&& other) noexcept
    : m_subscription(std::exchange(other.m_subscription, std::nullopt))
    , m_service_name(std::move(other.m_service_name))
    , m_match_rule(std::move(other.m_match_rule))
    , m_connection(std::exchange(other.m_connection, std::nullopt))
    , m_shared(std::move(other.m_shared))
    , m_owns_name(std::exchange(other.m_owns_name, false))
{
}

StatusItem& StatusItem::operator=(StatusItem&& other) noexcept
{
    if (this != &other) {
        stop();
        m_subscription = std::exchange(other.m_subscription, std::nullopt);
        m_service_name = std::move(other.m_service_name);
        m_match_rule = std::move(other.m_match_rule);
        m_connection = std::exchange(other.m_connection, std::nullopt);
        m_shared = std::move(other.m_shared);
        m_owns_name = std::exchange(other.m_owns_name, false);
    }
    return *this;
}

StatusItem::~StatusItem() { stop(); }

Result<StatusItem, DbusError> StatusItem::start(
    Connection connection, StatusItemProps props, std::vector<MenuEntry> menu, StatusItemHandler handler)
{
    auto shared = std::make_shared<StatusItemShared>(std::move(props), std::move(menu), std::move(handler));
    auto exported = connection.export_object(
        ITEM_PATH, [shared](const IncomingCall& call) { return handle_item_call(*shared, call); });
    if (!exported)
        return Err { exported.error() };
    exported = connection.export_object(
        MENU_PATH, [shared](const IncomingCall& call) { return handle_menu_call(*shared, call); });
    if (!exported) {
        connection.unexport(ITEM_PATH);
        return Err { exported.error() };
    }

    // From here on a failure drops the item, whose stop undoes what was done so far.
    StatusItem item(connection, shared);
    if (!detect_sandbox()) {
        const uint32_t n = g_item_names.fetch_add(1);
        std::string name
            = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        auto answered = connection.request_name(name, DO_NOT_QUEUE);
        if (!answered)
            return Err { answered.error() };
        if (*answered != PRIMARY_OWNER && *answered != ALREADY_OWNER) {
            return Err { DbusError::protocol(
                "could not own " + name + " (RequestName answered " + std::to_string(*answered) + ")") };
        }
        item.m_service_name = std::move(name);
        item.m_owns_name = true;
    }
    if (auto added = connection.add_match(OWNER_CHANGED_RULE); !added)
        return Err { added.error() };
    item.m_match_rule = OWNER_CHANGED_RULE;
    // Only the bus itself may announce a new watcher: the bus stamps every peer's signals with the
    // peer's own name, so a forged NameOwnerChanged never passes this rule.
    item.m_subscription = connection.subscribe(
        MatchRule().sender(std::string(BUS_NAME)).interface(std::string(BUS_NAME)).member("NameOwnerChanged"),
        [service_name = item.m_service_name](
            const Connection& on, const Message& signal) { register_item(on, signal, service_name); });
    if (watcher_present(connection)) {
        auto registered = connection.call_default(WATCHER, "/StatusNotifierWatcher", WATCHER,
            "RegisterStatusNotifierItem", one_string(item.m_service_name));
        if (!registered)
            return Err { registered.error() };
    }
    return item;
}

void StatusItem::stop() noexcept
{
    if (!m_connection)
        return;
    const Connection& connection = *m_connection;
    try {
        connection.unexport(ITEM_PATH);
        connection.unexport(MENU_PATH);
        if (auto subscription = std::exchange(m_subscription, std::nullopt))
            connection.unsubscribe(*subscription);
        if (!m_match_rule.empty())
            (void)connection.remove_match(m_match_rule);
        if (m_owns_name)
            (void)connection.release_name(m_service_name);
    } catch (...) {
        // Stopping is best effort; what could not be undone goes with the connection.
    }
    m_owns_name = false;
    m_connection.reset();
}

bool StatusItem::watcher_present(const Connection& connection) { return connection.name_has_owner(WATCHER); }

void StatusItem::register_item(
    const Connection& connection, const Message& message, const std::string& service_name)
{
    if (message.body.size() != 3)
        return;
    const auto* name = message.body[0].get_if<V::String>();
    const auto* new_owner = message.body[2].get_if<V::String>();
    if (!name || name->value != WATCHER || !new_owner || new_owner->value.empty())
        return;
    (void)connection.call_no_reply(
        WATCHER, "/StatusNotifierWatcher", WATCHER, "RegisterStatusNotifierItem", one_string(service_name));
}

Result<void, DbusError> StatusItem::set_title(std::string title)
{
    {
        std::lock_guard lock(m_shared->state_lock);
        m_shared->props.title = std::move(title);
    }
    return m_connection->emit_signal(ITEM_PATH, ITEM_INTERFACE, "NewTitle", {});
}

Result<void, DbusError> StatusItem::set_tooltip(std::string tooltip)
{
    {
        std::lock_guard lock(m_shared->state_lock);
        m_shared->props.tooltip = std::move(tooltip);
    }
    return m_connection->emit_signal(ITEM_PATH, ITEM_INTERFACE, "NewToolTip", {});
}

Result<void, DbusError> StatusItem::set_icon(std::string icon_name, std::vector<IconPixmap> pixmaps)
{
    {
        std::lock_guard lock(m_shared->state_lock);
        m_shared->props.icon_name = std::move(icon_name);
        m_shared->props.icon_pixmaps = std::move(pixmaps);
    }
    return m_connection->emit_signal(ITEM_PATH, ITEM_INTERFACE, "NewIcon", {});
}

Result<void, DbusError> StatusItem::set_menu(std::vector<MenuEntry> entries)
{
    uint32_t revision;
    {
        std::lock_guard lock(m_shared->state_lock);
        m_shared->menu = std::move(entries);
        revision = ++m_shared->revision;
    }
    return m_connection->emit_signal(
        MENU_PATH, MENU_INTERFACE, "LayoutUpdated", { V::UInt32 { revision }, V::Int32 { 0 } });
}

}
