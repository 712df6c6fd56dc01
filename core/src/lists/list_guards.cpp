#include <zub/core/lists/list_guards.hpp>

#include <algorithm>
#include <unordered_map>

#include <zub/reactive/format.hpp>

namespace zub::core {

namespace {

    // The row at a flat position, when the position holds one.
    std::optional<uint64_t> row_at(const ListSpec& spec, ListLayout* layout, uint64_t position)
    {
        if (!layout) {
            uint64_t count = spec.row_count ? spec.row_count() : 0;
            return position < count ? std::optional<uint64_t>(position) : std::nullopt;
        }
        ListEntry entry = layout->entry_at(position);
        if (entry.kind != EntryKind::Row)
            return std::nullopt;
        return entry.index;
    }

    uint64_t row_count(const ListSpec& spec) { return spec.row_count ? spec.row_count() : 0; }

    std::unordered_map<NodeId, std::shared_ptr<const ReorderHandler>, NodeIdHash>& reorder_handlers()
    {
        thread_local std::unordered_map<NodeId, std::shared_ptr<const ReorderHandler>, NodeIdHash> handlers;
        return handlers;
    }

}

int64_t list_move_target(const ListSpec& spec, ListLayout* layout, uint64_t from, uint64_t to)
{
    if (!spec.move_guard)
        return -1;
    if (!layout)
        return spec.move_guard(from, to);
    std::optional<SectionRange> range = layout->section_range(from);
    if (!range)
        return -1;
    uint64_t clamped = std::clamp(to, range->first, range->last);
    int64_t answer = spec.move_guard(from - range->offset, clamped - range->offset);
    if (answer < 0)
        return -1;
    uint64_t landing = range->offset + uint64_t(answer);
    if (landing < range->first || landing > range->last)
        return -1;
    return int64_t(landing);
}

void list_commit_move(const ListSpec& spec, ListLayout* layout, uint64_t from, uint64_t to)
{
    if (!spec.move_commit)
        return;
    if (!layout) {
        spec.move_commit(from, to);
        return;
    }
    std::optional<SectionRange> range = layout->section_range(from);
    if (!range)
        return;
    spec.move_commit(from - range->offset, std::clamp(to, range->first, range->last) - range->offset);
    layout->mark_dirty();
}

bool list_can_delete(const ListSpec& spec, ListLayout* layout, uint64_t position)
{
    if (!spec.delete_guard)
        return false;
    std::optional<uint64_t> row = row_at(spec, layout, position);
    return row && spec.delete_guard(*row);
}

void list_delete_at(const ListSpec& spec, ListLayout* layout, uint64_t position)
{
    if (!spec.delete_row)
        return;
    if (std::optional<uint64_t> row = row_at(spec, layout, position))
        spec.delete_row(*row);
}

std::vector<SwipeAction> list_swipe_actions(
    const ListSpec& spec, ListLayout* layout, uint64_t position, SwipeEdge edge)
{
    if (!spec.swipe_actions)
        return {};
    std::optional<uint64_t> row = row_at(spec, layout, position);
    return row ? spec.swipe_actions(*row, edge) : std::vector<SwipeAction> {};
}

std::vector<MenuItem> list_row_menu(const ListSpec& spec, ListLayout* layout, uint64_t position)
{
    if (!spec.row_menu)
        return {};
    std::optional<uint64_t> row = row_at(spec, layout, position);
    return row ? spec.row_menu(*row) : std::vector<MenuItem> {};
}

void list_invoke_swipe(
    const ListSpec& spec, ListLayout* layout, uint64_t position, SwipeEdge edge, uint64_t index)
{
    if (!spec.swipe_invoke)
        return;
    if (std::optional<uint64_t> row = row_at(spec, layout, position))
        spec.swipe_invoke(*row, edge, index);
}

Result<std::string, std::string> swipe_list_row(const ListSpec* spec, uint64_t row, SwipeEdge edge,
    uint64_t index, std::optional<std::string_view> expected)
{
    if (!spec)
        return Err { std::string("no list at this node") };
    if (!spec->swipe_actions)
        return Err { std::string("list has no swipe actions") };
    if (row >= row_count(*spec))
        return Err { std::string("row index out of bounds") };
    std::vector<SwipeAction> offer = spec->swipe_actions(row, edge);
    if (index >= offer.size())
        return Err { std::string("no such action in this row's offer") };
    if (expected && offer[index].id != *expected)
        return Err { zub::format(
            "the offer holds {}, expected {} — not pressed", offer[index].id, *expected) };
    std::string id = offer[index].id;
    if (spec->swipe_invoke)
        spec->swipe_invoke(row, edge, index);
    return id;
}

std::optional<std::string_view> delete_list_row(const ListSpec* spec, uint64_t row)
{
    if (!spec)
        return "no list at this node";
    if (!spec->delete_guard)
        return "list is not deletable";
    if (row >= row_count(*spec))
        return "row index out of bounds";
    if (!spec->delete_guard(row))
        return "delete denied by the guard";
    if (spec->delete_row)
        spec->delete_row(row);
    return std::nullopt;
}

Result<uint64_t, std::string_view> reorder_list_row(
    const ListSpec* spec, ListLayout* layout, uint64_t from, uint64_t to)
{
    if (!spec)
        return Err { std::string_view("no list at this node") };
    if (!spec->move_guard)
        return Err { std::string_view("list is not reorderable") };
    uint64_t count = row_count(*spec);
    if (from >= count || to >= count)
        return Err { std::string_view("row index out of bounds") };
    uint64_t target = to;
    std::optional<SectionRange> range;
    if (layout) {
        std::optional<uint64_t> from_position = layout->row_position(from);
        std::optional<uint64_t> to_position = layout->row_position(to);
        if (from_position)
            range = layout->section_range(*from_position);
        if (range && to_position)
            target = std::clamp(*to_position, range->first, range->last) - range->offset;
    }
    int64_t answer = spec->move_guard(from, target);
    if (answer < 0)
        return Err { std::string_view("reorder denied by the guard") };
    uint64_t landing = std::min(uint64_t(answer), count - 1);
    if (range && (landing + range->offset < range->first || landing + range->offset > range->last))
        return Err { std::string_view("reorder would leave the row's section") };
    if (landing != from && spec->move_commit) {
        spec->move_commit(from, landing);
        if (layout)
            layout->mark_dirty();
    }
    return landing;
}

void register_reorder_handler(NodeId node, ReorderHandler handler)
{
    auto shared = std::make_shared<const ReorderHandler>(std::move(handler));
    std::shared_ptr<const ReorderHandler> previous
        = std::exchange(reorder_handlers()[node], std::move(shared));
}

std::shared_ptr<const ReorderHandler> reorder_handler_for(NodeId node)
{
    auto& handlers = reorder_handlers();
    auto at = handlers.find(node);
    return at == handlers.end() ? nullptr : at->second;
}

void unregister_reorder_handler(NodeId node) { reorder_handlers().erase(node); }

}
