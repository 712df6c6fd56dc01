#include <zub/reactive/drain.hpp>

#include <zub/reactive/effect.hpp>
#include <zub/reactive/log.hpp>

#include <algorithm>
#include <atomic>

#include "run_guard.hpp"

namespace zub::reactive {

NodeKey Effect::create_in_phase(Rc<Callable> body, uint8_t phase, std::source_location created_at)
{
    Borrow rt;
    NodeKey key = rt->insert_node(NodeKind::Effect, rt->current_scope_key, created_at);
    EffectNode& node = effect_record(rt->m_nodes.at(key.index));
    node.body = body;
    node.phase = phase;
    ComputedNode* created = &node;
    if (node.owner != NULL_SCOPE) {
        ScopeKey saved = std::exchange(rt->current_scope_key, node.owner);
        ComputedNode* below = rt->begin_run(key, node);
        uint64_t epoch = rt->m_node_epoch;
        rt.unlock();
        try {
            body->call();
            rt.relock();
        } catch (...) {
            RunFrame(key, saved, &node, below, epoch).finish_failed();
            throw;
        }
        created = RunFrame(key, saved, &node, below, epoch).finish(*rt);
    }
    if (created)
        created->computed_at = rt->change_counter;
    rt->change_counter += 1;
    release_shared(*rt, body);
    return key;
}

namespace {

    struct SortKey {
        uint64_t rank; // phase, then depth
        uint64_t seq;
        uint32_t position;
        NodeKey key;
        bool operator<(const SortKey& other) const
        {
            if (rank != other.rank)
                return rank < other.rank;
            if (seq != other.seq)
                return seq < other.seq;
            return position < other.position;
        }
    };

    // Takes up one pending effect: runs it when a source really changed, giving the runtime back
    // while its body runs.
    [[gnu::always_inline]] inline EffectNode* live_effect(Runtime& rt, NodeKey key)
    {
        ReactiveNode* found = rt.node(key);
        return found && found->kind == NodeKind::Effect ? &effect_record(*found) : nullptr;
    }

    void take_up(Borrow& rt, NodeKey key, uint64_t pass)
    {
        EffectNode* node = live_effect(*rt, key);
        if (!node)
            return;
        if (node->count_pass != pass) {
            node->count_pass = pass;
            node->take_ups = 0;
        }
        if (node->take_ups != UINT16_MAX)
            node->take_ups += 1;
        if (node->take_ups > RERUN_CAP) [[unlikely]] {
            if (node->take_ups == RERUN_CAP + 1)
                zub::log::warn("zub_reactive",
                    "zub-reactive: effect created at {} exceeded the re-run cap; skipping it for the rest of "
                    "this "
                    "drain (the next source write re-arms it)",
                    location_text(node->created_at));
            node->queued = false;
            node->state = NodeState::Clean;
            return;
        }
        node->queued = false;
        if (node->state == NodeState::Clean)
            return;
        if (node->state == NodeState::Check) {
            uint64_t epoch = rt->m_node_epoch;
            bool changed = sources_changed(rt, key, *node, true);
            if (rt->m_node_epoch != epoch) [[unlikely]] {
                node = live_effect(*rt, key); // records went away while sources recomputed
                if (!node)
                    return;
            }
            if (!changed) {
                node->state = NodeState::Clean;
                return;
            }
        }
        if (!node->body)
            return;
        Rc<Callable> body = node->body;
        node->state = NodeState::Clean;
        if (!node->cleanups.empty()) {
            std::vector<OnceFn> ran = run_node_cleanups(rt, *node);
            node = live_effect(*rt, key);
            if (node)
                node->cleanups.give_back(std::move(ran));
        }
        if (node && node->owner != NULL_SCOPE) {
            ScopeKey saved = std::exchange(rt->current_scope_key, node->owner);
            ComputedNode* below = rt->begin_run(key, *node);
            uint64_t epoch = rt->m_node_epoch;
            rt.unlock();
            try {
                body->call();
                rt.relock();
            } catch (...) {
                RunFrame(key, saved, node, below, epoch).finish_failed();
                throw;
            }
            // null when the run disposed the effect
            node = static_cast<EffectNode*>(RunFrame(key, saved, node, below, epoch).finish(*rt));
        } else if (node) {
            rt->retire(rt->detach_sources(key)); // an orphan effect never runs again
        }
        if (node)
            node->computed_at = rt->change_counter;
        rt->change_counter += 1;
        release_shared(*rt, body);
    }

    // Runs every key of the taken batch; a failure drops the rest off the queue, so those
    // effects, and the one that failed if its check was cut short, run again on their next change.
    void run_batch(Borrow& rt, uint64_t pass)
    {
        size_t i = 0;
        try {
            // The batch is looked up afresh each time: the runtime is given back in between.
            for (; i < rt->drain_batch().size(); ++i)
                take_up(rt, rt->drain_batch()[i], pass);
        } catch (...) {
            if (!rt.held())
                rt.relock();
            auto& rest = rt->drain_batch();
            for (size_t j = i; j < rest.size(); ++j)
                rt->drop_queued(rest[j]);
            rest.clear();
            throw;
        }
    }

    std::vector<SortKey>& sort_scratch()
    {
        thread_local std::vector<SortKey> scratch;
        return scratch;
    }

}

void sort_pending_effects(Runtime& rt, std::vector<NodeKey>& list)
{
    auto& keys = sort_scratch();
    keys.resize(list.size());
    // Whether the list is already in order, or in exactly the reverse order (marking queues depth
    // first from the last subscriber, so that order is common), is found on the way.
    bool ascending = true, descending = true;
    size_t downs = 0;
    for (uint32_t i = 0; i < list.size(); ++i) {
        NodeKey key = list[i];
        SortKey& entry = keys[i];
        if (EffectNode* node = live_effect(rt, key))
            entry = SortKey { uint64_t(node->phase) << 32 | node->depth, node->creation_seq, i, key };
        else
            entry = SortKey { ~uint64_t(0), ~uint64_t(0), i, key };
        if (i > 0) {
            const SortKey& before = keys[i - 1];
            bool same = before.rank == entry.rank && before.seq == entry.seq;
            if (entry < before) { // never for the same pair: the later position is larger
                ascending = false;
                ++downs;
            }
            if (same || before < entry)
                descending = false;
        }
    }
    if (ascending)
        return;
    if (descending) {
        std::reverse(list.begin(), list.end());
        return;
    }
    // Otherwise the list is usually made of a few interleaved runs (several writes in one batch
    // mark overlapping parts of one graph, each depth first), mostly downwards: turned round first,
    // a merge sort handles that far better than a quicksort, which degrades on such lists.
    // Positions are part of the order, so either way gives the stable result.
    if (downs > keys.size() / 2)
        std::reverse(keys.begin(), keys.end());
    if (keys.size() <= 20) {
        for (size_t i = 1; i < keys.size(); ++i)
            for (size_t j = i; j > 0 && keys[j] < keys[j - 1]; --j)
                std::swap(keys[j], keys[j - 1]);
    } else {
        std::stable_sort(keys.begin(), keys.end());
    }
    for (size_t i = 0; i < keys.size(); ++i)
        list[i] = keys[i].key;
}

void drain_effects()
{
    Borrow rt;
    if (rt->draining)
        return;
    rt->draining = true;
    for (uint32_t pass = 0;; ++pass) {
        uint64_t pass_id = ++rt->pass_counter;
        // Each round takes the whole queue; the effects run queue the next round's.
        while (!rt->pending.empty()) {
            auto& batch = rt->drain_batch();
            batch.clear();
            std::swap(batch, rt->pending);
            Runtime::PendingOrder order = std::exchange(rt->pending_order, Runtime::PendingOrder::Ascending);
            // Marking usually queues in order or in exactly the reverse order.
            if (order == Runtime::PendingOrder::Descending)
                std::reverse(batch.begin(), batch.end());
            else if (order == Runtime::PendingOrder::Mixed)
                sort_pending_effects(*rt, batch);
            run_batch(rt, pass_id);
            rt->drain_batch().clear();
        }
        rt->draining = false;
        rt->flush_scheduled = false;
        if (!rt->turn_end_once.empty() || !rt->turn_end_hooks.empty()) {
            std::vector<OnceFn> once = std::move(rt->turn_end_once);
            rt->turn_end_once.clear();
            std::vector<std::shared_ptr<const std::function<void()>>> hooks = rt->turn_end_hooks;
            rt.unlock();
            run_cleanups(once);
            for (auto& hook : hooks)
                (*hook)();
            hooks.clear();
            once.clear();
            rt.relock();
        }
        if (rt->pending.empty())
            return;
        if (pass + 1 == MAX_DRAIN_ROUNDS) {
            zub::log::warn("zub_reactive",
                "zub-reactive: turn-end callbacks still scheduling work after {} rounds; deferring the rest "
                "to the next turn",
                MAX_DRAIN_ROUNDS);
            return;
        }
        rt->draining = true;
    }
}

void drain_now()
{
    uint32_t saved;
    {
        Borrow rt;
        saved = std::exchange(rt->batch_depth, 0);
    }
    struct Restore {
        uint32_t depth;
        ~Restore()
        {
            Borrow rt;
            rt->batch_depth = depth;
        }
    } restore { saved };
    drain_effects();
}

void batch_enter()
{
    Borrow rt;
    rt->batch_depth += 1;
}

void batch_guard()
{
    Borrow rt;
    if (rt->batch_depth > 0)
        rt->batch_depth -= 1;
}

void batch_leave()
{
    bool drain;
    {
        Borrow rt;
        if (rt->batch_depth > 0)
            rt->batch_depth -= 1;
        drain = rt->batch_depth == 0 && !rt->draining && (!rt->pending.empty() || !rt->turn_end_once.empty());
    }
    if (drain)
        drain_effects();
}

void add_turn_end_hook(std::function<void()> hook)
{
    auto shared = std::make_shared<const std::function<void()>>(std::move(hook));
    Borrow rt;
    rt->turn_end_hooks.push_back(std::move(shared));
}

void Runtime::add_turn_end_hook(std::function<void()> hook) { reactive::add_turn_end_hook(std::move(hook)); }

std::optional<OnceFn> defer_if_busy(OnceFn callback)
{
    Borrow rt;
    if (rt->draining || rt->batch_depth != 0) {
        rt->turn_end_once.push_back(std::move(callback));
        return std::nullopt;
    }
    return callback;
}

void reset_after_panic()
{
    Borrow rt;
    rt->reset_transient();
}

namespace {
    std::atomic<RecoveryFn> g_recovery { nullptr };
}

bool install_recovery_function(RecoveryFn recovery)
{
    RecoveryFn expected = nullptr;
    return g_recovery.compare_exchange_strong(expected, recovery);
}

RecoveryFn recovery_function() { return g_recovery.load(std::memory_order_acquire); }

}
