#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <zub/core/menus/toolbar.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/toolbar.hpp>

// The toolbar scopes of navigation pages. Toolbar items declared while a piece is built go to the
// owner of the innermost toolbar scope, so every navigation page is built inside a scope of its
// own: a page's items appear with that page and go with it.
namespace zub::pieces {

using zub::core::NodeId;

// The bar area of a scope's items.
enum class ToolbarPlacement : uint8_t {
    None = 0,
    // The sidebar's own items.
    Sidebar = 1,
    // The content page of a navigation: a detail page or the root page of a stack.
    Content = 2,
    // A page pushed or presented on top of a navigation.
    Pushed = 3,
};

// One entry of the core's toolbar scope stack.
struct ToolbarScope {
    NodeId owner;
    // The window whose bars show the items; none: the current window.
    std::optional<NodeId> window;
    // Handed to every item mounted in the scope.
    zub::core::ToolbarPredicate action_target;
    ToolbarPlacement placement { ToolbarPlacement::None };
};

// Builds the piece under the parent with the scope pushed, and pops it on every exit.
NodeId build_in_toolbar_scope(const ToolbarScope& scope, BoxedPiece piece, NodeId parent);

// The scoped builds of the navigation pieces. A route page is a navigation container's pushed or
// root page (its action target answers whether the page is current); a pushed page one pushed on a
// sidebar navigation's stack; a presented page one a navigation presents over its content, built
// as a plain decorated piece in the current window without an action target.
NodeId build_route_page(NodeId owner, NodeId parent, ToolbarPlacement placement,
    zub::core::ToolbarPredicate action_target, BoxedPiece piece);
NodeId build_pushed_page(NodeId owner, NodeId parent, ToolbarPlacement placement, NodeId window,
    zub::core::ToolbarPredicate action_target, BoxedPiece piece);
NodeId build_presented_page(NodeId owner, NodeId parent, BoxedPiece piece);
// The content page of a navigation in the current window: what `builder` returns, built as a
// plain decorated piece. A detail page is built in place, a stack's root page as the root of a
// stack of its own; both mount their items for `owner`.
using PageBuilder = std::shared_ptr<const std::function<BoxedPiece()>>;
NodeId build_detail_page(
    NodeId owner, NodeId parent, zub::core::ToolbarPredicate action_target, const PageBuilder& builder);
NodeId build_stack_root(
    NodeId owner, NodeId parent, zub::core::ToolbarPredicate action_target, const PageBuilder& builder);

// Mounts a sidebar's own items for `target` inside a scope of placement `placement`: first, when
// `toggle` is set and the backend's toolbar is not unsupported, the item that shows or hides the
// sidebar of `navigation`; then the sidebar's item groups in order, up to the first absent one.
void mount_sidebar_toolbar(NodeId target, ToolbarPlacement placement, NodeId window,
    zub::core::ToolbarPredicate action_target, bool toggle, NodeId navigation,
    std::vector<std::optional<ToolbarItems>> groups);

// A scope recorded where a piece was built: the innermost toolbar scope then (owner absent and
// placement None when there was none).
struct PageScope {
    NodeId window;
    zub::core::ToolbarPredicate action_target;
    std::optional<NodeId> owner;
    ToolbarPlacement placement { ToolbarPlacement::None };
};
using ScopeCell = std::shared_ptr<std::optional<PageScope>>;

// The toolbar scope in force now.
PageScope current_page_scope();

// Records the toolbar scope current at its build in the cell (replacing what it held), then
// builds its content.
class ScopeCapture final : public Piece {
public:
    ScopeCapture(ScopeCell cell, BoxedPiece content)
        : m_cell(std::move(cell))
        , m_content(std::move(content))
    {
    }
    NodeId build(NodeId parent) override;

private:
    ScopeCell m_cell;
    BoxedPiece m_content;
};

// Builds its inner piece inside the scope recorded in the cell, read once at its build; unscoped
// when nothing was recorded or the recording was made outside every scope.
class ScopedPage final : public Piece {
public:
    ScopedPage(ScopeCell cell, BoxedPiece inner)
        : m_cell(std::move(cell))
        , m_inner(std::move(inner))
    {
    }
    NodeId build(NodeId parent) override;

private:
    ScopeCell m_cell;
    BoxedPiece m_inner;
};

}
