#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/context_menu.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/reactive/scope.hpp>

#include "decorator_piece.hpp"

// The in-place decorators that reach the node's widget directly: the tweaked element id and
// context menus.
namespace zub::pieces {

using zub::core::NativeTree;

Wrapper tweaked_id(std::string id)
{
    return detail::decorator([id = std::move(id)](BoxedPiece inner, NodeId parent) mutable {
        NodeId node = build_piece(std::move(inner), parent);
        zub::core::with_tree([&](NativeTree& tree) { tree.set_element_id(node, std::move(id)); });
        zub::core::with_tree([&](NativeTree& tree) { tree.mark_tweaked(node); });
        return node;
    });
}

namespace {
    // The scope in which the entries of the menu opened last were built.
    using MenuState = zub::core::BorrowCell<std::optional<zub::reactive::ScopeKey>>;

    void dispose_items_scope(MenuState& state)
    {
        auto held = state.borrow_mut();
        if (std::optional<zub::reactive::ScopeKey> previous = std::exchange(*held, std::nullopt))
            zub::reactive::Scope::dispose(*previous);
    }
}

Wrapper context_menu(MenuItems items)
{
    return detail::decorator([items = std::move(items)](BoxedPiece inner, NodeId parent) {
        NodeId node = build_piece(std::move(inner), parent);
        auto state = std::make_shared<MenuState>();
        zub::reactive::ScopeKey owner = zub::reactive::current_scope();
        zub::reactive::Scope::on_cleanup(owner, [state] { dispose_items_scope(*state); });
        zub::core::MenuBuilder builder
            = std::make_shared<const std::function<std::vector<zub::core::MenuItem>(double, double)>>(
                [state, items, owner](double x, double y) {
                    dispose_items_scope(*state);
                    // Once the owner is gone its closures may read what it disposed: the menu stays empty.
                    if (!zub::reactive::Scope::is_alive(owner))
                        return std::vector<zub::core::MenuItem> {};
                    zub::reactive::ScopeKey scope = zub::reactive::Scope::new_child();
                    std::vector<zub::core::MenuItem> entries
                        = zub::reactive::with_scope(scope, [&] { return (*items)(x, y); });
                    *state->borrow_mut() = scope;
                    return entries;
                });
        zub::core::with_tree([&](NativeTree& tree) { tree.context_menu_fn(node, builder); });
        // Backends that ask for the menu with a request event get the panel drawn as pieces.
        menus::build_menu_node(parent, node, builder);
        return node;
    });
}

}
