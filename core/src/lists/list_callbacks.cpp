#include <zub/core/lists/list_callbacks.hpp>

#include <bit>
#include <unordered_map>

#include <zub/core/lists/list_nodes.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::core {

namespace {

    struct LayoutRegistry {
        std::unordered_map<NodeId, std::weak_ptr<ListLayout>, NodeIdHash> layouts;
    };

    LayoutRegistry& layout_registry()
    {
        thread_local LayoutRegistry registry;
        return registry;
    }

    uint64_t row_key_of(const ListSpec& spec, uint64_t row) { return spec.row_key ? spec.row_key(row) : row; }

    // Shared by the anchor and the range report.
    void report_visible_rows(NodeId node, const ListSpec& spec, ListLayout* layout, VisibleRowsState& state,
        uint64_t a, bool range, uint64_t c, bool has_distance, double distance)
    {
        uint64_t count = spec.row_count ? spec.row_count() : 0;
        uint64_t first;
        uint64_t end;
        if (layout) {
            first = layout->rows_below(a);
            end = range ? layout->rows_at_most(c) : std::min(first + 1, count);
        } else {
            first = std::min(a, count);
            end = range ? std::min(c + 1, count) : std::min(a + 1, count);
        }
        end = std::max(first, end);
        VisibleRowsState old = state;
        uint64_t flag = has_distance ? 1 : 0;
        state = VisibleRowsState { flag, distance, first, end, count };
        bool same = old.flag != 2 && old.first == first && old.end == end && old.count == count
            && ((old.flag == 0 && flag == 0)
                || (old.flag == 1 && flag == 1
                    && std::bit_cast<uint64_t>(old.distance) == std::bit_cast<uint64_t>(distance)));
        if (same)
            return;
        post_event(node.key(),
            NativeEvent { EventKind::VisibleRows,
                payload::VisibleRows {
                    has_distance ? std::optional<double>(distance) : std::nullopt, first, end } });
    }

    uint64_t entry_key_at(const ListSpec& spec, ListLayout* layout, uint64_t position)
    {
        if (layout && position < layout->entry_count()) {
            ListEntry entry = layout->entry_at(position);
            switch (entry.kind) {
            case EntryKind::SectionHeader:
                return layout->header_key_at(position).value_or(row_key_of(spec, entry.index));
            case EntryKind::Row:
                return row_key_of(spec, entry.index);
            default:
                return entry_key_base + uint64_t(entry.slot);
            }
        }
        return row_key_of(spec, position);
    }

    // Fills a native cell for a display position: reuses its content (pointing a row or header
    // at its new index) or builds new content inside the cell's scope, then lays it out.
    void bind_list_cell(NodeId node, const std::shared_ptr<const ListSpec>& spec,
        const std::shared_ptr<ListLayout>& layout, uint64_t position, const NativeView& cell, bool hidden)
    {
        CellKind kind = CellKind::Row;
        uint64_t index = position;
        if (layout && position < layout->entry_count()) {
            ListEntry entry = layout->entry_at(position);
            if (entry.kind == EntryKind::Decoration) {
                kind = CellKind(entry.slot);
                index = 0;
            } else if (entry.kind == EntryKind::SectionHeader) {
                kind = CellKind::SectionHeader;
                index = entry.index;
            } else {
                index = entry.index;
            }
        }
        uint64_t key = entry_key_at(*spec, layout.get(), position);
        std::optional<CellBinding> binding
            = with_tree([&](NativeTree& tree) { return tree.create_list_cell(node, cell, kind, key); });
        if (!binding)
            return;
        uint64_t handle = cell_handle(cell.get());
        if (binding->content) {
            if (kind == CellKind::Row || kind == CellKind::SectionHeader)
                if (auto rebind = binding->content->rebind)
                    (*rebind)(index);
        } else {
            NodeId cell_node = binding->node;
            RowContent content = reactive::with_scope(binding->scope, [&]() -> RowContent {
                switch (kind) {
                case CellKind::Row:
                    return spec->build_row ? spec->build_row(index, cell_node) : RowContent {};
                case CellKind::SectionHeader:
                    if (spec->build_section_header)
                        return spec->build_section_header(index, cell_node);
                    return spec->build_row ? spec->build_row(index, cell_node) : RowContent {};
                case CellKind::Header:
                    return spec->build_list_header ? spec->build_list_header(cell_node) : RowContent {};
                case CellKind::EmptyState:
                    return spec->build_empty_view ? spec->build_empty_view(cell_node) : RowContent {};
                case CellKind::Footer:
                    return spec->build_list_footer ? spec->build_list_footer(cell_node) : RowContent {};
                default:
                    return RowContent {};
                }
            });
            content.scope = binding->scope;
            with_tree([&](NativeTree& tree) {
                tree.list_register_cell(node, handle, cell_node, std::move(content), kind, key);
            });
        }
        reactive::drain_effects();
        with_tree([&](NativeTree& tree) {
            tree.list_set_cell_index(node, handle, index);
            tree.list_relayout_cell(node, handle);
            if (hidden)
                tree.list_hide_cell(node, handle);
        });
    }
}

ListCallbacks build_list_callbacks(
    NodeId node, std::shared_ptr<const ListSpec> spec, std::shared_ptr<ListLayout> layout)
{
    ListCallbacks callbacks;
    callbacks.entry_count = [spec, layout] {
        return layout ? layout->entry_count() : (spec->row_count ? spec->row_count() : 0);
    };
    callbacks.entry_key
        = [spec, layout](uint64_t position) { return entry_key_at(*spec, layout.get(), position); };
    // A cell the native list binds or gives up during a tree operation is handled right after it.
    callbacks.bind_cell = [node, spec, layout](uint64_t position, const NativeView& cell) {
        run_now_or_defer([=] { bind_list_cell(node, spec, layout, position, cell, false); });
    };
    callbacks.bind_hidden_cell = [node, spec, layout](uint64_t position, const NativeView& cell) {
        run_now_or_defer([=] { bind_list_cell(node, spec, layout, position, cell, true); });
    };
    callbacks.unbind_cell = [node](uint64_t handle) {
        run_now_or_defer([=] { with_tree([&](NativeTree& tree) { tree.list_unbind_cell(node, handle); }); });
    };
    callbacks.release_cell = [node](uint64_t handle) {
        run_now_or_defer([=] { with_tree([&](NativeTree& tree) { tree.list_release_cell(node, handle); }); });
    };
    callbacks.measure_cell = [node](uint64_t handle, double width) {
        double height = try_with_tree([&](NativeTree& tree) {
            tree.list_layout_cell(node, handle, width);
            return tree.list_cell_height(node, handle);
        }).value_or(0.0);
        return Size { width, height };
    };
    callbacks.cell_height = [node](uint64_t handle) {
        return try_with_tree([&](NativeTree& tree) {
            return tree.list_cell_height(node, handle);
        }).value_or(0.0);
    };
    if (spec->report_visible) {
        auto state = std::make_shared<VisibleRowsState>();
        callbacks.visible_anchor = [node, spec, layout, state](uint64_t position) {
            report_visible_rows(node, *spec, layout.get(), *state, position, false, 0, false, 0.0);
        };
        callbacks.visible_range
            = [node, spec, layout, state](uint64_t first, uint64_t last, double distance) {
                  report_visible_rows(node, *spec, layout.get(), *state, first, true, std::max(first, last),
                      true, std::max(distance, 0.0));
              };
        if (spec->report_resets)
            callbacks.content_reset = [node, state] {
                state->flag = 2;
                post_event(node.key(), NativeEvent { EventKind::ListReset, payload::None {} });
            };
    } else if (spec->report_resets) {
        callbacks.content_reset = [node] {
            post_event(node.key(), NativeEvent { EventKind::ListReset, payload::None {} });
        };
    }
    bool decorated = spec->top_spacer_height > 0.0 || spec->bottom_spacer_height > 0.0
        || spec->build_list_header || spec->build_list_footer || spec->build_empty_view;
    if (layout && decorated)
        callbacks.is_decoration = [layout](uint64_t position) {
            return layout->entry_at(position).kind == EntryKind::Decoration;
        };
    if (layout && spec->has_sections())
        callbacks.is_section_header = [layout](uint64_t position) {
            return layout->entry_at(position).kind == EntryKind::SectionHeader;
        };
    if (spec->move_guard) {
        callbacks.move_target = [spec, layout](uint64_t from, uint64_t to) {
            return list_move_target(*spec, layout.get(), from, to);
        };
        callbacks.commit_move
            = [spec, layout](uint64_t from, uint64_t to) { list_commit_move(*spec, layout.get(), from, to); };
    }
    if (spec->delete_guard && !spec->has_sections()) {
        callbacks.can_delete
            = [spec, layout](uint64_t position) { return list_can_delete(*spec, layout.get(), position); };
        callbacks.delete_at
            = [spec, layout](uint64_t position) { list_delete_at(*spec, layout.get(), position); };
    }
    if (spec->swipe_actions) {
        callbacks.swipe_actions = [spec, layout](uint64_t position, SwipeEdge edge) {
            return list_swipe_actions(*spec, layout.get(), position, edge);
        };
        callbacks.invoke_swipe = [spec, layout](uint64_t position, SwipeEdge edge, uint64_t index) {
            list_invoke_swipe(*spec, layout.get(), position, edge, index);
        };
    }
    if (spec->row_menu)
        callbacks.row_menu
            = [spec, layout](uint64_t position) { return list_row_menu(*spec, layout.get(), position); };
    return callbacks;
}

void register_list_layout(NodeId node, const std::shared_ptr<ListLayout>& layout)
{
    auto& layouts = layout_registry().layouts;
    std::erase_if(layouts, [](const auto& item) { return item.second.expired(); });
    layouts[node] = layout;
}

std::shared_ptr<ListLayout> list_layout_for(NodeId node)
{
    auto& layouts = layout_registry().layouts;
    auto at = layouts.find(node);
    return at == layouts.end() ? nullptr : at->second.lock();
}

std::optional<NativeEvent> precheck_list_event(NodeId node, NativeEvent event)
{
    if (event.kind != EventKind::Selected && event.kind != EventKind::Activated
        && event.kind != EventKind::SelectedRows)
        return event;
    std::shared_ptr<ListLayout> layout = list_layout_for(node);
    if (!layout)
        return event;
    auto row_of = [&](uint64_t position) -> std::optional<uint64_t> {
        if (position >= layout->entry_count())
            return std::nullopt;
        ListEntry entry = layout->entry_at(position);
        return entry.kind == EntryKind::Row ? std::optional<uint64_t>(entry.index) : std::nullopt;
    };
    if (event.kind == EventKind::Selected) {
        const payload::Signed* index = event.as<payload::Signed>();
        if (!index || index->value < 0)
            return event;
        std::optional<uint64_t> row = row_of(uint64_t(index->value));
        if (!row)
            return std::nullopt;
        return NativeEvent { EventKind::Selected, payload::Signed { int64_t(*row) } };
    }
    if (event.kind == EventKind::Activated) {
        const payload::Unsigned* index = event.as<payload::Unsigned>();
        if (!index)
            return event;
        std::optional<uint64_t> row = row_of(index->value);
        if (!row)
            return std::nullopt;
        return NativeEvent { EventKind::Activated, payload::Unsigned { *row } };
    }
    const payload::Positions* positions = event.as<payload::Positions>();
    if (!positions)
        return event;
    payload::Positions rows;
    for (int64_t position : positions->values)
        if (position >= 0)
            if (std::optional<uint64_t> row = row_of(uint64_t(position)))
                rows.values.push_back(int64_t(*row));
    return NativeEvent { EventKind::SelectedRows, std::move(rows) };
}

}
