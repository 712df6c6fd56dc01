#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/menus/toolbar.hpp>
#include <zub/pieces/item_page.hpp>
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
    // The page gate (open: the gated page may be built), in force only where the backend shows a
    // content list (`gate_enabled`); in the page-stack form only with `gate_in_stack`.
    std::optional<Binding<bool>> gate;
    bool gate_in_stack { false };
    bool gate_enabled { false };
    // The gate filter's last verdict, as the node was last told it.
    bool gate_verdict { true };
    // Whether the node was last told that the top page is behind the gate.
    bool back_gated { false };
    // The path of the selected item (read tracked): what a page kept per item asks its host.
    std::function<std::string()> selected_path;
    // The application's detail flag, in force one column at a time where the backend shows a
    // content list (`detail_flag_in_force`): while it reads false the page of a picked item
    // waits, its path pending, and the detail stands for it.
    std::optional<zub::reactive::Signal<bool>> detail_flag;
    bool detail_flag_in_force { false };
    std::optional<std::string> pending_path;
    // Asked first when the Escape key steps back: answers whether it closed the detail.
    std::shared_ptr<std::function<bool()>> escape_detail { std::make_shared<std::function<bool()>>() };
};

namespace nav_stack_detail {
    // Takes the shown page down (presentations 0 and 1): its scope, Pop, its back action, its node.
    void leave_shown(NavStackCore& stack);
    // Hides the detail when it is shown, with its back action.
    void hide_detail(NavStackCore& stack);
    // Shows the detail over the sidebar when it is hidden, with the back action that leaves it.
    void show_detail(NavStackCore& stack, BackDispatcher back);
    // Tells the node the gate filter's verdict for the item just picked, when it changed.
    void report_gated(NavStackCore& stack, bool verdict);
    // Tells the node once that the top page is behind the gate (or no longer is).
    void mark_back_gated(NavStackCore& stack, bool gated);
    // A back action that runs `action` whatever the step back's origin.
    BackDispatcher back_action(std::function<void()> action);
    // Shows a page built before for the path; false when there is none.
    bool reselect(NavStackCore& stack, std::string_view path);
    // Builds and presents the page for the path: the page node, the back action (presentations 0
    // and 1), the content (the item's page) in a scope of its own, with `current` telling the
    // page's toolbar items whether their page is the selected one, and, for a page kept per item,
    // a live title.
    void present(NavStackCore& stack, std::string_view path, std::string title, bool is_destination,
        BackDispatcher back, zub::core::ToolbarPredicate current, const std::function<BoxedPiece()>& content,
        std::optional<TextSource> live_title);
    // Mirrors the row (none: no selection) into the sidebar menu and the navigation node's index.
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
        selected_path = [selection] { return Traits::key(selection.get()); };
    }

    // Shows the page of the item whose key is `path` (the empty path: none). An unknown path
    // leaves the shown page in place and answers false; the path shown already changes nothing.
    // Where the gate is in force, a gated item's page is built only while the gate is open, and
    // leaving it closes the gate; while it is closed only the detail is shown.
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
        bool gated = presentation == 1 && gate_in_stack && gate;
        if (presentation < 2)
            nav_stack_detail::leave_shown(*this);
        current_path.reset();
        pending_path.reset();
        if (!found) {
            nav_stack_detail::hide_detail(*this);
            nav_stack_detail::mark_back_gated(*this, false);
            nav_stack_detail::select_row(*this, std::nullopt);
            return true;
        }
        uint32_t row = uint32_t(*found);
        T item = items[*found];
        activate(item);
        if (nav_stack_detail::reselect(*this, path)) {
            nav_stack_detail::select_row(*this, row);
            return true;
        }
        std::string label = *found < labels.size() ? labels[*found] : std::string();
        bool allowed = !gate_enabled || !gate_filter || gate_filter(item);
        bool held = false;
        if (gate_enabled && gated) {
            if (allowed)
                nav_stack_detail::show_detail(*this, route_reset());
            else
                nav_stack_detail::hide_detail(*this);
            if (allowed && !gate->get()) {
                // The gate is closed: the detail stands for the page, which is not built.
                current_path = std::string(path);
                nav_stack_detail::select_row(*this, row);
                return true;
            }
            held = allowed;
        }
        // Under the detail flag the detail is shown for every item; while the flag is down it
        // stands for the page, which waits for the flag.
        bool flag_rules = presentation == 1 && detail_flag_in_force && detail_flag && !held;
        if (flag_rules)
            nav_stack_detail::show_detail(*this, route_reset());
        if (flag_rules && !detail_flag->get_untracked()) {
            current_path = std::string(path);
            pending_path = std::string(path);
            nav_stack_detail::select_row(*this, row);
            return true;
        }
        std::shared_ptr<SidebarModel<T>> model = sidebar;
        std::optional<TextSource> live_title = model->title_for(path);
        if (gate_enabled && allowed && title_override) {
            label = title_override->evaluate_untracked();
            live_title = title_override;
        }
        BackDispatcher back = held ? gate_close() : flag_rules ? detail_close() : route_reset();
        bool stacked = presentation < 2;
        ItemPageRequest<T> request { item, label, live_title,
            std::make_shared<const std::function<BoxedPiece()>>([detail = detail_builder, model, item] {
                return detail ? detail(item) : model->page_for(item);
            }),
            stacked ? context : NavContext {},
            stacked ? nullptr : std::make_shared<const NavHost>(std::string(path), selected_path) };
        nav_stack_detail::present(
            *this, path, label, model->has_route(path), std::move(back), page_is_current(std::string(path)),
            [&] { return item_build(std::move(request)); }, std::move(live_title));
        current_path = std::string(path);
        if (presentation < 2)
            nav_stack_detail::mark_back_gated(*this, held);
        nav_stack_detail::select_row(*this, row);
        return true;
    }

    // Brings the pages in line with a new form of the node: into the forms that keep a page per
    // item every item's page is built (the current one selected again); back to a form of one
    // page at a time only the current page stays. Then, side by side or stacked, nothing
    // selected becomes the first item; where the gate is in force, one column at a time puts
    // the shown page behind it and side by side releases it.
    void sync(uint8_t next)
    {
        uint8_t before = presentation;
        if (next == before)
            return;
        presentation = next;
        *context.sealed = next == 0;
        // A page that waited for the detail flag is built in the other forms.
        std::optional<std::string> waiting = std::exchange(pending_path, std::nullopt);
        if (waiting) {
            current_path.reset();
            nav_stack_detail::hide_detail(*this);
        }
        if ((before >= 2) != (next >= 2)) {
            std::optional<std::string> shown = current_path;
            if (next >= 2) {
                nav_stack_detail::leave_shown(*this);
                current_path.reset();
                std::vector<T> all = items;
                for (const T& item : all)
                    push(Traits::key(item));
                push(shown ? *shown : Traits::key(selection.get_untracked()));
            } else if (!nav_stack_detail::keep_current_only(*this, route_reset())) {
                current_path.reset();
            }
        }
        if (waiting && next < 2)
            push(*waiting);
        if (next != 1 && !items.empty() && Traits::key(selection.get_untracked()).empty())
            selection.set(items.front());
        if (!gate_enabled || !gate)
            return;
        if (next == 1)
            close_behind_gate();
        else if (next == 0)
            release_gate();
    }

    // The detail flag turned (one column at a time, where it is in force, while the detail is
    // shown): up, the page of the pending path is built; down, the shown page is taken down and
    // its path waits again, its row still selected.
    void follow_detail_flag(bool up)
    {
        if (!detail_flag_in_force || presentation != 1 || !detail_shown)
            return;
        if (up)
            build_pending();
        else
            take_down_shown();
    }

    // The view's collapse condition turned (one column at a time, where the detail flag is in
    // force, while it is up): collapsed, the page of the pending path is built unless a page is
    // shown; no longer collapsed, the shown page is taken down and its path waits again, so that
    // collapsing again brings it back.
    void follow_collapse(bool collapsed)
    {
        if (!detail_flag_in_force || presentation != 1 || !detail_flag || !detail_flag->get_untracked())
            return;
        if (collapsed)
            build_pending();
        else
            take_down_shown();
    }

    // The items in sidebar order and their labels.
    std::vector<T> items;
    std::vector<std::string> labels;
    zub::reactive::Signal<T> selection;
    std::shared_ptr<SidebarModel<T>> sidebar;

    // Builds the page of an item from what the stack hands over.
    std::function<BoxedPiece(ItemPageRequest<T>)> item_build;
    // Builds the content of an item's page in place of the sidebar's page for it (none: the
    // sidebar's page).
    std::function<BoxedPiece(const T&)> detail_builder;
    // Decides whether the gate applies to an item (all items without a filter).
    std::function<bool(const T&)> gate_filter;
    // The title of a gated page in place of its item's label.
    std::optional<TextSource> title_override;

private:
    // Builds the page of the pending path, when one waits and no page is shown.
    void build_pending()
    {
        if (!pending_path || !pages.empty())
            return;
        std::string path = *std::exchange(pending_path, std::nullopt);
        current_path.reset();
        push(path);
    }
    // Takes the shown page down; its path waits, its row still selected.
    void take_down_shown()
    {
        if (pages.empty())
            return;
        nav_stack_detail::leave_shown(*this);
        pending_path = current_path;
    }
    // Each picked item: where the gate is in force, the node learns a changed filter verdict.
    void activate(const T& item)
    {
        if (gate_enabled)
            nav_stack_detail::report_gated(*this, !gate_filter || gate_filter(item));
    }
    // Into one column at a time: the shown gated page goes behind the gate, and is taken down
    // while the gate is closed; while it is open, leaving it closes the gate.
    void close_behind_gate()
    {
        if (!current_path)
            return;
        std::optional<T> item;
        for (const T& candidate : items)
            if (Traits::key(candidate) == *current_path) {
                item = candidate;
                break;
            }
        if (!item || (gate_filter && !gate_filter(*item)))
            return;
        nav_stack_detail::mark_back_gated(*this, true);
        if (pages.empty())
            return;
        if (!gate->get()) {
            nav_stack_detail::leave_shown(*this);
            nav_stack_detail::show_detail(*this, route_reset());
            return;
        }
        if (!context.back_dispatchers->empty())
            context.back_dispatchers->back() = gate_close();
    }
    // Side by side: the gate no longer holds the shown page; a page the closed gate took down
    // is built again.
    void release_gate()
    {
        back_gated = false;
        if (!pages.empty()) {
            if (!context.back_dispatchers->empty())
                context.back_dispatchers->back() = route_reset();
            return;
        }
        std::optional<std::string> shown = std::exchange(current_path, std::nullopt);
        nav_stack_detail::hide_detail(*this);
        if (shown)
            push(*shown);
    }
    // The back action of a shown page: nothing selected (for item types that have no such item,
    // nothing).
    BackDispatcher route_reset() const
    {
        return nav_stack_detail::back_action([selection = selection] {
            if (std::optional<T> none = Traits::none())
                selection.set(*none);
        });
    }
    // Whether the page of the path is the selected item's (read tracked); a selection that is gone
    // selects nothing.
    zub::core::ToolbarPredicate page_is_current(std::string path) const
    {
        return std::make_shared<const std::function<bool()>>([selection = selection, path = std::move(path)] {
            std::optional<T> selected = selection.try_get();
            return selected && Traits::key(*selected) == path;
        });
    }
    // The back action of a page the detail flag let through: the flag goes down.
    BackDispatcher detail_close() const
    {
        return nav_stack_detail::back_action([flag = detail_flag] {
            if (flag)
                flag->set(false);
        });
    }
    // The back action of a page the open gate let through: the gate closes.
    BackDispatcher gate_close() const
    {
        return nav_stack_detail::back_action([gate = gate] {
            if (gate)
                gate->set(false);
        });
    }
};

}
