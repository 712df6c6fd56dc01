#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <zub/core/menus/toolbar.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/command.hpp>
#include <zub/pieces/menu_items.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/signal.hpp>

// Items a piece contributes to its window's bar (the header bar on GTK): buttons, toggles, a
// segmented choice, a drop-down menu and separators. Mounting hands them to the core's toolbar as
// one registration, keeps their texts and states in step with their sources and removes them when
// the scope that mounted them is disposed.
namespace zub::pieces {

// The selection of a choice: get answers the selected index, set stores one.
using SelectionRef = std::shared_ptr<const Binding<uint64_t>>;

struct ToolbarOption {
    ToolbarOption(TextArg text, CommandSymbol picture = std::nullopt)
        : title(std::move(text.source))
        , symbol(std::move(picture))
    {
    }
    TextSource title;
    CommandSymbol symbol;
};

namespace toolbar_kind {
    struct Action { };
    struct Choice {
        std::vector<ToolbarOption> options;
        zub::reactive::Signal<SelectionRef> selection;
    };
    // A toggle whose state is the signal: a click sets it.
    struct SignalToggle {
        zub::reactive::Signal<bool> state;
    };
    // A toggle whose state is computed; a click runs the item's action.
    struct FlagToggle {
        FlagSource state;
    };
    struct Menu {
        std::vector<MenuItem> items;
    };
    struct Plain { };
    struct Separator { };
}
using ToolbarItemKind = std::variant<toolbar_kind::Action, toolbar_kind::Choice, toolbar_kind::SignalToggle,
    toolbar_kind::FlagToggle, toolbar_kind::Menu, toolbar_kind::Plain, toolbar_kind::Separator>;

struct ToolbarItem {
    // Unique within one window's bar: the core keeps the first of two items with one id.
    std::string id;
    std::optional<TextSource> title;
    std::optional<TextSource> tooltip;
    CommandSymbol symbol;
    ToolbarItemKind kind;
    FlagSource enabled { true };
    ActionClosure action;
    // Carried unchanged to the native entry; the third is where the bar places the item (1 and 2
    // lead, the sidebar toggle uses 1).
    uint8_t option_a { 0 };
    uint8_t option_b { 0 };
    uint8_t placement { 0 };

    ToolbarItem(std::string id, ToolbarItemKind kind);
    // A button titled `title`.
    static ToolbarItem button(std::string id, TextArg title);
    static ToolbarItem choice(
        std::string id, std::vector<ToolbarOption> options, zub::reactive::Signal<SelectionRef> selection);
    // A button (a toggle when the command is checkable) with the command's title as it reads now,
    // its symbol, and its enabled and check flags and action read through a copy of the command.
    static ToolbarItem from_command(const Command& command);

    ToolbarItem&& on_action(std::function<void()> action) &&;
    ToolbarItem&& enabled_when(std::function<bool()> flag) &&;
    ToolbarItem&& with_tooltip(TextArg text) &&;
    ToolbarItem&& with_title(TextArg text) &&;
    ToolbarItem&& with_symbol(uint8_t symbol) &&;
    ToolbarItem&& with_id(std::string id) &&;
};

using ToolbarItemsClosure = std::shared_ptr<const std::function<std::vector<ToolbarItem>()>>;
using ToolbarItems = std::variant<std::vector<ToolbarItem>, ToolbarItemsClosure>;

class Toolbar {
public:
    // Registers the items for `anchor` under the current scope. A fixed list keeps its dynamic
    // texts in step; a closure list is built again (in a scope of its own, which the next build
    // disposes) whenever the locale or what the closure reads changes. Answers the registration.
    static uint64_t mount(zub::core::ToolbarOwner anchor, ToolbarItems items);
};

// The decoration is Decorated::toolbar (toolbar_with, toolbar_item).

namespace toolbar {
    inline constexpr const char* SIDEBAR_TOGGLE_ID = "zub::sidebar_toggle";
    // The item that shows or hides the sidebar pane of the navigation node, titled in the locale
    // current now.
    ToolbarItem sidebar_toggle_item(NodeId navigation);
}

}
