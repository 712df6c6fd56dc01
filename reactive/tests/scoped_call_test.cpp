// Scoped calls, root-scope state and shared value sources.
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/memo.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/value_source.hpp>

#include "reactive_fixture.hpp"

#include <cmath>
#include <string>
#include <unordered_set>

using namespace zub::reactive;

namespace {

using ScopedCalls = ReactiveTest;

TEST_F(ScopedCalls, NestedCallsRestoreTheOuterScopeAlsoWhenTheStepThrows)
{
    ScopeKey a = Scope::new_child();
    ScopeKey b = Scope::new_child();
    ScopeKey before = current_scope();
    int result = with_scope(a, [&] {
        EXPECT_EQ(current_scope(), a);
        with_scope(b, [&] { EXPECT_EQ(current_scope(), b); });
        EXPECT_EQ(current_scope(), a);
        EXPECT_THROW(with_scope(b, [] { throw std::runtime_error("step failed"); }), std::runtime_error);
        EXPECT_EQ(current_scope(), a) << "restored on failure too";
        return 7;
    });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(current_scope(), before);
}

TEST_F(ScopedCalls, StepProductsBelongToTheGivenScope)
{
    ScopeKey given = Scope::new_child_of(root_scope()); // not under the caller's scope
    auto signal = with_scope(given, [] { return Signal<int>::create(1); });
    Scope::dispose(m_scope); // the caller's scope: not the owner
    m_scope = Scope::new_child();
    restore_owner(m_scope);
    EXPECT_EQ(signal.try_get(), 1);
    Scope::dispose(given);
    EXPECT_EQ(signal.try_get(), std::nullopt);
}

TEST_F(ScopedCalls, DisposedScopeStillRunsWithThatDeadKeyCurrent)
{
    ScopeKey dead = Scope::new_child();
    Scope::dispose(dead);
    bool ran = false;
    with_scope(dead, [&] {
        ran = true;
        EXPECT_EQ(current_scope(), dead);
        EXPECT_FALSE(Scope::is_alive(current_scope()));
    });
    EXPECT_TRUE(ran);
}

TEST_F(ScopedCalls, WithScopeWhileTheRuntimeIsHeldPanicsBeforeTheStep)
{
    auto signal = Signal<int>::create(0);
    bool ran = false;
    EXPECT_THROW(signal.update([&](int&) { with_scope(root_scope(), [&] { ran = true; }); }), zub::Panic);
    EXPECT_FALSE(ran);
}

struct AppState {
    Signal<std::string> title;
};

TEST_F(ScopedCalls, RootStateIsMadeOnceAndOutlivesPageScopes)
{
    // Root state lives as long as the thread: a repeat of this test starts without the state an
    // earlier run made.
    {
        ScopeKey root = root_scope();
        Borrow rt;
        auto& values = rt->scope(root)->values;
        for (auto it = values.begin(); it != values.end(); ++it)
            if ((*it)->type() == type_of<AppState>()) {
                rt->retire(std::move(*it));
                values.erase(it);
                break;
            }
    }
    int made = 0;
    auto make = [&] {
        ++made;
        EXPECT_EQ(current_scope(), root_scope());
        return AppState { Signal<std::string>::create("—") };
    };
    ScopeKey page = Scope::new_child();
    AppState first = with_scope(page, [&] { return root_state<AppState>(make); });
    Scope::dispose(page);
    AppState second = root_state<AppState>(make);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first.title, second.title);
    EXPECT_EQ(second.title.get(), "—") << "closing the page did not dispose it";
    ScopeKey child = Scope::new_child();
    Scope::provide(child, AppState { Signal<std::string>::create("shadow") });
    EXPECT_EQ(Scope::lookup<AppState>(child)->title.get(), "shadow") << "a child's value shadows its subtree";
    EXPECT_EQ(root_state<AppState>(make).title.get(), "—");
}

TEST_F(ScopedCalls, NewChildOfBelongsToTheGivenParent)
{
    ScopeKey piece = Scope::new_child();
    ScopeKey content = with_scope(Scope::new_child(), [&] { return Scope::new_child_of(piece); });
    auto built = with_scope(content, [] { return Signal<int>::create(3); });
    Scope::dispose(piece);
    EXPECT_FALSE(Scope::is_alive(content));
    EXPECT_EQ(built.try_get(), std::nullopt);
}

TEST_F(ScopedCalls, MemoNeverReadIsNeverComputedAndEqualRecomputeRunsNoReaders)
{
    auto source = Signal<int>::create(1);
    int computed = 0, reader_runs = 0;
    auto unused = Memo<int>::create([&] {
        ++computed;
        return source.get();
    });
    auto clamped = Memo<int>::create([source] { return std::min(source.get(), 10); });
    Effect::create_plain([&] {
        clamped.with([](const int&) {});
        ++reader_runs;
    });
    source.set(20);
    drain_effects();
    source.set(30); // clamped stays 10
    drain_effects();
    EXPECT_EQ(computed, 0);
    EXPECT_EQ(reader_runs, 2);
    (void)unused;
}

TEST_F(ScopedCalls, SourceHandleSubscribesToTheUnderlyingSignal)
{
    auto value = Signal<double>::create(1.0);
    ScopeKey handle_scope = Scope::new_child();
    auto handle = with_scope(handle_scope, [&] { return SourceHandle<double>::from_signal(value); });
    int runs = 0;
    NodeKey effect = Effect::create_plain([&] {
        handle.get();
        ++runs;
    });
    {
        Borrow rt;
        ASSERT_EQ(rt->live_computed(effect).sources.size(), 1u);
        EXPECT_EQ(rt->live_computed(effect).sources[0].node, rt->node(value.key()))
            << "not the handle's own node";
    }
    struct Case {
        const char* name;
        double write;
        bool writes;
    } cases[] = {
        { "equal value", 1.0, false },
        { "another value", 2.0, true },
        { "-0.0 over 0.0", 0.0, true },
        { "-0.0 equals 0.0", -0.0, false },
        { "NaN", std::nan(""), true },
        { "NaN over NaN", std::nan(""), true },
    };
    for (const Case& c : cases) {
        int before = runs;
        EXPECT_EQ(handle.set_if_changed(c.write), c.writes) << c.name;
        drain_effects();
        EXPECT_EQ(runs - before, c.writes ? 1 : 0) << c.name;
    }
    handle.set(5.0);
    EXPECT_EQ(value.get(), 5.0);
    Scope::dispose(handle_scope);
    EXPECT_THROW(handle.get(), zub::Panic) << "a disposed handle reads as a disposed signal";
    EXPECT_EQ(value.get(), 5.0) << "the signal keeps its own owner";
}

TEST_F(ScopedCalls, SelectionSetsAlwaysWriteBack)
{
    auto selection = Signal<std::unordered_set<std::string>>::create({});
    auto handle = SourceHandle<std::unordered_set<std::string>>::from_signal(selection);
    int runs = 0;
    bool has_a = false;
    Effect::create_plain([&] {
        has_a = SelectionSet::contains(handle, std::string("a"));
        ++runs;
    });
    struct Case {
        const char* name;
        std::function<void()> change;
        bool has_a;
    } cases[] = {
        { "insert", [&] { SelectionSet::set_member(handle, std::string("a"), true); }, true },
        { "insert a present key still notifies",
            [&] { SelectionSet::set_member(handle, std::string("a"), true); }, true },
        { "toggle a member removes it", [&] { SelectionSet::toggle(handle, std::string("a"), true); },
            false },
        { "toggle with stale membership true removes an absent key",
            [&] { SelectionSet::toggle(handle, std::string("a"), true); }, false },
        { "toggle a non-member inserts it", [&] { SelectionSet::toggle(handle, std::string("a"), false); },
            true },
    };
    for (const Case& c : cases) {
        int before = runs;
        c.change();
        drain_effects();
        EXPECT_EQ(runs - before, 1) << c.name;
        EXPECT_EQ(has_a, c.has_a) << c.name;
    }
}

TEST_F(ScopedCalls, CallStoredCallbackCallsTheCurrentCallable)
{
    std::string seen;
    auto stored = Signal<std::shared_ptr<std::function<void(std::string)>>>::create(
        std::make_shared<std::function<void(std::string)>>([&](std::string v) { seen = "first " + v; }));
    call_stored_callback(stored, std::string("x"));
    stored.set(
        std::make_shared<std::function<void(std::string)>>([&](std::string v) { seen = "second " + v; }));
    call_stored_callback(stored, std::string("y"));
    EXPECT_EQ(seen, "second y");
}

}
