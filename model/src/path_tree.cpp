#include <array>
#include <functional>
#include <optional>

#include "model_runtime.hpp"
#include <zub/reactive/drain.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

namespace zub::model {

using detail::ModelRuntime;
using detail::NO_ENTRY;
using detail::ObserverEntry;
using detail::ObserverTable;
using detail::PathSlot;
using detail::PathTables;
using detail::runtime;
using detail::runtime_if_alive;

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
            slot.self_trigger = {};
            slot.first_key = 0;
            slot.first_trigger = {};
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

    // Points `slot` at the entry of its own address (or at none), with the entry's trigger.
    void set_self_entry(PathSlot& slot, uint32_t entry, reactive::NodeKey trigger)
    {
        slot.self_entry = entry;
        slot.self_trigger = entry == NO_ENTRY ? reactive::NodeKey {} : trigger;
    }

    // Makes `entry` (or none) the first of the entries under `slot`, with its key and trigger.
    void set_first_entry(PathSlot& slot, const ObserverTable& table, uint32_t entry)
    {
        slot.child_entries = entry;
        if (entry == NO_ENTRY) {
            slot.first_key = 0;
            slot.first_trigger = {};
        } else {
            slot.first_key = table.entries[entry].address.key;
            slot.first_trigger = table.entries[entry].trigger.key();
        }
    }

    // Points the node named by `address`, if there is one, at no entry of its own address.
    void unlink_self_entry(ModelRuntime& rt, PathAddress address)
    {
        auto tables = rt.paths.borrow_mut();
        if (PathNode* node = tables->index.find(address); node && tables->is_live(*node))
            set_self_entry(tables->arena[node->index], NO_ENTRY, {});
    }

    void collect_unwatched();
    void collect_entry(ModelRuntime& rt, reactive::NodeKey trigger);

    // Whether the reactive runtime is inside a drain or a batch, where collection waits.
    bool reactive_busy()
    {
        reactive::Borrow reactive_rt;
        return reactive_rt->draining || reactive_rt->batch_depth != 0;
    }

    // Collects the entries whose readers all left, once outside drains and batches: a reader
    // that runs again and reads the same place again keeps its subscription throughout, and one
    // that left during a pass is collected by the first use of the path tree after it.
    inline void settle(ModelRuntime& rt)
    {
        if (!rt.unwatched.empty() && !rt.collecting) [[unlikely]]
            if (!reactive_busy())
                collect_unwatched();
    }

    // The reactive runtime's report of a trigger without readers: noted for the next collection.
    void note_unwatched(reactive::NodeKey trigger)
    {
        if (detail::t_holder.state == 1)
            detail::t_holder.runtime->unwatched.push_back(trigger);
    }

    // The trigger of the entry of `address` into `trigger`, found as find_entry() finds the
    // entry; false when there is none. The first entry under a node is answered from the node.
    // (An out-parameter: an optional of a key comes back through memory in two pieces, and the
    // read of it waits for both.)
    bool find_trigger(
        const ObserverTable& table, const PathTables& tables, PathAddress address, reactive::NodeKey& trigger)
    {
        if (tables.is_live(address.node)) {
            const PathSlot& slot = tables.arena[address.node.index];
            if (slot.child_entries == NO_ENTRY)
                return false;
            if (slot.first_key == address.key) {
                trigger = slot.first_trigger;
                return true;
            }
            for (uint32_t at = table.entries[slot.child_entries].next_in_node; at != NO_ENTRY;
                 at = table.entries[at].next_in_node)
                if (table.entries[at].address.key == address.key) {
                    trigger = table.entries[at].trigger.key();
                    return true;
                }
            return false;
        }
        const uint32_t* found = table.orphans.find(address);
        if (!found)
            return false;
        trigger = table.entries[*found].trigger.key();
        return true;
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
        PathSlot& slot = tables.arena[entry.address.node.index];
        if (slot.child_entries == index) {
            set_first_entry(slot, table, entry.next_in_node);
            return;
        }
        uint32_t* link = &slot.child_entries;
        while (*link != NO_ENTRY && *link != index)
            link = &table.entries[*link].next_in_node;
        if (*link == index)
            *link = entry.next_in_node;
    }

    // Removes the entries of the reported triggers that still have no reader: their scopes (and
    // triggers) are disposed and their nodes lose a reader, which may free them.
    void collect_unwatched()
    {
        ModelRuntime* rt = runtime_if_alive();
        if (!rt)
            return;
        if (rt->collecting)
            return; // a disposal below reported more: the running collection takes them too
        rt->collecting = true;
        struct Done {
            ModelRuntime& rt;
            ~Done() { rt.collecting = false; }
        } done { *rt };
        while (!rt->unwatched.empty()) {
            // The two lists trade buffers, so that a steady stream of departures allocates nothing.
            std::vector<reactive::NodeKey> keys
                = std::exchange(rt->unwatched, std::move(rt->unwatched_spare));
            for (reactive::NodeKey key : keys)
                collect_entry(*rt, key);
            keys.clear();
            rt->unwatched_spare = std::move(keys);
        }
    }

    void collect_entry(ModelRuntime& rt, reactive::NodeKey trigger)
    {
        reactive::ScopeKey scope;
        PathAddress address;
        bool orphan;
        {
            auto table = rt.observers.borrow_mut();
            const uint32_t* found = table->by_trigger.find(trigger);
            if (!found)
                return; // collected already
            uint32_t index = *found;
            {
                reactive::Borrow reactive_rt;
                const reactive::ReactiveNode* node = reactive_rt->node(trigger);
                if (node && !node->subscribers.empty())
                    return; // a reader came back
            }
            ObserverEntry& entry = table->entries[index];
            scope = entry.scope;
            address = entry.address;
            orphan = entry.orphan;
            auto tables = rt.paths.borrow_mut();
            unlink_entry(*table, *tables, index);
            table->by_trigger.erase(trigger);
            entry.trigger = {};
            entry.next_in_node = NO_ENTRY;
            table->free.push_back(index);
            table->live -= 1;
        }
        unlink_self_entry(rt, address);
        reactive::Scope::dispose(scope); // takes the trigger with it
        if (address.node == PathNode::root() || orphan)
            return;
        auto tables = rt.paths.borrow_mut();
        if (tables->is_live(address.node)) {
            PathSlot& slot = tables->arena[address.node.index];
            if (slot.reader_count > 0)
                slot.reader_count -= 1;
        }
        collect_path_node(*tables, address.node);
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
        slot.self_trigger = {};
        slot.first_key = 0;
        slot.first_trigger = {};
        node = PathNode { index, slot.generation };
        tables->index.try_emplace(address, node);
        if (address.node != PathNode::root() && tables->is_live(address.node))
            tables->arena[address.node.index].child_count += 1;
    }
    // Readers may have subscribed to the address before its node existed.
    {
        auto table = rt.observers.borrow();
        auto tables = rt.paths.borrow_mut();
        if (uint32_t entry = find_entry(*table, *tables, address); entry != NO_ENTRY)
            set_self_entry(tables->arena[node.index], entry, table->entries[entry].trigger.key());
    }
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

    PathAddress resolve_place(ModelRuntime& rt, const FieldPlace& place)
    {
        settle(rt);
        {
            auto tables = rt.paths.borrow();
            if (tables->is_live(place.held))
                return PathAddress { place.held, place.key };
            if (tables->is_live(place.fallback))
                return PathAddress { place.fallback, place.fallback_key };
        }
        return PathAddress { path_node(place.record), place.fallback_key };
    }

    void track_read_at(ModelRuntime& rt, PathAddress address)
    {
        {
            // The common case, an address read before: the reader depends on its trigger.
            reactive::Borrow reactive_rt;
            if (reactive_rt->observers.empty() || reactive_rt->observers.back().version == 0)
                return;
            auto table = rt.observers.borrow();
            reactive::NodeKey trigger;
            if (find_trigger(*table, *rt.paths.borrow(), address, trigger)) {
                reactive_rt->track_read(trigger);
                return;
            }
        }
        settle(rt);
        reactive::Trigger trigger;
        {
            // A new entry: its trigger and the scope that owns it are made before the tables are
            // borrowed.
            reactive::ScopeKey scope = reactive::Scope::new_child_of(reactive::root_scope());
            trigger = reactive::with_scope(scope, [] { return reactive::Trigger::create(); });
            {
                reactive::Borrow reactive_rt;
                reactive_rt->watch_subscribers(trigger.key(), &note_unwatched);
            }
            auto table = rt.observers.borrow_mut();
            auto tables = rt.paths.borrow_mut();
            uint32_t index;
            if (!table->free.empty()) {
                index = table->free.back();
                table->free.pop_back();
            } else {
                index = uint32_t(table->entries.size());
                table->entries.emplace_back();
            }
            ObserverEntry& entry = table->entries[index];
            entry.address = address;
            entry.trigger = trigger;
            entry.scope = scope;
            table->live += 1;
            table->by_trigger.try_emplace(trigger.key(), index);
            if (tables->is_live(address.node)) {
                PathSlot& parent = tables->arena[address.node.index];
                entry.orphan = false;
                entry.next_in_node = parent.child_entries;
                set_first_entry(parent, *table, index);
                if (address.node != PathNode::root())
                    parent.reader_count += 1;
            } else {
                entry.orphan = true;
                entry.next_in_node = NO_ENTRY;
                table->orphans.try_emplace(address, index);
            }
            if (PathNode* own = tables->index.find(address); own && tables->is_live(*own))
                set_self_entry(tables->arena[own->index], index, trigger.key());
        }
        bool unread;
        {
            reactive::Borrow reactive_rt;
            reactive_rt->track_read(trigger.key());
            const reactive::ReactiveNode* node = reactive_rt->node(trigger.key());
            unread = !node || node->subscribers.empty();
        }
        // An observer that records no dependencies (an untracked section's marker, say) leaves the
        // entry without a reader: it goes at the next collection.
        if (unread) {
            rt.unwatched.push_back(trigger.key());
            settle(rt);
        }
    }

}

PathAddress resolve_field_place(const FieldPlace& place) { return resolve_place(runtime(), place); }

void track_field_read(const FieldPlace& place)
{
    ModelRuntime& rt = runtime();
    settle(rt);
    {
        // The common case in one pass: a live node whose field was read before.
        auto table = rt.observers.borrow();
        auto tables = rt.paths.borrow();
        bool held = tables->is_live(place.held);
        if (held || tables->is_live(place.fallback)) {
            PathAddress address = held ? PathAddress { place.held, place.key }
                                       : PathAddress { place.fallback, place.fallback_key };
            reactive::Borrow reactive_rt;
            if (reactive_rt->observers.empty() || reactive_rt->observers.back().version == 0)
                return;
            reactive::NodeKey trigger;
            if (find_trigger(*table, *tables, address, trigger)) {
                reactive_rt->track_read(trigger);
                return;
            }
        }
    }
    track_read_at(rt, resolve_place(rt, place));
}

void track_path_read(PathAddress address) { track_read_at(runtime(), address); }

void untrack_path(PathAddress address, reactive::NodeKey observer)
{
    ModelRuntime* rt = runtime_if_alive();
    if (!rt)
        return;
    reactive::NodeKey trigger;
    {
        auto table = rt->observers.borrow();
        auto tables = rt->paths.borrow();
        uint32_t index = find_entry(*table, *tables, address);
        if (index == NO_ENTRY)
            return;
        trigger = table->entries[index].trigger.key();
    }
    {
        reactive::Borrow reactive_rt;
        reactive_rt->drop_dependency(observer, trigger);
    }
    settle(*rt);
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
    reactive::Borrow reactive_rt;
    auto read = [&](uint32_t at) {
        const reactive::ReactiveNode* node = reactive_rt->node(table->entries[at].trigger.key());
        return node && !node->subscribers.empty();
    };
    if (uint32_t own = find_entry(*table, *tables, address); own != NO_ENTRY && read(own))
        return true;
    const PathNode* node = tables->index.find(address);
    if (!node || !tables->is_live(*node))
        return false;
    for (uint32_t at = tables->arena[node->index].child_entries; at != NO_ENTRY;
         at = table->entries[at].next_in_node)
        if (read(at))
            return true;
    return false;
}

namespace {

    // Marks the readers of one entry's trigger. A trigger carries no value, so its readers are
    // marked directly, one trigger at a time as a trigger's own notification does, without
    // touching the counter that notification keeps.
    void mark_readers(reactive::NodeKey trigger)
    {
        reactive::FlushScheduler scheduler;
        {
            reactive::Borrow reactive_rt;
            reactive::ReactiveNode* node = reactive_rt->node(trigger);
            if (!node) [[unlikely]]
                return; // collected meanwhile: nobody reads it
            scheduler = reactive_rt->note_change(*node);
        }
        reactive::call_scheduler(scheduler);
    }

}

void notify_path_changed(PathAddress address)
{
    ModelRuntime& rt = runtime();
    // The address's own trigger, then those of its node and the node's ancestors, nearest first,
    // copied out before any is notified. The tree is a few levels deep, so they fit in place.
    constexpr size_t IN_PLACE = 4;
    reactive::NodeKey in_place[IN_PLACE];
    std::vector<reactive::NodeKey> more;
    size_t count = 0;
    {
        auto table = rt.observers.borrow();
        if (table->live == 0)
            return;
        auto tables = rt.paths.borrow();
        if (find_trigger(*table, *tables, address, in_place[0]))
            count = 1;
        for (PathNode node = address.node; node != PathNode::root() && tables->is_live(node);) {
            const PathSlot& slot = tables->arena[node.index];
            if (slot.self_entry != NO_ENTRY) [[unlikely]] {
                if (count < IN_PLACE)
                    in_place[count] = slot.self_trigger;
                else
                    more.push_back(slot.self_trigger);
                ++count;
            }
            node = slot.address.node;
        }
    }
    for (size_t i = 0; i < count && i < IN_PLACE; ++i)
        mark_readers(in_place[i]);
    for (reactive::NodeKey trigger : more)
        mark_readers(trigger);
}

}
