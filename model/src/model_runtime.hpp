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

struct PathSlot {
    PathAddress address; // parent and key; zero for the root
    uint32_t generation { 0 };
    uint32_t child_count { 0 };
    uint32_t reader_count { 0 };
    // The observer entry of this node's own address, when it has one: ancestors are woken through
    // it without a lookup.
    uint32_t self_entry { NO_ENTRY };
    // The first of the observer entries of addresses under this node (chained through the entries).
    uint32_t child_entries { NO_ENTRY };
    bool occupied { false };
    bool pinned { false };
};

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

// The computations reading one address, each once, in subscription order. Nearly every address
// has one reader, kept in place; more spill into a vector.
class ObserverList {
public:
    bool empty() const { return m_first.version == 0; }
    bool contains(reactive::NodeKey key) const
    {
        if (m_first == key)
            return true;
        for (reactive::NodeKey more : m_more)
            if (more == key)
                return true;
        return false;
    }
    void push_back(reactive::NodeKey key)
    {
        if (empty())
            m_first = key;
        else
            m_more.push_back(key);
    }
    void remove(reactive::NodeKey key)
    {
        if (m_first == key) {
            if (m_more.empty()) {
                m_first = {};
            } else {
                m_first = m_more.front();
                m_more.erase(m_more.begin());
            }
            return;
        }
        for (auto it = m_more.begin(); it != m_more.end(); ++it) {
            if (*it == key) {
                m_more.erase(it);
                return;
            }
        }
    }
    void clear()
    {
        m_first = {};
        m_more.clear();
    }

private:
    reactive::NodeKey m_first {}; // version 0: none (no live node has version 0)
    std::vector<reactive::NodeKey> m_more;
};

// The readers of one address: a trigger they depend on, owned by a scope of its own.
struct ObserverEntry {
    PathAddress address;
    ObserverList observers;
    reactive::Trigger trigger;
    reactive::ScopeKey scope;
    uint32_t generation { 0 }; // grows each time the entry is freed
    // The next entry under the same live node; entries of addresses whose node was not live when
    // they were made are found through the orphan index instead.
    uint32_t next_in_node { NO_ENTRY };
    bool orphan { false };
    bool occupied { false };
    // Its last observer left; it goes at the next collection unless one comes back first.
    bool retiring { false };
};

struct EntryRef {
    uint32_t index;
    uint32_t generation;
};

struct ObserverTable {
    std::vector<ObserverEntry> entries;
    std::vector<uint32_t> free;
    FlatMap<PathAddress, uint32_t, PathAddressHash> orphans;
    size_t live { 0 };

    ObserverEntry* get(EntryRef ref)
    {
        if (ref.index >= entries.size())
            return nullptr;
        ObserverEntry& entry = entries[ref.index];
        return entry.occupied && entry.generation == ref.generation ? &entry : nullptr;
    }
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
    // Entries whose last observer left, collected at once outside drains and batches, else by
    // the first use of the path tree after the pass.
    std::vector<EntryRef> retiring;
    std::vector<EntryRef> retiring_spare; // an emptied list kept for its buffer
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
