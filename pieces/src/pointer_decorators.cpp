#include <variant>

#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/context_menu.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/reactive/scope.hpp>

#include "decorator_piece.hpp"

// The decorators that reach the node's widget directly: the tweaked element id and context
// menus.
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

namespace {
    // The host of a context menu: exactly the piece's size and place; the menu's node beside the
    // piece takes no room.
    class MenuHostLayout final : public zub::core::Layout {
    public:
        zub::core::Size measure(zub::core::LayoutHost& host, const std::vector<NodeId>& children,
            const zub::core::SizeProposal& proposal) override
        {
            return children.empty() ? zub::core::Size {} : host.measure_child(children.front(), proposal);
        }
        void place(zub::core::LayoutHost& host, const std::vector<NodeId>& children,
            const zub::core::Rect& bounds) override
        {
            for (size_t i = 0; i < children.size(); ++i)
                host.place_child(children[i], i == 0 ? bounds : zub::core::Rect {});
        }
        std::optional<double> baseline(zub::core::LayoutHost& host, const std::vector<NodeId>& children,
            double width, double height) override
        {
            if (children.empty())
                return std::nullopt;
            return host.child_baseline(children.front(), width, height);
        }
    };

    // Menus attached in a host node: the piece is built in the host and the host takes the
    // piece's text style mark, so the piece itself is the node the rest of the system knows.
    class ContextMenuModifier final : public Modifier {
    public:
        explicit ContextMenuModifier(std::variant<std::vector<zub::core::MenuItem>, MenuItems> items)
            : m_items(std::move(items))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId host = zub::core::append_new_layout_node(parent, std::make_shared<MenuHostLayout>());
            NodeId node = build_piece(std::move(inner), host);
            MenuItems builder;
            if (auto* fixed = std::get_if<std::vector<zub::core::MenuItem>>(&m_items)) {
                auto kept = std::make_shared<const std::vector<zub::core::MenuItem>>(std::move(*fixed));
                zub::core::with_tree_call(&NativeTree::context_menu, node, *kept);
                builder
                    = std::make_shared<const std::function<std::vector<zub::core::MenuItem>(double, double)>>(
                        [kept](double, double) { return *kept; });
            } else {
                builder = scoped_menu(std::get<MenuItems>(std::move(m_items)));
                zub::core::with_tree_call(&NativeTree::context_menu_fn, node, builder);
            }
            // Backends that ask for the menu with a request event get the panel drawn as pieces.
            menus::build_menu_node(host, node, builder);
            zub::core::with_tree_call(&NativeTree::inherit_text_style, host, node);
            return node;
        }

    private:
        // Every opening builds the entries in a new child of the building scope, disposed at the
        // next opening or with the building scope.
        static MenuItems scoped_menu(MenuItems items)
        {
            auto state = std::make_shared<MenuState>();
            zub::reactive::ScopeKey owner = zub::reactive::current_scope();
            zub::reactive::Scope::on_cleanup(owner, [state] { dispose_items_scope(*state); });
            return std::make_shared<const std::function<std::vector<zub::core::MenuItem>(double, double)>>(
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
        }

        std::variant<std::vector<zub::core::MenuItem>, MenuItems> m_items;
    };
}

Decorated&& Decorated::context_menu(MenuItems items) &&
{
    return std::move(*this).push_wrapper(std::make_unique<ContextMenuModifier>(std::move(items)));
}

Decorated&& Decorated::context_menu_entries(std::vector<zub::core::MenuItem> items) &&
{
    return std::move(*this).push_wrapper(std::make_unique<ContextMenuModifier>(std::move(items)));
}

Decorated&& Decorated::context_menu_entry(zub::core::MenuItem item) &&
{
    std::vector<zub::core::MenuItem> items;
    items.push_back(std::move(item));
    return std::move(*this).context_menu_entries(std::move(items));
}

}
