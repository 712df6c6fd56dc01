#pragma once

// The per-thread record behind runtime.hpp. Each table has its own borrow flag, so that one can be
// used while another is held; nothing calls a listener or wakes a reader while a table is held.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "flat_map.hpp"
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/model/runtime.hpp>
#include <zub/reactive/keys.hpp>
#include <zub/reactive/trigger.hpp>

namespace zub::model::detail {

inline constexpr uint32_t NO_ENTRY = 0xFFFFFFFFu;

// One node of the path tree, a cache line of its own: a write visits the node of the written
// record and its ancestors, usually not in the cache in a large store.
struct alignas(64) PathSlot {
    uint32_t generation { 0 };
    // The observer entry of this node's own address, when it has one: ancestors are woken through
    // it without a lookup.
    uint32_t self_entry { NO_ENTRY };
    // The first of the observer entries of addresses under this node (chained through the entries).
    uint32_t child_entries { NO_ENTRY };
    uint32_t child_count { 0 };
    uint32_t reader_count { 0 };
    bool occupied { false };
    bool pinned { false };
    // Copies of the trigger of self_entry and of the key and trigger of child_entries, kept by
    // the path tree whenever it changes those: the usual node (a record with one read field) is
    // read and woken without visiting its entries.
    reactive::NodeKey self_trigger;
    uint64_t first_key { 0 };
    reactive::NodeKey first_trigger;
    PathAddress address; // parent and key; zero for the root
};
static_assert(sizeof(PathSlot) == 64);

struct PathTables {
    std::vector<PathSlot> arena;
    std::vector<uint32_t> free_list;
    FlatMap<PathAddress, PathNode, PathAddressHash> index;

    PathTables()
    {
        PathSlot root;
        root.occupied = true;
        root.pinned = true;
        arena.push_back(root);
    }

    bool is_live(PathNode node) const
    {
        if (node == PathNode::root())
            return true;
        return node.index < arena.size() && arena[node.index].occupied
            && arena[node.index].generation == node.generation;
    }
};

// The readers of one address: the subscribers of a trigger they depend on, owned by a scope of its
// own. The trigger is watched, so that the entry hears when its last reader left.
struct ObserverEntry {
    PathAddress address;
    reactive::Trigger trigger;
    reactive::ScopeKey scope;
    // The next entry under the same live node; entries of addresses whose node was not live when
    // they were made are found through the orphan index instead.
    uint32_t next_in_node { NO_ENTRY };
    bool orphan { false };
};

struct ObserverTable {
    std::vector<ObserverEntry> entries;
    std::vector<uint32_t> free;
    FlatMap<PathAddress, uint32_t, PathAddressHash> orphans;
    // The entry of each trigger, for the triggers reported unwatched.
    FlatMap<reactive::NodeKey, uint32_t, std::hash<reactive::NodeKey>> by_trigger;
    size_t live { 0 };
};

struct FieldPathHash {
    size_t operator()(const FieldPath& path) const noexcept
    {
        uint64_t h = 0;
        for (Key key : path)
            h = mix64(h ^ key.word());
        return size_t(h);
    }
};

using SharedListener = std::shared_ptr<const ChangeListener>;

// A short list that stays on the stack while it holds at most N elements.
template <class T, size_t N> class SmallList {
public:
    void push_back(T value)
    {
        if (m_size < N)
            m_inline[m_size] = std::move(value);
        else
            m_spill.push_back(std::move(value));
        ++m_size;
    }
    size_t size() const { return m_size; }
    const T& operator[](size_t i) const { return i < N ? m_inline[i] : m_spill[i - N]; }

private:
    std::array<T, N> m_inline {};
    std::vector<T> m_spill;
    size_t m_size { 0 };
};

struct ModelRuntime {
    core::BorrowCell<std::vector<std::pair<uint64_t, SharedListener>>> listeners;
    core::BorrowCell<PathTables> paths;
    core::BorrowCell<ObserverTable> observers;
    core::BorrowCell<std::unordered_map<FieldPath, SharedValue, FieldPathHash>> field_edits;
    uint64_t next_id { 1 };
    std::optional<StaticText> transaction_label;
    uint32_t installed_histories { 0 };
    bool silent_write { false };
    // Whether the listener list is non-empty, so that every edit can ask without a borrow.
    bool any_listener { false };
    // Triggers whose last reader left, reported by the reactive runtime while it is held. Their
    // entries are collected by the next use of the path tree outside drains and batches, unless a
    // reader came back first.
    std::vector<reactive::NodeKey> unwatched;
    std::vector<reactive::NodeKey> unwatched_spare; // an emptied list kept for its buffer
    bool collecting { false };
};

// The thread's runtime, made on first use. It never calls into the reactive runtime when it goes:
// at thread end the reactive runtime takes its scopes down itself. The holder has no destructor
// of its own (make_runtime() arranges the teardown), so that reaching it is a plain thread-local
// load rather than a call through the thread-local initialisation wrapper on every use.
struct RuntimeHolder {
    ModelRuntime* runtime;
    uint8_t state; // 0 not made, 1 alive, 2 gone
};
extern constinit thread_local RuntimeHolder t_holder;

ModelRuntime& make_runtime();

// The calling thread's runtime, made on first use; panics once the thread's runtime is gone.
inline ModelRuntime& runtime()
{
    if (t_holder.state == 1) [[likely]]
        return *t_holder.runtime;
    return make_runtime();
}
// The same, or null after the thread's runtime was destroyed.
inline ModelRuntime* runtime_if_alive() { return t_holder.state == 2 ? nullptr : &runtime(); }

}
