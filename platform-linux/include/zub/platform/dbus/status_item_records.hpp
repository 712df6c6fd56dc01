#pragma once

// The records a tray item, its menu object and their user share: the description of the item, its
// icon images, the menu entries, the events the tray host sends back, and the state both exported
// objects of one item read.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <zub/platform/dbus/value.hpp>

namespace zub::platform {

enum class ItemStatus : uint8_t { Active, Passive, NeedsAttention };
enum class ItemCategory : uint8_t { ApplicationStatus, Communications, SystemServices, Hardware };

// The property texts: "Active", "ApplicationStatus", …
std::string_view item_status_text(ItemStatus status);
std::string_view item_category_text(ItemCategory category);

// One icon image: pixels row by row, each 0xAARRGGBB.
struct IconPixmap {
    std::vector<uint32_t> pixels;
    int32_t width { 0 };
    int32_t height { 0 };

    // Sizes not negative and exactly width × height pixels.
    bool is_valid() const;
    // From R, G, B, A bytes; none unless there are exactly 4 × width × height of them.
    static std::optional<IconPixmap> from_rgba(int32_t width, int32_t height, std::span<const uint8_t> rgba);
    // The wire form (iiay), each pixel as A, R, G, B; none for an invalid pixmap.
    std::optional<DbusValue> to_value() const;

    bool operator==(const IconPixmap&) const = default;
};

// The a(iiay) of the valid pixmaps of a list, in order.
DbusValue pixmaps_value(const std::vector<IconPixmap>& pixmaps);

// How an item is described to the tray host.
struct StatusItemProps {
    std::string id;
    std::string title;
    // Shown as the tooltip; the title stands in when it is empty.
    std::string tooltip;
    std::string icon_name;
    std::string icon_theme_path;
    std::vector<IconPixmap> icon_pixmaps;
    // The item only shows its menu (a primary click does nothing of its own).
    bool item_is_menu { false };
    ItemStatus status { ItemStatus::Active };
    ItemCategory category { ItemCategory::ApplicationStatus };

    bool operator==(const StatusItemProps&) const = default;
};

enum class MenuToggle : uint8_t { None, Checked, Unchecked };

// One entry of an item's menu. Ids are unique in the tree and never 0, which stands for the root;
// an entry with children is a submenu.
struct MenuEntry {
    std::string label;
    std::vector<MenuEntry> children;
    int32_t id { 0 };
    bool enabled { true };
    bool visible { true };
    bool separator { false };
    MenuToggle toggle { MenuToggle::None };

    // A separator line with that id.
    static MenuEntry make_separator(int32_t id);

    bool operator==(const MenuEntry&) const = default;
};

// What the tray host asked for.
struct StatusItemEvent {
    struct Activate {
        int32_t x;
        int32_t y;
        bool operator==(const Activate&) const = default;
    };
    struct SecondaryActivate {
        int32_t x;
        int32_t y;
        bool operator==(const SecondaryActivate&) const = default;
    };
    struct ContextMenu {
        int32_t x;
        int32_t y;
        bool operator==(const ContextMenu&) const = default;
    };
    struct Scroll {
        int32_t delta;
        bool horizontal;
        bool operator==(const Scroll&) const = default;
    };
    // A click on the menu entry with this id.
    struct MenuItem {
        int32_t id;
        bool operator==(const MenuItem&) const = default;
    };

    std::variant<Activate, SecondaryActivate, ContextMenu, Scroll, MenuItem> value;

    bool operator==(const StatusItemEvent&) const = default;
};

// The debug form, for example "Scroll { delta: 1, horizontal: true }".
std::ostream& operator<<(std::ostream& out, const StatusItemEvent& event);

// Receives the item's events on the connection's reader thread, one call at a time. It must not
// block: it hands the work to the thread that owns it.
using StatusItemHandler = std::function<void(const StatusItemEvent& event)>;

// What the item object and the menu object of one item read, and what the item's setters change.
// The state lock and the handler lock are never held together, and neither while calling out.
struct StatusItemShared {
    StatusItemShared(StatusItemProps props, std::vector<MenuEntry> menu, StatusItemHandler handler)
        : props(std::move(props))
        , menu(std::move(menu))
        , handler(std::move(handler))
    {
    }

    std::mutex state_lock;
    StatusItemProps props;
    std::vector<MenuEntry> menu;
    // Counts menu replacements from 1, wrapping.
    uint32_t revision { 1 };

    std::mutex handler_lock;
    StatusItemHandler handler;
};

// Calls the handler with the event under the handler lock.
void dispatch_event(StatusItemShared& shared, const StatusItemEvent& event);

}
