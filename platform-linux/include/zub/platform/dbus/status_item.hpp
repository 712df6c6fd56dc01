#pragma once

// A tray icon on the session bus: the object "/StatusNotifierItem" ("org.kde.StatusNotifierItem")
// and its menu "/MenuBar" ("com.canonical.dbusmenu"), registered with the desktop's
// "org.kde.StatusNotifierWatcher".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/platform/dbus/connection.hpp>
#include <zub/platform/dbus/status_item_records.hpp>

namespace zub::platform {

// One running tray item on a connection of its own. Dropping it takes its objects off the bus and
// releases its name; a handler of it that is running is waited for.
class StatusItem {
public:
    // Exports both objects, owns "org.kde.StatusNotifierItem-{pid}-{n}" outside a sandbox, follows
    // the watcher's name and registers with the watcher when one is running. Nothing of the item
    // stays on the bus when it fails.
    static Result<StatusItem, DbusError> start(
        Connection connection, StatusItemProps props, std::vector<MenuEntry> menu, StatusItemHandler handler);

    StatusItem(StatusItem&& other) noexcept;
    StatusItem& operator=(StatusItem&& other) noexcept;
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;
    ~StatusItem();

    // Each replaces its part of the state and emits its change signal ("NewTitle", "NewToolTip",
    // "NewIcon", and "LayoutUpdated" with the next revision); the change stays when the signal
    // cannot be sent.
    Result<void, DbusError> set_title(std::string title);
    Result<void, DbusError> set_tooltip(std::string tooltip);
    Result<void, DbusError> set_icon(std::string icon_name, std::vector<IconPixmap> pixmaps);
    Result<void, DbusError> set_menu(std::vector<MenuEntry> entries);

    // The name the item registered with the watcher under.
    const std::string& service_name() const { return m_service_name; }

    // Whether "org.kde.StatusNotifierWatcher" has an owner (false when the bus cannot tell).
    static bool watcher_present(const Connection& connection);
    // The value of one property of the item, none for a name it does not have.
    static std::optional<DbusValue> properties(const StatusItemProps& props, std::string_view name);
    // The NameOwnerChanged handler: a watcher that gets a new owner is registered with again,
    // without waiting for its answer.
    static void register_item(
        const Connection& connection, const Message& message, const std::string& service_name);

private:
    StatusItem(Connection connection, std::shared_ptr<StatusItemShared> shared);
    void stop() noexcept;

    std::optional<uint64_t> m_subscription;
    std::string m_service_name;
    std::string m_match_rule;
    std::optional<Connection> m_connection;
    std::shared_ptr<StatusItemShared> m_shared;
    bool m_owns_name { false };
};

// The handlers of the two objects.
Result<std::vector<DbusValue>, MethodError> handle_item_call(
    StatusItemShared& shared, const IncomingCall& call);
Result<std::vector<DbusValue>, MethodError> handle_menu_call(
    StatusItemShared& shared, const IncomingCall& call);

// The introspection fragments of the two objects' own interfaces.
std::string_view item_interface_xml();
std::string_view menu_interface_xml();

// Menu helpers: the entry with an id (depth first), every entry with its properties in the same
// order, and one click or other event (false for an id that is neither 0 nor in the menu).
const MenuEntry* find_menu_entry(const std::vector<MenuEntry>& entries, int32_t id);
using MenuProperties = std::vector<std::pair<std::string, DbusValue>>;
MenuProperties menu_item_properties(const MenuEntry& entry);
MenuProperties root_menu_properties();
std::vector<std::pair<int32_t, MenuProperties>> flatten_menu(const std::vector<MenuEntry>& entries);
bool menu_event(StatusItemShared& shared, int32_t id, std::string_view event_id);
MethodError no_menu_entry_error(int32_t id);

}
