#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <zub/core/environment/ambient.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_handler.hpp>
#include <zub/pieces/conditional.hpp>
#include <zub/pieces/item_page.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/list.hpp>
#include <zub/pieces/list_edits.hpp>
#include <zub/pieces/nav_columns.hpp>
#include <zub/pieces/nav_page.hpp>
#include <zub/pieces/nav_route.hpp>
#include <zub/pieces/nav_scopes.hpp>
#include <zub/pieces/nav_search.hpp>
#include <zub/pieces/nav_stack.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/sidebar_edits.hpp>
#include <zub/pieces/sidebar_entries.hpp>
#include <zub/pieces/sidebar_model.hpp>
#include <zub/pieces/tree_piece.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/untrack.hpp>
#include <zub/spec/host_props.hpp>

// The sidebar-and-stack navigation view: a sectioned sidebar of destinations beside a content
// column that shows the selected destination's page. The application owns the selection; picking a
// row writes it, and every change of it shows the item's page through the view's detail stack.
// The view takes part in routing with one level, the selected item, and keeps the selection under
// its state key between runs.
namespace zub::pieces {

namespace sidebar_navigation_detail {
    struct Frame {
        NodeId nav;
        NodeId sidebar_page;
        NodeId menu;
        ColumnDecision decision;
        NavColumnsRef columns;
        ColumnSupport support;
        NodeId window;
        // Null without a trailing column.
        NodeId trailing_page;
    };
    // The form of the node for a column mode.
    inline uint8_t presentation_of(ColumnMode mode) { return uint8_t(mode) < 2 ? uint8_t(mode) : 2; }
    // Hands the node a new column mode and lays the tree out again.
    void show_mode(NodeId nav, ColumnMode mode);
    // The "zub.nav" node with its sidebar page and, given rows, the menu of the rows (else the
    // frame's menu is null), and the trailing page where the view has trailing content (its
    // shown state given) and the backend a trailing column; the stack's node, context and window
    // are filled in.
    Frame build_frame(NodeId parent, const std::string& title, std::optional<ColumnMode> column_mode,
        AdaptivePolicy policy, std::optional<std::vector<zub::spec::NavMenuItem>> rows,
        std::optional<uint32_t> selected, NavStackCore& stack, std::optional<bool> trailing_shown,
        double trailing_width, std::optional<zub::spec::NavHeader> header);
    // Runs `change` with each column mode the backend reports it arranged on its own.
    void on_fold(NodeId nav, std::function<void(ColumnMode)> change);
    // Shows or hides the trailing column and lays the tree out again.
    void show_trailing(NodeId nav, bool shown);
    template <class T>
    std::vector<zub::spec::NavMenuItem> menu_items(const std::vector<SidebarItem<T>>& table)
    {
        std::vector<zub::spec::NavMenuItem> rows;
        rows.reserve(table.size());
        for (const SidebarItem<T>& item : table) {
            zub::spec::NavMenuItem row;
            row.title = item.title;
            row.icon = item.leading_image.value_or(std::string());
            row.section = item.section_title.value_or(std::string());
            row.subtitle = item.subtitle.value_or(std::string());
            row.badge = item.badge.value_or(std::string());
            row.key = sidebar_item_key(SidebarItemTraits<T>::key(item.route));
            rows.push_back(std::move(row));
        }
        return rows;
    }
    // Sends the menu its rows, naming the ones that changed.
    void send_rows(NodeId menu, std::vector<zub::spec::NavMenuItem> rows, std::vector<uint32_t> changed,
        std::optional<uint32_t> selected);
    // The row picked in the menu, from its selection event.
    void on_pick(NodeId menu, std::function<void(int64_t)> pick);
    // The nodes that stand for the menu's rows: one per row under the menu node, in row order,
    // each carrying the row's element id ("sidebar", a colon and its key escaped) so that
    // automation finds a row by it; a tap on one picks its row as the native menu's selection
    // does. The native menu draws the rows; these nodes share its height in row order.
    struct RowNodes {
        NodeId menu;
        std::function<void(int64_t)> pick;
        zub::reactive::ScopeKey owner;
        std::vector<NodeId> nodes {};
        std::vector<std::string> ids {};
    };
    // Gives the menu one row node per row, reusing the nodes it has by position; a row whose key
    // changed takes the new id.
    void sync_row_nodes(RowNodes& rows, const std::vector<zub::spec::NavMenuItem>& items);
    std::optional<std::string> stored_selection(const std::string& key);
    // Tells that the selection names no row, so the shown page stays.
    void report_refused(std::string_view path);
    // Tells that a row moved natively was not moved, and why.
    void report_move_refused(std::string_view reason);
    // Whether the backend moves the rows of a list.
    bool rows_move_in_lists();
    // One destination's progress, the destination named by its key.
    struct KeyedProgress {
        std::string key;
        bool shown;
        double value;
    };
    // The progress of each destination on the first row whose key is the destination's (none:
    // left out), in the order given; shown only with a finite value, then clamped to 0..1.
    std::vector<zub::spec::NavRowProgress> map_row_progress(
        const std::vector<std::string>& row_keys, const std::vector<KeyedProgress>& items);
    // Whether two lists show the same: rows and shown states alike, and the values of the shown.
    bool same_progress(
        const std::vector<zub::spec::NavRowProgress>& a, const std::vector<zub::spec::NavRowProgress>& b);
    // Sends the menu the progress of its rows.
    void send_progress(NodeId menu, std::vector<zub::spec::NavRowProgress> rows);
}

// The progress the application shows on a destination's row: how far it is (0 to 1) while
// `shown` is set.
template <class T> struct SidebarProgress {
    T route;
    bool shown { false };
    double value { 0.0 };
};

template <class T> class SidebarNavigation final : public Piece {
public:
    using Traits = SidebarItemTraits<T>;
    using Entry = SidebarEntry<T>;
    using SectionIds = std::unordered_set<std::string>;

    SidebarNavigation(zub::reactive::Signal<T> selection, std::vector<SidebarSource<T>> sources)
        : m_selection(selection)
        , m_sources(std::move(sources))
    {
    }
    SidebarNavigation&& title(TextSource title) &&
    {
        m_title = std::move(title);
        return std::move(*this);
    }
    // The key under which the selection is stored and restored.
    SidebarNavigation&& state_key(std::string key) &&
    {
        m_state_key = std::move(key);
        return std::move(*this);
    }
    SidebarNavigation&& column_mode(ColumnMode mode) &&
    {
        m_column_mode = mode;
        return std::move(*this);
    }
    SidebarNavigation&& adaptive_policy(AdaptivePolicy policy) &&
    {
        m_policy = policy;
        return std::move(*this);
    }
    SidebarNavigation&& fallback(typename SidebarModel<T>::Fallback fallback) &&
    {
        m_fallback = std::move(fallback);
        return std::move(*this);
    }
    // The condition under which the view counts as collapsed, read tracked: while it holds, side
    // by side, with an item selected, the view may forbid the native pop of its top page (see
    // `lock_native_pop`). One column at a time, where the backend shows a content list and the
    // detail flag is up, the view collapsing builds the page that waits for it, and the view
    // leaving the collapsed state takes the shown page down, its path waiting again.
    SidebarNavigation&& collapse_when(std::function<bool()> condition) &&
    {
        m_collapse = std::move(condition);
        return std::move(*this);
    }
    // While the view is collapsed, shown side by side and an item is selected, the native view
    // may not pop the top page; with a predicate only for the items it accepts. Needs a collapse
    // condition.
    SidebarNavigation&& lock_native_pop(std::function<bool(const T&)> accepts = nullptr) &&
    {
        m_lock_native_pop = true;
        m_lock_accepts = std::move(accepts);
        return std::move(*this);
    }
    // The page gate, in force where the backend shows a content list: one column at a time (with
    // `gate_in_stack`) the page of an item the filter accepts (every item without a filter) is
    // built only while the gate reads open, and leaving that page closes the gate.
    SidebarNavigation&& gate(Binding<bool> gate) &&
    {
        m_gate = std::move(gate);
        return std::move(*this);
    }
    SidebarNavigation&& gate_filter(std::function<bool(const T&)> filter) &&
    {
        m_gate_filter = std::move(filter);
        return std::move(*this);
    }
    // Whether the gate also holds pushes one column at a time.
    SidebarNavigation&& gate_in_stack(bool on) &&
    {
        m_gate_in_stack = on;
        return std::move(*this);
    }
    // The page that stands in front while the gate is closed, where the gate is in force. Its
    // toolbar items show while it is in front: side by side whenever the gate applies to the
    // selected item, one column at a time while the gate is closed. The pages of the items the
    // gate applies to then keep their content only while the gate lets it through: one column
    // at a time (with `gate_in_stack`) closing the gate takes it down at once.
    SidebarNavigation&& gate_page(std::function<BoxedPiece()> content) &&
    {
        m_gate_page = std::move(content);
        return std::move(*this);
    }
    // The title of a page the gate applies to, in place of its item's label.
    SidebarNavigation&& title_override(TextSource title) &&
    {
        m_title_override = std::move(title);
        return std::move(*this);
    }
    // The sidebar as an outline whose sections open and close: `collapsed` holds the ids of the
    // closed sections (read for what is shown, written when the user opens or closes one), and
    // `on_section` is told each section the user opens (true) or closes.
    SidebarNavigation&& outline(
        Binding<SectionIds> collapsed, std::function<void(const std::string&, bool)> on_section = nullptr) &&
    {
        m_outline = Outline { std::move(collapsed), std::move(on_section) };
        return std::move(*this);
    }
    // The sidebar's rows can be moved along runs of movable rows, never across a section header
    // or a fixed row; `on_move` receives the moved item and the item at the target row. Shown as
    // a list where the backend moves list rows.
    SidebarNavigation&& reorder(ReorderCallbacks<T> callbacks) &&
    {
        m_reorder = std::move(callbacks);
        return std::move(*this);
    }
    // The sidebar's rows can be moved into other sections, as the mobility of each allows; an
    // accepted move reaches `on_regroup`. Shown as a list where the backend moves list rows.
    SidebarNavigation&& regroup(RegroupCallbacks<T> callbacks) &&
    {
        m_regroup = std::move(callbacks);
        return std::move(*this);
    }
    // The trailing column beside the content, `width` wide, showing what `content` builds for the
    // selected route, rebuilt as the selection changes; with `shown_for`, only for the routes it
    // accepts (nothing selected: the first row's route).
    SidebarNavigation&& trailing(std::function<BoxedPiece(const T&)> content,
        std::function<bool(const T&)> shown_for = nullptr, double width = 300.0) &&
    {
        m_trailing = std::move(content);
        m_trailing_for = std::move(shown_for);
        m_trailing_width = width;
        return std::move(*this);
    }
    // The application's detail flag. A step back with it up takes it down instead of leaving
    // the selected item, where the trailing column shows for that item side by side, or one
    // column at a time while the detail is shown. One column at a time, where the backend
    // shows a content list, a picked item's page is built only while it is up and taken down
    // when it goes down. Where the trailing column cannot be shown, the native pop is locked
    // while it is up side by side with an item the trailing column would show for, and the
    // Escape key then takes it down before it steps back.
    SidebarNavigation&& detail_flag(zub::reactive::Signal<bool> flag) &&
    {
        m_detail_flag = flag;
        return std::move(*this);
    }
    // Told every event of the "zub.nav" node.
    SidebarNavigation&& on_event(std::function<void(const zub::core::NativeEvent&)> callback) &&
    {
        m_on_event = std::move(callback);
        return std::move(*this);
    }
    // The header above the columns, for backends that show one: a title, a subtitle and option
    // bits carried unchanged.
    SidebarNavigation&& header(std::string title, std::string subtitle, uint8_t flags = 0) &&
    {
        m_header = zub::spec::NavHeader { std::move(title), std::move(subtitle), flags };
        return std::move(*this);
    }
    // The progress of some destinations, read tracked: the menu hears it on their rows as it
    // changes and again whenever the rows change.
    SidebarNavigation&& row_progress(std::function<std::vector<SidebarProgress<T>>()> progress) &&
    {
        m_row_progress = std::move(progress);
        return std::move(*this);
    }
    // The view's search: in the window's toolbar, or in the navigation node itself where the
    // backend has no toolbar search.
    SidebarNavigation&& search(NavSearch search) &&
    {
        m_search = std::move(search);
        return std::move(*this);
    }
    // Whether the view takes part in routing (on by default); outside it, a pick tells the route
    // observer nothing.
    SidebarNavigation&& register_navigation(bool on) &&
    {
        m_register = on;
        return std::move(*this);
    }

    NodeId build(NodeId parent) override
    {
        namespace detail = sidebar_navigation_detail;
        if (m_built)
            panic_built_twice("SidebarNavigation");
        m_built = true;
        zub::reactive::Signal<T> selection = m_selection;
        auto model = std::make_shared<SidebarModel<T>>(std::move(m_sources), std::move(m_fallback));
        std::vector<SidebarItem<T>> table = zub::reactive::untrack([&] { return model->entry_table(); });
        if (m_state_key)
            restore(*m_state_key, table);

        // Counts the changes of the rows that reached the stack, for the rows' progress.
        zub::reactive::Signal<uint64_t> revision = zub::reactive::Signal<uint64_t>::create(0);
        auto stack = std::make_shared<NavStack<T>>(selection, model);
        take_items(*stack, table);
        std::optional<size_t> shown = index_of(stack->items, key_now(selection));
        // The sidebar's form: an outline when configured, else a list whose rows move where the
        // rows can be reordered and the backend moves list rows, else the menu.
        bool as_list = !m_outline && (m_reorder || m_regroup) && detail::rows_move_in_lists();
        std::optional<std::vector<zub::spec::NavMenuItem>> menu_rows;
        if (!m_outline && !as_list)
            menu_rows = detail::menu_items(table);
        std::optional<bool> trailing_shown;
        if (m_trailing)
            trailing_shown = trailing_wanted(selection.get_untracked(), stack->items);
        detail::Frame frame = detail::build_frame(parent, m_title.evaluate_untracked(), m_column_mode,
            m_policy, std::move(menu_rows), shown ? std::optional<uint32_t>(uint32_t(*shown)) : std::nullopt,
            *stack, trailing_shown, m_trailing_width, std::move(m_header));
        stack->context.route_pages = sidebar_route_pages(model);
        if (m_on_event)
            zub::core::on_node_event(frame.nav, std::move(m_on_event));
        if (m_search)
            NavigationView::build_search(frame.nav, std::move(*m_search));
        if (!frame.menu.is_null())
            stack->menu_node = frame.menu;
        auto previous = std::make_shared<std::vector<SidebarItem<T>>>(table);
        std::optional<zub::reactive::Signal<std::vector<Entry>>> entries;
        if (m_outline || as_list) {
            entries = zub::reactive::Signal<std::vector<Entry>>::create(
                sidebar_entries(table, [](const T& route) { return Traits::key(route); }));
            with_nav_context(stack->context, [&] {
                if (m_outline)
                    build_outline(frame.sidebar_page, *entries, selection);
                else
                    build_list(frame.sidebar_page, *entries, selection, previous);
            });
        }
        take_gate(*stack, frame.support);
        zub::reactive::Signal<uint8_t> layout
            = zub::reactive::Signal<uint8_t>::create(detail::presentation_of(frame.decision.mode));
        stack->item_build = [model, layout, window = frame.window](ItemPageRequest<T> request) {
            return item_build(std::move(request), model, ItemPageHandle { layout, window, request.host });
        };
        if (stack->gate_enabled && m_gate_page)
            build_gate_page(stack, model, layout, m_title.evaluate_untracked());
        stack->detail_flag = m_detail_flag;
        stack->detail_flag_in_force
            = m_detail_flag && frame.support.content_list == zub::core::Support::Emulated;
        // Nothing selected: the first row, unless the rows stand alone in a stack of their own
        // without a trailing column.
        bool trailing = !frame.trailing_page.is_null();
        if (!shown && !stack->items.empty() && (frame.decision.mode != ColumnMode::Stacked || trailing)
            && key_now(selection).empty())
            selection.set(stack->items.front());
        if (trailing)
            trailing_effect(frame, stack);

        // A row picked by the user: the navigation layer hears of the new route first, where the
        // view takes part in routing (else the window's route stays what it was).
        auto pick = [stack, routed = m_register](int64_t index) {
            if (index < 0 || size_t(index) >= stack->items.size())
                return;
            T item = stack->items[size_t(index)];
            std::optional<std::string> title;
            if (size_t(index) < stack->labels.size())
                title = stack->labels[size_t(index)];
            if (routed)
                zub::core::notify_nav_change(Traits::key(item), std::move(title));
            stack->selection.set(std::move(item));
        };
        // The menu form's rows have nodes of their own under the menu node; an outline has none.
        std::shared_ptr<detail::RowNodes> row_nodes;
        if (!frame.menu.is_null()) {
            detail::on_pick(frame.menu, pick);
            row_nodes = std::make_shared<detail::RowNodes>(
                detail::RowNodes { frame.menu, pick, zub::reactive::current_scope() });
            detail::sync_row_nodes(*row_nodes, detail::menu_items(table));
        }

        // The rows: on a change the menu gets the changed rows and the stack the new items; a
        // selected item that left the rows takes its page along.
        zub::reactive::Effect::create_in_phase(
            [model, stack, previous, row_nodes, entries, revision, progress = bool(m_row_progress)] {
                std::vector<SidebarItem<T>> now = model->entry_table();
                zub::reactive::untrack([&] {
                    if (entries) {
                        std::vector<Entry> rows
                            = sidebar_entries(now, [](const T& route) { return Traits::key(route); });
                        if (rows != entries->get_untracked())
                            entries->set(std::move(rows));
                    }
                    if (rows_changed(*stack, row_nodes.get(), *previous, now) && progress)
                        revision.update([](uint64_t& count) { ++count; });
                });
                *previous = std::move(now);
            },
            0);
        // A new column mode: the node is told (unless it chose the mode itself), the pages follow.
        auto last = std::make_shared<ColumnMode>(frame.decision.mode);
        auto change_mode = [stack, frame, last, layout](ColumnMode mode, bool tell_node) {
            if (mode == *last)
                return;
            *last = mode;
            zub::reactive::untrack([&] {
                frame.columns->mode = mode;
                if (tell_node)
                    sidebar_navigation_detail::show_mode(frame.nav, mode);
                else
                    zub::core::with_tree_request_layout();
                // The pages built for the new form read it as they choose theirs.
                layout.set(sidebar_navigation_detail::presentation_of(mode));
                stack->sync(sidebar_navigation_detail::presentation_of(mode));
            });
        };
        // Where the mode is automatic and the backend re-arranges the columns as the window
        // changes, the mode follows the window's size classes; where the backend arranges them on
        // its own, it tells the view the mode it chose.
        if (frame.support.represent == zub::core::Support::Native && !m_column_mode
            && frame.support.split == zub::core::Support::Native)
            zub::reactive::Effect::create_in_phase(
                [frame, change_mode, column_mode = m_column_mode, policy = m_policy] {
                    std::optional<zub::core::SizeClasses> classes
                        = zub::core::ambient_value_for(frame.window);
                    change_mode(decide_column_mode(column_mode, policy, frame.support, classes).mode, true);
                },
                0);
        if (frame.support.represent == zub::core::Support::Emulated)
            sidebar_navigation_detail::on_fold(
                frame.nav, [change_mode](ColumnMode mode) { change_mode(mode, false); });
        // The forms that keep a page per item build them all first, in sidebar order.
        if (stack->presentation >= 2)
            zub::reactive::untrack([&] {
                std::vector<T> all = stack->items;
                for (const T& item : all)
                    stack->push(Traits::key(item));
            });
        // The selection: every change shows its item's page.
        zub::reactive::Effect::create_in_phase(
            [stack, selection] {
                std::string key = Traits::key(selection.get());
                zub::reactive::untrack([&] {
                    if (!stack->push(key))
                        sidebar_navigation_detail::report_refused(key);
                });
            },
            0);
        // Whether the detail, shown side by side in place of a trailing column, holds the native
        // pop; the Escape key closes that detail before it steps back.
        auto busy = std::make_shared<bool>(false);
        if (m_detail_flag) {
            detail_flag_effect(stack, *m_detail_flag);
            *stack->escape_detail = escape_closes_detail(stack, *m_detail_flag, busy);
        }
        if (m_row_progress)
            column_values_effect(frame.menu, stack, revision, std::move(m_row_progress));
        if (m_detail_flag && m_trailing && !trailing)
            busy_effect(stack, *m_detail_flag, layout, busy);
        if (m_state_key) {
            auto saved = std::make_shared<std::optional<std::string>>();
            zub::reactive::Effect::create_in_phase(
                [selection, key = *m_state_key, saved] {
                    std::string text = Traits::key(selection.get());
                    if (*saved == text)
                        return;
                    zub::reactive::untrack([&] { zub::core::save_nav_state(key, text); });
                    *saved = std::move(text);
                },
                0);
        }
        if (m_collapse)
            collapse_effect(stack, m_collapse);
        if (m_collapse && m_lock_native_pop)
            lock_native_pop_effect(stack, layout);
        if (m_register)
            register_nav_route(route_hooks(stack,
                BackRule { m_detail_flag, bool(m_trailing), m_trailing_for, frame.columns, frame.support }));
        return frame.nav;
    }

    // The page of one item, rebuilt when the form it must take changes: a stack of its own (see
    // `item_page_source`), else built in place.
    static BoxedPiece item_page(ItemContext<T> context, ItemPageHandle handle)
    {
        auto shared = std::make_shared<const ItemContext<T>>(std::move(context));
        return item_page_detail::choose(
            std::move(handle),
            [shared] {
                return make_piece(
                    [context = *shared](NodeId parent) { return ItemPage<T>::build_stack(context, parent); });
            },
            [shared] {
                return make_piece([context = *shared](
                                      NodeId parent) { return ItemPage<T>::build_inline(context, parent); });
            });
    }
    // Whether an item's page is a stack of its own: in the forms that keep a page per item
    // (presentation 2 and above, read tracked), where the window has no size classes yet or is
    // of the compact width.
    static std::function<bool()> item_page_source(ItemPageHandle handle)
    {
        return [handle = std::move(handle)] { return item_page_detail::stacked(handle); };
    }
    // The item's context, with an open state of its own (closed), wrapped as its page.
    static BoxedPiece item_build(
        ItemPageRequest<T> request, std::shared_ptr<SidebarModel<T>> model, ItemPageHandle handle)
    {
        ItemContext<T> context;
        context.title = std::move(request.title);
        context.title_source = std::move(request.title_source);
        context.open_state = zub::reactive::Signal<bool>::create(false);
        context.builder = std::move(request.builder);
        context.sidebar_state = std::move(model);
        context.nav_context = std::move(request.nav_context);
        context.item = std::move(request.item);
        return item_page(std::move(context), std::move(handle));
    }

private:
    // Whether the closed gate's page is in front: only while the gate applies to the selected
    // item; then always side by side, else while the gate is closed (or there is none). The
    // selection and the form are read tracked, so that what asks follows the filter's verdict
    // and the form as well as the gate.
    static bool gate_page_in_front(
        const std::weak_ptr<NavStack<T>>& weak, zub::reactive::Signal<uint8_t> layout)
    {
        std::shared_ptr<NavStack<T>> stack = weak.lock();
        if (!stack || !stack->selection.try_get() || !layout.try_get() || !stack->gate_verdict)
            return false;
        if (stack->presentation == 0 || !stack->gate)
            return true;
        return !stack->gate->get();
    }
    // The closed gate's page under the navigation node, and the content of the pages the gate
    // applies to: the item's page, kept while the gate lets it through.
    void build_gate_page(const std::shared_ptr<NavStack<T>>& stack,
        const std::shared_ptr<SidebarModel<T>>& model, zub::reactive::Signal<uint8_t> layout,
        const std::string& title)
    {
        std::weak_ptr<NavStack<T>> weak = stack;
        zub::core::ToolbarPredicate in_front = std::make_shared<const std::function<bool()>>(
            [weak, layout] { return gate_page_in_front(weak, layout); });
        NodeId page = NavPage::build_node(
            stack->context.node, zub::spec::NavPageProps { title, 2 }, stack->context.page_sizes);
        with_nav_context(stack->context, [&] {
            build_pushed_page(page, page, ToolbarPlacement::Pushed, stack->window, in_front, m_gate_page());
        });
        stack->detail_builder = [filter = stack->gate_filter, model, gate = stack->gate, layout,
                                    in_stack = stack->gate_in_stack](const T& item) -> BoxedPiece {
            if (filter && !filter(item))
                return model->page_for(item);
            return boxed(DynamicChildren(
                [gate, layout, in_stack] { return !in_stack || layout.get() != 1 || gate->get(); },
                [model, item] { return model->page_for(item); }));
        };
    }
    // What a step back through the routes reads before it leaves the selected item.
    struct BackRule {
        std::optional<zub::reactive::Signal<bool>> detail;
        bool trailing { false };
        std::function<bool(const T&)> trailing_for;
        NavColumnsRef columns;
        ColumnSupport support;
    };
    // Whether a step back takes the detail flag down rather than leaving the selected item: the
    // flag is up, the trailing column would show for the item, and the view is side by side, or
    // one column at a time where the backend shows a content list and the detail is shown.
    static bool back_lowers_detail(const BackRule& rule, const NavStack<T>& stack, const T& selected)
    {
        if (!rule.detail || !rule.detail->get_untracked() || !rule.trailing)
            return false;
        if (rule.trailing_for && !rule.trailing_for(selected))
            return false;
        if (rule.columns->mode == ColumnMode::Split)
            return true;
        return rule.columns->mode == ColumnMode::Stacked
            && rule.support.content_list == zub::core::Support::Emulated && stack.detail_shown;
    }
    // The Escape key takes the detail flag down while the detail holds the native pop (`busy`,
    // kept by the busy effect) and no page is pushed over it; answers whether it did.
    static std::function<bool()> escape_closes_detail(const std::shared_ptr<NavStack<T>>& stack,
        zub::reactive::Signal<bool> flag, std::shared_ptr<const bool> busy)
    {
        std::weak_ptr<NavStack<T>> weak = stack;
        return [weak, flag, busy = std::move(busy)] {
            std::shared_ptr<NavStack<T>> alive = weak.lock();
            if (!alive || !*busy || alive->context.back_dispatchers->size() > 1)
                return false;
            flag.set(false);
            return true;
        };
    }
    // Sends the menu (none: nothing is sent) the progress on its rows whenever it shows something
    // else, and whenever the rows changed (`revision`), since the same destinations may then
    // stand on other rows.
    static void column_values_effect(NodeId menu, const std::shared_ptr<NavStack<T>>& stack,
        zub::reactive::Signal<uint64_t> revision, std::function<std::vector<SidebarProgress<T>>()> progress)
    {
        namespace detail = sidebar_navigation_detail;
        struct Sent {
            uint64_t revision;
            std::vector<zub::spec::NavRowProgress> rows;
        };
        auto last = std::make_shared<std::optional<Sent>>();
        std::weak_ptr<NavStack<T>> weak = stack;
        zub::reactive::Effect::create_in_phase(
            [menu, weak, revision, progress = std::move(progress), last] {
                uint64_t now = revision.get();
                std::vector<SidebarProgress<T>> items = progress();
                zub::reactive::untrack([&] {
                    std::shared_ptr<NavStack<T>> alive = weak.lock();
                    if (!alive)
                        return;
                    std::vector<std::string> keys;
                    keys.reserve(alive->items.size());
                    for (const T& item : alive->items)
                        keys.push_back(Traits::key(item));
                    std::vector<detail::KeyedProgress> keyed;
                    keyed.reserve(items.size());
                    for (const SidebarProgress<T>& item : items)
                        keyed.push_back({ Traits::key(item.route), item.shown, item.value });
                    std::vector<zub::spec::NavRowProgress> rows = detail::map_row_progress(keys, keyed);
                    if (*last && (*last)->revision == now && detail::same_progress((*last)->rows, rows))
                        return;
                    if (!menu.is_null())
                        detail::send_progress(menu, rows);
                    *last = Sent { now, std::move(rows) };
                });
            },
            0);
    }
    // Follows the detail flag's changes (not its first value) one column at a time.
    static void detail_flag_effect(
        const std::shared_ptr<NavStack<T>>& stack, zub::reactive::Signal<bool> flag)
    {
        auto last = std::make_shared<std::optional<bool>>();
        zub::reactive::Effect::create_in_phase(
            [stack, flag, last] {
                bool up = flag.get();
                std::optional<bool> before = std::exchange(*last, up);
                if (!before || *before == up)
                    return;
                zub::reactive::untrack([&] { stack->follow_detail_flag(up); });
            },
            0);
    }
    // Where the trailing column cannot be shown: one lock on the native pop while, side by side,
    // the detail flag is up and an item is selected that the trailing column would show for.
    void busy_effect(const std::shared_ptr<NavStack<T>>& stack, zub::reactive::Signal<bool> flag,
        zub::reactive::Signal<uint8_t> layout, std::shared_ptr<bool> busy)
    {
        zub::reactive::Effect::create_in_phase(
            [stack, flag, layout, busy, shown_for = m_trailing_for] {
                bool up = flag.get();
                bool side_by_side = layout.get() == 0;
                T selected = stack->selection.get();
                bool now = up && side_by_side && !Traits::key(selected).empty()
                    && (!shown_for || shown_for(selected));
                if (now == *busy)
                    return;
                *busy = now;
                zub::reactive::untrack([&] { busy_counter_adjust(stack->context, now); });
            },
            0);
    }
    // Follows the collapse condition's changes, its first value included; the form and the
    // detail flag are read as they stand, so only the condition runs it again.
    static void collapse_effect(const std::shared_ptr<NavStack<T>>& stack, std::function<bool()> collapsed)
    {
        auto last = std::make_shared<std::optional<bool>>();
        zub::reactive::Effect::create_in_phase(
            [stack, collapsed = std::move(collapsed), last] {
                bool now = collapsed();
                if (*last == now)
                    return;
                zub::reactive::untrack([&] { stack->follow_collapse(now); });
                *last = now;
            },
            0);
    }
    // Holds one lock on the node's native pop while the view is collapsed, side by side, with an
    // accepted item selected; the mode and the predicate are only read while collapsed.
    void lock_native_pop_effect(
        const std::shared_ptr<NavStack<T>>& stack, zub::reactive::Signal<uint8_t> layout)
    {
        auto holds = std::make_shared<bool>(false);
        auto last = std::make_shared<std::optional<bool>>();
        zub::reactive::Effect::create_in_phase(
            [stack, layout, holds, last, collapsed = m_collapse, accepts = m_lock_accepts] {
                T route = stack->selection.get();
                bool lock = false;
                if (collapsed() && layout.get() == 0) {
                    std::string key = Traits::key(route);
                    if (!key.empty())
                        lock = accepts ? accepts(route) : true;
                }
                if (*last == lock)
                    return;
                zub::reactive::untrack([&] {
                    if (lock != *holds) {
                        *holds = lock;
                        busy_counter_adjust(stack->context, lock);
                    }
                });
                *last = lock;
            },
            0);
    }
    // The outline of the sidebar's entries: the section headers are its parent rows, open unless
    // the collapsed store names their section; picking a row navigates to its route.
    void build_outline(
        NodeId sidebar, zub::reactive::Signal<std::vector<Entry>> entries, zub::reactive::Signal<T> selection)
    {
        using Tree = TreePiece<Entry, std::string>;
        Outline outline = std::move(*m_outline);
        Binding<SectionIds> collapsed = outline.collapsed;
        auto open_headers = [entries, collapsed] {
            SectionIds closed = collapsed.get();
            SectionIds open;
            for (const Entry& entry : entries.get())
                if (entry.is_header() && !closed.count(sidebar_section_of(entry.key)))
                    open.insert(entry.key);
            return open;
        };
        auto toggled = [collapsed, on_section = outline.on_section](const std::string& key, bool expanded) {
            if (key.size() < SIDEBAR_HEADER_PREFIX.size() || key.rfind(SIDEBAR_HEADER_PREFIX, 0) != 0)
                return;
            std::string section = sidebar_section_of(key);
            SectionIds closed = zub::reactive::untrack([&] { return collapsed.get(); });
            if (expanded)
                closed.erase(section);
            else
                closed.insert(section);
            collapsed.set(std::move(closed));
            if (on_section)
                on_section(section, expanded);
        };
        auto picked = [entries, selection, routed = m_register](const std::vector<std::string>& keys) {
            for (const Entry& entry : entries.get_untracked()) {
                if (entry.is_header() || std::find(keys.begin(), keys.end(), entry.key) == keys.end())
                    continue;
                if (routed)
                    zub::core::notify_nav_change(Traits::key(*entry.route), entry.title);
                selection.set(*entry.route);
                return;
            }
        };
        auto title_of = [entries](const std::string& key) {
            for (const Entry& entry : entries.get_untracked())
                if (entry.key == key)
                    return entry.title;
            return std::string();
        };
        Tree tree([entries] { return entries.get(); }, [](const Entry& entry) { return entry.key; },
            [](const Entry& entry) { return entry.parent; },
            [](typename Tree::RowSignals row) -> BoxedPiece {
                return boxed(Label(TextSource::dynamic([row = row.first] { return row.get().title; })));
            });
        BoxedPiece piece = boxed(Decorated(
            boxed(std::move(tree)
                      .row_height(RowHeight::uniform(32.0))
                      .sections()
                      .expanded(Binding<SectionIds> { open_headers, [](SectionIds) {} })
                      .on_expand(toggled)
                      .selected([selection] {
                          return std::vector<std::string> { sidebar_item_key(Traits::key(selection.get())) };
                      })
                      .on_select(picked)
                      .row_text(title_of)
                      .row_element_id([](const std::string& key) {
                          return sidebar_element_id(key);
                      }))).sidebar_list_style(true, 0));
        build_piece(std::move(piece), sidebar);
    }
    // The list of the sidebar's entries, 36 high, headers as lines of their own: activating a row
    // navigates to its route, activating a header changes nothing (the highlight goes back to the
    // selected row); a row moved natively is checked as the reorder or regroup rules say, and only
    // an accepted move reaches the application.
    void build_list(NodeId sidebar, zub::reactive::Signal<std::vector<Entry>> entries,
        zub::reactive::Signal<T> selection, std::shared_ptr<std::vector<SidebarItem<T>>> table)
    {
        using Rows = List<Entry, std::string>;
        zub::reactive::Signal<uint64_t> picks = zub::reactive::Signal<uint64_t>::create(0);
        auto picked = [entries, selection, picks, routed = m_register](const std::string& key) {
            picks.set(picks.get_untracked() + 1);
            for (const Entry& entry : entries.get_untracked()) {
                if (entry.key != key)
                    continue;
                if (entry.is_header())
                    return;
                if (routed)
                    zub::core::notify_nav_change(Traits::key(*entry.route), entry.title);
                selection.set(*entry.route);
                return;
            }
        };
        auto selected = [entries, selection, picks] {
            (void)picks.get();
            std::string key = Traits::key(selection.get());
            std::vector<Entry> rows = entries.get();
            for (size_t i = 0; i < rows.size(); ++i)
                if (!rows[i].is_header() && Traits::key(*rows[i].route) == key)
                    return std::vector<uint64_t> { uint64_t(i) };
            return std::vector<uint64_t> {};
        };
        // Shared handles (null when not given) rather than optionals, which the lambdas copy.
        std::shared_ptr<const ReorderCallbacks<T>> reorder;
        if (m_reorder)
            reorder = std::make_shared<const ReorderCallbacks<T>>(std::move(*m_reorder));
        std::shared_ptr<const RegroupCallbacks<T>> regroup;
        if (m_regroup)
            regroup = std::make_shared<const RegroupCallbacks<T>>(std::move(*m_regroup));
        // Tries the move from row `from` to row `to`, applying it through the application's
        // callbacks when `apply` is set; the refusal's text, or none.
        auto attempt = [table, reorder, regroup](
                           uint64_t from, uint64_t to, bool apply) -> std::optional<std::string> {
            if (regroup) {
                SectionLayout<T> layout = SectionLayout<T>::from_items(*table);
                RegroupResult<T> outcome = sidebar_regroup(layout, *regroup, size_t(from), size_t(to));
                if (!outcome)
                    return outcome.error();
                if (apply && outcome.value() && regroup->on_regroup)
                    (*regroup->on_regroup)(*outcome.value());
                return std::nullopt;
            }
            std::vector<T> items;
            std::vector<std::optional<std::string>> titles;
            for (const SidebarItem<T>& item : *table) {
                items.push_back(item.route);
                titles.push_back(item.section_title);
            }
            ReorderCallbacks<T> callbacks = *reorder;
            if (!apply)
                callbacks.on_move = nullptr;
            zub::Result<size_t, std::string> outcome
                = sidebar_reorder(items, titles, callbacks, size_t(from), size_t(to));
            if (!outcome)
                return outcome.error();
            return std::nullopt;
        };
        MoveOptions moves;
        moves.guard = [attempt](uint64_t from, uint64_t to) {
            return attempt(from, to, false) ? MoveDecision::deny() : MoveDecision::allow();
        };
        Rows rows([entries] { return entries.get(); }, [](const Entry& entry) { return entry.key; },
            [](typename Rows::RowSignals row) -> BoxedPiece {
                return boxed(Label(TextSource::dynamic([row = row.first] { return row.get().title; })));
            });
        BoxedPiece piece = boxed(
            Decorated(boxed(std::move(rows)
                                .row_height(RowHeight::uniform(36.0))
                                .on_activate(picked)
                                .on_select(picked)
                                .selected_rows(selected)
                                .on_move(
                                    [attempt](uint64_t from, uint64_t to) {
                                        if (std::optional<std::string> refused = attempt(from, to, true))
                                            sidebar_navigation_detail::report_move_refused(*refused);
                                    },
                                    std::move(moves))))
                .sidebar_list_style(true, 0));
        build_piece(std::move(piece), sidebar);
    }
    // Whether the trailing column is shown for the selection: the predicate over the selected
    // route, or over the first row's while nothing is selected; shown without rows.
    bool trailing_wanted(const T& selected, const std::vector<T>& items) const
    {
        if (!m_trailing_for)
            return true;
        if (!Traits::key(selected).empty())
            return m_trailing_for(selected);
        return items.empty() || m_trailing_for(items.front());
    }
    // The trailing column follows the selection: shown or hidden as the predicate says, its
    // content built afresh for each selected route while it is shown.
    void trailing_effect(
        const sidebar_navigation_detail::Frame& frame, const std::shared_ptr<NavStack<T>>& stack)
    {
        struct Shown {
            zub::reactive::ScopeKey scope;
            NodeId node;
        };
        auto content = std::make_shared<std::optional<Shown>>();
        auto last = std::make_shared<std::optional<std::string>>();
        zub::reactive::ScopeKey owner = zub::reactive::current_scope();
        zub::reactive::Effect::create_in_phase(
            [this_trailing = m_trailing,
                wanted = [for_ = m_trailing_for](const T& route) { return !for_ || for_(route); },
                selection = stack->selection, stack, content, last, owner, columns = frame.columns,
                nav = frame.nav, page = frame.trailing_page] {
                T selected = selection.get();
                zub::reactive::untrack([&] {
                    std::string key = Traits::key(selected);
                    bool shown = true;
                    if (!key.empty())
                        shown = wanted(selected);
                    else if (!stack->items.empty())
                        shown = wanted(stack->items.front());
                    if (shown != columns->trailing_shown) {
                        columns->trailing_shown = shown;
                        sidebar_navigation_detail::show_trailing(nav, shown);
                    }
                    std::optional<std::string> now = shown ? std::optional<std::string>(key) : std::nullopt;
                    if (*last == now && (content->has_value() || !shown))
                        return;
                    *last = now;
                    if (*content) {
                        if (zub::reactive::Scope::is_alive((*content)->scope))
                            zub::reactive::Scope::dispose((*content)->scope);
                        zub::core::with_tree_remove_and_relayout((*content)->node);
                        content->reset();
                    }
                    if (!shown)
                        return;
                    zub::reactive::ScopeKey scope
                        = zub::reactive::with_scope(owner, [] { return zub::reactive::Scope::new_child(); });
                    NodeId node = zub::reactive::with_scope(scope, [&] {
                        return with_nav_context(
                            stack->context, [&] { return build_piece(this_trailing(selected), page); });
                    });
                    *content = Shown { scope, node };
                    zub::core::with_tree_request_layout();
                });
            },
            0);
    }
    // The gate is in force only where the backend shows a content list; the node starts with the
    // filter's verdict for the selected item.
    void take_gate(NavStack<T>& stack, const ColumnSupport& support)
    {
        stack.gate_enabled = m_gate && support.content_list == zub::core::Support::Emulated;
        if (!stack.gate_enabled)
            return;
        stack.gate = std::move(m_gate);
        stack.gate_in_stack = m_gate_in_stack;
        stack.gate_filter = std::move(m_gate_filter);
        stack.title_override = std::move(m_title_override);
        T selected = stack.selection.get_untracked();
        stack.gate_verdict
            = !stack.gate_filter || Traits::key(selected).empty() || stack.gate_filter(selected);
    }
    static std::string key_now(const zub::reactive::Signal<T>& selection)
    {
        return Traits::key(selection.get_untracked());
    }
    static std::optional<size_t> index_of(const std::vector<T>& items, std::string_view key)
    {
        if (key.empty())
            return std::nullopt;
        for (size_t i = 0; i < items.size(); ++i)
            if (Traits::key(items[i]) == key)
                return i;
        return std::nullopt;
    }
    static void take_items(NavStack<T>& stack, const std::vector<SidebarItem<T>>& table)
    {
        stack.items.clear();
        stack.labels.clear();
        for (const SidebarItem<T>& item : table) {
            stack.items.push_back(item.route);
            stack.labels.push_back(item.title);
        }
    }
    // A stored selection replaces the application's unless a deep link is pending; a stored text
    // that names no row is ignored, the empty text clears the selection.
    void restore(const std::string& key, const std::vector<SidebarItem<T>>& table)
    {
        std::optional<std::string> stored = sidebar_navigation_detail::stored_selection(key);
        if (!stored)
            return;
        if (stored->empty()) {
            if (std::optional<T> none = Traits::none())
                m_selection.set(*none);
            return;
        }
        for (const SidebarItem<T>& item : table)
            if (Traits::key(item.route) == *stored) {
                m_selection.set(item.route);
                return;
            }
    }
    // Brings the stack and the menu in line with the rows; answers whether anything changed.
    static bool rows_changed(NavStack<T>& stack, sidebar_navigation_detail::RowNodes* rows,
        const std::vector<SidebarItem<T>>& before, const std::vector<SidebarItem<T>>& now)
    {
        bool same_items = before.size() == now.size();
        std::vector<uint32_t> changed;
        for (size_t i = 0; i < now.size() && same_items; ++i) {
            if (!(before[i].route == now[i].route) || before[i].section_title != now[i].section_title) {
                same_items = false;
                break;
            }
            if (sidebar_row_changed(now[i], before[i]))
                changed.push_back(uint32_t(i));
        }
        if (same_items && changed.empty())
            return false;
        take_items(stack, now);
        std::vector<std::string> paths;
        paths.reserve(stack.items.size());
        for (const T& item : stack.items)
            paths.push_back(Traits::key(item));
        // The pages of rows that went go with them, and a selection without a row goes.
        nav_stack_detail::drop_pages_without_row(stack, paths);
        std::string shown = key_now(stack.selection);
        if (!shown.empty() && !index_of(stack.items, shown))
            if (std::optional<T> none = Traits::none()) {
                stack.selection.set(*none);
                shown.clear();
            }
        // Nothing selected: the first row, unless the rows stand alone in a stack of their own.
        if (stack.presentation != 1 && !stack.items.empty() && key_now(stack.selection).empty()) {
            stack.selection.set(stack.items.front());
            shown = key_now(stack.selection);
        }
        std::optional<size_t> row = index_of(stack.items, shown);
        if (rows) {
            std::vector<zub::spec::NavMenuItem> items = sidebar_navigation_detail::menu_items(now);
            sidebar_navigation_detail::sync_row_nodes(*rows, items);
            sidebar_navigation_detail::send_rows(rows->menu, std::move(items),
                same_items ? std::move(changed) : std::vector<uint32_t> {},
                row ? std::optional<uint32_t>(uint32_t(*row)) : std::nullopt);
        }
        if (stack.presentation >= 2) {
            // The forms that keep a page per item: a page for every new row, all in row order.
            for (const std::string& path : paths)
                if (!path.empty() && !has_page(stack, path))
                    stack.push(path);
            nav_stack_detail::order_pages_by_rows(stack, paths);
        }
        stack.push(shown);
        return true;
    }
    static bool has_page(const NavStackCore& stack, std::string_view path)
    {
        for (const NavPageEntry& page : stack.pages)
            if (page.path == path)
                return true;
        return false;
    }
    static NavRoute route_hooks(const std::shared_ptr<NavStack<T>>& stack, BackRule rule)
    {
        std::weak_ptr<NavStack<T>> weak = stack;
        zub::reactive::Signal<T> selection = stack->selection;
        auto find = [weak](std::string_view segment) -> std::optional<T> {
            std::shared_ptr<NavStack<T>> alive = weak.lock();
            if (!alive)
                return std::nullopt;
            for (const T& item : alive->items)
                if (Traits::key(item) == segment)
                    return item;
            return std::nullopt;
        };
        NavRoute hooks;
        hooks.show = [selection, find](std::string_view segment) {
            if (segment.empty()) {
                std::optional<T> none = Traits::none();
                if (!none)
                    return false;
                selection.set(*none);
                return true;
            }
            std::optional<T> item = find(segment);
            if (!item)
                return false;
            selection.set(*item);
            return true;
        };
        hooks.push = [selection, find](std::string_view segment) {
            std::optional<T> item = find(segment);
            if (!item)
                return false;
            selection.set(*item);
            return true;
        };
        hooks.back = [selection, weak, rule = std::move(rule)] {
            if (key_now(selection).empty())
                return false;
            std::shared_ptr<NavStack<T>> alive = weak.lock();
            if (alive && back_lowers_detail(rule, *alive, selection.get_untracked())) {
                rule.detail->set(false);
                return true;
            }
            std::optional<T> none = Traits::none();
            if (!none)
                return false;
            selection.set(*none);
            return true;
        };
        hooks.current = [selection] { return key_now(selection); };
        hooks.path = [selection] {
            std::string key = key_now(selection);
            return key.empty() ? std::vector<std::string> {} : std::vector<std::string> { key };
        };
        return hooks;
    }

    zub::reactive::Signal<T> m_selection;
    std::vector<SidebarSource<T>> m_sources;
    TextSource m_title { std::string() };
    std::optional<std::string> m_state_key;
    std::optional<ColumnMode> m_column_mode;
    AdaptivePolicy m_policy { AdaptivePolicy::CompactStacks };
    typename SidebarModel<T>::Fallback m_fallback;
    bool m_register { true };
    bool m_built { false };
    std::function<bool()> m_collapse;
    bool m_lock_native_pop { false };
    std::function<bool(const T&)> m_lock_accepts;
    std::optional<Binding<bool>> m_gate;
    std::function<bool(const T&)> m_gate_filter;
    bool m_gate_in_stack { false };
    std::optional<TextSource> m_title_override;
    struct Outline {
        Binding<SectionIds> collapsed;
        std::function<void(const std::string&, bool)> on_section;
    };
    std::optional<Outline> m_outline;
    std::optional<ReorderCallbacks<T>> m_reorder;
    std::optional<RegroupCallbacks<T>> m_regroup;
    std::function<BoxedPiece(const T&)> m_trailing;
    std::function<bool(const T&)> m_trailing_for;
    double m_trailing_width { 300.0 };
    std::optional<zub::reactive::Signal<bool>> m_detail_flag;
    std::function<BoxedPiece()> m_gate_page;
    std::function<void(const zub::core::NativeEvent&)> m_on_event;
    std::optional<zub::spec::NavHeader> m_header;
    std::function<std::vector<SidebarProgress<T>>()> m_row_progress;
    std::optional<NavSearch> m_search;
};

}
