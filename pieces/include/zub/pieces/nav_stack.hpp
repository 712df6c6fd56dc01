#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/pieces/nav_context.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/sidebar_model.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/signal.hpp>

// The detail stack of a sidebar navigation: the one operation that changes the page shown for the
// selected item. In the sidebar and page-stack forms (presentation 0 and 1) it shows one page at a
// time, pushed on the navigation's node; in the further forms it keeps one page per item and
// selects among them.
namespace zub::pieces {

struct NavPageEntry {
    std::string path;
    zub::reactive::ScopeKey scope;
    NodeId node;
    // What the page was announced with when it is pushed on the node.
    std::string title {};
    bool is_destination { false };
};

// Everything of the stack that does not depend on the item type.
struct NavStackCore {
    std::optional<std::string> current_path;
    uint8_t presentation { 0 };
    std::vector<NavPageEntry> pages;
    // The navigation node, its page sizes and back actions (one per page or detail shown).
    NavContext context;
    bool detail_shown { false };
    std::optional<NodeId> menu_node;
    zub::reactive::ScopeKey owner;
    // The window current when the view was built; the pages' toolbar items go there.
    NodeId window;
};

namespace nav_stack_detail {
    // Takes the shown page down (presentations 0 and 1): its scope, Pop, its back action, its node.
    void leave_shown(NavStackCore& stack);
    // Hides the detail when it is shown, with its back action.
    void hide_detail(NavStackCore& stack);
    // Shows a page built before for the path; false when there is none.
    bool reselect(NavStackCore& stack, std::string_view path);
    // Builds and presents the page for the path: the page node, the back action (presentations 0
    // and 1), the content in a scope of its own and a live title.
    void present(NavStackCore& stack, std::string_view path, std::string title, bool is_destination,
        BackDispatcher back, const std::function<BoxedPiece()>& content,
        std::optional<TextSource> live_title);
    // Mirrors the row (none: no selection) into the sidebar menu.
    void select_row(NavStackCore& stack, std::optional<uint32_t> row);
    // Into a form that shows one page at a time: every page but the current one goes, and the
    // current one is pushed on the node with its back action. Answers whether one was kept.
    bool keep_current_only(NavStackCore& stack, BackDispatcher back);
    // Takes down the pages whose path no row has any more (`paths`: the rows' paths in row
    // order): in the forms of one page at a time the shown page as a step back, in the others
    // each such page with its scope and node.
    void drop_pages_without_row(NavStackCore& stack, const std::vector<std::string>& paths);
    // Puts the kept pages in row order and tells the node; a row without a page, or with the path
    // of a page an earlier row took, counts for nothing. Only a full new order is applied.
    void order_pages_by_rows(NavStackCore& stack, const std::vector<std::string>& paths);
}

template <class T> class NavStack final : public NavStackCore {
public:
    using Traits = SidebarItemTraits<T>;

    NavStack(zub::reactive::Signal<T> selection, std::shared_ptr<SidebarModel<T>> sidebar)
        : selection(selection)
        , sidebar(std::move(sidebar))
    {
    }

    // Shows the page of the item whose key is `path` (the empty path: none). An unknown path
    // leaves the shown page in place and answers false; the path shown already changes nothing.
    bool push(std::string_view path)
    {
        if (current_path && *current_path == path)
            return true;
        std::optional<size_t> found;
        if (!path.empty()) {
            for (size_t i = 0; i < items.size() && !found; ++i)
                if (Traits::key(items[i]) == path)
                    found = i;
            if (!found)
                return false;
        }
        if (presentation < 2)
            nav_stack_detail::leave_shown(*this);
        current_path.reset();
        if (!found) {
            nav_stack_detail::hide_detail(*this);
            nav_stack_detail::select_row(*this, std::nullopt);
            return true;
        }
        uint32_t row = uint32_t(*found);
        if (!nav_stack_detail::reselect(*this, path)) {
            T item = items[*found];
            std::string label = *found < labels.size() ? labels[*found] : std::string();
            std::shared_ptr<SidebarModel<T>> model = sidebar;
            std::optional<TextSource> live = model->title_for(path);
            if (title_override && (!override_applies || override_applies(item))) {
                label = title_override->evaluate_untracked();
                live = title_override;
            }
            nav_stack_detail::present(
                *this, path, label, model->has_route(path), route_reset(),
                [&] { return model->page_for(item); }, std::move(live));
            current_path = std::string(path);
        }
        nav_stack_detail::select_row(*this, row);
        return true;
    }

    // Brings the pages in line with a new form of the node: into the forms that keep a page per
    // item every item's page is built (the current one selected again); back to a form of one
    // page at a time only the current page stays.
    void sync(uint8_t next)
    {
        uint8_t before = presentation;
        if (next == before)
            return;
        presentation = next;
        if ((before >= 2) == (next >= 2)) {
            *context.sealed = next == 0;
            return;
        }
        std::optional<std::string> shown = current_path;
        *context.sealed = next == 0;
        if (next >= 2) {
            nav_stack_detail::leave_shown(*this);
            current_path.reset();
            std::vector<T> all = items;
            for (const T& item : all)
                push(Traits::key(item));
            if (shown)
                push(*shown);
            return;
        }
        if (!nav_stack_detail::keep_current_only(*this, route_reset()))
            current_path.reset();
    }

    // The items in sidebar order and their labels.
    std::vector<T> items;
    std::vector<std::string> labels;
    // The title a page is shown with in place of its row's label, for the items the filter
    // accepts (every item without one).
    std::optional<TextSource> title_override;
    std::function<bool(const T&)> override_applies;
    zub::reactive::Signal<T> selection;
    std::shared_ptr<SidebarModel<T>> sidebar;

private:
    // The back action of a shown page: nothing selected (for item types that have no such item,
    // nothing).
    BackDispatcher route_reset() const
    {
        return std::make_shared<const PageBackHandler>(
            [selection = selection](bool) {
                if (std::optional<T> none = Traits::none())
                    selection.set(*none);
            },
            nullptr);
    }
};

}
