#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <zub/core/menu.hpp>
#include <zub/core/node_id.hpp>

// Window bars: the items pieces contribute to the bar of a window or another surface, the handlers
// of bar actions, the merged bars, and the stable action ids that keep a native control's action
// name across rebuilds.
namespace zub::core {

enum class BarItemKind : uint8_t {
    Button = 0,
    Toggle = 1,
    Menu = 2,
    Search = 3,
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
    std::vector<MenuItem> items;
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

using BarItemState = std::variant<BarButton, BarToggle, BarMenu, BarSearch, BarSegmented, BarLabel, BarSeparator>;

struct BarItem {
    std::string id;
    std::string title;
    std::optional<std::string> tooltip;
    std::optional<Symbol> symbol;
    BarItemState state;
    uint64_t action { 0 };
    bool enabled { true };
    // Settings that only the bar build and the backend interpret; kept and copied unchanged here.
    uint8_t setting_a { 0 };
    uint8_t setting_b { 0 };
    uint8_t setting_c { 0 };
    uint8_t placement { 0 };

    BarItemKind kind() const { return BarItemKind(state.index()); }
    friend bool operator==(const BarItem&, const BarItem&) = default;
};

// Kind 0 is a window's own bar; other kinds name the bar of another surface (its node).
struct BarKey {
    uint32_t kind { 0 };
    NodeId node;
    friend bool operator==(const BarKey&, const BarKey&) = default;
};

struct BarContext {
    uint64_t key { 0 };
    NodeId window;
    std::shared_ptr<const void> value;
    uint8_t value_kind { 255 };
};

// The page context a registration was made under: its node is the view that owns the contribution.
struct BarOwnerContext {
    NodeId node;
    std::shared_ptr<const void> context;
};

using BarPredicate = std::shared_ptr<const std::function<bool()>>;
// An item update (a toggle state, a chosen segment, a search text): answers whether it applied.
using BarItemUpdate = std::function<bool(BarItem&)>;

struct BarContribution {
    std::vector<BarItem> items;
    NodeId window;
    uint64_t id { 0 };
    std::optional<BarOwnerContext> owner;
    BarPredicate predicate;
    BarKey target;

    NodeId owner_node() const { return owner ? owner->node : window; }
};

// The bar contexts pushed by navigation views around the building of their content.
void push_bar_context(uint64_t key, NodeId window, std::shared_ptr<const void> value = {}, uint8_t kind = 255);
void pop_bar_context();
// The window of the top bar context, if any.
std::optional<NodeId> top_bar_context_window();

// Contribution ids (1, 2, …).
uint64_t next_contribution_id();
std::optional<BarContribution> insert_bar_contribution(uint64_t id, std::vector<BarItem> items, NodeId window,
    BarKey target, BarPredicate predicate, std::optional<BarOwnerContext> owner);
std::optional<std::vector<BarItem>> replace_bar_items(uint64_t id, std::vector<BarItem> items);
std::optional<std::vector<BarItem>> bar_items_of(uint64_t id);
std::optional<std::vector<BarItem>> remove_bar_contribution(uint64_t id);
// The contributions that apply to the node: owned by it, and with a predicate answering true
// (called untracked, after the registry is released).
std::vector<std::pair<uint64_t, std::vector<BarItem>>> applicable_contributions(NodeId node);
std::vector<BarItem> take_contributions_of(NodeId node);
std::vector<NodeId> contribution_owners();
std::set<uint64_t> contribution_actions();
void update_target_items(BarKey key, const BarItemUpdate& update);
void update_owner_items(bool by_target, NodeId node, const BarItemUpdate& update);

using BarHandler = std::shared_ptr<const std::function<void(const BarItem&)>>;
std::optional<BarHandler> insert_bar_action(uint64_t id, BarHandler handler);
std::optional<BarHandler> bar_action(uint64_t id);
void remove_bar_action(uint64_t id);

// The stable alias of (owner, item id); a new pair takes the next action id and is remembered.
uint64_t bar_item_alias(uint64_t owner, const std::string& item_id);
void set_action_redirect(uint64_t alias, uint64_t action);
// The current action of an alias, or the id itself without a redirect.
uint64_t resolve_action_id(uint64_t id);
// Drops the redirects of the window's aliases not in `kept` (all of them when `kept` is empty).
void unmap_stale_aliases(NodeId window, const std::set<uint64_t>& kept);
void forget_window_aliases(NodeId window);

// The merged bars of the last rebuild, and what was last handed to the backend per window.
void store_bars(std::vector<std::pair<BarKey, std::vector<BarItem>>> bars);
std::optional<std::pair<BarKey, std::string>> find_bar_item(uint64_t action);
std::optional<std::pair<NodeId, std::string>> find_window_bar_item(uint64_t action);
std::optional<std::vector<BarItem>> set_applied_bar(NodeId window, std::vector<BarItem> items);
std::optional<std::vector<BarItem>> applied_bar(NodeId window);
bool update_applied_bar(NodeId window, const BarItemUpdate& update);
void remove_applied_bar(NodeId window);

// Removes the bar and menu handlers of the old items whose action no longer occurs in any
// contribution (after a contribution's items were replaced or removed, or its window closed). The
// standard About, Preferences, New Window and Check for Updates actions always stay.
void prune_bar_actions(const std::vector<BarItem>& old_items);
// Everything the bars keep for a closed window: its contributions (and the handlers only they
// used), its applied bar and its aliases.
void forget_window_bars(NodeId window);

// Sets the rebuild-pending flag; answers whether it was clear (the caller then schedules a rebuild).
bool claim_bar_rebuild();
void clear_bar_rebuild();

}
