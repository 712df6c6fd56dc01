#pragma once

// The records the settings panel's node carries: the whole settings surface as pages of groups of
// rows at creation (ShellProps), then one small change at a time (ShellUpdate); and the props of
// the slot nodes that hold application pieces inside the panel.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zub::piece_settings {

inline constexpr std::string_view PANEL_KIND = "zub-piece-settings.panel";
inline constexpr std::string_view SLOT_KIND = "zub-piece-settings.slot";

enum class ShellRowKind : uint8_t {
    // An action row with title, subtitle and an optional suffix icon.
    Plain = 0,
    // An action row whose suffix is the slot's widget (a switch, a picker, a button).
    Control = 1,
    // A row that is the slot's widget over its whole width; never activatable.
    Slot = 2,
    // A wrapping, dimmed caption placed directly in the group.
    Caption = 3,
};

struct ShellRow {
    ShellRowKind kind { ShellRowKind::Plain };
    // For Control and Slot rows only.
    uint64_t slot { 0 };
    // For a caption: the caption text.
    std::string title;
    // Empty means none.
    std::string subtitle;
    // Unique among the shell's rows: reported on activation, the target of row updates.
    uint64_t key { 0 };
    std::optional<std::string> suffix_icon;
    bool activatable { false };
    // The row carries the "error" style class (destructive buttons).
    bool error { false };
    bool sensitive { true };
};

struct ShellGroup {
    // Empty means none.
    std::string title;
    std::string description;
    std::vector<ShellRow> rows;
    // Unique among the shell's groups: the target of group updates.
    uint64_t key { 0 };
};

struct ShellPage {
    // A slot shown in a group of its own after the page's groups.
    std::optional<uint64_t> page_slot;
    // The page's key: its page name and its view-stack child name.
    std::string name;
    std::string title;
    std::vector<ShellGroup> groups;
    std::optional<std::string> icon;
};

struct ShellProps {
    std::vector<ShellPage> pages;
    // The page shown first; a name that matches no page is ignored.
    std::string visible_page;
    // The window registration the settings are presented under: when that window is a
    // preferences dialog, the pages go into the dialog.
    uint64_t window_id { 0 };
};

// One change to a built panel; the alternative's index is the message's tag.
namespace shell_update {
    struct SelectPage {
        std::string page;
    };
    struct SetPageTitle {
        std::string page;
        std::string title;
    };
    struct SetGroupTitle {
        uint64_t group;
        std::string title;
    };
    // An empty text removes the description.
    struct SetGroupDescription {
        uint64_t group;
        std::string text;
    };
    struct SetRowTitle {
        uint64_t row;
        std::string title;
    };
    struct SetRowSubtitle {
        uint64_t row;
        std::string text;
    };
    // The action row and the slot row with that key.
    struct SetRowSensitive {
        uint64_t row;
        bool sensitive;
    };
    struct SetCaption {
        uint64_t row;
        std::string text;
    };
    // Replaces the groups the previous replacement of that page installed; groups built with the
    // panel stay.
    struct ReplacePageGroups {
        std::string page;
        std::vector<ShellGroup> groups;
    };
}

using ShellUpdate
    = std::variant<shell_update::SelectPage, shell_update::SetPageTitle, shell_update::SetGroupTitle,
        shell_update::SetGroupDescription, shell_update::SetRowTitle, shell_update::SetRowSubtitle,
        shell_update::SetRowSensitive, shell_update::SetCaption, shell_update::ReplacePageGroups>;

enum class SlotMode : uint8_t {
    // The content is measured at its own size (row controls).
    Natural = 0,
    // The content is measured at the width its host reports (slot rows, page slots, subpages).
    Fill = 1,
    // No content: the widget only lets automation find and trigger its row.
    Hidden = 2,
};

struct SlotProps {
    uint64_t slot_id { 0 };
    SlotMode mode { SlotMode::Natural };
};

// The next slot id, group key or row key of the thread: one counter numbers them all, so they
// never collide within a thread; the first is 1.
uint64_t next_settings_id();

}
