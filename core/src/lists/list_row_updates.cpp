#include <tuple>
#include <unordered_map>

#include <zub/core/lists/list_access.hpp>
#include <zub/core/lists/list_callbacks.hpp>
#include <zub/core/lists/list_row_updates.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/drain.hpp>

namespace zub::core {

namespace {
    // Points the cells (handle, index) that kept what they show at their indices; drains what
    // the rebinds changed and lays the rebound cells out again.
    void place_cells(NodeId node, const std::vector<std::pair<uint64_t, uint64_t>>& moved,
        const std::vector<std::pair<uint64_t, uint64_t>>& rebound)
    {
        if (!rebound.empty())
            reactive::drain_effects();
        if (moved.empty() && rebound.empty())
            return;
        with_tree([&](NativeTree& tree) {
            for (const auto& [handle, index] : moved)
                tree.list_set_cell_index(node, handle, index);
            for (const auto& [handle, index] : rebound) {
                tree.list_set_cell_index(node, handle, index);
                tree.list_relayout_cell(node, handle);
            }
        });
    }

    // The entry keys of a list with `keys.size()` rows, grouped by `sections` when given.
    std::vector<uint64_t> entry_sequence(const std::vector<uint64_t>& keys,
        const std::optional<std::vector<uint64_t>>& sections, const DecorationFlags& flags)
    {
        std::function<uint64_t(uint64_t)> section_key;
        if (sections)
            section_key = [&](uint64_t row) { return row < sections->size() ? (*sections)[row] : 0; };
        ListEntries entries = build_list_entries(keys.size(), section_key, flags);
        return entry_keys_of(entries, [&](uint64_t row) { return row < keys.size() ? keys[row] : 0; });
    }
}

RowKeysOutcome apply_row_keys(NodeId node, const std::vector<uint64_t>& old_keys,
    const std::optional<std::vector<uint64_t>>& old_sections, const std::vector<uint64_t>& new_keys,
    const std::optional<std::vector<uint64_t>>& new_sections, std::optional<RowSpan> changed)
{
    std::shared_ptr<const ListSpec> spec = with_tree_list_info(node);
    if (!spec)
        return RowKeysOutcome::Unchanged;
    // Without sections or decorations the entries are the rows, and a change at one place is
    // found and rebound without looking at the rest of the list.
    if (!needs_list_layout(*spec) && !old_sections && !new_sections)
        if (std::optional<PositionalChange> change = positional_change(old_keys, new_keys)) {
            RowKeysOutcome outcome = RowKeysOutcome::Unchanged;
            if (!change->ops.empty()) {
                with_tree_list_changes(node, std::move(change->ops));
                outcome = RowKeysOutcome::Applied;
            }
            rebind_shifted_cells(node, *change, new_keys, changed);
            return outcome;
        }
    DecorationFlags flags = decoration_flags(*spec);
    // Each side's row count decides whether it shows the empty view, not the current one.
    flags.empty_view = bool(spec->build_empty_view);
    std::optional<std::vector<ListOp>> ops = diff_entry_keys(
        entry_sequence(old_keys, old_sections, flags), entry_sequence(new_keys, new_sections, flags));
    if (!ops) {
        with_tree_list_reload(node);
        return RowKeysOutcome::Reloaded;
    }
    RowKeysOutcome outcome = RowKeysOutcome::Unchanged;
    if (!ops->empty()) {
        with_tree_list_changes(node, std::move(*ops));
        outcome = RowKeysOutcome::Applied;
    }
    rebind_bound_cells(node);
    return outcome;
}

void rebind_bound_cells(NodeId node)
{
    std::shared_ptr<const ListSpec> spec;
    std::vector<BoundRow> bound = with_tree([&](NativeTree& tree) {
        spec = tree.list_info(node);
        return spec ? tree.list_bound_rows(node) : std::vector<BoundRow> {};
    });
    if (!spec || bound.empty())
        return;
    std::unordered_map<uint64_t, std::vector<size_t>> by_key;
    for (size_t i = 0; i < bound.size(); ++i)
        by_key[bound[i].row_key].push_back(i);
    std::vector<std::optional<uint64_t>> index(bound.size());
    auto give = [&](uint64_t key, uint64_t value) {
        if (auto it = by_key.find(key); it != by_key.end())
            for (size_t cell : it->second)
                index[cell] = value; // a key met again later wins
    };
    auto row_key = [&](uint64_t row) { return spec->row_key ? spec->row_key(row) : row; };
    if (std::shared_ptr<ListLayout> layout = list_layout_for(node)) {
        layout->refresh();
        uint64_t count = layout->entry_count();
        for (uint64_t position = 0; position < count; ++position) {
            ListEntry entry = layout->entry_at(position);
            switch (entry.kind) {
            case EntryKind::Row:
                give(row_key(entry.index), entry.index);
                break;
            case EntryKind::SectionHeader:
                if (auto key = layout->header_key_at(position))
                    give(*key, entry.index);
                break;
            case EntryKind::Decoration:
                give(entry_key_base + uint64_t(entry.slot), 0);
                break;
            default:
                break;
            }
        }
    } else {
        uint64_t count = spec->row_count ? spec->row_count() : 0;
        for (uint64_t row = 0; row < count; ++row)
            give(row_key(row), row);
    }
    std::vector<std::pair<uint64_t, uint64_t>> moved;
    std::vector<std::pair<uint64_t, uint64_t>> rebound;
    for (size_t i = 0; i < bound.size(); ++i) {
        if (!index[i])
            continue;
        bool changed = true;
        if (bound[i].kind == CellKind::Row || bound[i].kind == CellKind::SectionHeader)
            if (auto rebind = bound[i].content.rebind)
                changed = (*rebind)(*index[i]);
        (changed ? rebound : moved).emplace_back(bound[i].handle, *index[i]);
    }
    place_cells(node, moved, rebound);
}

void rebind_shifted_cells(NodeId node, const PositionalChange& change, const std::vector<uint64_t>& keys,
    std::optional<RowSpan> changed)
{
    std::vector<std::pair<uint64_t, uint64_t>> moved;
    // (handle, new index, rebind) of the cells whose row's data may have changed.
    std::vector<std::tuple<uint64_t, uint64_t, std::shared_ptr<Rebind>>> asked;
    with_tree([&](NativeTree& tree) {
        const ListState* state = tree.list_state(node);
        if (!state)
            return;
        for (const PlacedRow& placed : state->placed_rows) {
            std::optional<uint64_t> now = change.new_position(placed.index);
            // A cell whose row went waits for the native list to bind it again; one whose row
            // kept its place and its data has nothing to learn.
            if (!now || (*now == placed.index && changed && !changed->contains(*now)))
                continue;
            auto found = state->cells.find(placed.handle);
            if (found == state->cells.end())
                continue;
            uint64_t handle = placed.handle;
            const ListCell& cell = found->second;
            // One that shows another row than its key says waits for the native list as well.
            if (*now >= keys.size() || keys[*now] != cell.row_key)
                continue;
            // A content with a rebind is pointed at its row's new index when the row's data
            // may have changed with its key kept. One whose row is the row it was, or without
            // a rebind (it shows the same whatever its row's data), only needs the new index.
            if (cell.content.rebind && (!changed || changed->contains(*now)))
                asked.emplace_back(handle, *now, cell.content.rebind);
            else if (*now != *cell.index)
                moved.emplace_back(handle, *now);
        }
    });
    std::vector<std::pair<uint64_t, uint64_t>> rebound;
    for (const auto& [handle, now, rebind] : asked)
        ((*rebind)(now) ? rebound : moved).emplace_back(handle, now);
    place_cells(node, moved, rebound);
}

}
