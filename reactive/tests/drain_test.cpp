// Memos, effects and the turn-end drain.
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/memo.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/testing/support.hpp>

#include "reactive_fixture.hpp"

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace zub::reactive;

namespace {

uint64_t change_counter()
{
    Borrow rt;
    return rt->change_counter;
}

const ComputedNode& node(NodeKey key)
{
    Borrow rt;
    return rt->live_computed(key);
}

using Memos = ReactiveTest;
using Drain = ReactiveTest;

TEST_F(Memos, NeverReadIsNeverComputedAndFirstReadStampsBoth)
{
    int computed = 0;
    auto memo = Memo<int>::create([&] {
        ++computed;
        return 4;
    });
    EXPECT_EQ(computed, 0);
    EXPECT_EQ(node(memo.key()).state, NodeState::Dirty);
    uint64_t before = change_counter();
    EXPECT_EQ(memo.get(), 4);
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(node(memo.key()).changed_at, before);
    EXPECT_EQ(node(memo.key()).computed_at, before);
    EXPECT_EQ(change_counter(), before + 1);
    memo.get();
    EXPECT_EQ(computed, 1);
}

TEST_F(Memos, EqualRecomputeStopsPropagation)
{
    auto source = Signal<int>::create(2);
    int parity_runs = 0, effect_runs = 0;
    auto parity = Memo<int>::create([&] {
        ++parity_runs;
        return source.get() % 2;
    });
    NodeKey effect = Effect::create_in_phase(
        [&] {
            ++effect_runs;
            parity.get();
        },
        1);
    uint64_t changed_at = node(parity.key()).changed_at;
    uint64_t effect_computed = node(effect).computed_at;
    source.set(4);
    uint64_t counter_before_drain = change_counter();
    drain_effects();
    EXPECT_EQ(parity_runs, 2);
    EXPECT_EQ(effect_runs, 1) << "an equal memo result does not re-run its readers";
    EXPECT_EQ(node(parity.key()).changed_at, changed_at);
    EXPECT_EQ(node(parity.key()).computed_at, counter_before_drain);
    EXPECT_EQ(change_counter(), counter_before_drain) << "nothing stamped a change";
    EXPECT_EQ(node(effect).computed_at, effect_computed);
    EXPECT_EQ(node(effect).state, NodeState::Clean);
    source.set(5);
    drain_effects();
    EXPECT_EQ(effect_runs, 2);
}

TEST_F(Memos, WithoutEqualityEveryRecomputeIsAChange)
{
    auto source = Signal<int>::create(1);
    auto memo = Memo<int>::create_with([&] { return source.get() * 0; }, nullptr);
    memo.get();
    uint64_t before = change_counter();
    source.set(2);
    memo.get();
    EXPECT_EQ(change_counter(), before + 2) << "the write and the recompute both advance it";
}

TEST_F(Memos, CheckStateWithUnchangedSourcesBecomesCleanWithoutComputing)
{
    auto source = Signal<int>::create(1);
    auto constant = Memo<int>::create([&] { return source.get() > 100 ? 1 : 0; });
    int outer_runs = 0;
    auto outer = Memo<int>::create([&] {
        ++outer_runs;
        return constant.get() + 1;
    });
    outer.get();
    uint64_t computed_at = node(outer.key()).computed_at;
    source.set(2);
    EXPECT_EQ(node(outer.key()).state, NodeState::Check);
    EXPECT_EQ(outer.get(), 1);
    EXPECT_EQ(outer_runs, 1);
    EXPECT_EQ(node(outer.key()).computed_at, computed_at);
    EXPECT_EQ(node(outer.key()).state, NodeState::Clean);
}

TEST_F(Memos, CleanupThatDisposesItsOwnScopeStopsTheRecompute)
{
    ScopeKey inner = Scope::new_child();
    restore_owner(inner);
    auto source = Signal<int>::create_in(1, m_scope);
    int computed = 0;
    auto memo = Memo<int>::create([&] {
        ++computed;
        on_cleanup([inner] { Scope::dispose(inner); });
        return source.get();
    });
    restore_owner(m_scope);
    memo.get();
    source.set(2);
    EXPECT_EQ(memo.try_get(), std::nullopt);
    EXPECT_EQ(computed, 1);
    EXPECT_FALSE(Scope::is_alive(inner));
}

// A source recomputing while its reader's walk is under way may create nodes (every record can
// move) or dispose of a later source of the same reader; the walk and the drain must find their
// records again instead of using the ones they held.
TEST_F(Memos, ARecomputeThatCreatesOrDisposesNodesLeavesItsReadersWalkSound)
{
    enum class During { CreatesManyNodes, DisposesALaterSource };
    for (During during : { During::CreatesManyNodes, During::DisposesALaterSource }) {
        SCOPED_TRACE(during == During::CreatesManyNodes ? "creates many nodes" : "disposes a later source");
        ScopeKey doomed = Scope::new_child();
        auto source = Signal<int>::create(1);
        std::vector<Signal<int>> created;
        auto first = Memo<int>::create([&] {
            int value = source.get();
            if (value == 2 && during == During::CreatesManyNodes)
                for (int i = 0; i < 4096; ++i)
                    created.push_back(Signal<int>::create_in(i, m_scope));
            if (value == 2 && during == During::DisposesALaterSource)
                Scope::dispose(doomed);
            return value;
        });
        restore_owner(doomed);
        auto second = Memo<int>::create([&] { return source.get() * 10; });
        restore_owner(m_scope);
        // A memo reader walks all its sources (an effect stops at the first change).
        using Pair = std::pair<int, std::optional<int>>;
        auto reader = Memo<Pair>::create([&] {
            int a = first.get(); // read first, so the walk refreshes it before the second
            return Pair { a, second.try_get() };
        });
        std::vector<Pair> seen;
        NodeKey effect = Effect::create_in_phase([&] { seen.push_back(reader.get()); }, 1);
        drain_effects();
        ASSERT_EQ(seen.size(), 1u);
        seen.clear();

        source.set(2);
        drain_effects();
        if (during == During::CreatesManyNodes) {
            EXPECT_EQ(created.size(), 4096u);
            EXPECT_EQ(seen, (std::vector<Pair> { { 2, 20 } }));
        } else {
            EXPECT_EQ(seen, (std::vector<Pair> { { 2, std::nullopt } }));
            Borrow rt;
            ASSERT_EQ(rt->live_computed(reader.key()).sources.size(), 1u);
            EXPECT_EQ(rt->live_computed(reader.key()).sources[0].node, rt->node(first.key()));
        }
        EXPECT_EQ(node(effect).state, NodeState::Clean);
        EXPECT_EQ(node(reader.key()).state, NodeState::Clean);
        Scope::dispose(doomed);
    }
}

size_t check_frames()
{
    Borrow rt;
    return rt->m_checks.size();
}

TEST_F(Memos, AChainDeeperThanTheCallStackCouldHoldIsCheckedAndRecomputedBottomUp)
{
    // Far more levels than a walk with one call per level could take on a thread's stack.
    constexpr int LEVELS = 100000;
    auto head = Signal<int>::create(0);
    int computed = 0;
    std::vector<Memo<int>> chain;
    chain.reserve(LEVELS);
    chain.push_back(Memo<int>::create([&] {
        ++computed;
        return head.get() / 2;
    }));
    for (int i = 1; i < LEVELS; ++i) {
        Memo<int> below = chain.back();
        chain.push_back(Memo<int>::create([&computed, below] {
            ++computed;
            return below.get() + 1;
        }));
        chain.back().get(); // computed level by level, so that no first read goes deep
    }
    Memo<int> tip = chain.back();
    std::vector<int> seen;
    Effect::create_in_phase([&] { seen.push_back(tip.get()); }, 1);
    drain_effects();
    ASSERT_EQ(seen, (std::vector<int> { LEVELS - 1 }));
    computed = 0;

    head.set(1); // the bottom computes the same value: every level above is only checked
    drain_effects();
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(node(tip.key()).state, NodeState::Clean);
    EXPECT_EQ(node(chain[LEVELS / 2].key()).state, NodeState::Clean);

    computed = 0;
    head.set(2); // now every level changes, each computed once, the bottom first
    drain_effects();
    EXPECT_EQ(computed, LEVELS);
    EXPECT_EQ(seen, (std::vector<int> { LEVELS - 1, LEVELS }));
    EXPECT_EQ(check_frames(), 0u);
}

TEST_F(Memos, ARecomputeDeepInTheWalkThatDisposesNodesOrFailsLeavesTheWalkSound)
{
    enum class During { DisposesALaterSource, Throws };
    for (During during : { During::DisposesALaterSource, During::Throws }) {
        SCOPED_TRACE(during == During::Throws ? "throws" : "disposes a later source");
        ScopeKey doomed = Scope::new_child();
        auto source = Signal<int>::create(1);
        int bottom_runs = 0, middle_runs = 0, upper_runs = 0;
        auto bottom = Memo<int>::create([&] {
            ++bottom_runs;
            int value = source.get();
            if (value == 2 && during == During::DisposesALaterSource)
                Scope::dispose(doomed);
            if (value == 2 && during == During::Throws)
                throw zub::Panic("bottom failed");
            return value;
        });
        restore_owner(doomed);
        auto later = Memo<int>::create([&] { return source.get() * 10; });
        restore_owner(m_scope);
        // Three levels of memos left to check above the bottom when the source changes: the
        // walk is inside all of them when the bottom recomputes.
        auto middle = Memo<int>::create([&] {
            ++middle_runs;
            int a = bottom.get();
            return a + later.try_get().value_or(-1000);
        });
        auto upper = Memo<int>::create([&] {
            ++upper_runs;
            return middle.get() + 1;
        });
        auto top = Memo<int>::create([&] { return upper.get() * 2; });
        std::vector<int> seen;
        Effect::create_in_phase([&] { seen.push_back(top.get()); }, 1);
        drain_effects();
        ASSERT_EQ(seen, (std::vector<int> { (1 + 10 + 1) * 2 }));
        bottom_runs = middle_runs = upper_runs = 0;

        source.set(2);
        if (during == During::DisposesALaterSource) {
            drain_effects();
            EXPECT_EQ(seen, (std::vector<int> { 24, (2 - 1000 + 1) * 2 }));
            EXPECT_EQ(bottom_runs, 1);
            EXPECT_EQ(middle_runs, 1);
            EXPECT_EQ(upper_runs, 1);
            Borrow rt;
            ASSERT_EQ(rt->live_computed(middle.key()).sources.size(), 1u);
            EXPECT_EQ(rt->live_computed(middle.key()).sources[0].node, rt->node(bottom.key()));
        } else {
            EXPECT_THROW(drain_effects(), zub::Panic);
            EXPECT_EQ(check_frames(), 0u) << "the failed walk left its frames";
            reset_after_panic();
            EXPECT_EQ(seen.size(), 1u);
            EXPECT_EQ(middle_runs, 0);
            source.set(3); // a read after the failure walks every level again
            EXPECT_EQ(top.get(), (3 + 30 + 1) * 2);
            EXPECT_EQ(bottom_runs, 2);
            EXPECT_EQ(middle_runs, 1);
            EXPECT_EQ(upper_runs, 1);
        }
        EXPECT_EQ(check_frames(), 0u);
        EXPECT_EQ(node(top.key()).state, NodeState::Clean);
        EXPECT_EQ(node(upper.key()).state, NodeState::Clean);
        Scope::dispose(doomed);
    }
}

TEST_F(Memos, ReaderHoldingTheOldCellKeepsTheOldValue)
{
    auto source = Signal<std::string>::create("old");
    auto memo = Memo<std::string>::create([&] { return source.get(); });
    memo.with([&](const std::string& value) {
        source.set("new");
        EXPECT_EQ(memo.get(), "new");
        EXPECT_EQ(value, "old");
    });
}

bool same_parity(const int& a, const int& b) { return (a % 2) == (b % 2); }

// A memo of a plain value type recomputes into its own cell while nobody else holds that cell;
// whoever holds it sees the value it had, and an equal result changes nothing.
TEST_F(Memos, PlainValuesRecomputeInPlaceOnlyWhereNobodyElseHoldsTheCell)
{
    struct Case {
        const char* name;
        std::function<void(Signal<int>& source, Memo<int>& memo)> check;
        bool compare_parity;
    };
    const Case cases[] = {
        { "a reader lent the old value keeps it",
            [](Signal<int>& source, Memo<int>& memo) {
                memo.with([&](const int& value) {
                    source.set(2);
                    EXPECT_EQ(memo.get(), 20);
                    EXPECT_EQ(value, 10);
                });
                EXPECT_EQ(memo.get(), 20);
            },
            false },
        { "a reference to the old cell keeps the old value",
            [](Signal<int>& source, Memo<int>& memo) {
                CellRef held;
                {
                    Borrow rt;
                    held = CellRef::share(rt->live_node(memo.key()).value.get());
                }
                source.set(2);
                EXPECT_EQ(memo.get(), 20);
                EXPECT_EQ(*cell_value<int>(held.get()), 10);
                Borrow rt;
                rt->retire(std::move(held));
            },
            false },
        { "consecutive results land in the memo",
            [](Signal<int>& source, Memo<int>& memo) {
                for (int v : { 2, 3, 3, 7 }) {
                    source.set(v);
                    EXPECT_EQ(memo.get(), v * 10);
                }
            },
            false },
        { "a result its comparison finds equal leaves the old value",
            [](Signal<int>& source, Memo<int>& memo) {
                uint64_t changed_at;
                {
                    Borrow rt;
                    changed_at = rt->live_node(memo.key()).changed_at;
                }
                source.set(3);
                EXPECT_EQ(memo.get(), 10) << "30 and 10 have the same parity";
                {
                    Borrow rt;
                    EXPECT_EQ(rt->live_node(memo.key()).changed_at, changed_at);
                }
                source.set(4);
                EXPECT_EQ(memo.get(), 41);
            },
            true },
    };
    for (const Case& c : cases) {
        auto source = Signal<int>::create(1);
        // Under the parity comparison: 10 for 1, 30 (as even as 10) for 3, 41 for 4.
        Memo<int> memo = c.compare_parity ? Memo<int>::create_compared<&same_parity>([source] {
            int v = source.get();
            return v % 2 ? v * 10 : v * 10 + 1;
        })
                                          : Memo<int>::create([source] { return source.get() * 10; });
        EXPECT_EQ(memo.get(), 10) << c.name;
        c.check(source, memo);
    }
}

TEST_F(Memos, APlainValueMemoDisposedWhileItComputesIsGoneAfterwards)
{
    ScopeKey doomed = Scope::new_child();
    auto source = Signal<int>::create(1);
    Memo<int> memo;
    with_scope(doomed, [&] {
        memo = Memo<int>::create([&] {
            if (source.get() == 2) {
                Scope::dispose(doomed);
                // Values released by the disposal are freed once the runtime is given back.
                for (int i = 0; i < 3; ++i)
                    Signal<int>::create(i).get();
            }
            return source.get() * 10;
        });
    });
    EXPECT_EQ(memo.get(), 10);
    source.set(2);
    EXPECT_FALSE(memo.try_get());
    EXPECT_FALSE(Scope::is_alive(doomed));
}

TEST_F(Drain, SelfFeedingEffectIsCappedAtOneHundredTakeUpsWithOneWarning)
{
    zub::log::set_max_level(zub::log::Level::Warn);
    zub::log::init_logging();
    auto count = Signal<int>::create(0);
    int runs = 0;
    Effect::create_in_phase(
        [&] {
            ++runs;
            count.set(count.get() + 1);
        },
        1);
    zub::testing::StderrCapture capture;
    drain_effects();
    capture.restore();
    EXPECT_EQ(runs, 1 + 100);
    EXPECT_EQ(
        capture.count("exceeded the re-run cap; skipping it for the rest of this drain (the next source "
                      "write re-arms it)"),
        1u);
    EXPECT_EQ(capture.count("WARN  zub_reactive: zub-reactive: effect created at "), 1u) << capture.text();
    // re-armed by the next write from outside
    count.set(0);
    drain_effects();
    EXPECT_EQ(runs, 1 + 100 + 100);
}

TEST_F(Drain, TwoEffectsFeedingEachOtherRunAtMostOneHundredTimesEach)
{
    auto a = Signal<int>::create(0);
    auto b = Signal<int>::create(0);
    int a_runs = 0, b_runs = 0;
    Effect::create_in_phase(
        [&] {
            ++a_runs;
            b.set(a.get() + 1);
        },
        1);
    Effect::create_in_phase(
        [&] {
            ++b_runs;
            a.set(b.get() + 1);
        },
        1);
    a_runs = b_runs = 0;
    zub::testing::StderrCapture capture;
    drain_effects();
    EXPECT_LE(a_runs, 100);
    EXPECT_LE(b_runs, 100);
    EXPECT_GE(a_runs, 99);
}

TEST_F(Drain, HookThatKeepsWritingStopsAfterEightPassesWithOneWarning)
{
    zub::log::set_max_level(zub::log::Level::Warn);
    zub::log::init_logging();
    auto signal = Signal<int>::create(0);
    int runs = 0, hook_calls = 0;
    NodeKey effect = Effect::create_in_phase(
        [&] {
            ++runs;
            signal.get();
        },
        1);
    Runtime::add_turn_end_hook([&] {
        ++hook_calls;
        signal.update([](int& v) { ++v; });
    });
    runs = 0;
    zub::testing::StderrCapture capture;
    drain_effects();
    capture.restore();
    EXPECT_EQ(hook_calls, 8);
    EXPECT_EQ(runs, 7) << "the effect runs in each pass after the first";
    EXPECT_EQ(
        capture.count("WARN  zub_reactive: zub-reactive: turn-end callbacks still scheduling work after 8 "
                      "rounds; deferring the rest to the next turn"),
        1u)
        << capture.text();
    EXPECT_TRUE(node(effect).queued) << "left pending for the next drain";
    Borrow rt;
    EXPECT_FALSE(rt->draining);
    EXPECT_EQ(rt->pending.size(), 1u);
}

TEST_F(Drain, RunsByPhaseThenDepthThenCreationOrder)
{
    auto signal = Signal<int>::create(0);
    std::vector<std::string> order;
    auto make = [&](const char* name, uint8_t phase) {
        Effect::create_in_phase(
            [&order, &signal, name] {
                signal.get();
                order.push_back(name);
            },
            phase);
    };
    ScopeKey deep = Scope::new_child();
    ScopeKey deeper = Scope::new_child_of(deep);
    restore_owner(deeper);
    make("deep early", 0);
    make("deep late", 1);
    restore_owner(m_scope);
    make("shallow late", 1);
    make("shallow late second", 1);
    restore_owner(deep);
    make("middle late", 1);
    restore_owner(m_scope);
    order.clear();
    signal.set(1);
    drain_effects();
    std::vector<std::string> expected { "deep early", "shallow late", "shallow late second", "middle late",
        "deep late" };
    EXPECT_EQ(order, expected);
}

// The drain keeps track of the order effects were queued in and sorts only when it is neither
// that order nor its reverse: whatever order the writes of a batch queue them in, they run by
// phase, then creation.
TEST_F(Drain, RunOrderDoesNotDependOnTheOrderTheEffectsWereQueuedIn)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> phases;
        std::vector<int> writes;
        std::vector<int> expected;
    } cases[] = {
        { "written in creation order", { 1, 1, 1, 1 }, { 0, 1, 2, 3 }, { 0, 1, 2, 3 } },
        { "written in reverse", { 1, 1, 1, 1 }, { 3, 2, 1, 0 }, { 0, 1, 2, 3 } },
        { "reverse but for the last two", { 1, 1, 1, 1 }, { 3, 2, 0, 1 }, { 0, 1, 2, 3 } },
        { "in order but for the last", { 1, 1, 1, 1 }, { 0, 1, 3, 2 }, { 0, 1, 2, 3 } },
        { "creation order across phases", { 1, 0, 1, 0 }, { 0, 1, 2, 3 }, { 1, 3, 0, 2 } },
        { "reversed, the early one last", { 0, 1, 1, 1 }, { 3, 2, 1, 0 }, { 0, 1, 2, 3 } },
        { "one effect written twice", { 1, 1 }, { 1, 0, 1 }, { 0, 1 } },
    };
    for (const Case& row : cases) {
        ScopeKey scope = Scope::new_child();
        restore_owner(scope);
        std::vector<int> ran;
        std::vector<Signal<int>> signals;
        for (size_t i = 0; i < row.phases.size(); ++i) {
            auto signal = Signal<int>::create(0);
            signals.push_back(signal);
            Effect::create_in_phase(
                [signal, &ran, i] {
                    if (signal.get() > 0)
                        ran.push_back(int(i));
                },
                row.phases[i]);
        }
        restore_owner(m_scope);
        batch([&] {
            for (int index : row.writes)
                signals[size_t(index)].set(1);
        });
        EXPECT_EQ(ran, row.expected) << row.name;
        Scope::dispose(scope);
    }
}

TEST_F(Drain, EarlyEffectQueuedByALateOneRunsInTheNextBatch)
{
    auto trigger_signal = Signal<int>::create(0);
    auto early_source = Signal<int>::create(0);
    std::vector<std::string> order;
    Effect::create_in_phase(
        [&] {
            early_source.get();
            order.push_back("early");
        },
        0);
    Effect::create_in_phase(
        [&] {
            if (trigger_signal.get() > 0)
                early_source.set(trigger_signal.get_untracked());
            order.push_back("late");
        },
        1);
    order.clear();
    trigger_signal.set(1);
    drain_effects();
    EXPECT_EQ(order, (std::vector<std::string> { "late", "early" }));
}

TEST(SortPendingEffects, OrdersLongAndShortListsStablyWithStaleKeysLast)
{
    for (int count : { 5, 20, 21, 64 }) {
        Scope::dispose(Scope::new_child()); // make sure the runtime exists
        ScopeKey scope = Scope::new_child();
        restore_owner(scope);
        std::vector<NodeKey> keys;
        for (int i = 0; i < count; ++i)
            keys.push_back(Effect::create_in_phase([] {}, uint8_t(i % 2)));
        ScopeKey doomed = Scope::new_child();
        restore_owner(doomed);
        NodeKey stale_a = Effect::create_in_phase([] {}, 0);
        NodeKey stale_b = Effect::create_in_phase([] {}, 0);
        restore_owner(root_scope());
        Scope::dispose(doomed);
        std::vector<NodeKey> list;
        list.push_back(stale_b);
        for (int i = count - 1; i >= 0; --i)
            list.push_back(keys[size_t(i)]);
        list.push_back(stale_a);
        {
            Borrow rt;
            sort_pending_effects(*rt, list);
        }
        std::vector<NodeKey> expected;
        for (int i = 0; i < count; i += 2)
            expected.push_back(keys[size_t(i)]);
        for (int i = 1; i < count; i += 2)
            expected.push_back(keys[size_t(i)]);
        expected.push_back(stale_b);
        expected.push_back(stale_a);
        EXPECT_EQ(list, expected) << count << " keys";
        Scope::dispose(scope);
    }
}

// Several writes in one batch hand over interleaved runs; whatever the shape, the result is the run
// order (phase, then creation) with stale keys last in the order they were queued.
TEST(SortPendingEffects, InterleavedAndShuffledListsGiveTheRunOrder)
{
    Scope::dispose(Scope::new_child()); // make sure the runtime exists
    ScopeKey scope = Scope::new_child();
    restore_owner(scope);
    const int count = 300;
    std::vector<NodeKey> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(Effect::create_in_phase([] {}, uint8_t(i % 3 == 0 ? 0 : 1)));
    ScopeKey doomed = Scope::new_child();
    restore_owner(doomed);
    NodeKey stale_a = Effect::create_in_phase([] {}, 0);
    NodeKey stale_b = Effect::create_in_phase([] {}, 1);
    restore_owner(root_scope());
    Scope::dispose(doomed);
    std::vector<NodeKey> expected;
    for (int i = 0; i < count; i += 3)
        expected.push_back(keys[size_t(i)]);
    for (int i = 0; i < count; ++i)
        if (i % 3 != 0)
            expected.push_back(keys[size_t(i)]);
    expected.push_back(stale_b);
    expected.push_back(stale_a);

    auto downwards = [&](int from, int step) {
        std::vector<NodeKey> run;
        for (int i = from; i >= 0; i -= step)
            run.push_back(keys[size_t(i)]);
        return run;
    };
    struct Case {
        const char* name;
        std::vector<NodeKey> list; // without the stale keys
    };
    std::vector<Case> cases;
    {
        // Two downward runs, the odd and the even entries, interleaved pairwise.
        std::vector<NodeKey> odd = downwards(count - 1, 2), even = downwards(count - 2, 2), list;
        for (size_t i = 0; i < odd.size(); ++i)
            list.insert(list.end(), { odd[i], even[i] });
        cases.push_back({ "two interleaved downward runs", list });
    }
    {
        // Three downward runs one after the other.
        std::vector<NodeKey> list;
        for (int r = 0; r < 3; ++r) {
            std::vector<NodeKey> run = downwards(count - 1 - r, 3);
            list.insert(list.end(), run.begin(), run.end());
        }
        cases.push_back({ "three downward runs in a row", list });
    }
    {
        // Upwards with neighbours swapped.
        std::vector<NodeKey> list = keys;
        for (size_t i = 0; i + 1 < list.size(); i += 2)
            std::swap(list[i], list[i + 1]);
        cases.push_back({ "upwards with neighbours swapped", list });
    }
    {
        std::vector<NodeKey> list = keys;
        std::mt19937 shuffle(20261216);
        std::shuffle(list.begin(), list.end(), shuffle);
        cases.push_back({ "shuffled", list });
    }
    for (Case& c : cases) {
        // The stale keys go in early and late, b before a.
        c.list.insert(c.list.begin() + 3, stale_b);
        c.list.insert(c.list.end() - 3, stale_a);
        ASSERT_EQ(c.list.size(), expected.size()) << c.name;
        {
            Borrow rt;
            sort_pending_effects(*rt, c.list);
        }
        EXPECT_EQ(c.list, expected) << c.name;
    }
    Scope::dispose(scope);
}

// The lists marking usually hands over are already in order or exactly reversed; the shortcut
// for those must not change the result of the stable sort, also when two entries tie.
TEST(SortPendingEffects, InOrderAndReversedListsGiveTheSortedOrder)
{
    Scope::dispose(Scope::new_child()); // make sure the runtime exists
    ScopeKey scope = Scope::new_child();
    restore_owner(scope);
    NodeKey a = Effect::create_in_phase([] {}, 1);
    NodeKey b = Effect::create_in_phase([] {}, 1);
    NodeKey c = Effect::create_in_phase([] {}, 1);
    NodeKey early = Effect::create_in_phase([] {}, 0);
    ScopeKey doomed = Scope::new_child();
    restore_owner(doomed);
    NodeKey stale_a = Effect::create_in_phase([] {}, 1);
    NodeKey stale_b = Effect::create_in_phase([] {}, 1);
    restore_owner(root_scope());
    Scope::dispose(doomed);
    struct Case {
        const char* name;
        std::vector<NodeKey> list;
        std::vector<NodeKey> expected;
    } cases[] = {
        { "one entry", { a }, { a } },
        { "in order", { early, a, b, c }, { early, a, b, c } },
        { "reversed", { c, b, a, early }, { early, a, b, c } },
        { "in order, stale keys tie at the end", { a, b, stale_a, stale_b }, { a, b, stale_a, stale_b } },
        { "reversed but for two tied stale keys", { stale_b, stale_a, c, a }, { a, c, stale_b, stale_a } },
        { "reversed with a stale key in front", { stale_a, c, b }, { b, c, stale_a } },
        { "the same key twice", { b, b, a }, { a, b, b } },
    };
    for (Case& row : cases) {
        {
            Borrow rt;
            sort_pending_effects(*rt, row.list);
        }
        EXPECT_EQ(row.list, row.expected) << row.name;
    }
    Scope::dispose(scope);
}

TEST_F(Drain, DisposedWhilePendingNeverRunsAndOwnCleanupDisposalSkipsTheBody)
{
    auto signal = Signal<int>::create(0);
    ScopeKey doomed = Scope::new_child();
    ScopeKey self_disposing = Scope::new_child();
    int doomed_runs = 0, self_runs = 0;
    restore_owner(doomed);
    Effect::create_in_phase(
        [&] {
            ++doomed_runs;
            signal.get();
        },
        1);
    restore_owner(self_disposing);
    Effect::create_in_phase(
        [&] {
            ++self_runs;
            signal.get();
            on_cleanup([self_disposing] { Scope::dispose(self_disposing); });
        },
        1);
    restore_owner(m_scope);
    signal.set(1);
    Scope::dispose(doomed);
    uint64_t before = change_counter();
    drain_effects();
    EXPECT_EQ(doomed_runs, 1);
    EXPECT_EQ(self_runs, 1);
    EXPECT_EQ(change_counter(), before + 1) << "the skipped run still advances the counter";
}

TEST_F(Drain, NestedDrainReturnsAtOnceAndTheRunningDrainPicksTheWorkUp)
{
    auto a = Signal<int>::create(0);
    auto b = Signal<int>::create(0);
    int b_runs = 0;
    Effect::create_in_phase(
        [&] {
            if (a.get() > 0) {
                b.set(1);
                drain_effects();
                EXPECT_EQ(b_runs, 1) << "the nested drain ran nothing";
            }
        },
        1);
    Effect::create_in_phase(
        [&] {
            ++b_runs;
            b.get();
        },
        1);
    a.set(1);
    drain_effects();
    EXPECT_EQ(b_runs, 2);
}

TEST_F(Drain, CallbacksRunOncePerPassBeforeHooksAndAnEmptyDrainStillRunsThem)
{
    std::vector<std::string> order;
    add_turn_end_hook([&] { order.push_back("hook"); });
    drain_effects();
    EXPECT_EQ(order, (std::vector<std::string> { "hook" }));
    order.clear();
    auto signal = Signal<int>::create(0);
    Effect::create_in_phase(
        [&] {
            if (signal.get() > 0) {
                auto handed_back = defer_if_busy([&] { order.push_back("deferred"); });
                EXPECT_FALSE(handed_back.has_value());
                order.push_back("effect");
            }
        },
        1);
    signal.set(1);
    drain_effects();
    EXPECT_EQ(order, (std::vector<std::string> { "effect", "deferred", "hook" }));
    auto now = defer_if_busy([] {});
    EXPECT_TRUE(now.has_value()) << "not busy: handed back";
}

TEST_F(Drain, BatchesDrainOnceWhenTheOutermostCloses)
{
    auto a = Signal<int>::create(0);
    int runs = 0;
    std::vector<std::string> order;
    Effect::create_in_phase(
        [&] {
            ++runs;
            a.get();
            order.push_back("effect");
        },
        1);
    runs = 0;
    order.clear();
    batch([&] {
        a.set(1);
        batch([&] { a.set(2); });
        EXPECT_EQ(runs, 0) << "the inner batch does not drain";
        defer_if_busy([&] { order.push_back("deferred"); });
        a.set(3);
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(order, (std::vector<std::string> { "effect", "deferred" }));
    batch([&] {
        a.set(4);
        drain_now();
        EXPECT_EQ(runs, 2) << "drain_now drains inside a batch";
    });
    EXPECT_THROW(batch([&] { throw std::runtime_error("boom"); }), std::runtime_error);
    Borrow rt;
    EXPECT_EQ(rt->batch_depth, 0u);
}

// A check or run cut short by a throw leaves the nodes it was in marked: the next write that
// reaches the chain must still take the effects up again, with no read of the chain in between.
// The throw is in each level of a chain in turn; a second effect over its own chain from the same
// source, due later in the same drain, is dropped by the failure and must run again too.
TEST_F(Memos, AThrowAnywhereInAChainDuringADrainLeavesItsEffectsToRunOnTheNextWrite)
{
    enum class Level { Bottom, Middle, Top, Effect };
    const char* names[] = { "bottom memo", "middle memo", "top memo", "effect" };
    for (Level at : { Level::Bottom, Level::Middle, Level::Top, Level::Effect }) {
        SCOPED_TRACE(names[int(at)]);
        auto source = Signal<int>::create(1);
        bool armed = true;
        auto fail_once = [&](Level level, int value) {
            if (level == at && value == 2 && armed) {
                armed = false;
                throw zub::Panic("level failed");
            }
        };
        auto bottom = Memo<int>::create([&] {
            int value = source.get();
            fail_once(Level::Bottom, value);
            return value;
        });
        auto middle = Memo<int>::create([&] {
            int value = bottom.get();
            fail_once(Level::Middle, value);
            return value * 10;
        });
        auto top = Memo<int>::create([&] {
            int value = middle.get();
            fail_once(Level::Top, value / 10);
            return value + 1;
        });
        std::vector<int> seen;
        Effect::create_in_phase(
            [&] {
                int value = top.get();
                fail_once(Level::Effect, (value - 1) / 10);
                seen.push_back(value);
            },
            1);
        auto other_low = Memo<int>::create([&] { return source.get() + 100; });
        auto other_high = Memo<int>::create([&] { return other_low.get() * 2; });
        std::vector<int> other_seen;
        Effect::create_in_phase([&] { other_seen.push_back(other_high.get()); }, 2);
        drain_effects();
        ASSERT_EQ(seen, (std::vector<int> { 11 }));
        ASSERT_EQ(other_seen, (std::vector<int> { 202 }));

        source.set(2);
        EXPECT_THROW(drain_effects(), zub::Panic);
        reset_after_panic();
        EXPECT_EQ(seen, (std::vector<int> { 11 }));
        EXPECT_EQ(other_seen, (std::vector<int> { 202 })) << "dropped by the failure";

        source.set(3); // nothing read the chain since the failure
        drain_effects();
        EXPECT_EQ(seen, (std::vector<int> { 11, 31 }));
        EXPECT_EQ(other_seen, (std::vector<int> { 202, 206 }));
        EXPECT_EQ(node(top.key()).state, NodeState::Clean);
        EXPECT_EQ(node(bottom.key()).state, NodeState::Clean);

        source.set(4); // and the chain propagates as before from then on
        drain_effects();
        EXPECT_EQ(seen, (std::vector<int> { 11, 31, 41 }));
        EXPECT_EQ(other_seen, (std::vector<int> { 202, 206, 208 }));
        EXPECT_EQ(check_frames(), 0u);
    }
}

// The same when the memo chain fails inside the effect's own run (the effect ran for a signal it
// reads directly, and its read of the chain recomputed it): the effect still hears the chain.
TEST_F(Memos, AChainThatFailsWhileAnEffectReadsItStillReachesTheEffectOnTheNextWrite)
{
    auto gate = Signal<int>::create(0);
    auto source = Signal<int>::create(1);
    auto bottom = Memo<int>::create([&] {
        int value = source.get();
        if (value == 2)
            throw zub::Panic("bottom failed");
        return value;
    });
    auto top = Memo<int>::create([&] { return bottom.get() * 10; });
    std::vector<int> seen;
    Effect::create_in_phase([&] { seen.push_back(gate.get() + top.get()); }, 1);
    ASSERT_EQ(seen, (std::vector<int> { 10 }));

    EXPECT_THROW(batch([&] {
        gate.set(100);
        source.set(2);
    }),
        zub::Panic);
    reset_after_panic();
    EXPECT_EQ(seen, (std::vector<int> { 10 }));

    source.set(3); // nothing read the chain since the failure
    drain_effects();
    EXPECT_EQ(seen, (std::vector<int> { 10, 130 }));
    source.set(4);
    drain_effects();
    EXPECT_EQ(seen, (std::vector<int> { 10, 130, 140 }));
    EXPECT_EQ(check_frames(), 0u);
}

TEST_F(Drain, ContainedPanicResetsAndDroppedEffectsRunAgain)
{
    int scheduled = 0;
    {
        Borrow rt;
        rt->flush_scheduler = std::make_shared<const std::function<void()>>([&] { ++scheduled; });
    }
    auto signal = Signal<int>::create(0);
    bool fail = false;
    int first_runs = 0, second_runs = 0, deferred_runs = 0;
    Effect::create_in_phase(
        [&] {
            ++first_runs;
            signal.get();
            if (fail)
                throw zub::Panic("boom");
        },
        1);
    Effect::create_in_phase(
        [&] {
            ++second_runs;
            signal.get();
        },
        1);
    fail = true;
    batch([&] {
        defer_if_busy([&] { ++deferred_runs; });
        signal.set(1);
        EXPECT_THROW(drain_now(), zub::Panic);
    });
    reset_after_panic();
    {
        Borrow rt;
        EXPECT_TRUE(rt->pending.empty());
        EXPECT_TRUE(rt->observers.empty());
        EXPECT_EQ(rt->batch_depth, 0u);
        EXPECT_FALSE(rt->draining);
        EXPECT_EQ(rt->current_scope_key, rt->root_scope_key);
    }
    EXPECT_EQ(second_runs, 1) << "dropped by the failure";
    restore_owner(m_scope);
    fail = false;
    scheduled = 0;
    signal.set(2);
    EXPECT_EQ(scheduled, 1) << "the next write schedules a drain again";
    drain_effects();
    EXPECT_EQ(first_runs, 3);
    EXPECT_EQ(second_runs, 2) << "the dropped effect was re-armed";
    EXPECT_EQ(deferred_runs, 0) << "deferred callbacks are dropped by the reset";
}

// A contained failure recovered inside a run (a nested main loop's boundary) clears the observer
// stack: the runs under way must not put their reader back, so the rest of the effect's run
// records nothing and the stack ends empty.
TEST_F(Drain, AResetInsideARunLeavesTheRestOfThatRunUntracked)
{
    // The reset happens inside a memo the effect reads, or inside an untracked section of the
    // effect itself.
    for (bool in_untracked : { false, true }) {
        const char* name = in_untracked ? "reset in an untracked section" : "reset in a memo";
        auto later = Signal<int>::create(0);
        bool reset = true;
        int runs = 0;
        auto inner = Memo<int>::create([&] {
            if (reset && !in_untracked)
                reset_after_panic();
            return 1;
        });
        Effect::create_in_phase(
            [&] {
                ++runs;
                inner.get();
                if (reset && in_untracked)
                    untrack([] { reset_after_panic(); });
                later.get();
            },
            1);
        EXPECT_EQ(current_observer(), NO_OBSERVER) << name;
        {
            Borrow rt;
            EXPECT_TRUE(rt->observers.empty()) << name;
        }
        restore_owner(m_scope);
        reset = false;
        later.set(1);
        drain_effects();
        EXPECT_EQ(runs, 1) << name << ": the read after the reset was recorded into the effect";
        EXPECT_EQ(inner.get(), 1) << name;
    }
}

TEST(RecoveryFunction, IsSetOnce)
{
    RecoveryFn before = recovery_function();
    if (!before) {
        EXPECT_TRUE(install_recovery_function(&reset_after_panic));
    }
    EXPECT_FALSE(install_recovery_function(+[] {}));
    EXPECT_EQ(recovery_function(), before ? before : &reset_after_panic);
}

}
