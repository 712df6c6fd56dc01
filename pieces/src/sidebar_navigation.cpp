#include <algorithm>
#include <cmath>

#include <zub/core/environment/ambient.hpp>
#include <zub/core/environment/native_support.hpp>
#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/menus/toolbar.hpp>
#include <zub/core/navigation/deep_link.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/node_handler.hpp>
#include <zub/pieces/nav_page.hpp>
#include <zub/pieces/sidebar_navigation.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::pieces::sidebar_navigation_detail {

namespace {

    // The menu node: as large as its widget; the row nodes share its height in row order.
    class MenuLayout final : public zub::core::Layout {
    public:
        zub::core::Size measure(zub::core::LayoutHost& host, const std::vector<NodeId>&,
            const zub::core::SizeProposal& proposal) override
        {
            return host.measure_own_native(proposal);
        }
        void place(zub::core::LayoutHost& host, const std::vector<NodeId>& children,
            const zub::core::Rect& bounds) override
        {
            if (children.empty())
                return;
            double share = bounds.height / double(children.size());
            for (size_t i = 0; i < children.size(); ++i)
                host.place_child(children[i], { 0, share * double(i), bounds.width, share });
        }
    };

    NodeId append_row_node(const RowNodes& rows, size_t index)
    {
        NodeId node = zub::core::append_new_layout_node(
            rows.menu, std::make_shared<zub::core::PlainContainerLayout>());
        zub::reactive::with_scope(rows.owner, [&] {
            zub::core::on_node_event(node, [pick = rows.pick, index](const zub::core::NativeEvent& event) {
                if (event.kind == zub::core::EventKind::Tap)
                    pick(int64_t(index));
            });
        });
        return node;
    }

}

void sync_row_nodes(RowNodes& rows, const std::vector<zub::spec::NavMenuItem>& items)
{
    while (rows.nodes.size() > items.size()) {
        zub::core::with_tree_remove_and_relayout(rows.nodes.back());
        rows.nodes.pop_back();
        rows.ids.pop_back();
    }
    for (size_t i = 0; i < items.size(); ++i) {
        std::string id = sidebar_element_id(items[i].key.value_or(std::string()));
        if (i == rows.nodes.size()) {
            rows.nodes.push_back(append_row_node(rows, i));
            rows.ids.emplace_back();
        } else if (rows.ids[i] == id) {
            continue;
        }
        zub::core::with_tree_call(&zub::core::NativeTree::set_element_id, rows.nodes[i], id);
        rows.ids[i] = std::move(id);
    }
    zub::core::with_tree_request_layout();
}

Frame build_frame(NodeId parent, const std::string& title, std::optional<ColumnMode> column_mode,
    AdaptivePolicy policy, std::optional<std::vector<zub::spec::NavMenuItem>> rows,
    std::optional<uint32_t> selected, NavStackCore& stack, std::optional<bool> trailing_shown,
    double trailing_width, std::optional<zub::spec::NavHeader> header)
{
    NodeId window = zub::core::base_window_root();
    ColumnSupport support = ColumnSupport::of_backend();
    ColumnDecision decision
        = decide_column_mode(column_mode, policy, support, zub::core::peek_size_classes(window));
    auto columns = std::make_shared<NavColumns>();
    columns->mode = decision.mode;

    bool trailing = trailing_column_enabled(support, trailing_shown.has_value(), decision);
    columns->trailing_width = trailing_width;
    columns->trailing_shown = trailing && *trailing_shown;
    zub::spec::NavProps record { std::nullopt, false, 0 };
    record.display_mode = uint8_t(decision.mode);
    record.header = std::move(header);
    if (trailing) {
        record.middle_width = trailing_width;
        record.show_middle = *trailing_shown;
    }
    zub::core::PropsValue props = zub::core::PropsValue::make(std::move(record));
    zub::core::NewNode node;
    node.kind = "zub.nav";
    node.props = &props;
    node.layout = std::make_shared<NavColumnLayout>(columns);
    node.create_native = true;
    node.layout_boundary = true;
    NodeId nav = zub::core::append_new_node(parent, std::move(node));
    // The sidebar's own pages make their navigation nodes of their own in the sidebar form.
    stack.context = NavContext { nav, columns->sizes, std::make_shared<BackDispatchers>(),
        std::make_shared<bool>(decision.mode == ColumnMode::Split), std::make_shared<uint64_t>(0) };
    // A native step back (the user leaving a collapsed view's page for the sidebar) runs the
    // back action of the top page, whichever container pushed it; the Escape key (a step back the
    // native view has not taken yet) may close the detail first. A route link is navigated to.
    zub::core::on_node_event(nav,
        [dispatchers = stack.context.back_dispatchers, escape = stack.escape_detail](
            const zub::core::NativeEvent& event) {
            if (event.kind == zub::core::EventKind::HostRoute) {
                if (const auto* route = event.as<zub::core::payload::Text>())
                    zub::core::navigate(route->text);
                return;
            }
            if (event.kind != zub::core::EventKind::SystemBack)
                return;
            const auto* flag = event.as<zub::core::payload::Byte>();
            bool popped = flag && flag->value != 0;
            if (!popped && *escape && (*escape)())
                return;
            if (dispatchers->empty())
                return;
            BackDispatcher last = dispatchers->back();
            (*last)(popped);
        });
    stack.presentation = presentation_of(decision.mode);
    stack.owner = zub::reactive::current_scope();
    stack.window = window;

    NodeId sidebar = NavPage::build_node(nav, zub::spec::NavPageProps { title, 0 }, columns->sizes);
    columns->sidebar_page = sidebar;
    NodeId trailing_page = NodeId::null();
    if (trailing) {
        trailing_page = NavPage::build_node(nav, zub::spec::NavPageProps { title, 1 }, columns->sizes);
        columns->trailing_page = trailing_page;
    }
    if (!rows)
        return Frame { nav, sidebar, NodeId::null(), decision, columns, support, window, trailing_page };
    zub::core::PropsValue menu_props
        = zub::core::PropsValue::make(zub::spec::NavMenuProps { std::move(*rows), selected });
    zub::core::NewNode menu_node;
    menu_node.kind = "zub.nav_menu";
    menu_node.props = &menu_props;
    menu_node.layout = std::make_shared<MenuLayout>();
    menu_node.create_native = true;
    NodeId menu = with_nav_context(
        stack.context, [&] { return zub::core::append_new_node(sidebar, std::move(menu_node)); });
    return Frame { nav, sidebar, menu, decision, columns, support, window, trailing_page };
}

void show_mode(NodeId nav, ColumnMode mode)
{
    zub::spec::NavHostChange change { zub::spec::NavHostChange::Tag::DisplayMode };
    change.mode = uint8_t(mode);
    zub::core::with_tree_update_node(nav, std::move(change));
    zub::core::with_tree_request_layout();
}

void send_rows(NodeId menu, std::vector<zub::spec::NavMenuItem> rows, std::vector<uint32_t> changed,
    std::optional<uint32_t> selected)
{
    zub::spec::NavMenuChange change;
    change.tag = zub::spec::NavMenuChange::Tag::Items;
    change.items = std::move(rows);
    if (!changed.empty())
        change.changed = std::move(changed);
    change.selected = selected;
    zub::core::with_tree_update_node(menu, std::move(change));
}

void on_pick(NodeId menu, std::function<void(int64_t)> pick)
{
    zub::core::on_node_event(menu, [pick = std::move(pick)](const zub::core::NativeEvent& event) {
        if (event.kind != zub::core::EventKind::Selected)
            return;
        if (const auto* index = event.as<zub::core::payload::Signed>())
            pick(index->value);
    });
}

std::optional<std::string> stored_selection(const std::string& key)
{
    if (zub::core::has_pending_deep_link())
        return std::nullopt;
    return zub::core::load_nav_state(key);
}

void report_refused(std::string_view path)
{
    zub::log::warn("zub_pieces::nav", "no sidebar row leads to {}: the shown page stays", path);
}

void report_move_refused(std::string_view reason)
{
    zub::log::warn("zub_pieces::nav", "the sidebar row stays: {}", reason);
}

bool rows_move_in_lists()
{
    return zub::core::with_tree([](zub::core::NativeTree& tree) {
        return tree.native_support(zub::core::Cap::NavReorder) == zub::core::Support::Emulated;
    });
}

std::vector<zub::spec::NavRowProgress> map_row_progress(
    const std::vector<std::string>& row_keys, const std::vector<KeyedProgress>& items)
{
    std::vector<zub::spec::NavRowProgress> out;
    for (const KeyedProgress& item : items) {
        auto row = std::find(row_keys.begin(), row_keys.end(), item.key);
        if (row == row_keys.end())
            continue;
        bool shown = item.shown && std::isfinite(item.value);
        double value = shown ? std::clamp(item.value, 0.0, 1.0) : item.value;
        out.push_back({ uint64_t(row - row_keys.begin()), shown, value });
    }
    return out;
}

bool same_progress(
    const std::vector<zub::spec::NavRowProgress>& a, const std::vector<zub::spec::NavRowProgress>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const zub::spec::NavRowProgress& x, const zub::spec::NavRowProgress& y) {
            return x.row == y.row && x.shown == y.shown && (!x.shown || x.value == y.value);
        });
}

void send_progress(NodeId menu, std::vector<zub::spec::NavRowProgress> rows)
{
    zub::spec::NavMenuChange change;
    change.tag = zub::spec::NavMenuChange::Tag::Progress;
    change.progress = std::move(rows);
    zub::core::with_tree_update_node(menu, std::move(change));
}

void on_fold(NodeId nav, std::function<void(ColumnMode)> change)
{
    zub::core::on_node_event(nav, [change = std::move(change)](const zub::core::NativeEvent& event) {
        if (event.kind != zub::core::EventKind::NavFold)
            return;
        if (const auto* mode = event.as<zub::core::payload::Byte>(); mode && mode->value <= 3)
            change(ColumnMode(mode->value));
    });
}

void show_trailing(NodeId nav, bool shown)
{
    zub::spec::NavHostChange change { zub::spec::NavHostChange::Tag::MiddlePane };
    change.flag = shown;
    zub::core::with_tree_update_node(nav, std::move(change));
    zub::core::with_tree_request_layout();
}

}
