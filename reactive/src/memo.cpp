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

    void recompute_memo(Borrow& rt, NodeKey key, MemoNode* memo)
    {
        if (!memo->compute)
            return;
        Rc<Computation> compute = memo->compute;
        if (!memo->cleanups.empty()) {
            std::vector<OnceFn> ran = run_node_cleanups(rt, *memo);
            memo = live_memo(*rt, key);
            if (memo)
                memo->cleanups.give_back(std::move(ran));
        }
        if (!memo || !rt->scope(memo->owner)) {
            release_shared(*rt, compute);
            return;
        }
        ScopeKey saved = std::exchange(rt->current_scope_key, memo->owner);
        // A value type without clean-up is computed straight into the memo's cell while nobody
        // else holds it. The extra reference keeps the cell alive should the memo be disposed
        // while it computes.
        CellRef own;
        if (compute->computes_in_place() && memo->value && memo->value->strong_count() == 1
            && !memo->value->is_borrowed())
            own = CellRef::share(memo->value.get());
        ComputedNode* below = rt->begin_run(key, *memo);
        uint64_t epoch = rt->m_node_epoch;
        rt.unlock();
        CellRef value;
        bool changed_in_place = false;
        RunFrame frame(key, saved, memo, below, epoch);
        try {
            if (own)
                changed_in_place = compute->compute_into(*own, value);
            else
                value = compute->compute();
            rt.relock();
        } catch (...) {
            frame.finish_failed();
            throw;
        }
        memo = static_cast<MemoNode*>(frame.finish(*rt));
        if (own) {
            if (own->strong_count() == 1)
                rt->retire(std::move(own)); // the memo went away meanwhile
            else
                own.reset(); // not the last reference: never destroys here
            if (!value) {
                if (memo)
                    rt->note_memo_computed(*memo, changed_in_place);
                release_shared(*rt, compute);
                return;
            }
        }
        if (value)
            rt->store_memo_value(memo, std::move(value));
        release_shared(*rt, compute);
    }

}

namespace {

    void refresh_stale_memo(Borrow& rt, NodeKey key, MemoNode* memo);

    // The source walk of sources_changed, written out in the memo refresh as well, so that each
    // level of a chain of memos costs one call.
    [[gnu::always_inline]] inline bool walk_sources(
        Borrow& rt, NodeKey key, ComputedNode* node, bool stop_early)
    {
        uint64_t since = node->computed_at;
        bool changed = false;
        uint32_t count = node->sources.size();
        for (uint32_t i = 0; i < count; ++i) {
            NodeKey source_key = node->sources[i].node;
            ReactiveNode* source = &rt->m_nodes.at(source_key.index); // a link names a live node
            if (source->kind == NodeKind::Memo && source->state != NodeState::Clean) {
                uint64_t epoch = rt->m_node_epoch;
                refresh_stale_memo(rt, source_key, &memo_record(*source));
                if (rt->m_node_epoch != epoch) [[unlikely]] {
                    // Records went away while the source recomputed: look both up again.
                    node = rt->computed_node(key);
                    if (!node)
                        return changed;
                    if (node->sources.size() != count || node->sources[i].node != source_key) {
                        // A refresh disposed something this node read: walk the list again (the
                        // sources refreshed so far are clean now, so this ends).
                        count = node->sources.size();
                        i = uint32_t(-1);
                        continue;
                    }
                    source = &rt->m_nodes.at(source_key.index); // still linked: checked just above
                }
            }
            if (source->changed_at > since) {
                changed = true;
                if (stop_early)
                    break;
            }
        }
        return changed;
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
    refresh_memo_held(rt, key);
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
