#pragma once

// The per-thread reactive graph: its records and the few operations that everything else is
// built on. The typed handles (Signal, Memo, Effect, Trigger, Scope) live in their own headers and
// only hold keys; all state is here.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <source_location>
#include <string>
#include <tuple>
#include <vector>

#include <zub/reactive/keys.hpp>
#include <zub/reactive/link_list.hpp>
#include <zub/reactive/node_store.hpp>
#include <zub/reactive/rc.hpp>
#include <zub/reactive/slot_map.hpp>
#include <zub/reactive/value_cell.hpp>

namespace zub::reactive {

// An effect is taken up from the pending queue at most this often in one drain pass.
inline constexpr uint32_t RERUN_CAP = 100;
// A drain makes at most this many passes; work left after the last waits for the next drain.
inline constexpr uint32_t MAX_DRAIN_ROUNDS = 8;

// (old value, new value) to true when equal; runs right after the computation, while the runtime
// is held (for values computed in place still inside the computation, with the runtime given back).
using EqualsFn = bool (*)(ValueCell& old_value, ValueCell& new_value);

// A memo's computation: yields the new value in a cell, or no cell to keep the old value.
class Computation : public RcObject {
public:
    virtual CellRef compute() = 0;

    // For computations that reuse cells: computes the next value straight into `own`, the memo's
    // current cell (which the caller holds one extra reference to), and says whether the value
    // changed under the memo's equality. When another holder of `own` turned up meanwhile, `own`
    // is left alone and the value comes back in `fallback` instead, for the usual store.
    virtual bool compute_into(ValueCell& own, CellRef& fallback) = 0;
    bool computes_in_place() const { return reuses_cells; }

    // Offers a cell that nobody reads any more for the next computation to reuse; returns it
    // when the computation does not take it (the runtime then releases it later).
    CellRef recycle(CellRef cell)
    {
        if (reuses_cells && !spare && cell->strong_count() == 1 && !cell->is_borrowed()) {
            spare = std::move(cell);
            return {};
        }
        return cell;
    }

    // The memo's equality test (null: every result is a change). Kept here rather than in the
    // node, since it is only read right after a computation.
    EqualsFn equals { nullptr };

protected:
    // Set by computations whose value type needs no clean-up: they fill `spare` in place.
    bool reuses_cells { false };
    CellRef spare;
};

using OnceFn = std::function<void()>;
using FlushScheduler = std::shared_ptr<const std::function<void()>>;

// A node's cleanups. Most nodes have none, so the list costs one pointer until its first entry.
class CleanupList {
public:
    bool empty() const { return !m_list || m_list->empty(); }
    void push_back(OnceFn cleanup)
    {
        if (!m_list)
            m_list = std::make_unique<std::vector<OnceFn>>();
        m_list->push_back(std::move(cleanup));
    }
    // Hands the cleanups over in registration order and leaves the list empty.
    std::vector<OnceFn> take()
    {
        if (!m_list)
            return {};
        return std::exchange(*m_list, {});
    }
    // Takes back the vector of an earlier take() once its cleanups ran, so that a node which
    // registers cleanups on every run reuses one buffer.
    void give_back(std::vector<OnceFn>&& ran)
    {
        if (m_list && m_list->capacity() == 0) {
            ran.clear();
            *m_list = std::move(ran);
        }
    }

private:
    std::unique_ptr<std::vector<OnceFn>> m_list;
};

// Node records come in three sizes, so that each kind carries only what it uses. Every record
// starts with the part that marking and the change checks touch.

// A signal or trigger; the first part of every node.
struct ReactiveNode {
    LinkList subscribers; // who read this node
    union {
        // Memos and effects: while the node's computation runs, its sources [0, cursor) are the
        // ones read again in this run; the rest are last run's, kept linked so that an unchanged
        // dependency costs no relink. (Here because it fills the gap before the stamps.)
        uint32_t cursor { 0 };
        // Signals: the index of the node's slot, which with the slot's version is its key.
        uint32_t slot_index;
    };
    NodeKind kind { NodeKind::Signal };
    NodeState state { NodeState::Clean };
    bool running { false };
    union {
        // Effects: in the pending queue.
        bool queued { false };
        // Signals: the runtime's unwatched hook hears when the last subscriber leaves.
        bool watched;
        // Memos: left marked below an effect that a failure took out of the queue; the next
        // write that reaches the memo marks on through it once, up to that effect.
        bool unsettled;
    };
    uint64_t changed_at { 0 };
    CellRef value;
};
static_assert(sizeof(ReactiveNode) == 40);

// Told the key of a watched signal whose last subscriber just left. It runs while the runtime is
// held, so it may only take note (for its owner to act on later), never use the runtime.
using UnwatchedHook = void (*)(NodeKey signal);

// What memos and effects share.
struct ComputedNode : ReactiveNode {
    LinkList sources; // what this node read in its last run, in order of first read
    uint64_t computed_at { 0 };
    // The node's own key, for the walks that reach the record through a link.
    NodeKey self;
    // The scope that lists the node, which goes away only together with it; NULL_SCOPE for a
    // node made under a scope that was gone already, which never runs.
    ScopeKey owner;
    CleanupList cleanups; // run before the next run and at disposal
    std::source_location created_at;
};

struct MemoNode : ComputedNode {
    Rc<Computation> compute;
};
static_assert(sizeof(MemoNode) == 104);

struct EffectNode : ComputedNode {
    Rc<Callable> body;
    uint64_t creation_seq { 0 };
    uint64_t count_pass { 0 };
    uint32_t depth { 0 };
    // Take-ups in the drain pass `count_pass`; stops counting at its largest value.
    uint16_t take_ups { 0 };
    uint8_t phase { 1 };
};
static_assert(sizeof(EffectNode) == 128);

// The record behind a memo or effect node (which `node` is known to be).
inline ComputedNode& computed(ReactiveNode& node) { return static_cast<ComputedNode&>(node); }
inline MemoNode& memo_record(ReactiveNode& node) { return static_cast<MemoNode&>(node); }
inline EffectNode& effect_record(ReactiveNode& node) { return static_cast<EffectNode&>(node); }
inline bool is_computed(const ReactiveNode& node) { return node.kind != NodeKind::Signal; }

using NodeMap = NodeStore<ReactiveNode, ReactiveNode, MemoNode, EffectNode>;

struct ScopeRecord {
    std::vector<ScopeKey> children;
    std::vector<NodeKey> nodes;
    std::vector<OnceFn> cleanups;
    ScopeKey parent { NULL_SCOPE };
    std::vector<CellRef> values; // scoped values, at most one per type
    uint32_t depth { 0 };
};

class Runtime;

// Exclusive access to the thread's runtime for the duration of one runtime step. Taking it while
// it is already taken panics; giving it back releases whatever the step retired.
class Borrow {
public:
    Borrow();
    ~Borrow();
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    Runtime& operator*() const { return *m_runtime; }
    Runtime* operator->() const { return m_runtime; }

    // Gives the runtime back in the middle of a step (to call application code) and takes it
    // again; pointers into the runtime's records must be looked up afresh after relock().
    void unlock();
    void relock();
    bool held() const { return m_held; }

private:
    Runtime* m_runtime;
    bool m_held { true };
};

class Runtime {
public:
    Runtime();
    ~Runtime();

    // Registers a persistent hook on the calling thread's runtime, run after the callbacks of
    // every drain pass in registration order (the host's tree commit). Hooks are never removed.
    static void add_turn_end_hook(std::function<void()> hook);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    ReactiveNode* node(NodeKey key) { return m_nodes.get(key); }
    // The record of a live memo or effect; null for a stale key or a signal.
    ComputedNode* computed_node(NodeKey key)
    {
        ReactiveNode* found = m_nodes.get(key);
        return found && is_computed(*found) ? &computed(*found) : nullptr;
    }
    ScopeRecord* scope(ScopeKey key) { return m_scopes.get(key); }
    // A live node the caller has just found live; a stale key here is an internal fault.
    ReactiveNode& live_node(NodeKey key)
    {
        ReactiveNode* found = m_nodes.get(key);
        if (!found) [[unlikely]]
            panic_stale_key(key);
        return *found;
    }
    // The same for a node the caller knows to be a memo or effect.
    ComputedNode& live_computed(NodeKey key);

    // Inserts a bare node under `owner` (listed in the owner when it is live). Memos and effects
    // keep the owner and the creation site; a signal's site stays with its handle.
    NodeKey insert_node(NodeKind kind, ScopeKey owner, std::source_location created_at);
    // A signal or trigger holding `value` under the current scope.
    NodeKey insert_signal(CellRef value)
    {
        NodeKey key = insert_bare<ReactiveNode>(NodeKind::Signal, current_scope_key);
        m_nodes.at(key.index).value = std::move(value);
        return key;
    }
    ScopeKey insert_scope(ScopeKey parent, bool attach);

    // Marks a live signal as watched: when a subscriber leaves it and none is left (a reader
    // that stopped reading it or went away), `hook` hears of it. The runtime has one hook.
    void watch_subscribers(NodeKey key, UnwatchedHook hook)
    {
        ReactiveNode& node = live_node(key);
        if (node.kind == NodeKind::Signal) {
            node.watched = true;
            unwatched_hook = hook;
        }
    }
    // Drops the dependency of `observer` on `source`, when there is one.
    void drop_dependency(NodeKey observer, NodeKey source);

    // Records a read of `key` by the observer on top of the stack.
    void track_read(NodeKey key) { (void)read_node(key); }
    // The record of `key` after recording its read; null for a stale key (which records nothing).
    ReactiveNode* read_node(NodeKey key)
    {
        // A computation that reads one node over and over (in a loop) pays one comparison from
        // its third read on.
        if (key == m_last_read)
            return m_last_read_node;
        ReactiveNode* node = m_nodes.get(key);
        if (node)
            track_live_read(key, *node);
        return node;
    }
    // Records a read of `node`, the live record of `key` the caller has found already.
    void track_found(NodeKey key, ReactiveNode& node)
    {
        if (key != m_last_read)
            track_live_read(key, node);
    }
    // Links `source` (the live record of `key`), which this run did not read yet, to `reader`.
    void link_new_read(ComputedNode& reader, NodeKey key, ReactiveNode& source);
    // The common case inline: this run reads what the last run read, in the same order.
    void track_live_read(NodeKey key, ReactiveNode& node)
    {
        ComputedNode* reader = m_reader;
        if (!reader)
            return;
        uint32_t cursor = reader->cursor;
        if (cursor < reader->sources.size() && reader->sources[cursor].node == &node) [[likely]] {
            reader->cursor = cursor + 1;
            return;
        }
        track_other_read(*reader, key, node);
    }
    // The rest: the node read just before again, or a read the last run did not make here.
    void track_other_read(ComputedNode& reader, NodeKey key, ReactiveNode& source);
    // The observer stack is changed only through these, which keep the reader in step.
    void push_observer(NodeKey key)
    {
        observers.push_back(key);
        set_reader(key.version == 0 ? nullptr : computed_node(key));
    }
    void pop_observer()
    {
        if (!observers.empty())
            observers.pop_back();
        find_reader();
    }
    // Pushes a memo or effect as the observer of its run; end_run() unlinks the sources it did
    // not read again and pops it. Returns the reader below it, which end_run may put back as it
    // stands while no node went away (see m_node_epoch).
    ComputedNode* begin_run(NodeKey key, ComputedNode& node)
    {
        node.running = true;
        node.cursor = 0;
        observers.push_back(key);
        ComputedNode* below = m_reader;
        set_reader(&node);
        return below;
    }
    // Returns the node, or null when it was disposed during the run.
    ComputedNode* end_run(NodeKey key) { return end_run(key, computed_node(key)); }
    // The same with the node's record looked up already (null when it is gone).
    ComputedNode* end_run(NodeKey key, ComputedNode* node)
    {
        (void)key;
        pop_observer();
        return finish_run(node);
    }
    // The same when no node went away since begin_run() handed back `below`: the reader below
    // is put back without a lookup.
    ComputedNode* end_run_unchanged(ComputedNode* node, ComputedNode* below)
    {
        if (!observers.empty())
            observers.pop_back();
        set_reader(below);
        return finish_run(node);
    }
    // Unlinks the sources the node's last run did not read again.
    void drop_unread_sources(ComputedNode& node);
    // Unlinks `key` from everything it read and hands back its cleanups.
    std::vector<OnceFn> detach_sources(NodeKey key);
    // Unlinks `key` from its sources and its subscribers, removes its record (released when the
    // runtime is given back) and hands back its cleanups.
    std::vector<OnceFn> remove_node(NodeKey key);
    // The same, appending the cleanups to `cleanups`.
    void remove_node_into(NodeKey key, std::vector<OnceFn>& cleanups);
    // Removes the record of a signal that nobody reads, its value taken out already.
    void remove_unread_signal(NodeKey key)
    {
        if (key == m_last_read)
            forget_last_read();
        m_nodes.remove(key);
        ++m_node_epoch;
    }
    // Takes a scope record out of the map and unlists it from a live parent.
    ScopeRecord remove_scope(ScopeKey key);
    // Raises the state of everything downstream of `key` to `level` (checks below memos) and
    // queues the effects reached.
    void mark_subscribers(NodeKey key, NodeState level);
    // Stamps a change of `key`, marks downstream and says whether the writer must call the
    // flush scheduler (then `scheduler` holds it).
    FlushScheduler note_change(NodeKey key);
    FlushScheduler note_change(ReactiveNode& node);
    void record_dead_write(const std::source_location& where);
    bool memo_is_current(NodeKey memo);
    void store_memo_value(NodeKey key, CellRef value)
    {
        ReactiveNode* found = m_nodes.get(key);
        store_memo_value(
            found && found->kind == NodeKind::Memo ? &memo_record(*found) : nullptr, std::move(value));
    }
    // The same for the memo's record, or null when the memo is gone.
    void store_memo_value(MemoNode* memo, CellRef value);
    // Stamps a memo whose computation stored its value in place.
    void note_memo_computed(ComputedNode& memo, bool changed)
    {
        uint64_t now = change_counter;
        memo.computed_at = now;
        memo.state = NodeState::Clean;
        if (changed) {
            memo.changed_at = now;
            change_counter += 1;
        }
    }

    // Values and callables released while the runtime is held wait here until it is given back,
    // so that their destructors may use the runtime. The forms below release at once what
    // runs no application code when released.
    void release_or_retire(CellRef& cell)
    {
        if (cell.get() && cell->releases_plainly())
            cell.reset();
        else if (cell)
            retire(std::move(cell));
    }
    template <class T> void release_or_retire(Rc<T>& shared)
    {
        if (shared.releases_plainly())
            shared.reset();
        else
            retire(std::move(shared));
    }
    void retire(CellRef cell);
    void retire(OnceFn fn);
    void retire(std::vector<OnceFn> fns);
    void retire(ScopeRecord scope);
    void retire(Rc<Callable> callable);
    void retire(Rc<Computation> computation);
    bool has_retired() const { return m_has_retired; }
    void release_retired();

    // Scratch stack used by the refresh and the drain to copy source lists without allocating.
    std::vector<NodeKey>& scratch() { return m_scratch; }
    // The batch the drain is working through (kept here so that its buffer is reused).
    std::vector<NodeKey>& drain_batch() { return m_drain_batch; }
    // A memo whose sources the refresh walk left to bring a source of it up to date first.
    struct CheckFrame {
        ComputedNode* node;
        uint32_t index; // the source being brought up to date
        bool changed; // a source before `index` changed
    };
    // The refresh walk's frames. A walk that runs application code may find another walk pushing
    // above its own frames; each walk takes back only what it pushed.
    std::vector<CheckFrame> m_checks;
    // What a contained failure leaves behind: see reset_after_panic.
    void reset_transient();
    // Takes an effect that a failure dropped out of the queue (or whose check it cut short) off
    // it; left marked, the memos it was waiting on are flagged (see unsettle_marked).
    void drop_queued(NodeKey key);
    // Flags the memo or effect `key` when it is a marked memo, and every marked memo it reads,
    // directly or through other memos, so that the next write reaching one of them marks on
    // through it to what a failure left waiting above.
    void unsettle_marked(NodeKey key);

    NodeMap m_nodes;
    // Counts removals from m_nodes (records never move), and resets of the transient state. While
    // it stands still, no node record went away, no dependency list lost a link to a removed node
    // and the observer stack was not cleared, so a walk can keep the pointers it holds across a
    // step that may run application code.
    uint64_t m_node_epoch { 0 };
    SlotMap<ScopeRecord, ScopeTag> m_scopes;
    std::vector<NodeKey> observers; // changed only through push_observer/pop_observer/begin_run/end_run
    std::vector<NodeKey> pending;
    // How `pending` stands against the drain's (phase, depth, creation order), kept as effects
    // are queued so that the drain sorts only lists that are out of order.
    // Bit 1: a step up was queued, bit 2: a step down. In order unless a step went down.
    enum class PendingOrder : uint8_t { Ascending = 0, Rising = 1, Descending = 2, Mixed = 3 };
    PendingOrder pending_order { PendingOrder::Ascending };
    std::vector<std::shared_ptr<const std::function<void()>>> turn_end_hooks;
    std::vector<OnceFn> turn_end_once;
    ScopeKey root_scope_key;
    ScopeKey current_scope_key;
    std::set<std::tuple<const char*, uint32_t, uint32_t>> dead_writes;
    uint64_t change_counter { 1 };
    uint64_t creation_counter { 0 };
    uint64_t pass_counter { 0 };
    FlushScheduler flush_scheduler;
    std::shared_ptr<void> spawner; // the host's Spawner (see host.hpp)
    UnwatchedHook unwatched_hook { nullptr };
    uint32_t batch_depth { 0 };
    bool draining { false };
    bool flush_scheduled { false };

private:
    friend class Borrow;
    struct Retired {
        std::vector<CellRef> cells;
        std::vector<OnceFn> fns;
        std::vector<ScopeRecord> scopes;
        std::vector<Rc<Callable>> callables;
        std::vector<Rc<Computation>> computations;
    };
    Retired m_retired;
    bool m_has_retired { false };
    struct Mark {
        const Link* links; // a subscriber list, whose first `count` entries are still to mark
        uint32_t count;
        NodeState level;
    };
    void mark_from(ReactiveNode& start, NodeState level);
    std::vector<Mark> m_worklist;
    // Queues a marked effect and keeps pending_order up to date.
    void queue_effect(EffectNode& node);
    // Inserts a record of class `Record` under `owner`, listed in the owner when it is live.
    template <class Record> NodeKey insert_bare(NodeKind kind, ScopeKey owner)
    {
        NodeKey key = m_nodes.insert<Record>();
        ReactiveNode& record = m_nodes.at(key.index);
        record.kind = kind;
        if constexpr (std::is_same_v<Record, ReactiveNode>)
            record.slot_index = key.index;
        else
            static_cast<ComputedNode&>(record).self = key;
        creation_counter += 1;
        if (ScopeRecord* owner_record = m_scopes.get(owner))
            owner_record->nodes.push_back(key);
        return key;
    }
    struct QueuedOrder {
        uint64_t rank; // phase and depth
        uint64_t seq;
    } m_last_queued {};
    std::vector<NodeKey> m_scratch;
    std::vector<NodeKey> m_drain_batch;
    // The record of the observer on top of the stack; null when the stack is empty, its top is an
    // untracked section or a disposed node. Looked up again whenever the stack changes and cleared
    // when its node is removed, since every read starts from it.
    ComputedNode* m_reader { nullptr };
    // A node the reader was found to depend on already in this run (read a second time or newly
    // linked): reading it again records nothing new. Cleared whenever the reader or its source list is
    // replaced; a later removal of that node makes the key stale, so it matches no live node.
    // NO_LAST_READ when there is none: an index no node store reaches, so that no key matches it
    // (not even the empty key of a handle made by default). All ones, one store of a small value.
    static constexpr NodeKey NO_LAST_READ { 0xFFFFFFFFu, 0xFFFFFFFFu };
    NodeKey m_last_read { NO_LAST_READ };
    // The record of m_last_read, meaningful only while m_last_read names a node; a removal of that
    // node forgets both.
    ReactiveNode* m_last_read_node { nullptr };
    void note_last_read(NodeKey key, ReactiveNode* node)
    {
        m_last_read = key;
        m_last_read_node = node;
    }
    void forget_last_read() { m_last_read = NO_LAST_READ; }
    ComputedNode* finish_run(ComputedNode* node)
    {
        if (!node || !node->running)
            return node;
        node->running = false;
        if (node->sources.size() > node->cursor)
            drop_unread_sources(*node);
        return node;
    }
    [[noreturn]] static void panic_stale_key(NodeKey key);
    void set_reader(ComputedNode* reader)
    {
        m_reader = reader;
        forget_last_read();
    }
    void find_reader()
    {
        ComputedNode* reader = nullptr;
        if (!observers.empty()) {
            NodeKey top = observers.back();
            if (top.version != 0)
                reader = computed_node(top);
        }
        set_reader(reader);
    }
};

struct RuntimeSlot {
    Runtime* runtime;
    // The runtime while nobody holds it; null while it is held, not made yet or torn down, so
    // that taking it is one test.
    Runtime* free;
    uint8_t state; // 0 not yet created, 1 alive, 2 torn down
};
extern constinit thread_local RuntimeSlot t_runtime_slot;

// Creates the runtime on first use; panics when it is taken or torn down.
Runtime& borrow_slow();

inline Borrow::Borrow()
{
    Runtime* runtime = t_runtime_slot.free;
    if (runtime) [[likely]] {
        t_runtime_slot.free = nullptr;
        m_runtime = runtime;
    } else {
        m_runtime = &borrow_slow();
    }
}

inline Borrow::~Borrow()
{
    if (!m_held) [[unlikely]]
        return;
    t_runtime_slot.free = m_runtime;
    if (m_runtime->has_retired()) [[unlikely]]
        m_runtime->release_retired();
}

inline void Borrow::unlock()
{
    m_held = false;
    t_runtime_slot.free = m_runtime;
    if (m_runtime->has_retired()) [[unlikely]]
        m_runtime->release_retired();
}

inline void Borrow::relock()
{
    if (t_runtime_slot.free != m_runtime) [[unlikely]]
        borrow_slow();
    t_runtime_slot.free = nullptr;
    m_held = true;
}

// Whether the calling thread's runtime exists and is not being torn down.
bool runtime_alive();

// Removes the top entry of the observer stack, whatever it is (the guard of a tracked section).
void pop_observer();

// Pushes `key` on the observer stack for its lifetime.
class ObserverGuard {
public:
    explicit ObserverGuard(NodeKey key);
    ~ObserverGuard() { pop_observer(); }
    ObserverGuard(const ObserverGuard&) = delete;
    ObserverGuard& operator=(const ObserverGuard&) = delete;
};

// Makes `scope` current for its lifetime and puts the previous scope back afterwards.
class OwnerGuard {
public:
    explicit OwnerGuard(ScopeKey scope);
    ~OwnerGuard();
    OwnerGuard(const OwnerGuard&) = delete;
    OwnerGuard& operator=(const OwnerGuard&) = delete;

private:
    ScopeKey m_saved;
};

// Records a read of `key` by the running effect or memo, if any.
void track(NodeKey key);

// Records the read and returns a new reference to the node's value cell, or none when the key
// names no live node with a value.
CellRef track_value(NodeKey key);

// The node on top of the observer stack; a key with version 0 outside a computation or inside an
// untracked section.
NodeKey current_observer();

// Brings a memo up to date: recomputes it when a source really changed. Stale keys do nothing.
void refresh_memo(NodeKey key);
// The same with the runtime already held by `rt` (given back only while application code runs;
// look records up afresh afterwards).
void refresh_memo_held(Borrow& rt, NodeKey key);

// Formats a location as "file:line:column".
std::string location_text(const std::source_location& where);

}
