#include <zub/reactive/scope.hpp>

#include "node_lists.hpp"
#include "run_guard.hpp"

namespace zub::reactive {

ScopeKey current_scope()
{
    Borrow rt;
    return rt->current_scope_key;
}

ScopeKey root_scope()
{
    Borrow rt;
    return rt->root_scope_key;
}

void restore_owner(ScopeKey saved)
{
    Borrow rt;
    rt->current_scope_key = saved;
}

ScopeKey Scope::new_child()
{
    Borrow rt;
    return rt->insert_scope(rt->current_scope_key, true);
}

ScopeKey Scope::new_child_of(ScopeKey parent)
{
    Borrow rt;
    return rt->insert_scope(parent, true);
}

ScopeKey Scope::new_root()
{
    Borrow rt;
    return rt->insert_scope(NULL_SCOPE, false);
}

bool Scope::is_alive(ScopeKey key)
{
    Borrow rt;
    return rt->scope(key) != nullptr;
}

void Scope::dispose(ScopeKey key)
{
    std::vector<ScopeKey> children;
    {
        Borrow rt;
        ScopeRecord* scope = rt->scope(key);
        if (!scope)
            return;
        children = scope->children;
    }
    for (ScopeKey child : children)
        dispose(child);
    std::vector<OnceFn> node_cleanups;
    std::vector<OnceFn> scope_cleanups;
    {
        Borrow rt;
        if (!rt->scope(key))
            return;
        ScopeRecord record = rt->remove_scope(key);
        remove_scope_nodes(*rt, record.nodes, node_cleanups);
        scope_cleanups = std::move(record.cleanups);
        record.cleanups.clear();
        rt->retire(std::move(record));
    }
    run_cleanups(node_cleanups);
    run_cleanups(scope_cleanups);
}

void Scope::on_cleanup(ScopeKey key, std::function<void()> cleanup)
{
    Borrow rt;
    if (ScopeRecord* scope = rt->scope(key))
        scope->cleanups.push_back(std::move(cleanup));
    else
        rt->retire(std::move(cleanup));
}

bool on_cleanup(std::function<void()> cleanup)
{
    Borrow rt;
    if (!rt->observers.empty()) {
        NodeKey top = rt->observers.back();
        if (top.version != 0) {
            if (ComputedNode* node = rt->computed_node(top)) {
                node->cleanups.push_back(std::move(cleanup));
                return true;
            }
        }
    }
    rt->retire(std::move(cleanup));
    return false;
}

}
