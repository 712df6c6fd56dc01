#include <algorithm>
#include <utility>

#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/pieces/nav_bindings.hpp>
#include <zub/pieces/nav_page.hpp>
#include <zub/pieces/nav_pages.hpp>
#include <zub/pieces/nav_scopes.hpp>
#include <zub/pieces/nav_stack.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/spec/host_props.hpp>

namespace zub::pieces::nav_stack_detail {

using zub::reactive::Scope;
using zub::spec::NavHostChange;

namespace {
    void send(NodeId node, NavHostChange change)
    {
        zub::core::with_tree_update_node(node, std::move(change));
    }

    bool has_path(const std::vector<std::string>& paths, std::string_view path)
    {
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    }

    void drop_back_action(NavStackCore& stack)
    {
        if (!stack.context.back_dispatchers->empty())
            stack.context.back_dispatchers->pop_back();
    }
}

void leave_shown(NavStackCore& stack)
{
    if (stack.pages.empty())
        return;
    NavPageEntry entry = std::move(stack.pages.back());
    stack.pages.pop_back();
    pop_nav_page(stack.context, PushedPage { entry.scope, entry.node }, nullptr, PageSteps::Single);
}

void hide_detail(NavStackCore& stack)
{
    if (!stack.detail_shown)
        return;
    stack.detail_shown = false;
    NavHostChange change { NavHostChange::Tag::ShowDetail };
    change.flag = false;
    send(stack.context.node, std::move(change));
    drop_back_action(stack);
}

void show_detail(NavStackCore& stack, BackDispatcher back)
{
    if (stack.detail_shown)
        return;
    stack.detail_shown = true;
    NavHostChange change { NavHostChange::Tag::ShowDetail };
    change.flag = true;
    send(stack.context.node, std::move(change));
    stack.context.back_dispatchers->push_back(std::move(back));
}

void report_gated(NavStackCore& stack, bool verdict)
{
    if (stack.gate_verdict == verdict)
        return;
    stack.gate_verdict = verdict;
    NavHostChange change { NavHostChange::Tag::Gated };
    change.flag = verdict;
    send(stack.context.node, std::move(change));
}

void mark_back_gated(NavStackCore& stack, bool gated)
{
    if (stack.back_gated == gated)
        return;
    stack.back_gated = gated;
    NavHostChange change { NavHostChange::Tag::BackGated };
    change.flag = gated;
    send(stack.context.node, std::move(change));
}

BackDispatcher back_action(std::function<void()> action)
{
    return std::make_shared<const PageBackHandler>([action = std::move(action)](bool) { action(); }, nullptr);
}

bool reselect(NavStackCore& stack, std::string_view path)
{
    for (size_t position = 0; position < stack.pages.size(); ++position) {
        if (stack.pages[position].path != path)
            continue;
        NavHostChange select { NavHostChange::Tag::Select };
        select.index = position;
        send(stack.context.node, std::move(select));
        zub::core::with_tree_request_layout();
        stack.current_path = std::string(path);
        return true;
    }
    return false;
}

void present(NavStackCore& stack, std::string_view path, std::string title, bool is_destination,
    BackDispatcher back, zub::core::ToolbarPredicate current, const std::function<BoxedPiece()>& content,
    std::optional<TextSource> live_title)
{
    NavContext context = stack.context;
    NodeId page = NavPage::build_node(context.node, zub::spec::NavPageProps { title, 2 }, context.page_sizes);
    bool stacked = stack.presentation < 2;
    if (stacked) {
        context.back_dispatchers->push_back(std::move(back));
        NavHostChange announce { NavHostChange::Tag::Push };
        announce.flag = is_destination;
        announce.title = title;
        send(context.node, std::move(announce));
    }
    zub::reactive::ScopeKey scope = zub::reactive::with_scope(stack.owner, [] { return Scope::new_child(); });
    NodeId window = stack.window;
    // The content is the item's page, which brings the navigation context it is built in: the
    // node's own one at a time, none for a page kept per item, which sits beside the others
    // instead of over them.
    zub::reactive::with_scope(
        scope, [&] { build_pushed_page(page, page, ToolbarPlacement::Pushed, window, current, content()); });
    stack.pages.push_back(NavPageEntry { std::string(path), scope, page, title, is_destination });
    if (!stacked) {
        NavHostChange select { NavHostChange::Tag::Select };
        select.index = stack.pages.size() - 1;
        send(context.node, std::move(select));
    }
    zub::core::with_tree_request_layout();
    // One page at a time the item's page keeps the title of the page it is built in.
    if (!stacked && live_title && live_title->is_dynamic())
        zub::reactive::with_scope(scope, [&] { bind_nav_page_title(page, *live_title, title); });
}

void select_row(NavStackCore& stack, std::optional<uint32_t> row)
{
    if (stack.menu_node) {
        zub::spec::NavMenuChange change;
        change.tag = zub::spec::NavMenuChange::Tag::Select;
        change.selected = row;
        zub::core::with_tree_update_node(*stack.menu_node, std::move(change));
    }
    // The navigation node carries the selected row whatever form the sidebar takes.
    zub::core::with_tree_set_index_value(
        stack.context.node, row ? std::optional<int64_t>(int64_t(*row)) : std::nullopt);
}

bool keep_current_only(NavStackCore& stack, BackDispatcher back)
{
    std::optional<NavPageEntry> kept;
    std::vector<NavPageEntry> pages = std::exchange(stack.pages, {});
    for (NavPageEntry& entry : pages) {
        if (!kept && stack.current_path && entry.path == *stack.current_path) {
            kept = std::move(entry);
            continue;
        }
        if (Scope::is_alive(entry.scope))
            Scope::dispose(entry.scope);
        stack.context.page_sizes->forget(entry.node);
        zub::core::with_tree_remove_and_relayout(entry.node);
    }
    if (!kept)
        return false;
    stack.context.back_dispatchers->push_back(std::move(back));
    NavHostChange announce { NavHostChange::Tag::Push };
    announce.flag = kept->is_destination;
    announce.title = kept->title;
    send(stack.context.node, std::move(announce));
    stack.pages.push_back(std::move(*kept));
    zub::core::with_tree_request_layout();
    return true;
}

void drop_pages_without_row(NavStackCore& stack, const std::vector<std::string>& paths)
{
    if (stack.presentation < 2) {
        if (!stack.pages.empty() && !has_path(paths, stack.pages.back().path)) {
            leave_shown(stack);
            stack.current_path.reset();
        }
        return;
    }
    std::vector<NavPageEntry> gone;
    std::vector<NavPageEntry> pages = std::exchange(stack.pages, {});
    for (NavPageEntry& entry : pages)
        (has_path(paths, entry.path) ? stack.pages : gone).push_back(std::move(entry));
    for (NavPageEntry& entry : gone) {
        if (stack.current_path && *stack.current_path == entry.path)
            stack.current_path.reset();
        if (Scope::is_alive(entry.scope))
            Scope::dispose(entry.scope);
        stack.context.page_sizes->forget(entry.node);
        zub::core::with_tree_remove_and_relayout(entry.node);
    }
}

void order_pages_by_rows(NavStackCore& stack, const std::vector<std::string>& paths)
{
    std::vector<uint64_t> order;
    std::vector<bool> taken(stack.pages.size(), false);
    for (const std::string& path : paths)
        for (size_t position = 0; position < stack.pages.size(); ++position) {
            if (taken[position] || stack.pages[position].path != path)
                continue;
            taken[position] = true;
            order.push_back(position);
            break;
        }
    if (order.empty() || order.size() != stack.pages.size())
        return;
    bool in_sequence = true;
    for (size_t i = 0; i < order.size(); ++i)
        in_sequence = in_sequence && order[i] == i;
    if (in_sequence)
        return;
    std::vector<NavPageEntry> ordered;
    ordered.reserve(order.size());
    for (uint64_t position : order)
        ordered.push_back(std::move(stack.pages[position]));
    stack.pages = std::move(ordered);
    NavHostChange change { NavHostChange::Tag::Order };
    change.order = std::move(order);
    send(stack.context.node, std::move(change));
    zub::core::with_tree_request_layout();
    // The shown page has a new position: the next push selects it again.
    stack.current_path.reset();
}

}
