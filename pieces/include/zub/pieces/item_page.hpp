#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/nav_context.hpp>
#include <zub/pieces/nav_scopes.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/sidebar_model.hpp>
#include <zub/pieces/toolbar.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/signal.hpp>

// The page of one sidebar item, in one of two forms: built in place, inside the navigation
// context the item brings, so that navigation inside the page reaches the view's own node; or as
// a stack of its own (a "zub.nav" node with one root page), so that navigation inside the page
// pushes onto that stack. Either way the page takes part in routing through its open state: while
// it is open, the item's page is shown over it on the navigation it belongs to.
namespace zub::pieces {

// Everything one item's page is built from.
template <class T> struct ItemContext {
    std::string title;
    // The page's toolbar items, group by group, up to the first absent group.
    std::vector<std::optional<ToolbarItems>> toolbar_groups {};
    std::optional<TextSource> title_source {};
    // The title while the page is open, in place of the others.
    std::optional<TextSource> open_title {};
    zub::reactive::Signal<bool> open_state {};
    PageBuilder builder {};
    std::shared_ptr<SidebarModel<T>> sidebar_state {};
    // The navigation the page belongs to (empty: none it may push onto).
    NavContext nav_context {};
    T item {};
};

namespace item_page_detail {
    // An item context without its item type: the item's key stands for it.
    struct Page {
        std::string title;
        std::vector<std::optional<ToolbarItems>> toolbar_groups;
        std::optional<TextSource> title_source;
        std::optional<TextSource> open_title;
        zub::reactive::Signal<bool> open_state;
        PageBuilder builder;
        NavContext nav_context;
        // Whether a row of the sidebar leads to the item, and the item's page shown while open.
        bool is_destination { false };
        PageBuilder open_page {};
        NavRoutePagesRef route_pages {};
    };
    NodeId build_inline(Page page, NodeId parent);
    NodeId build_stack(Page page, NodeId parent);
    // `title_node`: the page whose title follows the item's titles (none: no page has it).
    void attach(const Page& page, const NavContext& context, std::optional<NodeId> title_node);
    // The page the innermost toolbar scope belongs to, none outside every scope.
    std::optional<NodeId> scope_owner();
}

template <class T> class ItemPage {
public:
    // The content built in place under the parent; answers its node.
    static NodeId build_inline(ItemContext<T> context, NodeId parent)
    {
        return item_page_detail::build_inline(erase(std::move(context)), parent);
    }
    // A stack of the page's own under the parent, the content its root page; answers the stack's
    // "zub.nav" node.
    static NodeId build_stack(ItemContext<T> context, NodeId parent)
    {
        return item_page_detail::build_stack(erase(std::move(context)), parent);
    }
    // The open state's route hooks and the effects that show the item's page over `navigation`
    // while the page is open and keep the title of the innermost scope's page in step.
    static void attach(const ItemContext<T>& context, const NavContext& navigation)
    {
        item_page_detail::attach(erase(context), navigation, item_page_detail::scope_owner());
    }

private:
    static item_page_detail::Page erase(ItemContext<T> context)
    {
        item_page_detail::Page page { std::move(context.title), std::move(context.toolbar_groups),
            std::move(context.title_source), std::move(context.open_title), context.open_state,
            std::move(context.builder), std::move(context.nav_context) };
        if (std::shared_ptr<SidebarModel<T>> model = context.sidebar_state) {
            page.is_destination = model->has_route(SidebarItemTraits<T>::key(context.item));
            page.open_page = std::make_shared<const std::function<BoxedPiece()>>(
                [model, item = context.item] { return model->page_for(item); });
            page.route_pages = sidebar_route_pages(model);
        }
        return page;
    }
};

// What an item's page reads to choose its form: the view's presentation, the window whose size
// classes count, and the host the page is built for (none: no host is pushed for it).
struct ItemPageHandle {
    zub::reactive::Signal<uint8_t> presentation;
    NodeId window;
    NavHostRef host {};
};

namespace item_page_detail {
    // Whether the page is a stack of its own: presentation 2 and above, in a window without size
    // classes or of the compact width class. Reads the presentation tracked.
    bool stacked(const ItemPageHandle& handle);
    // The page built by `stacked_form` or `inline_form` as `stacked` answers, rebuilt in the
    // toolbar scope and under the host of its first build when the answer changes.
    BoxedPiece choose(ItemPageHandle handle, std::function<BoxedPiece()> stacked_form,
        std::function<BoxedPiece()> inline_form);
}

// What the view hands over to build one item's page.
template <class T> struct ItemPageRequest {
    T item;
    std::string title;
    std::optional<TextSource> title_source;
    PageBuilder builder;
    NavContext nav_context;
    NavHostRef host;
};

}
