#include <zub/reactive/runtime.hpp>

#include <zub/reactive/panic.hpp>
#include <zub/reactive/small_heap.hpp>

#include "node_lists.hpp"

#include <unordered_set>

namespace zub::reactive {

constinit thread_local RuntimeSlot t_runtime_slot { nullptr, nullptr, 0 };

namespace {

    // Tears the thread's runtime down at thread exit. Nothing registered runs; values are only
    // released. Constructed on the thread's first runtime access so that its destructor is
    // registered then.
    struct RuntimeTeardown {
        bool armed { false };
        ~RuntimeTeardown()
        {
            RuntimeSlot& slot = t_runtime_slot;
            if (!slot.runtime)
                return;
            Runtime* runtime = slot.runtime;
            slot.state = 2;
            slot.runtime = nullptr;
            slot.free = nullptr;
            delete runtime;
        }
    };
    thread_local RuntimeTeardown t_teardown;

    // Node lists of disposed scopes, emptied, for the next scopes to fill without growing. Made
    // before the runtime's teardown is registered, so that they outlive the runtime.
    thread_local std::vector<std::vector<NodeKey>> t_spare_node_lists;

    // Removes entry `index` of the subscriber list of `owner`, moving the last entry into its
    // place. Every subscriber is a memo or effect.
    void remove_subscriber_at(Runtime& rt, ReactiveNode& owner, uint32_t index)
    {
        auto& list = owner.subscribers;
        uint32_t last = uint32_t(list.size() - 1);
        if (index != last) {
            list[index] = list[last];
            computed(*list[index].node).sources[list[index].back].back = index;
        }
        list.pop_back();
        if (last == 0 && owner.kind == NodeKind::Signal && owner.watched) [[unlikely]]
            if (rt.unwatched_hook)
                rt.unwatched_hook(rt.m_nodes.key_at(owner.slot_index));
    }

    // Removes entry `index` of `owner`'s source list, moving the last entry into its place. In a
    // running node the sources read again so far stay first.
    void remove_source_at(ComputedNode& owner, uint32_t index)
    {
        auto& list = owner.sources;
        auto place = [&](uint32_t to, uint32_t from) {
            list[to] = list[from];
            list[to].node->subscribers[list[to].back].back = to;
        };
        uint32_t last = uint32_t(list.size() - 1);
        if (owner.running && index < owner.cursor) {
            uint32_t confirmed_end = owner.cursor - 1;
            if (index != confirmed_end)
                place(index, confirmed_end);
            if (confirmed_end != last)
                place(confirmed_end, last);
            owner.cursor = confirmed_end;
        } else if (index != last) {
            place(index, last);
        }
        list.pop_back();
    }

}

Runtime& borrow_slow()
{
    RuntimeSlot& slot = t_runtime_slot;
    if (slot.state == 2)
        zub::panic("zub-reactive: the runtime of this thread has been torn down");
    if (slot.runtime && !slot.free)
        zub::panic(
            "zub-reactive: runtime already borrowed (a runtime operation ran while the runtime was held)");
    if (!slot.runtime) {
        small_heap_arm(); // before the runtime's teardown, so that it is torn down after it
        t_spare_node_lists.reserve(KEPT_NODE_LISTS); // the same
        t_teardown.armed = true;
        slot.runtime = new Runtime();
        slot.state = 1;
    }
    slot.free = nullptr;
    return *slot.runtime;
}

bool runtime_alive() { return t_runtime_slot.state != 2; }

Runtime::Runtime()
{
    root_scope_key = m_scopes.insert(ScopeRecord {});
    current_scope_key = root_scope_key;
}

Runtime::~Runtime() = default;

void Runtime::panic_stale_key(NodeKey key)
{
    zub::panic("zub-reactive: internal error: stale node key {}v{}", key.index, key.version);
}

ComputedNode& Runtime::live_computed(NodeKey key)
{
    ReactiveNode& found = live_node(key);
    if (!is_computed(found)) [[unlikely]]
        zub::panic("zub-reactive: internal error: node {}v{} is a signal", key.index, key.version);
    return computed(found);
}

NodeKey Runtime::insert_node(NodeKind kind, ScopeKey owner, std::source_location created_at)
{
    uint64_t seq = creation_counter;
    if (kind == NodeKind::Signal)
        return insert_bare<ReactiveNode>(kind, owner);
    NodeKey key
        = kind == NodeKind::Memo ? insert_bare<MemoNode>(kind, owner) : insert_bare<EffectNode>(kind, owner);
    ComputedNode& record = computed(m_nodes.at(key.index));
    ScopeRecord* owner_record = m_scopes.get(owner);
    record.owner = owner_record ? owner : NULL_SCOPE;
    record.created_at = created_at;
    if (kind == NodeKind::Effect) {
        EffectNode& effect = effect_record(record);
        effect.depth = owner_record ? owner_record->depth : 0;
        effect.creation_seq = seq;
    }
    return key;
}

void keep_node_list(std::vector<NodeKey>& nodes)
{
    nodes.clear();
    std::vector<std::vector<NodeKey>>& spare = t_spare_node_lists;
    if (nodes.capacity() > 0 && nodes.capacity() <= KEPT_NODE_LIST_CAPACITY && spare.size() < KEPT_NODE_LISTS)
        spare.push_back(std::move(nodes));
}

ScopeKey Runtime::insert_scope(ScopeKey parent, bool attach)
{
    ScopeRecord record;
    std::vector<std::vector<NodeKey>>& spare = t_spare_node_lists;
    if (!spare.empty()) {
        record.nodes = std::move(spare.back());
        spare.pop_back();
    }
    record.parent = parent;
    ScopeRecord* parent_record = attach ? m_scopes.get(parent) : nullptr;
    record.depth = attach ? (parent_record ? parent_record->depth + 1 : 1) : 0;
    ScopeKey key = m_scopes.insert(std::move(record));
    if (attach) {
        if (ScopeRecord* live_parent = m_scopes.get(parent))
            live_parent->children.push_back(key);
    }
    return key;
}

void Runtime::track_other_read(ComputedNode& reader, NodeKey key, ReactiveNode& source)
{
    uint32_t cursor = reader.cursor;
    const Link* sources = reader.sources.data();
    if (cursor > 0 && sources[cursor - 1].node == &source) {
        note_last_read(key, &source);
        return;
    }
    if (&source == &reader)
        return; // a node never depends on itself
    // Already read in this run? Search the shorter of the two lists.
    const LinkList& subscribers = source.subscribers;
    if (cursor <= subscribers.size()) {
        for (uint32_t i = 0; i < cursor; ++i)
            if (sources[i].node == &source)
                return;
    } else {
        for (const Link& link : subscribers)
            if (link.node == &reader && link.back < cursor)
                return;
    }
    link_new_read(reader, key, source);
}

void Runtime::link_new_read(ComputedNode& reader, NodeKey key, ReactiveNode& source)
{
    auto& sources = reader.sources;
    uint32_t cursor = reader.cursor;
    auto& subscribers = source.subscribers;
    // Read by the last run later on: move it up. Otherwise link it anew.
    uint32_t found = uint32_t(sources.size());
    for (uint32_t i = cursor + 1; i < sources.size(); ++i) {
        if (sources[i].node == &source) {
            found = i;
            break;
        }
    }
    if (found == sources.size()) {
        sources.push_back(Link { &source, uint32_t(subscribers.size()) });
        subscribers.push_back(Link { &reader, found });
    }
    if (found != cursor) {
        std::swap(sources[found], sources[cursor]);
        sources[found].node->subscribers[sources[found].back].back = found;
        subscribers[sources[cursor].back].back = cursor;
    }
    reader.cursor = cursor + 1;
    note_last_read(key, &source);
}

void Runtime::drop_unread_sources(ComputedNode& node)
{
    auto& sources = node.sources;
    while (sources.size() > node.cursor) {
        Link link = sources.back();
        sources.pop_back();
        remove_subscriber_at(*this, *link.node, link.back);
    }
}

void Runtime::drop_dependency(NodeKey observer, NodeKey source)
{
    ComputedNode* reader = computed_node(observer);
    ReactiveNode* source_node = m_nodes.get(source);
    if (!reader || !source_node)
        return;
    auto& sources = reader->sources;
    for (uint32_t i = 0; i < sources.size(); ++i) {
        if (sources[i].node != source_node)
            continue;
        uint32_t back = sources[i].back;
        remove_source_at(*reader, i);
        remove_subscriber_at(*this, *source_node, back);
        forget_last_read(); // the reader may be this node
        return;
    }
}

std::vector<OnceFn> Runtime::detach_sources(NodeKey key)
{
    ReactiveNode& found = live_node(key);
    if (!is_computed(found))
        return {}; // a signal reads nothing and has no cleanups
    ComputedNode& node = computed(found);
    for (const Link& link : node.sources)
        remove_subscriber_at(*this, *link.node, link.back);
    node.sources.clear();
    node.cursor = 0;
    forget_last_read(); // the reader may be this node
    return node.cleanups.take();
}

std::vector<OnceFn> Runtime::remove_node(NodeKey key)
{
    std::vector<OnceFn> cleanups;
    remove_node_into(key, cleanups);
    return cleanups;
}

void Runtime::remove_node_into(NodeKey key, std::vector<OnceFn>& cleanups)
{
    ReactiveNode& node = live_node(key);
    if (is_computed(node)) {
        ComputedNode& reader = computed(node);
        for (const Link& link : reader.sources)
            remove_subscriber_at(*this, *link.node, link.back);
        reader.sources.clear();
        forget_last_read(); // the reader may be this node
        if (!reader.cleanups.empty())
            for (OnceFn& cleanup : reader.cleanups.take())
                cleanups.push_back(std::move(cleanup));
    }
    for (const Link& link : node.subscribers)
        remove_source_at(computed(*link.node), link.back);
    node.subscribers.clear();
    if (m_reader == &node)
        set_reader(nullptr); // a disposed observer records no more reads
    // Only what may run application code when released waits for the runtime to be given back;
    // the record itself goes at once.
    release_or_retire(node.value);
    if (node.kind == NodeKind::Memo)
        release_or_retire(memo_record(node).compute);
    else if (node.kind == NodeKind::Effect)
        release_or_retire(effect_record(node).body);
    if (key == m_last_read)
        forget_last_read();
    m_nodes.remove(key);
    ++m_node_epoch;
}

void remove_scope_nodes(Runtime& rt, std::vector<NodeKey>& nodes, std::vector<OnceFn>& cleanups)
{
    for (NodeKey key : nodes) {
        // Most of a scope's nodes are signals nobody reads any more by now: the record and the
        // value go, and there is nothing to unlink. Only a value whose release may run
        // application code waits for the runtime to be given back.
        ReactiveNode& node = rt.live_node(key);
        if (node.kind == NodeKind::Signal && node.subscribers.empty()) [[likely]] {
            if (node.value && !node.value->releases_plainly()) [[unlikely]]
                rt.retire(std::move(node.value));
            node.value.reset();
            rt.remove_unread_signal(key);
            continue;
        }
        rt.remove_node_into(key, cleanups);
    }
    keep_node_list(nodes);
}

ScopeRecord Runtime::remove_scope(ScopeKey key)
{
    ScopeRecord record = m_scopes.take(key);
    if (ScopeRecord* parent = m_scopes.get(record.parent)) {
        auto& children = parent->children;
        for (size_t i = 0; i < children.size(); ++i) {
            if (children[i] == key) {
                children[i] = children.back();
                children.pop_back();
                break;
            }
        }
    }
    return record;
}

void Runtime::reset_transient()
{
    draining = false;
    flush_scheduled = false;
    batch_depth = 0;
    retire(std::move(turn_end_once));
    turn_end_once.clear();
    // The dropped effects must be taken up again on their next change, so their queued flags go.
    pending_order = PendingOrder::Ascending;
    for (auto* list : { &pending, &m_drain_batch }) {
        for (NodeKey key : *list)
            drop_queued(key);
        list->clear();
    }
    observers.clear();
    set_reader(nullptr);
    ++m_node_epoch; // runs under way when this happened must not put their reader back
    current_scope_key = root_scope_key;
    m_scratch.clear();
    m_worklist.clear();
}

void Runtime::drop_queued(NodeKey key)
{
    ReactiveNode* found = m_nodes.get(key);
    if (!found || found->kind != NodeKind::Effect)
        return;
    found->queued = false;
    unsettle_marked(key);
}

void Runtime::unsettle_marked(NodeKey key)
{
    ReactiveNode* found = m_nodes.get(key);
    if (!found || found->kind == NodeKind::Signal || found->state == NodeState::Clean)
        return;
    // Marking stops at a node marked already, counting on what is above it being marked and the
    // effects queued. A flag may be left from an earlier failure, so the walk keeps its own
    // record of where it went.
    if (found->kind == NodeKind::Memo)
        found->unsettled = true;
    std::vector<ComputedNode*> stack { &computed(*found) };
    std::unordered_set<const ReactiveNode*> seen { found };
    while (!stack.empty()) {
        ComputedNode* node = stack.back();
        stack.pop_back();
        for (const Link& link : node->sources) {
            ReactiveNode& source = *link.node;
            if (source.kind != NodeKind::Memo || source.state == NodeState::Clean
                || !seen.insert(&source).second)
                continue;
            source.unsettled = true;
            stack.push_back(&computed(source));
        }
    }
}

// Inline in the marking loop: it runs once for every effect a write reaches.
[[gnu::always_inline]] inline void Runtime::queue_effect(EffectNode& node)
{
    node.queued = true;
    // (phase, depth) in one word: with the creation order it is the drain's run order.
    uint64_t rank = uint64_t(node.phase) << 32 | node.depth;
    uint64_t seq = node.creation_seq;
    if (pending.empty()) [[unlikely]] {
        pending_order = PendingOrder::Ascending;
    } else {
        // Each step up sets one bit of the order and each step down the other, so that only a
        // list with steps both ways ends up mixed (creation orders are unique: no step is flat).
        bool up = rank > m_last_queued.rank || (rank == m_last_queued.rank && seq > m_last_queued.seq);
        pending_order = PendingOrder(uint8_t(pending_order) | (up ? 1 : 2));
    }
    m_last_queued = QueuedOrder { rank, seq };
    pending.push_back(node.self);
}

void Runtime::mark_subscribers(NodeKey key, NodeState level) { mark_from(live_node(key), level); }

void Runtime::mark_from(ReactiveNode& start, NodeState level)
{
    // Depth first, the last subscriber of each node first. The subscriber lists do not change
    // while marking (nothing runs), so the stack holds ranges of them, not single links; the
    // link being followed is kept aside, so that a write reaching one chain uses no stack.
    uint32_t first_count = start.subscribers.size();
    if (first_count == 0)
        return;
    auto& work = m_worklist;
    size_t base = work.size();
    const Link* first = start.subscribers.data();
    if (first_count > 1)
        work.push_back(Mark { first, first_count - 1, level });
    Link link = first[first_count - 1];
    NodeState mark = level;
    for (;;) {
        ReactiveNode* node = link.node;
        for (;;) {
            // A running node has not read this source again yet in this run: the write does not
            // reach it through last run's link.
            if (node->running && link.back >= node->cursor) [[unlikely]]
                break;
            if (node->state >= mark) {
                // Marked already: a queued effect, or a memo with its effects queued, unless a
                // contained failure took them off the queue. (An effect's queued flag and a
                // memo's unsettled flag are one byte, so one test tells both.)
                if (node->queued == (node->kind == NodeKind::Effect)) [[likely]]
                    break;
                if (node->kind == NodeKind::Effect) {
                    queue_effect(effect_record(*node)); // queued again
                    break;
                }
                node->unsettled = false; // a memo left marked below one is marked through once
            } else {
                node->state = mark;
            }
            if (node->kind == NodeKind::Memo) {
                uint32_t count = node->subscribers.size();
                if (count == 0)
                    break;
                const Link* links = node->subscribers.data();
                mark = NodeState::Check;
                if (count > 1)
                    work.push_back(Mark { links, count - 1, NodeState::Check });
                // A chain is followed without the stack.
                link = links[count - 1];
                node = link.node;
                continue;
            }
            if (node->kind == NodeKind::Effect && !node->queued)
                queue_effect(effect_record(*node));
            break;
        }
        if (work.size() == base)
            return;
        Mark& top = work.back();
        link = top.links[--top.count];
        mark = top.level;
        if (top.count == 0)
            work.pop_back();
    }
}

FlushScheduler Runtime::note_change(NodeKey key) { return note_change(live_node(key)); }

FlushScheduler Runtime::note_change(ReactiveNode& node)
{
    node.changed_at = change_counter++;
    mark_from(node, NodeState::Dirty);
    if (batch_depth == 0 && !draining && !flush_scheduled) {
        flush_scheduled = true;
        return flush_scheduler;
    }
    return nullptr;
}

void Runtime::record_dead_write(const std::source_location& where)
{
    dead_writes.emplace(where.file_name(), where.line(), where.column());
}

void Runtime::store_memo_value(MemoNode* memo, CellRef value)
{
    if (!memo) {
        retire(std::move(value));
        return;
    }
    uint64_t now = change_counter;
    EqualsFn equals = memo->compute ? memo->compute->equals : nullptr;
    if (memo->value && equals) {
        ValueCell& old_cell = *memo->value;
        old_cell.borrow_shared();
        bool equal;
        try {
            equal = equals(old_cell, *value);
        } catch (...) {
            old_cell.release_shared();
            retire(std::move(value));
            throw;
        }
        old_cell.release_shared();
        memo->computed_at = now;
        memo->state = NodeState::Clean;
        if (equal) {
            if (memo->compute)
                value = memo->compute->recycle(std::move(value));
            if (value)
                retire(std::move(value));
            return;
        }
    } else {
        memo->computed_at = now;
        memo->state = NodeState::Clean;
    }
    CellRef old = std::exchange(memo->value, std::move(value));
    if (old && memo->compute)
        old = memo->compute->recycle(std::move(old));
    if (old)
        retire(std::move(old));
    memo->changed_at = now;
    change_counter += 1;
}

void Runtime::retire(CellRef cell)
{
    if (!cell)
        return;
    m_retired.cells.push_back(std::move(cell));
    m_has_retired = true;
}

void Runtime::retire(OnceFn fn)
{
    if (!fn)
        return;
    m_retired.fns.push_back(std::move(fn));
    m_has_retired = true;
}

void Runtime::retire(std::vector<OnceFn> fns)
{
    for (OnceFn& fn : fns)
        retire(std::move(fn));
}

void Runtime::retire(ScopeRecord scope)
{
    // Only the scoped values and the cleanups may run application code when released.
    if (scope.values.empty() && scope.cleanups.empty())
        return;
    m_retired.scopes.push_back(std::move(scope));
    m_has_retired = true;
}

void Runtime::retire(Rc<Callable> callable)
{
    if (!callable)
        return;
    m_retired.callables.push_back(std::move(callable));
    m_has_retired = true;
}

void Runtime::retire(Rc<Computation> computation)
{
    if (!computation)
        return;
    m_retired.computations.push_back(std::move(computation));
    m_has_retired = true;
}

void Runtime::release_retired()
{
    // Called with the runtime given back: the destructors may use it, and may retire more.
    while (m_has_retired) {
        Retired batch;
        std::swap(batch, m_retired);
        m_has_retired = false;
        batch.cells.clear();
        batch.fns.clear();
        batch.scopes.clear();
        batch.callables.clear();
        batch.computations.clear();
        if (!m_has_retired)
            std::swap(batch, m_retired); // keep the capacity for the next round
    }
}

void pop_observer()
{
    Borrow rt;
    rt->pop_observer();
}

ObserverGuard::ObserverGuard(NodeKey key)
{
    Borrow rt;
    rt->push_observer(key);
}

OwnerGuard::OwnerGuard(ScopeKey scope)
{
    Borrow rt;
    m_saved = std::exchange(rt->current_scope_key, scope);
}

OwnerGuard::~OwnerGuard()
{
    Borrow rt;
    rt->current_scope_key = m_saved;
}

void track(NodeKey key)
{
    Borrow rt;
    rt->track_read(key);
}

CellRef track_value(NodeKey key)
{
    Borrow rt;
    ReactiveNode* node = rt->read_node(key);
    if (!node)
        return {};
    return CellRef::share(node->value.get());
}

NodeKey current_observer()
{
    Borrow rt;
    if (rt->observers.empty())
        return NO_OBSERVER;
    NodeKey top = rt->observers.back();
    return top.version == 0 ? NO_OBSERVER : top;
}

std::string location_text(const std::source_location& where)
{
    return zub::format("{}:{}:{}", where.file_name(), where.line(), where.column());
}

}
