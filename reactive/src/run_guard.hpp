#pragma once

#include <zub/reactive/runtime.hpp>

namespace zub::reactive {

// What ends the run of a memo or effect (observer stack, stale sources, current scope). The
// caller ends the run inside its next runtime step with finish(), or with finish_failed() when
// the computation throws. Made where it is used (after the computation, or in the catch block),
// so that the normal path keeps nothing on the side while the computation runs.
class RunFrame {
public:
    // `node` is the running node's record and `epoch` the runtime's removal count when the run
    // began: while it stands still, the record needs no lookup afterwards.
    // `below` is what begin_run() handed back.
    RunFrame(NodeKey key, ScopeKey saved, ComputedNode* node, ComputedNode* below, uint64_t epoch)
        : m_key(key)
        , m_saved(saved)
        , m_node(node)
        , m_below(below)
        , m_epoch(epoch)
    {
    }
    // Returns the node's record, or null when the node was disposed during its run.
    [[gnu::always_inline]] ComputedNode* finish(Runtime& rt) const
    {
        rt.current_scope_key = m_saved;
        if (rt.m_node_epoch == m_epoch) [[likely]]
            return rt.end_run_unchanged(m_node, m_below);
        return rt.end_run(m_key, rt.computed_node(m_key));
    }
    // Ends the run of a computation that threw, with the runtime given back.
    [[gnu::cold, gnu::noinline]] void finish_failed() const
    {
        Borrow rt;
        finish(*rt);
    }
    RunFrame(const RunFrame&) = delete;
    RunFrame& operator=(const RunFrame&) = delete;

private:
    NodeKey m_key;
    ScopeKey m_saved;
    ComputedNode* m_node;
    ComputedNode* m_below;
    uint64_t m_epoch;
};

inline void run_cleanups(std::vector<OnceFn>& cleanups)
{
    for (OnceFn& cleanup : cleanups) {
        OnceFn taken = std::move(cleanup);
        taken();
    }
}

// Refreshes the memo sources of `key` (whose live record is `node`) and says whether any source
// changed after the node's last computation. With `stop_early` the first change ends the walk.
// Called with the runtime held; may give it back while a source memo recomputes.
bool sources_changed(Borrow& rt, NodeKey key, ComputedNode& node, bool stop_early);

// Runs the node's cleanups (taken out of the node) with the runtime given back; answers the
// emptied list for CleanupList::give_back once the node was looked up again.
inline std::vector<OnceFn> run_node_cleanups(Borrow& rt, ComputedNode& node)
{
    std::vector<OnceFn> cleanups = node.cleanups.take();
    rt.unlock();
    run_cleanups(cleanups);
    rt.relock();
    return cleanups;
}

// Releases a shared callable; the last reference is retired so that its destructor runs with
// the runtime given back.
template <class T> [[gnu::always_inline]] inline void release_shared(Runtime& rt, Rc<T>& shared)
{
    if (shared.unique()) [[unlikely]]
        rt.retire(std::move(shared));
    else
        shared.reset(); // not the last reference: never destroys here
}

}
