#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <zub/spec/color.hpp>

// The creation records of the kinds that host other nodes in panes or rows: two-pane splits, side
// inspectors, navigation hosts and their pages, the sidebar menu, lists, outlines and list items.
// The backend recognises each by its type; a record of another type makes it use the kind's
// defaults.
namespace zub::spec {

// "zub.split": the first pane's share, the least either pane may shrink to, and the axis.
struct SplitProps {
    double fraction { 0.5 };
    double min_pane_size { 80.0 };
    uint8_t orientation { 0 }; // 0 side by side, 1 stacked
};

// "zub.split_pane" and "zub.inspector_pane": which pane of the parent the node fills (0 the
// first pane or the content, 1 the second pane or the panel).
struct SplitPaneProps {
    uint8_t pane { 0 };
};
struct InspectorPaneProps {
    uint8_t pane { 0 };
};

// "zub.inspector": a side panel of `width` beside the content, on the leading or trailing edge.
struct InspectorProps {
    double width { 280.0 };
    bool visible { false };
    bool leading { false };
};

// The tab form of a navigation host: document tabs the user can select, close and reorder, and
// optionally a button that asks for a new tab (its tooltip is also its accessible label).
struct NavTabs {
    bool new_tab_button { false };
    std::string new_tab_tooltip;
};

// "zub.nav": 0 three panes (sidebar, optional middle pane, detail), 1 a stack of pushed pages,
// 2 and above pages switched by a tab switcher. With tabs the host is a tab view whatever the
// style: its first child sits above the tabs, every later child is a tab. Three panes start in
// `display_mode` (0 side by side, 1 one pane at a time, 2 and 3 the sidebar over the detail) until
// a DisplayMode change arranges them anew.
// The header a sidebar navigation shows above its columns: a title, a subtitle and option bits
// carried unchanged to the host.
struct NavHeader {
    std::string title;
    std::string subtitle;
    uint8_t flags { 0 };
    bool operator==(const NavHeader&) const = default;
};

struct NavProps {
    std::optional<double> middle_width;
    bool show_middle { false };
    uint8_t style { 0 };
    std::optional<NavTabs> tabs {};
    uint8_t display_mode { 0 };
    std::optional<NavHeader> header {};
};

// A change the core makes to a navigation host: go back one page, block or allow going back
// from the newest page, show a page by index, show or hide the middle pane, put the host's
// pages in a new order (indices into the pages as they stand), show or hide a tab host's bar,
// arrange a sidebar navigation's columns in display `mode` (0 to 3), or announce the page just
// pushed (its `title`, and in `flag` whether it is a destination; the page node was attached
// before, which is what shows it). Where the host shows a content list, a sidebar navigation
// also tells it in `flag` whether the detail is shown over the sidebar, whether the page gate
// applies to the item just picked, and whether the top page is behind the gate.
struct NavHostChange {
    enum class Tag : uint8_t {
        Pop = 0,
        BackBlocked = 1,
        Select = 2,
        MiddlePane = 3,
        Order = 4,
        TabBar = 5,
        DisplayMode = 6,
        Push = 7,
        ShowDetail = 8,
        Gated = 9,
        BackGated = 10,
    };
    Tag tag { Tag::Pop };
    bool flag { false };
    uint64_t index { 0 };
    std::vector<uint64_t> order {};
    uint8_t mode { 0 };
    std::string title {};
};

// "zub.nav_page": the page title and, in a three-pane host, its pane (0 sidebar, 1 middle,
// 2 detail).
struct NavPageProps {
    std::string title;
    uint8_t pane { 2 };
};

// A change of a "zub.nav_page": its new title.
struct NavPageChange {
    std::string title;
};

// One entry of the sidebar menu; a non-empty section title starts a section above the item.
// An item with an icon, a subtitle or a badge is shown as a rich row; `key` names the
// destination.
struct NavMenuItem {
    std::string title;
    std::string icon;
    std::string section;
    std::string subtitle;
    std::string badge;
    std::optional<std::string> key;
    bool operator==(const NavMenuItem&) const = default;
};

// "zub.nav_menu": the sidebar's items and the selected one.
struct NavMenuProps {
    std::vector<NavMenuItem> items;
    std::optional<uint32_t> selected;
};

// The progress shown on a sidebar menu's row: `value` lies in 0..1 where `shown` is set.
struct NavRowProgress {
    uint64_t row { 0 };
    bool shown { false };
    double value { 0.0 };
    bool operator==(const NavRowProgress&) const = default;
};

// A change of the sidebar menu: new items (with the indices of the items that changed, when the
// caller knows them; an empty list changes no row) and the selection, the selection alone, the
// menu piece's one-byte `state`, which no native menu shows, or the progress of some rows (a
// backend may draw it on the rows or leave it out).
struct NavMenuChange {
    enum class Tag : uint8_t { Items = 0, Select = 1, State = 2, Progress = 3 };
    Tag tag { Tag::Items };
    std::vector<NavMenuItem> items {};
    std::optional<std::vector<uint32_t>> changed {};
    std::optional<uint32_t> selected {};
    uint8_t state { 0 };
    std::vector<NavRowProgress> progress {};
};

// "zub.list": the row height (none: rows measure themselves) and what the native list offers.
struct ListProps {
    std::optional<double> row_height;
    bool selectable { false };
    bool reorderable { false };
    bool pinned_headers { false };
    bool separators { false };
    // What the list piece tells the native list besides: the delete action's title (empty: the
    // platform's own), which gestures and modes it offers, and how it is presented.
    std::string delete_label {};
    bool activatable { false };
    bool multi_select { false };
    bool deletable { false };
    bool swipeable { false };
    bool editing { false };
    bool sectioned { false };
    bool inset_grouped { false };
};

// "zub.tree": whether several rows may be selected at once.
struct TreeProps {
    bool multiple { false };
    // Fixed row height (none: rows measure themselves), indentation per level, whether roots with
    // children are section headers, and what the outline offers.
    std::optional<double> row_height {};
    std::optional<double> indent {};
    bool sections { false };
    bool selectable { false };
    bool movable { false };
};

// "zub.list_item": a standard row (icon, title, subtitle, trailing detail, checkmark). The leading
// symbol is a built-in one (`symbol`) or a named one (`icon`), drawn in `tint` when one is given;
// a row without a check state has no mark.
struct ListItemProps {
    std::string title;
    std::string subtitle;
    std::string detail;
    std::string icon;
    std::optional<bool> checked;
    std::optional<uint8_t> symbol {};
    std::optional<Color> tint {};
    bool operator==(const ListItemProps&) const = default;
};

// A change of one part of a "zub.list_item" row.
struct ListItemUpdate {
    enum class Tag : uint8_t { Title = 0, Subtitle = 1, Trailing = 2, Symbol = 3, Tint = 4, Checked = 5 };
    Tag tag { Tag::Title };
    std::string text {}; // Title, Subtitle, Trailing; Symbol: the symbol's name
    std::optional<uint8_t> symbol {}; // Symbol: a built-in symbol (text empty)
    std::optional<Color> tint {};
    bool checked { false };

    // Applies the change to the row's record.
    void apply_to(ListItemProps& row) const
    {
        switch (tag) {
        case Tag::Title:
            row.title = text;
            break;
        case Tag::Subtitle:
            row.subtitle = text;
            break;
        case Tag::Trailing:
            row.detail = text;
            break;
        case Tag::Symbol:
            row.symbol = symbol;
            row.icon = symbol ? std::string() : text;
            break;
        case Tag::Tint:
            row.tint = tint;
            break;
        case Tag::Checked:
            row.checked = checked;
            break;
        }
    }
};

}
