#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/decorators.hpp>

// Context menus drawn as pieces: a floating panel in a cover over the window, opened by a
// context-menu request on a node. The entries are computed when the request arrives, at the
// pointer position; choosing a row closes the menu and then runs the entry's action.
namespace zub::pieces::menus {

using zub::core::NodeId;

// Registers the opening handler on `anchor` and builds the menu's node (a conditional content
// holder, empty until the first opening) under `parent`; answers that node.
NodeId build_menu_node(NodeId parent, NodeId anchor, MenuItems source);

// The title a command row shows: a check mark and an en space when checked, two en spaces when
// checkable and unchecked, the bare title when the entry is not checkable.
std::string row_title(const zub::core::MenuEntry& entry);

// Where the panel goes inside `bounds` for the stored position: moved inwards so that it stays
// inside, never above or left of the origin; bounds of 1 x 1 or smaller keep the stored position.
zub::core::Rect place_panel(const zub::core::Rect& bounds, double x, double y, const zub::core::Size& panel);

// The proposed width the panel is measured with, and every row's minimum width.
inline constexpr double PANEL_WIDTH = 220.0;

}
