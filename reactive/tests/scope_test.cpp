// Scopes, disposal order, scoped values and cleanup registration.
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/memo.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

#include "reactive_fixture.hpp"

#include <memory>
#include <string>
#include <vector>

using namespace zub::reactive;

namespace {

using Scopes = ReactiveTest;

std::vector<ScopeKey> children_of(ScopeKey key)
{
    Borrow rt;
    return rt->scope(key)->children;
}

TEST_F(Scopes, DisposalRunsChildrenThenNodeCleanupsThenScopeCleanups)
{
    std::vector<std::string> order;
    ScopeKey parent = Scope::new_child();
    auto track_scope = [&](ScopeKey scope, std::string name) {
        Scope::on_cleanup(scope, [&order, name] { order.push_back(name + " scope cleanup"); });
    };
    for (const char* name : { "A", "B", "C" }) {
        ScopeKey child = Scope::new_child_of(parent);
        ScopeKey grandchild = Scope::new_child_of(child);
        track_scope(grandchild, std::string(name) + "'s child");
        track_scope(child, name);
    }
    restore_owner(parent);
    Effect::create_in_phase([&] { on_cleanup([&] { order.push_back("parent node cleanup"); }); }, 1);
    restore_owner(m_scope);
    track_scope(parent, "parent");
    Scope::dispose(parent);
    std::vector<std::string> expected { "A's child scope cleanup", "A scope cleanup",
        "B's child scope cleanup", "B scope cleanup", "C's child scope cleanup", "C scope cleanup",
        "parent node cleanup", "parent scope cleanup" };
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(Scope::is_alive(parent));
    order.clear();
    Scope::dispose(parent);
    EXPECT_TRUE(order.empty()) << "a second dispose does nothing";
}

TEST_F(Scopes, DisposingAChildSwapsTheLastChildIntoItsPlace)
{
    struct Case {
        const char* name;
        int disposed;
        std::vector<int> remaining;
    } cases[] = {
        { "middle", 1, { 0, 2 } },
        { "first", 0, { 2, 1 } },
        { "last", 2, { 0, 1 } },
    };
    for (const Case& c : cases) {
        ScopeKey parent = Scope::new_child();
        std::vector<ScopeKey> kids;
        for (int i = 0; i < 3; ++i)
            kids.push_back(Scope::new_child_of(parent));
        Scope::dispose(kids[size_t(c.disposed)]);
        std::vector<ScopeKey> expected;
        for (int i : c.remaining)
            expected.push_back(kids[size_t(i)]);
        EXPECT_EQ(children_of(parent), expected) << c.name;
        Scope::dispose(parent);
    }
}

TEST_F(Scopes, DepthAndAttachment)
{
    ScopeKey child = Scope::new_child();
    ScopeKey grandchild = Scope::new_child_of(child);
    ScopeKey detached = Scope::new_root();
    ScopeKey dead = Scope::new_child();
    Scope::dispose(dead);
    ScopeKey orphan = Scope::new_child_of(dead);
    Borrow rt;
    uint32_t base = rt->scope(m_scope)->depth;
    EXPECT_EQ(rt->scope(child)->depth, base + 1);
    EXPECT_EQ(rt->scope(grandchild)->depth, base + 2);
    EXPECT_EQ(rt->scope(detached)->depth, 0u);
    EXPECT_EQ(rt->scope(orphan)->depth, 1u) << "a child of a dead parent has depth 1";
    EXPECT_EQ(rt->scope(detached)->parent, NULL_SCOPE);
    EXPECT_FALSE(rt->scope(NULL_SCOPE));
}

TEST_F(Scopes, CleanupDisposingASiblingOrItselfDuringDisposal)
{
    ScopeKey parent = Scope::new_child();
    ScopeKey first = Scope::new_child_of(parent);
    ScopeKey sibling = Scope::new_child();
    int sibling_cleanups = 0;
    Scope::on_cleanup(sibling, [&] { ++sibling_cleanups; });
    Scope::on_cleanup(first, [&] {
        Scope::dispose(sibling);
        Scope::dispose(
            parent); // already on its way: its key is stale by now? not yet; it must not recurse badly
    });
    Scope::dispose(parent);
    EXPECT_EQ(sibling_cleanups, 1);
    EXPECT_FALSE(Scope::is_alive(parent));
    EXPECT_FALSE(Scope::is_alive(sibling));
}

TEST_F(Scopes, ReaderOfADisposedNodeLosesTheSource)
{
    ScopeKey inner = Scope::new_child();
    restore_owner(inner);
    auto doomed = Signal<int>::create(1);
    restore_owner(m_scope);
    auto kept = Signal<int>::create(1);
    int runs = 0;
    NodeKey effect = Effect::create_in_phase(
        [&] {
            ++runs;
            doomed.try_get();
            kept.get();
        },
        1);
    Scope::dispose(inner);
    {
        Borrow rt;
        ASSERT_EQ(rt->live_computed(effect).sources.size(), 1u);
        EXPECT_EQ(rt->live_computed(effect).sources[0].node, rt->node(kept.key()));
    }
    kept.set(2);
    drain_effects();
    EXPECT_EQ(runs, 2);
}

struct Theme {
    std::string name;
};
struct Density {
    int level;
};

TEST_F(Scopes, ScopedValuesAreFoundFromDescendantsAndShadowedPerSubtree)
{
    ScopeKey root = root_scope();
    ScopeKey top = Scope::new_child();
    ScopeKey shadowing = Scope::new_child_of(top);
    ScopeKey sibling = Scope::new_child_of(top);
    ScopeKey grandchild = Scope::new_child_of(shadowing);
    ScopeKey detached = Scope::new_root();
    Scope::provide(top, Theme { "top" });
    Scope::provide(top, Density { 2 });
    Scope::provide(shadowing, Theme { "shadow" });
    struct Case {
        const char* name;
        ScopeKey from;
        std::optional<std::string> theme;
    } cases[] = {
        { "provider itself", top, "top" },
        { "shadowing child", shadowing, "shadow" },
        { "grandchild below the shadow", grandchild, "shadow" },
        { "sibling of the shadow", sibling, "top" },
        { "detached root", detached, std::nullopt },
        { "above the provider", root, std::nullopt },
    };
    for (const Case& c : cases) {
        auto found = Scope::lookup<Theme>(c.from);
        EXPECT_EQ(found ? std::optional<std::string>(found->name) : std::nullopt, c.theme) << c.name;
    }
    EXPECT_EQ(Scope::lookup<Density>(grandchild)->level, 2) << "other types do not interfere";
    Scope::dispose(shadowing);
    EXPECT_FALSE(Scope::lookup<Theme>(grandchild).has_value()) << "a stale key ends the walk";
    Scope::dispose(top);
    Scope::dispose(detached);
}

TEST_F(Scopes, ProvideReplacesOnceAndReleasesRefusedValues)
{
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    ScopeKey scope = Scope::new_child();
    Scope::provide(scope, first);
    EXPECT_EQ(first.use_count(), 2);
    auto found = Scope::lookup<std::shared_ptr<int>>(scope);
    EXPECT_EQ(first.use_count(), 3) << "a lookup hands out a copy";
    found.reset();
    Scope::provide(scope, second);
    EXPECT_EQ(first.use_count(), 1) << "the replaced value was released";
    EXPECT_EQ(**Scope::lookup<std::shared_ptr<int>>(scope), 2);
    Scope::dispose(scope);
    EXPECT_EQ(second.use_count(), 1) << "disposal released the value";
    Scope::provide(scope, second);
    EXPECT_EQ(second.use_count(), 1) << "a provide on a dead scope stores nothing";
}

TEST_F(Scopes, ReplacingAScopedValueReRunsNothing)
{
    ScopeKey scope = Scope::new_child();
    Scope::provide(scope, Density { 1 });
    int runs = 0;
    Effect::create_in_phase(
        [&] {
            ++runs;
            Scope::lookup<Density>(scope);
        },
        1);
    Scope::provide(scope, Density { 2 });
    drain_effects();
    EXPECT_EQ(runs, 1);
}

TEST_F(Scopes, OnCleanupAttachesToTheRunningComputationOnly)
{
    auto signal = Signal<int>::create(0);
    std::vector<std::string> log;
    bool attached_in_effect = false, attached_untracked = true;
    Effect::create_in_phase(
        [&] {
            signal.get();
            attached_in_effect = on_cleanup([&] { log.push_back("effect cleanup"); });
            attached_untracked = untrack([&] { return on_cleanup([&] { log.push_back("never"); }); });
        },
        1);
    EXPECT_TRUE(attached_in_effect);
    EXPECT_FALSE(attached_untracked);
    EXPECT_FALSE(on_cleanup([&] { log.push_back("outside"); }));
    auto memo = Memo<int>::create([&] {
        on_cleanup([&] { log.push_back("memo cleanup"); });
        return signal.get();
    });
    memo.get();
    EXPECT_TRUE(log.empty());
    signal.set(1);
    drain_effects();
    memo.get();
    EXPECT_EQ(log, (std::vector<std::string> { "effect cleanup", "memo cleanup" }));
    log.clear();
    Scope::dispose(m_scope);
    EXPECT_EQ(log, (std::vector<std::string> { "effect cleanup", "memo cleanup" }))
        << "once more at disposal";
    m_scope = Scope::new_child();
}

TEST_F(Scopes, ScopeCleanupOnADeadScopeIsReleasedUnrun)
{
    ScopeKey dead = Scope::new_child();
    Scope::dispose(dead);
    auto witness = std::make_shared<int>(0);
    bool ran = false;
    Scope::on_cleanup(dead, [&ran, w = witness] { ran = true; });
    EXPECT_EQ(witness.use_count(), 1);
    EXPECT_FALSE(ran);
}

}

// A handle that was never given a key holds {0, 0}. It must name nothing: no scope to list nodes
// in or to dispose, no node to read or to depend on.
TEST_F(Scopes, DefaultKeysNameNoRecord)
{
    struct Case {
        const char* name;
        std::function<void()> use;
    };
    std::vector<Case> cases {
        { "scope disposed", [] { Scope::dispose(ScopeKey {}); } },
        { "scope as owner", [] { Signal<int>::create_in(1, ScopeKey {}); } },
        { "signal read in an effect",
            [] { Effect::create_in_phase([] { EXPECT_FALSE(Signal<int>().try_get()); }, 1); } },
        { "memo read in an effect",
            [] { Effect::create_in_phase([] { EXPECT_FALSE(Memo<int>().try_get()); }, 1); } },
    };
    for (const Case& c : cases) {
        c.use();
        EXPECT_FALSE(Scope::is_alive(ScopeKey {})) << c.name;
        Borrow rt;
        EXPECT_EQ(rt->node(NodeKey {}), nullptr) << c.name;
        EXPECT_EQ(rt->m_nodes.at(0).subscribers.size(), 0u) << c.name << ": something depends on slot 0";
        EXPECT_TRUE(rt->m_scopes.at(0).nodes.empty()) << c.name << ": something is listed in slot 0";
    }
    // Keys handed out afterwards still name live records with odd versions.
    ScopeKey scope = Scope::new_child();
    auto signal = Signal<int>::create(7);
    EXPECT_TRUE(Scope::is_alive(scope));
    EXPECT_NE(scope.index, 0u);
    EXPECT_EQ(scope.version % 2, 1u);
    EXPECT_NE(signal.key().index, 0u);
    EXPECT_EQ(signal.get_untracked(), 7);
    Scope::dispose(scope);
}

// A disposed scope's signals, read or not, leave nothing linked behind, and the next scope
// fills the node list the first one left without its nodes outliving their scope.
TEST_F(Scopes, DisposalUnlinksEveryKindOfNodeAndTheNextScopeReusesTheList)
{
    auto outside = Signal<int>::create(1);
    size_t live_before;
    {
        Borrow rt;
        live_before = rt->m_nodes.live();
    }
    int effect_runs = 0;
    std::vector<NodeKey> first_nodes;
    ScopeKey first = Scope::new_child_of(m_scope);
    Memo<int> reader_outside;
    with_scope(first, [&] {
        for (int i = 0; i < 40; ++i)
            first_nodes.push_back(Signal<int>::create(i).key()); // read by nobody
        auto read = Signal<int>::create(10);
        first_nodes.push_back(read.key());
        // Read from a memo that outlives the scope.
        reader_outside = with_scope(m_scope, [&] {
            return Memo<int>::create([read, outside] { return read.try_get().value_or(-1) + outside.get(); });
        });
        auto memo = Memo<int>::create([outside] { return outside.get() * 2; });
        first_nodes.push_back(memo.key());
        first_nodes.push_back(Effect::create_in_phase(
            [memo, &effect_runs] {
                ++effect_runs;
                (void)memo.get();
            },
            1));
    });
    EXPECT_EQ(reader_outside.get_untracked(), 11);
    EXPECT_EQ(effect_runs, 1);
    size_t outside_readers;
    {
        Borrow rt;
        outside_readers = rt->node(outside.key())->subscribers.size();
    }
    EXPECT_EQ(outside_readers, 2u) << "the memo inside and the memo outside";
    Scope::dispose(first);
    {
        Borrow rt;
        for (NodeKey key : first_nodes)
            EXPECT_EQ(rt->node(key), nullptr);
        EXPECT_EQ(rt->node(outside.key())->subscribers.size(), 1u) << "only the memo outside reads it now";
        EXPECT_EQ(rt->m_nodes.live(), live_before + 1) << "the memo outside";
    }
    outside.set(5);
    drain_effects();
    EXPECT_EQ(effect_runs, 1) << "the disposed effect stays disposed";
    EXPECT_EQ(reader_outside.get_untracked(), 4) << "the disposed source reads as gone: -1 + 5";

    // The next scope takes the emptied list and disposes what it holds just the same.
    ScopeKey second = Scope::new_child_of(m_scope);
    std::vector<Signal<int>> second_signals;
    size_t first_room;
    with_scope(second, [&] {
        second_signals.push_back(Signal<int>::create(0));
        Borrow rt;
        first_room = rt->scope(second)->nodes.capacity();
    });
    EXPECT_GE(first_room, first_nodes.size()) << "the list the first scope left, not a new one";
    with_scope(second, [&] {
        for (int i = 1; i < 100; ++i)
            second_signals.push_back(Signal<int>::create(i));
    });
    {
        Borrow rt;
        EXPECT_EQ(rt->scope(second)->nodes.size(), 100u);
    }
    Scope::dispose(second);
    for (const Signal<int>& signal : second_signals)
        EXPECT_FALSE(signal.try_get_untracked().has_value());
    Borrow rt;
    EXPECT_EQ(rt->m_nodes.live(), live_before + 1);
}
