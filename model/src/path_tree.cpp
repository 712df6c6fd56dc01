#include <array>
#include <functional>

#include "model_runtime.hpp"
#include <zub/reactive/drain.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::model {

using detail::EntryRef;
using detail::ModelRuntime;
using detail::NO_ENTRY;
using detail::ObserverEntry;
using detail::ObserverTable;
using detail::PathSlot;
using detail::PathTables;
using detail::runtime;
using detail::runtime_if_alive;
using detail::SmallList;

namespace {

    // Frees an unpinned node without children or readers, then walks up while parents become free.
    void collect_path_node(PathTables& tables, PathNode node)
    {
        for (;;) {
            if (node.index >= tables.arena.size())
                return;
            PathSlot& slot = tables.arena[node.index];
            if (!slot.occupied || slot.generation != node.generation || slot.pinned || slot.child_count != 0
                || slot.reader_count != 0)
                return;
            tables.index.erase(slot.address);
            slot.occupied = false;
            slot.generation += 1;
            slot.self_entry = NO_ENTRY;
            slot.child_entries = NO_ENTRY;
            tables.free_list.push_back(node.index);
            PathNode parent = slot.address.node;
            if (parent == PathNode::root() || !tables.is_live(parent))
                return;
            PathSlot& parent_slot = tables.arena[parent.index];
            if (parent_slot.child_count == 0)
                return;
            parent_slot.child_count -= 1;
            node = parent;
        }
    }

    // Points the node named by `address`, if there is one, at its observer entry (or at none).
    void link_self_entry(ModelRuntime& rt, PathAddress address, uint32_t entry)
    {
        auto tables = rt.paths.borrow_mut();
        if (PathNode* node = tables->index.find(address); node && tables->is_live(*node))
            tables->arena[node->index].self_entry = entry;
    }

    void untrack_entry(EntryRef ref, reactive::NodeKey observer);
    void collect_retiring();
    void collect_entries(ModelRuntime* rt, const std::vector<EntryRef>& refs);

    // Whether the reactive runtime is inside a drain or a batch, where collection waits.
    bool reactive_busy()
    {
        reactive::Borrow reactive_rt;
        return reactive_rt->draining || reactive_rt->batch_depth != 0;
    }

    // Outside drains and batches the collection runs at once. Inside them it waits for the first
    // use of the path tree after the pass (every query of the tree's state settles first), so that
    // a reader that runs again and reads the same place again costs no collection pass of its own.
    void schedule_collection(ModelRuntime&)
    {
        if (!reactive_busy())
            collect_retiring();
    }

    // Collects what retired during a pass, once outside drains and batches.
    inline void settle(ModelRuntime& rt)
    {
        if (!rt.retiring.empty() && !rt.collecting) [[unlikely]]
            if (!reactive_busy())
                collect_retiring();
    }

    // The entry of `address`: under its node when that is live, else among the orphans.
    uint32_t find_entry(const ObserverTable& table, const PathTables& tables, PathAddress address)
    {
        if (tables.is_live(address.node)) {
            for (uint32_t at = tables.arena[address.node.index].child_entries; at != NO_ENTRY;
                 at = table.entries[at].next_in_node)
                if (table.entries[at].address.key == address.key)
                    return at;
            return NO_ENTRY;
        }
        const uint32_t* found = table.orphans.find(address);
        return found ? *found : NO_ENTRY;
    }

    // Takes a collected entry out of its node's chain (or the orphans).
    void unlink_entry(ObserverTable& table, PathTables& tables, uint32_t index)
    {
        ObserverEntry& entry = table.entries[index];
        if (entry.orphan) {
            table.orphans.erase(entry.address);
            return;
        }
        if (!tables.is_live(entry.address.node))
            return;
        uint32_t* link = &tables.arena[entry.address.node.index].child_entries;
        while (*link != NO_ENTRY && *link != index)
            link = &table.entries[*link].next_in_node;
        if (*link == index)
            *link = entry.next_in_node;
    }

    void untrack_entry(EntryRef ref, reactive::NodeKey observer)
    {
        ModelRuntime* rt = runtime_if_alive();
        if (!rt)
            return;
        {
            auto table = rt->observers.borrow_mut();
            ObserverEntry* entry = table->get(ref);
            if (!entry)
                return;
            entry->observers.remove(observer);
            if (!entry->observers.empty() || entry->retiring)
                return;
            // A reader that runs again reads again within the same pass: its entry, trigger and
            // node stay for it, and only what nobody read again is collected.
            entry->retiring = true;
            rt->retiring.push_back(ref);
        }
        schedule_collection(*rt);
    }

    // Removes the retiring entries that no observer came back to: their scopes (and triggers) are
    // disposed and their nodes lose a reader, which may free them.
    void collect_retiring()
    {
        ModelRuntime* rt = runtime_if_alive();
        if (!rt)
            return;
        if (rt->collecting)
            return; // a disposal below retired more: the running collection takes them too
        rt->collecting = true;
        struct Done {
            ModelRuntime& rt;
            ~Done() { rt.collecting = false; }
        } done { *rt };
        while (!rt->retiring.empty()) {
            // The two lists trade buffers, so that a steady stream of re-runs allocates nothing.
            std::vector<EntryRef> refs = std::exchange(rt->retiring, std::move(rt->retiring_spare));
            collect_entries(rt, refs);
            refs.clear();
            rt->retiring_spare = std::move(refs);
        }
    }

    void collect_entries(ModelRuntime* rt, const std::vector<EntryRef>& refs)
    {
        for (EntryRef ref : refs) {
            reactive::ScopeKey scope;
            PathAddress address;
            bool orphan;
            {
                auto table = rt->observers.borrow_mut();
                ObserverEntry* entry = table->get(ref);
                if (!entry)
                    continue;
                entry->retiring = false;
                if (!entry->observers.empty())
                    continue;
                scope = entry->scope;
                address = entry->address;
                orphan = entry->orphan;
                auto tables = rt->paths.borrow_mut();
                unlink_entry(*table, *tables, ref.index);
                entry->occupied = false;
                entry->generation += 1;
                entry->trigger = {};
                entry->next_in_node = NO_ENTRY;
                table->free.push_back(ref.index);
                table->live -= 1;
            }
            link_self_entry(*rt, address, NO_ENTRY);
            reactive::Scope::dispose(scope); // takes the trigger with it
            if (address.node == PathNode::root() || orphan)
                continue;
            auto tables = rt->paths.borrow_mut();
            if (tables->is_live(address.node)) {
                PathSlot& slot = tables->arena[address.node.index];
                if (slot.reader_count > 0)
                    slot.reader_count -= 1;
            }
            collect_path_node(*tables, address.node);
        }
    }

}

PathNode path_node(PathAddress address)
{
    ModelRuntime& rt = runtime();
    settle(rt);
    PathNode node;
    {
        auto tables = rt.paths.borrow_mut();
        if (PathNode* found = tables->index.find(address))
            return *found;
        uint32_t index;
        if (!tables->free_list.empty()) {
            index = tables->free_list.back();
            tables->free_list.pop_back();
        } else {
            if (tables->arena.size() >= 0xFFFFFFFFu)
                zub::panic("zub-model: path tree is full");
            index = uint32_t(tables->arena.size());
            tables->arena.emplace_back();
        }
        PathSlot& slot = tables->arena[index];
        slot.address = address;
        slot.occupied = true;
        slot.pinned = false;
        slot.child_count = 0;
        slot.reader_count = 0;
        slot.self_entry = NO_ENTRY;
        slot.child_entries = NO_ENTRY;
        node = PathNode { index, slot.generation };
        tables->index.try_emplace(address, node);
        if (address.node != PathNode::root() && tables->is_live(address.node))
            tables->arena[address.node.index].child_count += 1;
    }
    // Readers may have subscribed to the address before its node existed.
    uint32_t entry;
    {
        auto table = rt.observers.borrow();
        auto tables = rt.paths.borrow();
        entry = find_entry(*table, *tables, address);
    }
    if (entry != NO_ENTRY)
        rt.paths.borrow_mut()->arena[node.index].self_entry = entry;
    return node;
}

std::optional<PathNode> lookup_path_node(PathAddress address)
{
    ModelRuntime& rt = runtime();
    settle(rt);
    auto tables = rt.paths.borrow();
    const PathNode* found = tables->index.find(address);
    if (!found || !tables->is_live(*found))
        return std::nullopt;
    return *found;
}

bool path_node_is_live(PathNode node)
{
    if (node == PathNode::root())
        return true;
    ModelRuntime& rt = runtime();
    settle(rt);
    return rt.paths.borrow()->is_live(node);
}

PathAddress path_node_payload(PathNode node)
{
    ModelRuntime& rt = runtime();
    settle(rt);
    auto tables = rt.paths.borrow();
    if (node == PathNode::root() || !tables->is_live(node))
        return {};
    return tables->arena[node.index].address;
}

void pin_path_node(uint32_t index)
{
    auto tables = runtime().paths.borrow_mut();
    if (index < tables->arena.size())
        tables->arena[index].pinned = true;
}

size_t live_path_count()
{
    ModelRuntime& rt = runtime();
    settle(rt);
    auto tables = rt.paths.borrow();
    return tables->arena.size() - tables->free_list.size() - 1;
}

size_t observed_path_count()
{
    ModelRuntime& rt = runtime();
    settle(rt);
    return rt.observers.borrow()->live;
}

namespace {

    // Adds `observer` to the entry at `index` (each observer once; a new one gets the cleanup that
    // takes it off again before its next run) and records its read of the entry's trigger.
    void subscribe_entry(ModelRuntime& rt, ObserverTable& table, uint32_t index, reactive::NodeKey observer,
        reactive::Runtime& reactive_rt)
    {
        ObserverEntry& entry = table.entries[index];
        if (!entry.observers.contains(observer)) {
            entry.observers.push_back(observer);
            EntryRef ref { index, entry.generation };
            // A reader that runs again left the entry retiring just before: when it is the last one
            // retired, it comes off the list here, so the next use of the tree has nothing to collect.
            if (entry.retiring && !rt.collecting && !rt.retiring.empty()
                && rt.retiring.back().index == ref.index && rt.retiring.back().generation == ref.generation) {
                rt.retiring.pop_back();
                entry.retiring = false;
            }
            if (reactive::ComputedNode* node = reactive_rt.computed_node(observer))
                node->cleanups.push_back([ref, observer] { untrack_entry(ref, observer); });
        }
        reactive_rt.track_read(entry.trigger.key());
    }

}

void track_path_read(PathAddress address)
{
    ModelRuntime& rt = runtime();
    {
        // The common case, an address read before, under one borrow of each runtime.
        reactive::Borrow reactive_rt;
        if (reactive_rt->observers.empty() || reactive_rt->observers.back().version == 0)
            return;
        reactive::NodeKey observer = reactive_rt->observers.back();
        auto table = rt.observers.borrow_mut();
        uint32_t index = find_entry(*table, *rt.paths.borrow(), address);
        if (index != NO_ENTRY) {
            subscribe_entry(rt, *table, index, observer, *reactive_rt);
            return;
        }
    }
    reactive::NodeKey observer = reactive::current_observer();
    if (observer.version == 0)
        return;
    reactive::Trigger trigger;
    EntryRef ref;
    bool new_observer = false;
    {
        auto table = rt.observers.borrow_mut();
        auto tables = rt.paths.borrow_mut();
        uint32_t index = find_entry(*table, *tables, address);
        if (index == NO_ENTRY) {
            reactive::ScopeKey scope = reactive::Scope::new_child_of(reactive::root_scope());
            reactive::Trigger made = reactive::with_scope(scope, [] { return reactive::Trigger::create(); });
            if (!table->free.empty()) {
                index = table->free.back();
                table->free.pop_back();
            } else {
                index = uint32_t(table->entries.size());
                table->entries.emplace_back();
            }
            ObserverEntry& entry = table->entries[index];
            entry.address = address;
            entry.observers.clear();
            entry.trigger = made;
            entry.scope = scope;
            entry.occupied = true;
            entry.retiring = false;
            table->live += 1;
            if (tables->is_live(address.node)) {
                PathSlot& parent = tables->arena[address.node.index];
                entry.orphan = false;
                entry.next_in_node = parent.child_entries;
                parent.child_entries = index;
                if (address.node != PathNode::root())
                    parent.reader_count += 1;
            } else {
                entry.orphan = true;
                entry.next_in_node = NO_ENTRY;
                table->orphans.try_emplace(address, index);
            }
            if (PathNode* own = tables->index.find(address); own && tables->is_live(*own))
                tables->arena[own->index].self_entry = index;
        }
        ObserverEntry& entry = table->entries[index];
        if (!entry.observers.contains(observer)) {
            entry.observers.push_back(observer);
            new_observer = true;
        }
        trigger = entry.trigger;
        ref = EntryRef { index, entry.generation };
    }
    reactive::Borrow reactive_rt;
    if (new_observer)
        if (reactive::ComputedNode* node = reactive_rt->computed_node(observer))
            node->cleanups.push_back([ref, observer] { untrack_entry(ref, observer); });
    reactive_rt->track_read(trigger.key());
}

void untrack_path(PathAddress address, reactive::NodeKey observer)
{
    ModelRuntime* rt = runtime_if_alive();
    if (!rt)
        return;
    std::optional<EntryRef> ref;
    {
        auto table = rt->observers.borrow();
        auto tables = rt->paths.borrow();
        uint32_t index = find_entry(*table, *tables, address);
        if (index != NO_ENTRY)
            ref = EntryRef { index, table->entries[index].generation };
    }
    if (ref)
        untrack_entry(*ref, observer);
}

bool is_read_at_or_below(PathAddress address)
{
    ModelRuntime* rt = runtime_if_alive();
    if (!rt)
        return false;
    auto table = rt->observers.borrow();
    if (table->live == 0)
        return false;
    auto tables = rt->paths.borrow();
    if (uint32_t own = find_entry(*table, *tables, address);
        own != NO_ENTRY && !table->entries[own].observers.empty())
        return true;
    const PathNode* node = tables->index.find(address);
    if (!node || !tables->is_live(*node))
        return false;
    for (uint32_t at = tables->arena[node->index].child_entries; at != NO_ENTRY;
         at = table->entries[at].next_in_node)
        if (!table->entries[at].observers.empty())
            return true;
    return false;
}

void notify_path_changed(PathAddress address)
{
    ModelRuntime& rt = runtime();
    // The address's own trigger, then those of its node and the node's ancestors, nearest first,
    // copied out before any is notified. The tree is a few levels deep, so they fit in place.
    constexpr size_t IN_PLACE = 4;
    reactive::Trigger in_place[IN_PLACE];
    std::vector<reactive::Trigger> more;
    size_t count = 0;
    auto add = [&](const reactive::Trigger& trigger) {
        if (count < IN_PLACE)
            in_place[count] = trigger;
        else
            more.push_back(trigger);
        ++count;
    };
    {
        auto table = rt.observers.borrow();
        if (table->live == 0)
            return;
        auto tables = rt.paths.borrow();
        if (uint32_t found = find_entry(*table, *tables, address); found != NO_ENTRY)
            add(table->entries[found].trigger);
        for (PathNode node = address.node; node != PathNode::root() && tables->is_live(node);) {
            const PathSlot& slot = tables->arena[node.index];
            if (slot.self_entry != NO_ENTRY)
                add(table->entries[slot.self_entry].trigger);
            node = slot.address.node;
        }
    }
    for (size_t i = 0; i < count && i < IN_PLACE; ++i)
        in_place[i].notify();
    for (const reactive::Trigger& trigger : more)
        trigger.notify();
}

}
