#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/lists/list_access.hpp>
#include <zub/core/lists/list_model.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/row_store.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/host.hpp>

// The edits a list makes to its rows on the native list's or automation's behalf (delete, move,
// swipe), and the selection it carries the other way. Each edit changes the shared row state at
// once and tells the application through an event posted to the list node.
namespace zub::pieces {

// What a move guard answers: the proposed place, no move, or another place.
struct MoveDecision {
    enum class Kind : uint8_t { Allow = 0, Deny = 1, MoveTo = 2 };
    Kind kind { Kind::Allow };
    uint64_t index { 0 };
    static MoveDecision allow() { return { Kind::Allow, 0 }; }
    static MoveDecision deny() { return { Kind::Deny, 0 }; }
    static MoveDecision move_to(uint64_t index) { return { Kind::MoveTo, index }; }
    bool operator==(const MoveDecision&) const = default;
};

struct DeleteOptions {
    BoolSource enabled { true };
    std::function<bool(uint64_t)> guard {};
    // The delete action's title; none: the platform's own.
    std::optional<TextSource> label {};
    // Told of each deletion, after the rows changed.
    std::function<void(uint64_t)> on_delete {};
};

struct MoveOptions {
    BoolSource enabled { true };
    std::function<MoveDecision(uint64_t, uint64_t)> guard {};
    // Told of each move (from, to), after the rows changed.
    std::function<void(uint64_t, uint64_t)> on_move {};
};

// A swipe action of the application: its title, whether it destroys, and what pressing it does.
struct SwipeAction {
    std::string id;
    TextSource title { std::string() };
    bool destructive { false };
    std::shared_ptr<std::function<void()>> handler {};
};
using SwipeProvider = std::function<std::vector<SwipeAction>(uint64_t)>;

// A refused move, as can_move answers it.
inline constexpr uint64_t move_refused = std::numeric_limits<uint64_t>::max();

// The state a list's build, effects, handlers and edits share.
template <class Row, class Key, class Store = RowStore<Row, Key>> struct ListRows {
    std::shared_ptr<Store> store;
    core::BorrowCell<std::vector<uint64_t>> section_keys {};
    // The keys right after the last edit: the rows pass that finds the same keys sends nothing.
    core::BorrowCell<std::optional<RowKeys>> edit_snapshot {};
    bool reveal_pending { false };
    core::NodeId node {};

    explicit ListRows(std::shared_ptr<Store> rows)
        : store(std::move(rows))
    {
    }

    // The section key of a row; 0 at or past the end.
    uint64_t key_at(uint64_t index)
    {
        auto keys = section_keys.borrow();
        return index < keys->size() ? (*keys)[index] : 0;
    }

    void remove_row(uint64_t index)
    {
        if (index >= store->row_count())
            return;
        store->remove(index);
        bool sectioned = index < section_keys.borrow()->size();
        if (sectioned) {
            auto keys = section_keys.borrow_mut();
            keys->erase(keys->begin() + ptrdiff_t(index));
        }
        *edit_snapshot.borrow_mut() = store->keys();
        core::post_event(
            node.key(), core::NativeEvent { core::EventKind::ListRemove, core::payload::Unsigned { index } });
    }

    // `to` is the index the row has after the move.
    void move_row(uint64_t from, uint64_t to)
    {
        uint64_t count = store->row_count();
        if (from >= count || to >= count)
            return;
        store->move(from, to);
        {
            auto keys = section_keys.borrow_mut();
            if (from < keys->size() && to < keys->size() && from != to) {
                uint64_t moved = (*keys)[from];
                keys->erase(keys->begin() + ptrdiff_t(from));
                keys->insert(keys->begin() + ptrdiff_t(to), moved);
            }
        }
        *edit_snapshot.borrow_mut() = store->keys();
        core::post_event(node.key(),
            core::NativeEvent { core::EventKind::ListMove, core::payload::Pair { from, to, std::nullopt } });
    }

    void row_action(uint64_t index, core::SwipeEdge edge, uint64_t action)
    {
        if (index >= store->row_count())
            return;
        core::post_event(node.key(),
            core::NativeEvent { core::EventKind::RowAction,
                core::payload::RowAction {
                    index, action, uint8_t(edge == core::SwipeEdge::Leading ? 0 : 1) } });
    }

    // Carries the selected key to the native list at a later turn: the row holding it becomes the
    // selection (none clears it), scrolled to when a reveal is pending.
    void select_row(const std::function<std::optional<Key>()>& current)
    {
        select_key([&]() -> std::optional<uint64_t> {
            std::optional<Key> selected = current();
            return selected ? std::optional<uint64_t>(row_key(*selected)) : std::nullopt;
        });
    }
    // The same with the row key of the selected row.
    void select_key(const std::function<std::optional<uint64_t>()>& current)
    {
        std::optional<uint64_t> selected = reactive::untrack([&] { return current(); });
        std::optional<uint64_t> index;
        bool reveal = false;
        if (selected) {
            uint64_t wanted = *selected;
            RowKeys keys = store->keys();
            for (uint64_t at = 0; at < keys->size(); ++at)
                if ((*keys)[at] == wanted) {
                    index = at;
                    break;
                }
            if (index)
                reveal = std::exchange(reveal_pending, false);
        }
        core::NodeId list = node;
        reactive::post_to_main([list, index, reveal] {
            core::with_tree_list_select(
                list, index ? std::vector<uint64_t> { *index } : std::vector<uint64_t> {});
            if (index && reveal)
                core::with_tree_list_scroll_to(list, *index, core::ScrollAnchor::Nearest, true);
        });
    }
};

inline bool can_delete(const DeleteOptions& options, uint64_t index)
{
    if (!options.enabled.get_untracked())
        return false;
    return !options.guard || options.guard(index);
}

// The final place of a move, or move_refused.
inline uint64_t can_move(const MoveOptions& options, uint64_t from, uint64_t to)
{
    if (!options.enabled.get_untracked())
        return move_refused;
    if (!options.guard)
        return to;
    MoveDecision decision = options.guard(from, to);
    switch (decision.kind) {
    case MoveDecision::Kind::Allow:
        return to;
    case MoveDecision::Kind::Deny:
        return move_refused;
    case MoveDecision::Kind::MoveTo:
        return decision.index;
    }
    return move_refused;
}

// What the native list shows of a row's swipe actions on an edge: titles read now, no handlers.
inline std::vector<core::SwipeAction> swipe_actions(const std::optional<SwipeProvider>& leading,
    const std::optional<SwipeProvider>& trailing, uint64_t index, core::SwipeEdge edge)
{
    const std::optional<SwipeProvider>& provider = edge == core::SwipeEdge::Leading ? leading : trailing;
    std::vector<core::SwipeAction> out;
    if (!provider || !*provider)
        return out;
    for (const SwipeAction& action : (*provider)(index))
        out.push_back(core::SwipeAction { action.id, action.title.get_untracked(), action.destructive });
    return out;
}

}
