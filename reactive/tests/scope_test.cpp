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
        EXPECT_EQ(rt->live_computed(effect).sources[0].node, kept.key());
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
