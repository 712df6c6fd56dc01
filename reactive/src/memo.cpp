#include <zub/reactive/memo.hpp>
#include <zub/reactive/runtime.hpp>

#include "run_guard.hpp"

namespace zub::reactive {

namespace {

    // Recomputes a memo known to be live and out of date, and stores the result.
    MemoNode* live_memo(Runtime& rt, NodeKey key)
    {
        ReactiveNode* found = rt.node(key);
        return found && found->kind == NodeKind::Memo ? &memo_record(*found) : nullptr;
    }

    // Gives up the reference a recompute took on its computation: the last one is retired, so
    // that the computation's destructor runs with the runtime given back.
    [[gnu::always_inline]] inline void release_computation(Runtime& rt, Computation* compute)
    {
        if (compute->ref_count() == 1) [[unlikely]]
            rt.retire(Rc<Computation>::adopt(compute));
        else
            compute->release(); // not the last reference: never destroys here
    }

    [[gnu::always_inline]] inline void recompute_memo(Borrow& rt, NodeKey key, MemoNode* memo)
    {
        // The computation is held for the recompute, should the memo be disposed meanwhile.
        Computation* compute = memo->compute.get();
        if (!compute)
            return;
        compute->retain();
        if (!memo->cleanups.empty()) {
            std::vector<OnceFn> ran;
            try {
                ran = run_node_cleanups(rt, *memo);
            } catch (...) {
                compute->release(); // the runtime is given back
                throw;
            }
            memo = live_memo(*rt, key);
            if (memo)
                memo->cleanups.give_back(std::move(ran));
        }
        if (!memo || memo->owner == NULL_SCOPE) [[unlikely]] {
            release_computation(*rt, compute);
            return;
        }
        ScopeKey saved = std::exchange(rt->current_scope_key, memo->owner);
        // A value type without clean-up is computed straight into the memo's cell while nobody
        // else holds it. The extra reference keeps the cell alive should the memo be disposed
        // while it computes.
        ValueCell* own = nullptr;
        if (compute->computes_in_place() && memo->value && memo->value->strong_count() == 1
            && !memo->value->is_borrowed()) {
            own = memo->value.get();
            own->retain();
        }
        ComputedNode* below = rt->begin_run(key, *memo);
        uint64_t epoch = rt->m_node_epoch;
        rt.unlock();
        CellRef value;
        bool changed_in_place = false;
        try {
            if (own)
                changed_in_place = compute->compute_into(*own, value);
            else
                value = compute->compute();
            rt.relock();
        } catch (...) {
            RunFrame(key, saved, memo, below, epoch).finish_failed();
            // The runtime is given back: these releases may destroy.
            if (own)
                own->release();
            compute->release();
            throw;
        }
        memo = static_cast<MemoNode*>(RunFrame(key, saved, memo, below, epoch).finish(*rt));
        if (own) {
            if (own->strong_count() == 1) [[unlikely]]
                rt->retire(CellRef::adopt(own)); // the memo went away meanwhile
            else
                own->release(); // not the last reference: never destroys here
            if (!value) {
                if (memo)
                    rt->note_memo_computed(*memo, changed_in_place);
                release_computation(*rt, compute);
                return;
            }
        }
        if (value) {
            try {
                rt->store_memo_value(memo, std::move(value));
            } catch (...) {
                release_computation(*rt, compute); // the value type's equality threw
                throw;
            }
        }
        release_computation(*rt, compute);
    }

}

namespace {

    [[gnu::cold, gnu::noinline]] void panic_cycle_at(ComputedNode& node)
    {
        panic_memo_cycle(node.created_at);
    }

    // The recompute of a memo the walk found dirty, out of line so that the walk keeps its
    // registers.
    [[gnu::noinline]] void recompute_walked(Borrow& rt, NodeKey key, MemoNode* memo)
    {
        recompute_memo(rt, key, memo);
    }

    enum class Walked : uint8_t { Unchanged, Changed, RecordsWentAway };

    // One walk over the memo sources of `node` (a live record), down into each
    // source memo left to check, on the runtime's frame stack rather than the call stack: a chain
    // of memos costs no recursion, and no depth runs the stack out. A memo whose walk ends is
    // recomputed when one of its sources changed and marked clean otherwise, and the walk goes on
    // in the node that read it. Only the outermost node stops at its first change (with
    // `stop_early`): a memo's own walk goes through all of its sources, as its recompute would.
    // Ends early when records went away while a memo recomputed, leaving its frames behind.
    [[gnu::always_inline]] inline Walked walk_once(
        Borrow& rt, Runtime& r, ComputedNode* node, bool stop_early)
    {
        size_t depth = 0; // frames pushed by this walk
        const uint64_t epoch = r.m_node_epoch;
        uint32_t i = 0;
        bool changed = false;
        for (;;) {
            // Walk the sources of `node` from `i` on. The list stays as it is while no
            // application code runs.
            const Link* links = node->sources.data();
            uint32_t count = node->sources.size();
            while (i < count) {
                ReactiveNode* source = links[i].node;
                if (source->kind == NodeKind::Memo && source->state != NodeState::Clean) {
                    // Only a cycle reaches a memo whose computation is still running.
                    if (source->running) [[unlikely]]
                        panic_cycle_at(computed(*source));
                    if (source->state == NodeState::Check) {
                        r.m_checks.push_back(Runtime::CheckFrame { node, i, changed });
                        ++depth;
                        node = &computed(*source);
                        links = node->sources.data();
                        count = node->sources.size();
                        i = 0;
                        changed = false;
                        continue;
                    }
                    recompute_walked(rt, computed(*source).self, &memo_record(*source));
                    if (r.m_node_epoch != epoch) [[unlikely]]
                        return Walked::RecordsWentAway;
                    // The computation ran application code, which may have dropped a dependency
                    // of this node: read the list again.
                    links = node->sources.data();
                    count = node->sources.size();
                }
                if (source->changed_at > node->computed_at) {
                    changed = true;
                    if (stop_early && depth == 0)
                        return Walked::Changed;
                }
                ++i;
            }
            // The walk of `node` ended: finish it and go on in the node that read it.
            if (depth == 0)
                return changed ? Walked::Changed : Walked::Unchanged;
            ComputedNode* done = node;
            if (changed) {
                recompute_memo(rt, done->self, static_cast<MemoNode*>(done));
                if (r.m_node_epoch != epoch) [[unlikely]]
                    return Walked::RecordsWentAway;
            } else {
                done->state = NodeState::Clean;
            }
            const Runtime::CheckFrame& top = r.m_checks.back();
            node = top.node;
            i = top.index;
            changed = top.changed;
            r.m_checks.pop_back();
            --depth;
            if (done->changed_at > node->computed_at) {
                changed = true;
                if (stop_early && depth == 0)
                    return Walked::Changed;
            }
            ++i;
        }
    }

    // Brings the memo sources of `key` (whose live record is `node`) up to date and says whether
    // one of them changed after the node's last computation; with `stop_early` the first change
    // ends the walk. When records went away while a memo recomputed, the walk starts again: what
    // it brought up to date is clean now and counts as changed where it did, so the next walk
    // finds the same changes and goes on from there. Says false when the node itself went away.
    bool walk_sources(Borrow& rt, NodeKey key, ComputedNode* node, bool stop_early)
    {
        Runtime& r = *rt;
        const size_t base = r.m_checks.size();
        try {
            for (;;) {
                Walked walked = walk_once(rt, r, node, stop_early);
                if (walked != Walked::RecordsWentAway) [[likely]]
                    return walked == Walked::Changed;
                r.m_checks.erase(r.m_checks.begin() + std::ptrdiff_t(base), r.m_checks.end());
                node = r.computed_node(key);
                if (!node)
                    return false;
            }
        } catch (...) {
            r.m_checks.erase(r.m_checks.begin() + std::ptrdiff_t(base), r.m_checks.end());
            throw;
        }
    }

    // Brings a live memo that is not clean up to date.
    void refresh_stale_memo(Borrow& rt, NodeKey key, MemoNode* memo)
    {
        // Only a cycle reaches a memo whose computation is still running; refreshing it again
        // would recurse until the stack runs out.
        if (memo->running) [[unlikely]]
            panic_memo_cycle(memo->created_at);
        if (memo->state == NodeState::Check) {
            uint64_t epoch = rt->m_node_epoch;
            bool changed = walk_sources(rt, key, memo, false);
            if (rt->m_node_epoch != epoch) [[unlikely]] {
                memo = live_memo(*rt, key);
                if (!memo)
                    return;
            }
            if (!changed) {
                memo->state = NodeState::Clean;
                return;
            }
        }
        recompute_memo(rt, key, memo);
    }

}

bool sources_changed(Borrow& rt, NodeKey key, ComputedNode& node, bool stop_early)
{
    return walk_sources(rt, key, &node, stop_early);
}

ReactiveNode& memo_for_read(Borrow& rt, NodeKey key, const std::source_location& created_at)
{
    try {
        refresh_memo_held(rt, key);
    } catch (...) {
        // The reader depends on the memo whose recompute failed as on one that computed: it is
        // linked, and the memo and the marked memos under it are flagged, so that the next write
        // under them reaches the reader again. A memo still running is a cycle: never linked.
        if (!rt.held())
            rt.relock();
        ReactiveNode* memo = rt->node(key);
        if (memo && !memo->running) {
            rt->track_read(key);
            rt->unsettle_marked(key);
        }
        throw;
    }
    ReactiveNode* node = rt->node(key);
    if (!node || !node->value)
        panic_disposed_memo(created_at);
    return *node;
}

void refresh_memo(NodeKey key)
{
    Borrow rt;
    refresh_memo_held(rt, key);
}

void refresh_memo_held(Borrow& rt, NodeKey key)
{
    ReactiveNode* memo = rt->node(key);
    if (!memo || memo->kind != NodeKind::Memo || memo->state == NodeState::Clean)
        return;
    refresh_stale_memo(rt, key, &memo_record(*memo));
}

}
