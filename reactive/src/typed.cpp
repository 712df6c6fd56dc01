#include <zub/reactive/memo.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/trigger.hpp>

namespace zub::reactive {

void panic_disposed_signal(const std::source_location& created_at)
{
    zub::panic(
        "zub-reactive: read of disposed Signal created at {} (use try_with in closures that can outlive "
        "their scope)",
        location_text(created_at));
}

void panic_write_during_read()
{
    zub::panic(
        "zub-reactive: wrote to a Signal while a with()/try_with() read of it is still in flight — the write "
        "would be lost. Finish the read closure first (copy the value out with get()) and write after it "
        "returns.");
}

void panic_disposed_memo(const std::source_location& created_at)
{
    zub::panic("zub-reactive: read of disposed Memo created at {}", location_text(created_at));
}

void panic_memo_type_mismatch() { zub::panic("zub-reactive: memo type mismatch"); }

void panic_memo_cycle(const std::source_location& created_at)
{
    zub::panic("zub-reactive: cycle between memos: Memo created at {} was read while it was computing",
        location_text(created_at));
}

void install_memo(NodeKey key, Rc<Computation> compute, EqualsFn equals, std::source_location created_at)
{
    Borrow rt;
    ReactiveNode* found = rt->node(key);
    if (!found || found->kind != NodeKind::Memo)
        zub::panic("zub-reactive: install_memo on a stale memo key");
    MemoNode* node = &memo_record(*found);
    if (compute)
        compute->equals = equals;
    rt->retire(std::exchange(node->compute, std::move(compute)));
    node->state = NodeState::Dirty;
    node->created_at = created_at;
}

NodeKey create_memo(Rc<Computation> compute, EqualsFn equals, std::source_location created_at)
{
    if (compute)
        compute->equals = equals;
    Borrow rt;
    NodeKey key = rt->insert_node(NodeKind::Memo, rt->current_scope_key, created_at);
    MemoNode& node = memo_record(rt->m_nodes.at(key.index));
    node.compute = std::move(compute);
    node.state = NodeState::Dirty;
    return key;
}

Trigger Trigger::create(std::source_location created_at)
{
    Trigger trigger;
    {
        Borrow rt;
        trigger.m_key = rt->insert_signal(make_cell<uint64_t>(uint64_t(0)));
    }
    trigger.m_created_at = created_at;
    return trigger;
}

void Trigger::track() const { reactive::track(m_key); }

void Trigger::notify() const
{
    // Every notify of a disposed trigger is recorded under this one site.
    static constexpr std::source_location dead_trigger = std::source_location::current();
    call_scheduler(write_signal<uint64_t>(
        m_key,
        [](uint64_t& counter) {
            counter += 1; // unsigned: wraps to 0 after the largest value
            return true;
        },
        dead_trigger));
}

}
