#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/environment/size_class.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/host_props.hpp>

// The bindings of the navigation pieces: page and container titles, the titles of sidebar menu
// items, the sidebar menu's state byte and the display mode of a sidebar navigation's columns.
namespace zub::pieces {

using zub::core::NodeId;

// A navigation page's title follows a dynamic `title`, seeded with `initial` (the title the page
// was created with); a fixed title was given with the page and binds nothing.
void bind_nav_page_title(NodeId page, const TextSource& title, std::string initial);

// A navigation container's own title, shown by its page `page` only while no route is pushed.
// The title and whether the route list is empty (`routes_empty`, read tracked) are compared as a
// pair, so a title that changed while routes were pushed is applied as soon as the list empties.
// Seeded with `initial` and an empty route list.
void bind_nav_title(NodeId page, TextSource title, std::function<bool()> routes_empty, std::string initial);

// Where a sidebar menu item's title comes from: while `state` is set (read untracked, so a change
// of the flag alone changes nothing until a title source changes) and an alternative title is
// given, the alternative; otherwise the item's title when it has one; otherwise `fallback`.
struct MenuItemTitle {
    std::optional<zub::reactive::Signal<bool>> state;
    std::optional<TextSource> alternative;
    std::optional<TextSource> title;
    std::string fallback;
};
// The title by that rule, with the title sources read tracked.
std::string menu_item_title_text(const MenuItemTitle& title);

// Keeps the title of item `index` of the sidebar menu `menu` in step, seeded with `initial` (what
// the item was created with). `shown` is what the menu was last given (its items and selection);
// a change rewrites the item's title there and sends the items with that one marked changed and
// the selection as it stands.
void bind_menu_item_title(NodeId menu, std::shared_ptr<zub::spec::NavMenuProps> shown, uint32_t index,
    MenuItemTitle title, std::string initial);

// The sidebar menu's state byte, applied at creation whatever the menu holds.
void bind_nav_menu_state(NodeId menu, ValueSource<uint8_t> state);

// What a sidebar navigation fixes at build for its display mode: its column mode, whether it
// adapts to the window's width and which mode a compact window gets (mode compact_choice + 1).
struct SplitModeConfig {
    uint8_t column_mode { 0 };
    bool adaptive { false };
    uint8_t compact_choice { 0 };
};

// The display mode (0 to 3) for the window's width class (none while the window is not measured).
uint8_t split_display_mode(const SplitModeConfig& config, std::optional<zub::core::WindowSizeClass> width);

// Keeps the "zub.nav" node `nav` in the display mode of the current window's width class (read
// tracked from the ambient size classes), seeded with `initial`. A new mode goes to the node, the
// tree is laid out again, and then `rearrange` receives the mode (the navigation re-arranges its
// stacks for it), all untracked.
void bind_split_mode(
    NodeId nav, SplitModeConfig config, uint8_t initial, std::function<void(uint8_t)> rearrange);

}
