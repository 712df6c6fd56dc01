#include <zub/reactive/runtime.hpp>

#include "run_guard.hpp"

namespace zub::reactive {

namespace {

    // Refreshes every source copied at [mark.base(), end) of the scratch stack and says whether
    // any changed after `since`. With `stop_early` the first change ends the walk.
    bool sources_changed(ScratchMark& mark, size_t end, uint64_t since, bool stop_early)
    {
        bool changed = false;
        for (size_t i = mark.base(); i < end; ++i) {
            NodeKey source;
            {
                Borrow rt;
                source = rt->scratch()[i];
                ReactiveNode* node = rt->node(source);
                if (!node)
                    continue;
                if (node->kind != NodeKind::Memo || node->state == NodeState::Clean) {
                    if (node->changed_at > since) {
                        changed = true;
                        if (stop_early)
                            break;
                    }
                    continue;
                }
            }
            refresh_memo(source);
            Borrow rt;
            ReactiveNode* node = rt->node(source);
            if (node && node->changed_at > since) {
                changed = true;
                if (stop_early)
                    break;
            }
        }
        return changed;
    }

}

bool copy_sources_and_check(NodeKey key, uint64_t since, bool stop_early)
{
    size_t base, end;
    {
        Borrow rt;
        auto& scratch = rt->scratch();
        base = scratch.size();
        for (const Link& link : rt->live_node(key).sources)
            scratch.push_back(link.node);
        end = scratch.size();
    }
    ScratchMark mark(base);
    bool changed = sources_changed(mark, end, since, stop_early);
    Borrow rt;
    mark.finish(*rt);
    return changed;
}

void refresh_memo(NodeKey key)
{
    NodeState state;
    uint64_t computed_at;
    {
        Borrow rt;
        ReactiveNode* memo = rt->node(key);
        if (!memo || memo->kind != NodeKind::Memo || memo->state == NodeState::Clean)
            return;
        state = memo->state;
        computed_at = memo->computed_at;
    }
    if (state == NodeState::Check && !copy_sources_and_check(key, computed_at, false)) {
        Borrow rt;
        if (ReactiveNode* memo = rt->node(key))
            memo->state = NodeState::Clean;
        return;
    }
    Rc<Computation> compute;
    std::vector<OnceFn> cleanups;
    {
        Borrow rt;
        ReactiveNode* memo = rt->node(key);
        if (!memo || !memo->compute)
            return;
        compute = memo->compute;
        cleanups = rt->detach_sources(key);
    }
    if (!cleanups.empty())
        run_cleanups(cleanups);
    ScopeKey saved;
    {
        Borrow rt;
        ReactiveNode* memo = rt->node(key);
        if (!memo || !rt->scope(memo->owner))
            return;
        saved = std::exchange(rt->current_scope_key, memo->owner);
        rt->observers.push_back(key);
    }
    RunGuard guard(saved);
    CellRef value = compute->compute();
    Borrow rt;
    guard.finish(*rt);
    if (value)
        rt->store_memo_value(key, std::move(value));
}

}
