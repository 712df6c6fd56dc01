#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <zub/core/menus/menu.hpp>
#include <zub/core/tree/node_id.hpp>

// The toolbar: the items mounted pieces register per window, merged into one bar per window and
// kept in step with the native bar by a minimal difference. Items that have an action carry a
// native id that stays the same for (window, item id) across rebuilds; the native bar reports uses
// by that id and the core maps it back to the action behind it.
namespace zub::core {

namespace payload {
    struct Toolbar;
}

enum class BarItemKind : uint8_t {
    Button = 0,
    Toggle = 1,
    Menu = 2,
    SearchField = 3,
    Segmented = 4,
    Label = 5,
    Separator = 6,
};

struct BarButton {
    friend bool operator==(const BarButton&, const BarButton&) = default;
};
struct BarToggle {
    bool on { false };
    friend bool operator==(const BarToggle&, const BarToggle&) = default;
};
struct BarMenu {
    std::vector<MenuItem> entries;
    friend bool operator==(const BarMenu&, const BarMenu&) = default;
};
struct BarSearch {
    std::string text;
    std::string placeholder;
    std::vector<std::string> suggestions;
    friend bool operator==(const BarSearch&, const BarSearch&) = default;
};
struct BarSegment {
    std::string label;
    std::optional<Symbol> symbol;
    friend bool operator==(const BarSegment&, const BarSegment&) = default;
};
struct BarSegmented {
    std::vector<BarSegment> options;
    uint64_t selected { 0 };
    friend bool operator==(const BarSegmented&, const BarSegmented&) = default;
};
struct BarLabel {
    friend bool operator==(const BarLabel&, const BarLabel&) = default;
};
struct BarSeparator {
    friend bool operator==(const BarSeparator&, const BarSeparator&) = default;
};

using BarItemState
    = std::variant<BarButton, BarToggle, BarMenu, BarSearch, BarSegmented, BarLabel, BarSeparator>;

struct BarItem {
    std::string id;
    std::string title;
    std::optional<std::string> tooltip;
    std::optional<Symbol> symbol;
    BarItemState state;
    // The handler's action id in registered items; the native id in the bars the toolbar keeps.
    uint64_t action { 0 };
    bool enabled { true };
    // Set by the piece layer and only carried and compared here.
    uint8_t attribute_a { 0 };
    uint8_t attribute_b { 0 };
    // The area of the toolbar context the item was mounted in.
    uint8_t area { 0 };
    // Where the native bar puts the item (the GTK bar groups 1 and 2 at one end).
    uint8_t placement { 0 };

    BarItemKind kind() const { return BarItemKind(state.index()); }
    friend bool operator==(const BarItem&, const BarItem&) = default;
};

// The item with its state (title, tooltip, enabled, toggle, search texts, selection) reset: two
// items whose structural views are equal differ only in state, which travels as updates.
BarItem structural_view(const BarItem& item);

// One in-place change of an item's state, addressed by item id.
struct BarItemUpdate {
    enum class Kind : uint8_t {
        FocusItem = 0,
        SetText = 1,
        SetOn = 2,
        SetSelected = 3,
        SetEnabled = 4,
        SetSuggestions = 5,
        SetTitle = 6,
        SetPlaceholder = 7,
    };
    Kind kind { Kind::FocusItem };
    std::string id;
    std::string text; // text, title or placeholder
    bool flag { false }; // on or enabled
    uint64_t selected { 0 };
    std::vector<std::string> suggestions;
    std::optional<std::string> tooltip;

    static BarItemUpdate focus_item(std::string id)
    {
        return { Kind::FocusItem, std::move(id), {}, false, 0, {}, {} };
    }
    static BarItemUpdate set_text(std::string id, std::string text)
    {
        return { Kind::SetText, std::move(id), std::move(text), false, 0, {}, {} };
    }
    static BarItemUpdate set_on(std::string id, bool on)
    {
        return { Kind::SetOn, std::move(id), {}, on, 0, {}, {} };
    }
    static BarItemUpdate set_selected(std::string id, uint64_t index)
    {
        return { Kind::SetSelected, std::move(id), {}, false, index, {}, {} };
    }
    static BarItemUpdate set_enabled(std::string id, bool enabled)
    {
        return { Kind::SetEnabled, std::move(id), {}, enabled, 0, {}, {} };
    }
    static BarItemUpdate set_suggestions(std::string id, std::vector<std::string> suggestions)
    {
        return { Kind::SetSuggestions, std::move(id), {}, false, 0, std::move(suggestions), {} };
    }
    static BarItemUpdate set_title(std::string id, std::string title, std::optional<std::string> tooltip)
    {
        return { Kind::SetTitle, std::move(id), std::move(title), false, 0, {}, std::move(tooltip) };
    }
    static BarItemUpdate set_placeholder(std::string id, std::string placeholder)
    {
        return { Kind::SetPlaceholder, std::move(id), std::move(placeholder), false, 0, {}, {} };
    }
    friend bool operator==(const BarItemUpdate&, const BarItemUpdate&) = default;
};

// Changes the first item of the id as the update says (an update that does not fit its kind, or a
// selection past the options, changes nothing); answers whether an item of the id exists.
bool apply_bar_update(std::vector<BarItem>& items, const BarItemUpdate& update);

// One structural operation on a window's native bar.
struct BarOp {
    enum class Kind : uint8_t { Remove = 0, Place = 1 };
    Kind kind { Kind::Remove };
    std::string id; // Remove
    BarItem item; // Place
    uint64_t position { 0 }; // Place: index into the new bar

    static BarOp remove(std::string id) { return { Kind::Remove, std::move(id), {}, 0 }; }
    static BarOp place(BarItem item, uint64_t position)
    {
        return { Kind::Place, {}, std::move(item), position };
    }
    friend bool operator==(const BarOp&, const BarOp&) = default;
};

// What a native toolbar item reports (the value of a ToolbarAction event).
struct ToolbarEvent {
    enum class Kind : uint8_t { Text = 0, Submit = 1, Toggle = 2, Select = 3 };
    Kind kind { Kind::Text };
    std::string text;
    bool on { false };
    uint64_t index { 0 };

    static ToolbarEvent text_changed(std::string text) { return { Kind::Text, std::move(text), false, 0 }; }
    static ToolbarEvent submit(std::string text) { return { Kind::Submit, std::move(text), false, 0 }; }
    static ToolbarEvent toggle(bool on) { return { Kind::Toggle, {}, on, 0 }; }
    static ToolbarEvent select(uint64_t index) { return { Kind::Select, {}, false, index }; }
    friend bool operator==(const ToolbarEvent&, const ToolbarEvent&) = default;
};

// Which piece context a registration belongs to: the owner node of the toolbar context that was
// active at mount, or the base window root.
struct ToolbarOwner {
    bool in_context { false };
    NodeId node;
    friend bool operator==(const ToolbarOwner&, const ToolbarOwner&) = default;
};

using ToolbarPredicate = std::shared_ptr<const std::function<bool()>>;
using ToolbarHandler = std::shared_ptr<const std::function<void(const ToolbarEvent&)>>;

// A scoped value (provided on a reactive scope) that sends the registrations made under it to
// another window's bar.
struct ToolbarTarget {
    NodeId window_root;
};
using ToolbarTargetRef = std::shared_ptr<const ToolbarTarget>;

// A bar as the toolbar last computed it: a window's bar (page false, keyed by its root) or a
// page-level bar keyed by an owner node.
struct WindowBar {
    bool page { false };
    NodeId node;
    std::vector<BarItem> items;
};

// The window any piece being built belongs to and the context queries.
NodeId base_window_root();
// The window root of the innermost toolbar context, if any (current_window_root falls back to
// base_window_root without one).
std::optional<NodeId> top_bar_context_window();
ToolbarOwner current_toolbar_owner();
ToolbarPredicate current_active_predicate();
uint8_t current_toolbar_area();
// Runs the body with a toolbar context pushed; pops it also when the body throws.
void with_toolbar_context(NodeId owner, NodeId window_root, ToolbarPredicate active, uint8_t area,
    const std::function<void()>& body);

// Registration ids are 1, 2, … per thread and never reused.
uint64_t register_toolbar(ToolbarOwner owner, std::vector<BarItem> items, ToolbarPredicate active);
uint64_t register_fixed_toolbar(ToolbarOwner owner, std::vector<BarItem> items);
void replace_toolbar_items(uint64_t id, std::vector<BarItem> items);
void retitle_toolbar_items(
    uint64_t id, const std::vector<std::pair<std::string, std::optional<std::string>>>& titles);
void unregister_toolbar(uint64_t id);
// The items of a live registration (tests, diagnostics).
std::optional<std::vector<BarItem>> toolbar_items_of(uint64_t id);
// A new action id (from the counter menu actions use) with the handler stored under it.
uint64_t register_toolbar_handler(ToolbarHandler handler);
ToolbarHandler make_toolbar_handler(std::function<void(const ToolbarEvent&)> handler);
bool has_toolbar_handler(uint64_t id);
// Drops the handlers (and, for buttons and menus, the menu actions) of items whose action no live
// registration carries any more. The standard About, Preferences, New Window and Check for Updates
// actions always stay.
void release_item_actions(const std::vector<BarItem>& items);
// One reconciliation per turn: at once outside a batch or drain, else at the end of the turn.
void request_toolbar_rebuild();
void forget_window_toolbars(NodeId window_root);
// The action a native id is bound to, else the id itself.
uint64_t native_to_handler(uint64_t id);

// Reconciles every window's native bar with its registrations.
void rebuild_toolbars();
// The native id of (window, key), taken from the action counter on first use and kept until the
// window is forgotten. Keys are item ids, and "<menu key>/<index>" for menu entries.
uint64_t native_id_for(NodeId window_root, const std::string& key);
void bind_menu_actions(NodeId window_root, const std::string& parent, std::vector<MenuItem>& entries,
    std::vector<uint64_t>& used);

// The bars of the last reconciliation, and what the native bar of a window was last told.
std::vector<WindowBar> window_bars();
std::optional<std::vector<BarItem>> applied_bar(NodeId window_root);

// A state change the piece layer makes to items it registered under the owner.
void patch_toolbar_item(ToolbarOwner owner, BarItemUpdate update);
// Records what the user did to the item of the native id and calls its handler in one batch.
void deliver_toolbar_event(uint64_t native_id, ToolbarEvent event);
// The toolbar action a backend reported, delivered as the event of its item.
void deliver_toolbar_action(const payload::Toolbar& action);
// (page flag, bar node, item id) of the first bar item whose native id this is.
struct BarItemLocation {
    bool page { false };
    NodeId node;
    std::string id;
};
std::optional<BarItemLocation> find_bar_item(uint64_t native_id);
std::vector<BarItem> toolbar_items_snapshot();
// As a user would: a text is first set on the native search field, then delivered.
void drive_toolbar_event(uint64_t native_id, ToolbarEvent event);

}
