#pragma once

#include <zub/reactive/runtime.hpp>

namespace zub::reactive {

// Puts the observer stack and the current scope right when a computation or body fails; on the
// normal path the caller does it inside its next runtime step and calls finish().
class RunGuard {
public:
    explicit RunGuard(ScopeKey saved)
        : m_saved(saved)
    {
    }
    ~RunGuard()
    {
        if (m_active) {
            Borrow rt;
            finish(*rt);
        }
    }
    void finish(Runtime& rt)
    {
        m_active = false;
        if (!rt.observers.empty())
            rt.observers.pop_back();
        rt.current_scope_key = m_saved;
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

private:
    ScopeKey m_saved;
    bool m_active { true };
};

// Truncates the runtime's scratch stack back to where a copy began, also on failure.
class ScratchMark {
public:
    explicit ScratchMark(size_t base)
        : m_base(base)
    {
    }
    ~ScratchMark()
    {
        if (m_active) {
            Borrow rt;
            if (rt->scratch().size() > m_base)
                rt->scratch().resize(m_base);
        }
    }
    void finish(Runtime& rt)
    {
        m_active = false;
        if (rt.scratch().size() > m_base)
            rt.scratch().resize(m_base);
    }
    size_t base() const { return m_base; }
    ScratchMark(const ScratchMark&) = delete;
    ScratchMark& operator=(const ScratchMark&) = delete;

private:
    size_t m_base;
    bool m_active { true };
};

inline void run_cleanups(std::vector<OnceFn>& cleanups)
{
    for (OnceFn& cleanup : cleanups) {
        OnceFn taken = std::move(cleanup);
        taken();
    }
}

}
