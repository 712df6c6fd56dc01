#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <utility>
#include <vector>

#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/row_store.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/untrack.hpp>

// Repeated content: one child per item of a reactive collection, matched to the items by key.
// A child whose key is still present keeps its node, its native widgets and its reactive state and
// only hears its new item; new keys get new children, children of keys that are gone are disposed
// (their scope first, then their node), and the container's children are put in the items' order
// in one step.
//
// The top node is a transparent "zub.layout" holder, so the children line up with their siblings
// in the enclosing container.
namespace zub::pieces {

namespace detail {

    // What reconciliation keeps of one child, whatever the item type.
    struct KeyedChild {
        reactive::ScopeKey scope;
        NodeId node;
        uint64_t hash { 0 };
    };

    // For each new position the old child it takes, or none: the first remaining old child whose
    // hash equals the new hash and whose key is the same (`same_key(old, new)`), so that two
    // different keys with one hash never share a child. Each old child is taken at most once.
    std::vector<std::optional<size_t>> match_children(const std::vector<KeyedChild>& old_children,
        const std::vector<uint64_t>& new_hashes, const std::function<bool(size_t, size_t)>& same_key);

    // The transparent holder the repeated children live in.
    NodeId append_keyed_holder(NodeId parent);

    // Disposes each child's scope, then removes its node (in the order given), then makes `order`
    // the holder's children and settles the tree.
    void finish_reconcile(NodeId holder, const std::vector<KeyedChild>& gone, std::vector<NodeId> order);

}

template <class Item, class KeyValue> class ForEach final : public Piece {
public:
    using Items = std::function<std::vector<Item>()>;
    using KeyOf = std::function<KeyValue(const Item&)>;
    using View = std::function<BoxedPiece(reactive::Signal<Item>, reactive::Signal<KeyValue>)>;

    // `items` and `key` are read with tracking by the piece's effect; `view` builds the piece of
    // one child from its item and key signals, in the child's own scope.
    ForEach(Items items, KeyOf key, View view, std::source_location site = std::source_location::current())
        : m_items(std::move(items))
        , m_key(std::move(key))
        , m_view(std::move(view))
        , m_site(site)
    {
    }

    // The holder; a second build stops with "ForEach built once".
    NodeId build(NodeId parent) override;

private:
    struct Entry {
        reactive::Signal<Item> item;
        reactive::Signal<KeyValue> key_signal;
        KeyValue key;
        detail::KeyedChild child;
    };
    struct State {
        Items items;
        KeyOf key;
        View view;
        NodeId holder;
        reactive::ScopeKey owner;
        core::BorrowCell<std::vector<Item>> items_cache;
        core::BorrowCell<std::vector<KeyValue>> keys_cache;
        core::BorrowCell<std::vector<Entry>> entries;
    };

    // Calls the application's functions (tracked when the caller tracks) and caches their answers;
    // the key hashes in item order.
    static std::vector<uint64_t> refresh(State& state)
    {
        std::vector<Item> items = state.items();
        std::vector<KeyValue> keys;
        keys.reserve(items.size());
        for (const Item& item : items)
            keys.push_back(state.key(item));
        std::vector<uint64_t> hashes;
        hashes.reserve(keys.size());
        for (const KeyValue& key : keys)
            hashes.push_back(row_key(key));
        *state.items_cache.borrow_mut() = std::move(items);
        *state.keys_cache.borrow_mut() = std::move(keys);
        return hashes;
    }

    // A new child for position `at`: its signals in a child scope of the owner, its piece in a
    // scope under that one. None when the position is past the cached items.
    static std::optional<Entry> make_entry(const std::shared_ptr<State>& state, size_t at, uint64_t hash)
    {
        reactive::ScopeKey scope = reactive::Scope::new_child_of(state->owner);
        std::optional<Item> item;
        std::optional<KeyValue> key;
        {
            auto items = state->items_cache.borrow();
            auto keys = state->keys_cache.borrow();
            if (at < items->size() && at < keys->size()) {
                item = (*items)[at];
                key = (*keys)[at];
            }
        }
        if (!item) {
            reactive::Scope::dispose(scope);
            return std::nullopt;
        }
        return reactive::with_scope(scope, [&] {
            auto item_signal = reactive::Signal<Item>::create(*item);
            auto key_signal = reactive::Signal<KeyValue>::create(*key);
            reactive::ScopeKey build_scope = reactive::Scope::new_child();
            NodeId node = build_in_scope(build_scope,
                reactive::with_scope(build_scope, [&] { return state->view(item_signal, key_signal); }),
                state->holder);
            return Entry { item_signal, key_signal, std::move(*key),
                detail::KeyedChild { scope, node, hash } };
        });
    }

    static void reconcile(const std::shared_ptr<State>& state, const std::vector<uint64_t>& hashes)
    {
        if (!core::with_tree_call(&core::NativeTree::contains_node, state->holder))
            return;
        std::vector<Entry> old = std::exchange(*state->entries.borrow_mut(), {});
        std::vector<detail::KeyedChild> old_children;
        old_children.reserve(old.size());
        for (const Entry& entry : old)
            old_children.push_back(entry.child);
        std::vector<std::optional<size_t>> taken;
        {
            std::vector<KeyValue> keys = *state->keys_cache.borrow();
            taken = detail::match_children(old_children, hashes,
                [&](size_t from, size_t to) { return to < keys.size() && old[from].key == keys[to]; });
        }
        std::vector<bool> reused(old.size(), false);
        std::vector<Entry> next;
        next.reserve(hashes.size());
        for (size_t i = 0; i < hashes.size(); ++i) {
            if (taken[i]) {
                Entry entry = std::move(old[*taken[i]]);
                reused[*taken[i]] = true;
                std::optional<Item> item;
                std::optional<KeyValue> key;
                {
                    auto items = state->items_cache.borrow();
                    auto keys = state->keys_cache.borrow();
                    if (i < items->size() && i < keys->size()) {
                        item = (*items)[i];
                        key = (*keys)[i];
                    }
                }
                if (item) {
                    entry.key = *key;
                    entry.key_signal.set(std::move(*key));
                    entry.item.set(std::move(*item));
                }
                next.push_back(std::move(entry));
            } else if (std::optional<Entry> made = make_entry(state, i, hashes[i])) {
                next.push_back(std::move(*made));
            }
        }
        std::vector<detail::KeyedChild> gone;
        for (size_t i = 0; i < old.size(); ++i)
            if (!reused[i])
                gone.push_back(old[i].child);
        std::vector<NodeId> order;
        order.reserve(next.size());
        for (const Entry& entry : next)
            order.push_back(entry.child.node);
        old.clear();
        detail::finish_reconcile(state->holder, gone, std::move(order));
        *state->entries.borrow_mut() = std::move(next);
    }

    Items m_items;
    KeyOf m_key;
    View m_view;
    std::source_location m_site;
    bool m_built { false };
};

template <class Item, class KeyValue> NodeId ForEach<Item, KeyValue>::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("ForEach");
    auto state = std::make_shared<State>();
    state->items = std::move(m_items);
    state->key = std::move(m_key);
    state->view = std::move(m_view);
    state->holder = detail::append_keyed_holder(parent);
    state->owner = reactive::current_scope();
    std::vector<uint64_t> first = reactive::untrack([&] { return refresh(*state); });
    reconcile(state, first);
    reactive::Effect::create_in_phase(
        [state, previous = std::optional<std::vector<uint64_t>>()]() mutable {
            std::vector<uint64_t> hashes = refresh(*state);
            std::optional<std::vector<uint64_t>> former = std::exchange(previous, hashes);
            if (!former)
                return; // the build mounted these children
            reactive::untrack([&] { reconcile(state, hashes); });
        },
        1, m_site);
    return state->holder;
}

}
