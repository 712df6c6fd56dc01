#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include <zub/core/environment/launch_env.hpp>
#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/lists/list_callbacks.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/scope.hpp>

// List and outline nodes: the cell tables, cell layout, and what the tree forwards to the native
// list or outline.
namespace zub::core {

namespace {
    bool differs(std::optional<double> old, double now) { return !old || std::fabs(*old - now) > 0.25; }

    // Lists and outlines keep the same kind of tables: a state per node, and in each state a cell
    // per native cell handle.
    template <class States> auto* find_state(States& states, NodeId id)
    {
        auto it = states.find(id);
        return it == states.end() ? nullptr : &it->second;
    }

    template <class States> auto* find_cell(States& states, NodeId id, uint64_t handle)
    {
        using Cell = std::remove_reference_t<decltype(states.begin()->second.cells.begin()->second)>;
        auto* state = find_state(states, id);
        if (!state)
            return static_cast<Cell*>(nullptr);
        auto cell = state->cells.find(handle);
        return cell == state->cells.end() ? nullptr : &cell->second;
    }

    template <class States> std::optional<NodeId> owner_in(const States& states, NodeId cell)
    {
        for (const auto& [owner, state] : states)
            for (const auto& [handle, c] : state.cells)
                if (c.node == cell)
                    return owner;
        return std::nullopt;
    }

    // Takes the cell out of its list's placed rows; the row that fills its slot is told so.
    void unplace(ListState& state, ListCell& cell)
    {
        if (!cell.placed)
            return;
        size_t slot = *std::exchange(cell.placed, std::nullopt);
        if (slot + 1 < state.placed_rows.size()) {
            state.placed_rows[slot] = state.placed_rows.back();
            if (auto filler = state.cells.find(state.placed_rows[slot].handle); filler != state.cells.end())
                filler->second.placed = slot;
        }
        state.placed_rows.pop_back();
    }

    // Brings the cell's place among the placed rows in step with whether it is bound, a row and
    // pointed at one, and with its index.
    void update_placed(ListState& state, uint64_t handle, ListCell& cell)
    {
        if (!cell.bound || cell.kind != CellKind::Row || !cell.index) {
            unplace(state, cell);
        } else if (cell.placed) {
            state.placed_rows[*cell.placed].index = *cell.index;
        } else {
            cell.placed = state.placed_rows.size();
            state.placed_rows.push_back(PlacedRow { *cell.index, handle });
        }
    }

    template <class Cell> Cell cell_entry(NodeId cell, RowContent content)
    {
        Cell entry;
        entry.node = cell;
        entry.scope = content.scope;
        entry.content = std::move(content);
        return entry;
    }

    // The parentless node that holds a cell's content in the cell widget.
    Node cell_node(const NativeView& widget, LayoutRef layout)
    {
        Node cell;
        cell.kind_id = NodeKind::ListCell;
        cell.kind = node_kind_name(cell.kind_id);
        cell.native_view = widget;
        cell.layout = std::move(layout);
        cell.layout_boundary = 1;
        return cell;
    }

    // A cell laid out at a new width measures afresh.
    template <class Cell> bool note_layout_width(NativeTree& tree, Cell& cell, double width)
    {
        if (cell.laid_out_width && *cell.laid_out_width == width)
            return false;
        tree.invalidate_measurements(cell.node);
        cell.laid_out_width = width;
        return true;
    }

    // Cells are placed at the origin of their widget; the list or outline places the widget.
    void place_cell(NativeTree& tree, NodeId cell, double width, double height)
    {
        tree.place_node(cell, Rect { 0.0, 0.0, width, height }, true, 0.0, 0.0);
        Node* placed = tree.node_mut(cell);
        if (!placed)
            zub::panic("stale node id {}", cell.to_string());
        placed->needs_placement = 0;
    }

    void send_native_update(NativeTree& tree, NodeId id, PropsValue update)
    {
        const Node* n = tree.node(id);
        if (!n || !n->native_view)
            return;
        NativeView view = n->native_view;
        tree.toolkit().native_update(view, n->kind_key(), std::move(update), std::nullopt);
    }
}

const ListState* NativeTree::list_state(NodeId id) const { return find_state(m_list_states, id); }

const TreeState* NativeTree::tree_state(NodeId id) const { return find_state(m_tree_states, id); }

std::optional<NodeId> NativeTree::cell_owner(NodeId cell) const
{
    if (std::optional<NodeId> list = owner_in(m_list_states, cell))
        return list;
    return owner_in(m_tree_states, cell);
}

void NativeTree::release_cell_node(NodeId cell, reactive::ScopeKey scope)
{
    // The content's cleanups may reach the tree again, so the scope goes once the tree is free.
    if (scope != reactive::NULL_SCOPE)
        run_now_or_defer([scope] { reactive::Scope::dispose(scope); });
    remove_node(cell);
}

void NativeTree::send_list_update(NodeId id, ListUpdate update)
{
    send_native_update(*this, id, PropsValue::make(std::move(update)));
}

void NativeTree::send_tree_update(NodeId id, TreeUpdate update)
{
    send_native_update(*this, id, PropsValue::make(std::move(update)));
}

double NativeTree::fallback_cell_width(NodeId owner)
{
    if (const Node* n = node(owner); n && n->frame)
        return n->frame->width;
    return m_roots.empty() ? 0.0 : m_roots.front().width;
}

// ---- Lists ----

void NativeTree::mount_list(NodeId id, ListSpec spec)
{
    auto shared = std::make_shared<const ListSpec>(std::move(spec));
    std::shared_ptr<ListLayout> display;
    if (needs_list_layout(*shared)) {
        display = std::make_shared<ListLayout>(shared);
        register_list_layout(id, display);
    }
    // A replaced state leaves its cell nodes in the tree.
    m_list_states[id] = ListState { shared, {}, display, true };
    auto binding = std::make_shared<ListCallbacks>(build_list_callbacks(id, shared, display));
    if (const Node* n = node(id); n && n->native_view) {
        NativeView view = n->native_view;
        m_toolkit->install_list_binding(view, std::move(binding));
    }
}

std::optional<CellBinding> NativeTree::create_list_cell(
    NodeId id, const NativeView& widget, CellKind kind, uint64_t row_key)
{
    auto it = m_list_states.find(id);
    if (it == m_list_states.end() || !widget)
        return std::nullopt;
    uint64_t handle = cell_handle(widget.get());
    if (auto found = it->second.cells.find(handle); found != it->second.cells.end()) {
        ListCell& cell = found->second;
        if (cell.kind == kind) {
            cell.bound = true;
            cell.row_key = row_key;
            update_placed(it->second, handle, cell);
            if (!cell.hidden)
                restore_element_ids(cell.node);
            return CellBinding { cell.content, cell.node, cell.scope };
        }
        unplace(it->second, cell);
        ListCell old = std::move(cell);
        it->second.cells.erase(found);
        release_cell_node(old.node, old.scope);
        it = m_list_states.find(id);
    }
    const ListSpec& spec = *it->second.spec;
    const Node* list = node(id);
    bool native = list && list->native_view;
    double horizontal = native ? 12.0 : 0.0;
    double vertical = 0.0;
    double min_height = 0.0;
    if (kind == CellKind::Row) {
        vertical = native ? 8.0 : 0.0;
        min_height = native ? 44.0 : 0.0;
    } else if (kind != CellKind::SectionHeader) {
        horizontal = 0.0;
    }
    ListCellInsets insets { Insets { vertical, spec.leading_inset + horizontal, vertical,
                                horizontal + spec.trailing_inset },
        min_height };
    reactive::ScopeKey scope = reactive::Scope::new_child();
    NodeId created = insert_node(cell_node(widget, std::make_shared<ListCellLayout>(insets)));
    return CellBinding { std::nullopt, created, scope };
}

void NativeTree::list_register_cell(
    NodeId id, uint64_t handle, NodeId cell, RowContent content, CellKind kind, uint64_t row_key)
{
    ListState* state = find_state(m_list_states, id);
    if (!state)
        return;
    ListCell entry = cell_entry<ListCell>(cell, std::move(content));
    entry.row_key = row_key;
    entry.kind = kind;
    if (auto found = state->cells.find(handle); found != state->cells.end()) {
        unplace(*state, found->second);
        found->second = std::move(entry);
    } else {
        state->cells.emplace(handle, std::move(entry));
    }
}

void NativeTree::list_layout_cell(NodeId id, uint64_t handle, double width)
{
    if (auto* cell = find_cell(m_list_states, id, handle))
        cell->offered_width = width;
    lay_out_list_cell(id, handle, width);
}

void NativeTree::list_set_cell_index(NodeId id, uint64_t handle, uint64_t index)
{
    ListState* state = find_state(m_list_states, id);
    if (!state)
        return;
    if (auto cell = state->cells.find(handle); cell != state->cells.end()) {
        cell->second.index = index;
        update_placed(*state, handle, cell->second);
    }
}

void NativeTree::list_relayout_cell(NodeId id, uint64_t handle)
{
    auto* cell = find_cell(m_list_states, id, handle);
    if (!cell)
        return;
    double width = cell->offered_width ? *cell->offered_width : fallback_cell_width(id);
    lay_out_list_cell(id, handle, width);
}

void NativeTree::lay_out_list_cell(NodeId id, uint64_t handle, double width)
{
    auto it = m_list_states.find(id);
    if (it == m_list_states.end())
        return;
    auto found = it->second.cells.find(handle);
    if (found == it->second.cells.end() || !found->second.bound)
        return;
    std::shared_ptr<const ListSpec> spec = it->second.spec;
    ListCell& cell = found->second;

    std::optional<double> fixed;
    std::optional<double> floor;
    switch (cell.kind) {
    case CellKind::Row:
        if (spec->row_height_mode == 0)
            fixed = spec->row_height;
        break;
    case CellKind::TopSpacer:
        fixed = spec->top_spacer_height;
        break;
    case CellKind::BottomSpacer:
        fixed = spec->bottom_spacer_height;
        break;
    case CellKind::EmptyState: {
        const Node* list = node(id);
        double value = (list && list->frame ? list->frame->height : 0.0) - spec->top_spacer_height
            - spec->bottom_spacer_height;
        bool usable = true;
        auto subtract = [&](CellKind other) {
            for (const auto& [h, c] : it->second.cells)
                if (c.kind == other && c.bound && c.height) {
                    value -= *c.height;
                    return;
                }
            usable = false;
        };
        if (spec->build_list_header)
            subtract(CellKind::Header);
        if (spec->build_list_footer)
            subtract(CellKind::Footer);
        if (usable)
            floor = std::max(value, 0.0);
        break;
    }
    default:
        break;
    }

    NodeId cell_node = cell.node;
    note_layout_width(*this, cell, width);
    double height;
    if (fixed) {
        height = *fixed;
    } else {
        height = measure_node(cell_node, SizeProposal { width, std::nullopt }).height;
        if (floor && !std::isnan(*floor))
            height = std::max(height, *floor);
    }

    // Measuring may have run layouts; look the cell up again.
    ListCell* measured = find_cell(m_list_states, id, handle);
    if (!measured)
        return;
    std::optional<double> before = measured->height;
    measured->height = height;
    CellKind kind = measured->kind;
    bool changed = differs(before, height);
    if (before && changed)
        send_list_update(id, ListUpdate { ListUpdate::Tag::CellHeight, {}, handle, height });

    place_cell(*this, cell_node, width, height);

    if ((kind == CellKind::Header || kind == CellKind::Footer) && changed) {
        it = m_list_states.find(id);
        if (it == m_list_states.end())
            return;
        for (auto& [h, c] : it->second.cells)
            if (c.kind == CellKind::EmptyState && c.bound) {
                uint64_t empty_handle = h;
                double at = c.laid_out_width.value_or(width);
                lay_out_list_cell(id, empty_handle, at);
                break;
            }
    }
}

double NativeTree::list_cell_height(NodeId id, uint64_t handle)
{
    const ListCell* cell = find_cell(m_list_states, id, handle);
    return cell && cell->bound ? cell->height.value_or(0.0) : 0.0;
}

std::vector<uint64_t> NativeTree::list_bound_cells(NodeId id)
{
    std::vector<uint64_t> out;
    if (const ListState* state = list_state(id))
        for (const auto& [handle, cell] : state->cells)
            if (cell.bound)
                out.push_back(handle);
    return out;
}

std::vector<BoundRow> NativeTree::list_bound_rows(NodeId id)
{
    std::vector<BoundRow> out;
    if (const ListState* state = list_state(id)) {
        out.reserve(state->cells.size());
        for (const auto& [handle, cell] : state->cells)
            if (cell.bound)
                out.push_back(BoundRow { cell.content, handle, cell.row_key, cell.kind, cell.index });
    }
    return out;
}

void NativeTree::list_unbind_cell(NodeId id, uint64_t handle)
{
    ListState* state = find_state(m_list_states, id);
    ListCell* cell = find_cell(m_list_states, id, handle);
    if (!cell)
        return;
    cell->bound = false;
    unplace(*state, *cell);
    cell->height.reset();
    stash_element_ids(cell->node);
}

void NativeTree::list_release_cell(NodeId id, uint64_t handle)
{
    auto it = m_list_states.find(id);
    if (it == m_list_states.end())
        return;
    auto cell = it->second.cells.find(handle);
    if (cell == it->second.cells.end())
        return;
    unplace(it->second, cell->second);
    ListCell old = std::move(cell->second);
    it->second.cells.erase(cell);
    release_cell_node(old.node, old.scope);
}

void NativeTree::list_hide_cell(NodeId id, uint64_t handle)
{
    ListCell* cell = find_cell(m_list_states, id, handle);
    if (!cell)
        return;
    cell->hidden = true;
    stash_element_ids(cell->node);
}

void NativeTree::refresh_empty_state(NodeId id)
{
    auto it = m_list_states.find(id);
    if (it == m_list_states.end())
        return;
    ListState& state = it->second;
    if (!state.spec->build_empty_view) {
        state.empty = false;
        return;
    }
    uint64_t n = state.spec->row_count ? state.spec->row_count() : 0;
    it = m_list_states.find(id);
    if (it == m_list_states.end())
        return;
    bool was = it->second.empty;
    it->second.empty = n == 0;
    if (n == 0 && !was && it->second.display_model) {
        std::shared_ptr<ListLayout> display = it->second.display_model;
        if (auto position = display->decoration_position(DecorationSlot::EmptyView))
            scroll_list_step(id,
                ListScrollRequest {
                    ListScrollRequest::Target::Position, *position, false, ScrollAnchor::Nearest });
    }
}

void NativeTree::scroll_list_step(NodeId id, ListScrollRequest request)
{
    const Node* n = node(id);
    if (!n || !n->native_view)
        return;
    NativeView view = n->native_view;
    if (m_toolkit->scroll_list(view, request))
        return;
    if (request.target == ListScrollRequest::Target::Position)
        send_list_update(id, ListUpdate { ListUpdate::Tag::ScrollToIndex, {}, 0, 0.0, request.position });
    else
        send_list_update(id, ListUpdate { ListUpdate::Tag::ScrollToEnd });
}

void NativeTree::list_reload(NodeId id)
{
    auto it = m_list_states.find(id);
    if (it == m_list_states.end())
        return;
    if (it->second.display_model)
        it->second.display_model->mark_dirty();
    send_list_update(id, ListUpdate { ListUpdate::Tag::Reload });
    refresh_empty_state(id);
}

void NativeTree::list_apply_changes(NodeId id, std::vector<ListOp> changes)
{
    auto it = m_list_states.find(id);
    if (it == m_list_states.end())
        return;
    if (it->second.display_model)
        it->second.display_model->mark_dirty();
    send_list_update(id, ListUpdate { ListUpdate::Tag::Changes, std::move(changes) });
    refresh_empty_state(id);
}

void NativeTree::list_apply_data_changes(NodeId id, std::vector<ListOp> changes)
{
    auto it = m_list_states.find(id);
    if (it == m_list_states.end())
        return;
    std::shared_ptr<ListLayout> display = it->second.display_model;
    if (!display) {
        list_apply_changes(id, std::move(changes));
        return;
    }
    const ListSpec& spec = *it->second.spec;
    if (spec.has_sections() || spec.build_empty_view) {
        list_reload(id);
        return;
    }
    uint64_t shift = display->first_row_position();
    for (ListOp& op : changes) {
        op.a += shift;
        if (op.tag == uint64_t(ListOpTag::Move))
            op.b += shift;
    }
    list_apply_changes(id, std::move(changes));
}

void NativeTree::list_scroll_to(NodeId id, bool to_row, uint64_t row, ScrollAnchor anchor, bool animated)
{
    const ListState* state = list_state(id);
    if (!state)
        return;
    std::shared_ptr<const ListSpec> spec = state->spec;
    std::shared_ptr<ListLayout> display = state->display_model;
    uint64_t n = spec->row_count ? spec->row_count() : 0;
    if (n == 0)
        return;
    ListScrollRequest request;
    request.anchor = anchor;
    request.animated = animated && !reduce_motion();
    if (to_row) {
        request.target = ListScrollRequest::Target::Position;
        request.position = std::min(row, n - 1);
        if (display)
            if (auto position = display->row_position(request.position))
                request.position = *position;
    }
    scroll_list_step(id, request);
}

void NativeTree::list_select(NodeId id, std::vector<uint64_t> rows)
{
    const ListState* state = list_state(id);
    if (!state)
        return;
    std::vector<uint64_t> positions;
    if (std::shared_ptr<ListLayout> display = state->display_model) {
        for (uint64_t row : rows)
            if (auto position = display->row_position(row))
                positions.push_back(*position);
    } else {
        positions = std::move(rows);
    }
    send_list_update(id, ListUpdate { ListUpdate::Tag::Select, {}, 0, 0.0, 0, std::move(positions) });
}

void NativeTree::list_set_mode(NodeId id, uint8_t mode)
{
    if (!list_state(id))
        return;
    ListUpdate update { ListUpdate::Tag::SetMode };
    update.mode = mode;
    send_list_update(id, std::move(update));
}

std::shared_ptr<const ListSpec> NativeTree::list_info(NodeId id)
{
    const ListState* state = list_state(id);
    return state ? state->spec : nullptr;
}

bool NativeTree::list_cells_need_relayout(NodeId id, const std::optional<Rect>& old, const Rect& now) const
{
    const ListState* state = list_state(id);
    if (!state)
        return false;
    bool has_empty_state = bool(state->spec->build_empty_view);
    if (!old)
        return has_empty_state;
    bool width_changed = std::fabs(old->width - now.width) > 0.25;
    if (std::fabs(old->height - now.height) <= 0.25)
        return width_changed;
    return width_changed || has_empty_state;
}

// ---- Outlines ----

void NativeTree::mount_tree(NodeId id, TreeSource spec)
{
    auto shared = std::make_shared<const TreeSource>(std::move(spec));
    m_tree_states[id] = TreeState { shared, {} };
    auto binding = std::make_shared<TreeCallbacks>(build_tree_callbacks(id, shared));
    if (const Node* n = node(id); n && n->native_view) {
        NativeView view = n->native_view;
        m_toolkit->install_tree_binding(view, std::move(binding));
    }
}

std::optional<CellBinding> NativeTree::create_tree_cell(NodeId id, const NativeView& widget)
{
    auto it = m_tree_states.find(id);
    if (it == m_tree_states.end() || !widget)
        return std::nullopt;
    uint64_t handle = cell_handle(widget.get());
    if (auto found = it->second.cells.find(handle); found != it->second.cells.end()) {
        restore_element_ids(found->second.node);
        return CellBinding { found->second.content, found->second.node, found->second.scope };
    }
    reactive::ScopeKey scope = reactive::Scope::new_child();
    NodeId created = insert_node(cell_node(widget, std::make_shared<TreeCellLayout>()));
    return CellBinding { std::nullopt, created, scope };
}

void NativeTree::tree_register_cell(NodeId id, uint64_t handle, NodeId cell, RowContent content)
{
    if (TreeState* state = find_state(m_tree_states, id))
        state->cells[handle] = cell_entry<TreeCell>(cell, std::move(content));
}

void NativeTree::tree_layout_cell(NodeId id, uint64_t handle, double width)
{
    if (auto* cell = find_cell(m_tree_states, id, handle))
        cell->offered_width = width;
    lay_out_tree_cell(id, handle, width);
}

void NativeTree::tree_relayout_cell(NodeId id, uint64_t handle)
{
    auto* cell = find_cell(m_tree_states, id, handle);
    if (!cell)
        return;
    double width = cell->offered_width ? *cell->offered_width : fallback_cell_width(id);
    lay_out_tree_cell(id, handle, width);
}

void NativeTree::tree_set_cell_size(NodeId id, uint64_t handle, double width, double height)
{
    if (TreeCell* cell = find_cell(m_tree_states, id, handle)) {
        std::optional<double> previous = cell->height_override;
        cell->height_override = height;
        // NaN never equals itself, so a NaN height always invalidates.
        if (!(previous && *previous == height))
            invalidate_measurements(cell->node);
        cell->offered_width = width;
    }
    lay_out_tree_cell(id, handle, width);
}

void NativeTree::lay_out_tree_cell(NodeId id, uint64_t handle, double width)
{
    auto it = m_tree_states.find(id);
    if (it == m_tree_states.end())
        return;
    auto found = it->second.cells.find(handle);
    if (found == it->second.cells.end())
        return;
    TreeCell& cell = found->second;
    NodeId cell_node = cell.node;
    note_layout_width(*this, cell, width);
    double height;
    if (cell.height_override) {
        height = *cell.height_override;
    } else {
        std::shared_ptr<const TreeSource> spec = it->second.spec;
        height = spec->row_height;
        if (spec->row_height_mode != 0)
            height = measure_node(cell_node, SizeProposal { width, std::nullopt }).height;
    }
    // Measuring may have run layouts; look the cell up again.
    TreeCell* measured = find_cell(m_tree_states, id, handle);
    if (!measured)
        return;
    measured->height = height;
    place_cell(*this, cell_node, width, height);
}

double NativeTree::tree_cell_height(NodeId id, uint64_t handle)
{
    const TreeCell* cell = find_cell(m_tree_states, id, handle);
    return cell ? cell->height.value_or(0.0) : 0.0;
}

void NativeTree::tree_unbind_cell(NodeId id, uint64_t handle)
{
    if (const TreeCell* cell = find_cell(m_tree_states, id, handle))
        stash_element_ids(cell->node);
}

void NativeTree::tree_reload(NodeId id) { send_tree_update(id, TreeUpdate { TreeUpdate::Tag::Reload }); }

void NativeTree::tree_set_expanded(NodeId id, uint64_t key, bool expanded)
{
    send_tree_update(id, TreeUpdate { TreeUpdate::Tag::SetExpanded, key, expanded });
}

void NativeTree::tree_select(NodeId id, std::vector<uint64_t> keys)
{
    send_tree_update(id, TreeUpdate { TreeUpdate::Tag::Select, 0, false, std::move(keys) });
}

void NativeTree::tree_scroll_to(NodeId id, uint64_t key)
{
    send_tree_update(id, TreeUpdate { TreeUpdate::Tag::ScrollTo, key });
}

std::shared_ptr<const TreeSource> NativeTree::tree_info(NodeId id)
{
    const TreeState* state = tree_state(id);
    return state ? state->spec : nullptr;
}

}
