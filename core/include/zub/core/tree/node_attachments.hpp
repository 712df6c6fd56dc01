#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <zub/core/menus/menu.hpp>
#include <zub/core/tree/props.hpp>

// What pieces attach to a node's widget beyond its props: menus built when they open, a drag
// source's content provider and a drop target. The tree keeps copies of menus and drop targets so
// that automation and long-press decisions can find them without asking the widget.
namespace zub::core {

// A builder for a menu that does not depend on where it was asked for.
MenuBuilder make_menu_builder(std::function<std::vector<MenuItem>()> build);

// A node's context menu: a fixed item list or a builder.
using ContextMenu = std::variant<std::vector<MenuItem>, MenuBuilder>;

// The content provider of a drag source and the callables of a drop target are records of the
// layers above the core; the tree only keeps and hands on a shared reference to them.
using DragProvider = PieceValue;

struct DropTargetRecord {
    // The content (MIME) types the target accepts.
    std::vector<std::string> content_types;
    // The target's callables and shared hover state.
    PieceValue handlers;
};

}
