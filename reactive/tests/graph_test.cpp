// Keys, tracking, writes and marking of the reactive graph.
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/memo.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/trigger.hpp>
#include <zub/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

#include "reactive_fixture.hpp"

#include <array>
#include <cmath>
#include <thread>

using namespace zub::reactive;

namespace {

NodeState state_of(NodeKey key)
{
    Borrow rt;
    return rt->live_node(key).state;
}

size_t source_count(NodeKey key)
{
    Borrow rt;
    return rt->live_computed(key).sources.size();
}

size_t subscriber_count(NodeKey key)
{
    Borrow rt;
    return rt->live_node(key).subscribers.size();
}

std::vector<NodeKey> pending_keys()
{
    Borrow rt;
    return rt->pending;
}

using Graph = ReactiveTest;

TEST(Keys, FirstRecordsOfAFreshThreadGetIndexOneVersionOne)
{
    std::thread fresh([] {
        auto signal = Signal<int>::create(1);
        EXPECT_EQ(signal.key().index, 1u);
        EXPECT_EQ(signal.key().version, 1u);
        EXPECT_EQ(root_scope().index, 1u);
        ScopeKey child = Scope::new_child();
        EXPECT_EQ(child.index, 2u);
        // Signals carry no computation stamp; a memo not yet read shows both stamps at 0.
        auto memo = Memo<int>::create([signal] { return signal.get(); });
        EXPECT_NE(memo.key(), signal.key());
        Borrow rt;
        EXPECT_EQ(rt->change_counter, 1u);
        EXPECT_EQ(rt->live_node(signal.key()).changed_at, 0u);
        EXPECT_EQ(rt->live_computed(memo.key()).changed_at, 0u);
        EXPECT_EQ(rt->live_computed(memo.key()).computed_at, 0u);
    });
    fresh.join();
}

TEST(Keys, SlotMapReusesSlotsWithNewVersions)
{
    SlotMap<int, NodeTag> map;
    NodeKey a = map.insert(10);
    NodeKey b = map.insert(20);
    EXPECT_EQ(a.index, 1u);
    EXPECT_EQ(b.index, 2u);
    EXPECT_EQ(map.take(a), 10);
    EXPECT_EQ(map.get(a), nullptr);
    NodeKey c = map.insert(30);
    EXPECT_EQ(c.index, a.index);
    EXPECT_EQ(c.version, 3u);
    EXPECT_EQ(map.get(a), nullptr) << "a stale key stays stale after reuse";
    ASSERT_NE(map.get(c), nullptr);
    EXPECT_EQ(*map.get(c), 30);
    EXPECT_EQ(map.get(NodeKey { 99, 1 }), nullptr);
    EXPECT_EQ(map.get(NodeKey { 2, 0 }), nullptr);
    EXPECT_EQ(map.live(), 2u);
}

// A dependency list keeps its first link inline and moves to a heap block when it grows; the
// links must survive every move between the two, in order.
TEST(Keys, LinkListKeepsItsLinksAcrossInlineAndHeapStorage)
{
    // Links to the records of this array, each with a position derived from its record's place.
    static std::array<ReactiveNode, 20> records;
    auto link = [](uint32_t i) { return Link { &records[i], 100 + i }; };
    auto contents = [](const LinkList& list) {
        std::vector<uint32_t> seen;
        for (const Link& entry : list) {
            ReactiveNode* node = entry.node;
            ptrdiff_t place = node - records.data();
            EXPECT_TRUE(place >= 0 && place < ptrdiff_t(records.size()));
            EXPECT_EQ(entry.back, 100 + uint32_t(place));
            seen.push_back(uint32_t(place));
        }
        EXPECT_EQ(seen.size(), list.size());
        return seen;
    };
    LinkList list;
    EXPECT_TRUE(list.empty());
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < 20; ++i) { // inline, then a block of 4, 8, 16 and 32
        list.push_back(link(i));
        expected.push_back(i);
        ASSERT_EQ(contents(list), expected) << "after " << i + 1 << " pushes";
    }
    for (int i = 0; i < 18; ++i) {
        list.pop_back();
        expected.pop_back();
    }
    EXPECT_EQ(contents(list), expected);
    list.back() = link(7);
    expected.back() = 7;
    EXPECT_EQ(contents(list), expected) << "back() writes in place";

    LinkList moved(std::move(list));
    EXPECT_EQ(contents(moved), expected);
    EXPECT_TRUE(list.empty()) << "a moved-from list is empty and usable";
    list.push_back(link(3));
    EXPECT_EQ(contents(list), (std::vector<uint32_t> { 3 }));

    moved.clear();
    EXPECT_TRUE(moved.empty());
    moved.push_back(link(5)); // into the kept block
    moved.push_back(link(6));
    EXPECT_EQ(contents(moved), (std::vector<uint32_t> { 5, 6 }));
    list = std::move(moved); // the inline list takes over the block
    EXPECT_EQ(contents(list), (std::vector<uint32_t> { 5, 6 }));
    EXPECT_TRUE(moved.empty());
}

TEST_F(Graph, DisposedSignalKeyStaysStaleAfterSlotReuse)
{
    ScopeKey inner = Scope::new_child();
    restore_owner(inner);
    auto old_signal = Signal<int>::create(1);
    restore_owner(m_scope);
    Scope::dispose(inner);
    auto fresh = Signal<int>::create(2);
    EXPECT_EQ(fresh.key().index, old_signal.key().index);
    EXPECT_NE(fresh.key().version, old_signal.key().version);
    EXPECT_EQ(old_signal.try_get(), std::nullopt);
    EXPECT_EQ(fresh.get(), 2);
}

TEST_F(Graph, NodeUnderDeadScopeHasDepthZeroIsListedNowhereAndNeverRuns)
{
    ScopeKey dead = Scope::new_child();
    Scope::dispose(dead);
    restore_owner(dead);
    auto orphan = Signal<int>::create(5);
    int effect_runs = 0, memo_runs = 0;
    // Effects keep the depth (it orders them in the drain); an orphan effect has depth 0.
    NodeKey orphan_effect = Effect::create_in_phase(
        [orphan, &effect_runs] {
            ++effect_runs;
            orphan.get();
        },
        1);
    auto orphan_memo = Memo<int>::create([orphan, &memo_runs] {
        ++memo_runs;
        return orphan.get();
    });
    restore_owner(m_scope);
    EXPECT_EQ(orphan_memo.try_get(), std::nullopt);
    orphan.set(6);
    drain_effects();
    EXPECT_EQ(orphan_memo.try_get(), std::nullopt);
    EXPECT_EQ(effect_runs, 0);
    EXPECT_EQ(memo_runs, 0);
    Borrow rt;
    EXPECT_EQ(effect_record(rt->live_node(orphan_effect)).depth, 0u);
    EXPECT_EQ(rt->scope(m_scope)->nodes.size(), 0u);
    EXPECT_EQ(rt->scope(dead), nullptr);
}

TEST_F(Graph, ThreeReadsMakeOneDependencyEntry)
{
    auto signal = Signal<int>::create(1);
    int runs = 0;
    NodeKey effect = Effect::create_in_phase(
        [&] {
            ++runs;
            signal.get();
            signal.get();
            signal.with([](const int&) {});
        },
        1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(source_count(effect), 1u);
    EXPECT_EQ(subscriber_count(signal.key()), 1u);
    signal.set(2);
    drain_effects();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(source_count(effect), 1u);
    EXPECT_EQ(subscriber_count(signal.key()), 1u);
}

TEST_F(Graph, UntrackedReadAndReadOutsideObserversRecordNothing)
{
    auto signal = Signal<int>::create(1);
    int runs = 0;
    NodeKey effect = Effect::create_in_phase(
        [&] {
            ++runs;
            EXPECT_EQ(signal.get_untracked(), signal.try_get_untracked().value());
            EXPECT_NE(current_observer().version, 0u);
            untrack([] { EXPECT_EQ(current_observer().version, 0u); });
        },
        1);
    (void)effect;
    EXPECT_EQ(signal.get(), 1); // no observer: recorded nowhere
    EXPECT_EQ(subscriber_count(signal.key()), 0u);
    signal.set(3);
    drain_effects();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(current_observer().version, 0u);
}

TEST_F(Graph, InnerEffectTracksItsOwnReads)
{
    auto outer_signal = Signal<int>::create(0);
    auto inner_signal = Signal<int>::create(0);
    NodeKey inner {};
    int outer_runs = 0, inner_runs = 0;
    NodeKey outer = Effect::create_in_phase(
        [&] {
            ++outer_runs;
            if (inner.version == 0)
                inner = Effect::create_in_phase(
                    [&] {
                        ++inner_runs;
                        inner_signal.get();
                    },
                    1);
            outer_signal.get();
        },
        1);
    EXPECT_EQ(source_count(outer), 1u);
    EXPECT_EQ(source_count(inner), 1u);
    inner_signal.set(1);
    drain_effects();
    EXPECT_EQ(inner_runs, 2);
    EXPECT_EQ(outer_runs, 1);
    outer_signal.set(1);
    drain_effects();
    EXPECT_EQ(outer_runs, 2);
}

TEST_F(Graph, ReadsAfterSomethingInTheRunMovedOrRemovedRecordsAreTrackedForTheRightReader)
{
    // Every read starts from the record of the observer on top of the stack; each case changes the
    // node map or the stack between two reads of one run.
    struct Case {
        const char* name;
        std::function<void()> between; // runs inside the effect, between its two reads
        bool second_read_tracked;
    };
    ScopeKey doomed {};
    const Case cases[] = {
        { "many nodes created (the records move)",
            [] {
                for (int i = 0; i < 300; ++i)
                    Signal<int>::create(i);
            },
            true },
        { "an untracked section and an inner effect",
            [] {
                auto inner = Signal<int>::create(0);
                untrack([&] { inner.get(); });
                Effect::create_in_phase([inner] { inner.get(); }, 1);
            },
            true },
        { "a memo computed in the middle",
            [] {
                auto memo = Memo<int>::create([] { return Signal<int>::create(5).get(); });
                EXPECT_EQ(memo.get(), 5);
            },
            true },
        { "the reader's own scope disposed", [&] { Scope::dispose(doomed); }, false },
    };
    for (const Case& c : cases) {
        doomed = Scope::new_child();
        auto first = Signal<int>::create(0);
        auto second = Signal<int>::create(0);
        int runs = 0;
        bool armed = true;
        with_scope(doomed, [&] {
            Effect::create_in_phase(
                [&] {
                    ++runs;
                    first.get();
                    if (std::exchange(armed, false))
                        c.between();
                    second.get();
                },
                1);
        });
        EXPECT_EQ(subscriber_count(first.key()), c.second_read_tracked ? 1u : 0u) << c.name;
        EXPECT_EQ(subscriber_count(second.key()), c.second_read_tracked ? 1u : 0u) << c.name;
        second.set(1);
        drain_effects();
        EXPECT_EQ(runs, c.second_read_tracked ? 2 : 1) << c.name << ": a write after the second read";
        if (c.second_read_tracked)
            Scope::dispose(doomed);
    }
}

TEST_F(Graph, ANodeReadOverAndOverIsTrackedOnceForEachReader)
{
    // The effect reads `x` three times, then does something that changes the reader for a while
    // (or replaces x), then reads the current signal twice more.
    struct Case {
        const char* name;
        std::function<void(Signal<int>& current)> between;
        size_t readers_of_current; // the effect and whatever `between` made read it
        size_t effect_sources;
    };
    std::vector<Memo<int>> memos;
    ScopeKey doomed {};
    const Case cases[] = {
        { "nothing", [](Signal<int>&) {}, 1, 1 },
        { "an untracked read", [](Signal<int>& x) { untrack([&] { x.get(); }); }, 1, 1 },
        { "a memo reading it twice",
            [&](Signal<int>& x) {
                memos.push_back(Memo<int>::create([x] { return x.get() + x.get(); }));
                memos.back().get();
            },
            2, 2 },
        { "an inner effect reading it twice",
            [](Signal<int>& x) { Effect::create_in_phase([x] { x.get(), x.get(); }, 1); }, 2, 1 },
        { "the signal disposed and a new one in its slot",
            [&](Signal<int>& x) {
                uint32_t index = x.key().index;
                Scope::dispose(doomed);
                x = Signal<int>::create(0);
                EXPECT_EQ(x.key().index, index) << "the new signal was meant to reuse the slot";
            },
            1, 1 },
    };
    for (const Case& c : cases) {
        ScopeKey scope = Scope::new_child();
        restore_owner(scope);
        doomed = Scope::new_child_of(scope);
        restore_owner(doomed);
        auto x = Signal<int>::create(0);
        restore_owner(scope);
        int runs = 0;
        NodeKey effect = Effect::create_in_phase(
            [&] {
                ++runs;
                for (int i = 0; i < 3; ++i)
                    x.get();
                if (runs == 1)
                    c.between(x);
                x.get();
                x.get();
            },
            1);
        EXPECT_EQ(subscriber_count(x.key()), c.readers_of_current) << c.name;
        EXPECT_EQ(source_count(effect), c.effect_sources) << c.name;
        x.set(1);
        drain_effects();
        EXPECT_EQ(runs, 2) << c.name << ": a write after the reads";
        EXPECT_EQ(subscriber_count(x.key()), c.readers_of_current) << c.name << ", second run";
        memos.clear();
        restore_owner(m_scope);
        Scope::dispose(scope);
    }
}

TEST_F(Graph, ANodeReadOverAndOverAndThenDisposedReadsAsGoneEvenWhenItsSlotIsReused)
{
    // The effect reads the signal (or memo) twice, so that its record is the one read last,
    // disposes it in the middle of the run and reads the old handle again.
    struct Case {
        const char* name;
        bool memo;
        bool reuse_slot; // a new node of the same kind and of value 7 takes the disposed one's slot
    };
    const Case cases[] = {
        { "a signal disposed", false, false },
        { "a signal disposed, its slot reused", false, true },
        { "a memo disposed, its slot reused", true, true },
    };
    for (const Case& c : cases) {
        // The doomed scope holds only the node read.
        ScopeKey doomed = Scope::new_child();
        restore_owner(c.memo ? m_scope : doomed);
        auto signal = Signal<int>::create(3);
        restore_owner(doomed);
        Memo<int> memo;
        if (c.memo)
            memo = Memo<int>::create([signal] { return signal.get() * 2; });
        restore_owner(m_scope);
        NodeKey read = c.memo ? memo.key() : signal.key();
        auto read_once = [&] { return c.memo ? memo.try_get() : signal.try_get(); };
        std::optional<int> before, after;
        std::optional<Signal<int>> fresh_signal;
        std::optional<Memo<int>> fresh_memo;
        Effect::create_in_phase(
            [&] {
                read_once();
                before = read_once();
                Scope::dispose(doomed);
                if (c.reuse_slot && c.memo)
                    fresh_memo = Memo<int>::create([] { return 7; });
                else if (c.reuse_slot)
                    fresh_signal = Signal<int>::create(7);
                after = read_once();
            },
            1);
        EXPECT_EQ(before, c.memo ? 6 : 3) << c.name;
        if (c.reuse_slot) {
            NodeKey fresh = c.memo ? fresh_memo->key() : fresh_signal->key();
            EXPECT_EQ(fresh.index, read.index) << c.name << ": the new node was meant to reuse the slot";
            EXPECT_EQ(c.memo ? fresh_memo->try_get() : fresh_signal->try_get(), 7) << c.name;
        }
        EXPECT_EQ(after, std::nullopt) << c.name;
    }
}

TEST_F(Graph, AStaleHandleToAReusedSlotReadsAsGoneAndIsNoReadOfTheNodeThere)
{
    // `fresh` takes the slot of the disposed `old`; an effect reads fresh in its first run and
    // only the stale handle in its second (in fresh's place), so that its dependency on fresh must
    // go. Either read order is tried in the first run.
    for (bool stale_first : { true, false }) {
        ScopeKey doomed = Scope::new_child();
        ScopeKey scope = Scope::new_child();
        restore_owner(doomed);
        auto old = Signal<int>::create(1);
        restore_owner(scope);
        Scope::dispose(doomed);
        auto fresh = Signal<int>::create(2);
        ASSERT_EQ(fresh.key().index, old.key().index) << "the new signal was meant to reuse the slot";
        auto pass = Signal<int>::create(0);
        int runs = 0;
        std::vector<std::optional<int>> stale_reads;
        NodeKey effect = Effect::create_in_phase(
            [&] {
                ++runs;
                if (pass.get() == 0) {
                    if (stale_first)
                        stale_reads.push_back(old.try_get());
                    fresh.get();
                } else {
                    stale_reads.push_back(old.try_get());
                }
            },
            1);
        EXPECT_EQ(source_count(effect), 2u) << "pass and fresh";
        pass.set(1);
        drain_effects();
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(source_count(effect), 1u) << "only pass: the stale read is not one of fresh";
        EXPECT_EQ(subscriber_count(fresh.key()), 0u);
        fresh.set(3);
        drain_effects();
        EXPECT_EQ(runs, 2) << "a write to fresh no longer reaches the effect";
        for (const std::optional<int>& read : stale_reads)
            EXPECT_FALSE(read.has_value()) << "the stale handle reads as gone";
        EXPECT_EQ(stale_reads.size(), stale_first ? 2u : 1u);
        restore_owner(m_scope);
        Scope::dispose(scope);
    }
}

TEST_F(Graph, WritesHandOutTheFlushSchedulerOncePerTurn)
{
    int scheduled = 0;
    {
        Borrow rt;
        rt->flush_scheduler = std::make_shared<const std::function<void()>>([&] { ++scheduled; });
    }
    auto signal = Signal<int>::create(0);
    uint64_t first_stamp, second_stamp;
    signal.set(1);
    {
        Borrow rt;
        first_stamp = rt->live_node(signal.key()).changed_at;
    }
    signal.set(2);
    {
        Borrow rt;
        second_stamp = rt->live_node(signal.key()).changed_at;
    }
    EXPECT_EQ(scheduled, 1);
    EXPECT_EQ(second_stamp, first_stamp + 1);
    drain_effects();
    signal.set(3);
    EXPECT_EQ(scheduled, 2) << "a drain re-arms the scheduler";
    batch([&] { signal.set(4); });
    {
        Borrow rt;
        rt->flush_scheduler = nullptr;
    }
    drain_effects();
    batch([&] { signal.set(5); });
    EXPECT_EQ(scheduled, 2) << "writes inside a batch never hand it out";
    signal.set(6);
    {
        Borrow rt;
        EXPECT_TRUE(rt->flush_scheduled) << "without a scheduler the flag still goes up";
    }
}

TEST_F(Graph, ChainMarksDirtyCheckCheckAndQueuesOnce)
{
    auto source = Signal<int>::create(1);
    auto a = Memo<int>::create([&] { return source.get() + 1; });
    auto b = Memo<int>::create([&] { return a.get() * 2; });
    NodeKey effect = Effect::create_in_phase([&] { b.get(); }, 1);
    source.set(2);
    EXPECT_EQ(state_of(a.key()), NodeState::Dirty);
    EXPECT_EQ(state_of(b.key()), NodeState::Check);
    EXPECT_EQ(state_of(effect), NodeState::Check);
    EXPECT_EQ(pending_keys(), std::vector<NodeKey> { effect });
    source.set(3);
    EXPECT_EQ(pending_keys(), std::vector<NodeKey> { effect }) << "queued once";
    drain_effects();
    EXPECT_EQ(b.get_untracked(), 8);
    EXPECT_EQ(state_of(effect), NodeState::Clean);
}

TEST_F(Graph, TriggerCountsAndWrapsAtTheLargestValue)
{
    Trigger trigger = Trigger::create();
    int runs = 0;
    Effect::create_in_phase(
        [&] {
            ++runs;
            trigger.track();
        },
        1);
    {
        Borrow rt;
        *cell_value<uint64_t>(rt->live_node(trigger.key()).value.get()) = ~uint64_t(0);
    }
    trigger.notify();
    drain_effects();
    EXPECT_EQ(runs, 2);
    Signal<uint64_t> counter(trigger.key(), trigger.created_at());
    EXPECT_EQ(counter.get(), 0u);
}

thread_local std::vector<NodeKey> t_unwatched;
void hear_unwatched(NodeKey signal) { t_unwatched.push_back(signal); }

TEST_F(Graph, AWatchedSignalReportsWhenItsLastSubscriberLeaves)
{
    auto watched = Signal<int>::create(0);
    auto plain = Signal<int>::create(0);
    {
        Borrow rt;
        rt->watch_subscribers(watched.key(), &hear_unwatched);
    }
    t_unwatched.clear();
    auto reading = Signal<bool>::create(true);
    ScopeKey first_scope = Scope::new_child();
    ScopeKey second_scope = Scope::new_child();
    int first_runs = 0;
    NodeKey first = with_scope(first_scope, [&] {
        return Effect::create_in_phase(
            [&] {
                ++first_runs;
                if (reading.get()) {
                    watched.get();
                    plain.get();
                }
            },
            1);
    });
    with_scope(second_scope, [&] { Effect::create_in_phase([&] { watched.get(); }, 1); });
    EXPECT_EQ(subscriber_count(watched.key()), 2u);

    watched.set(1);
    drain_effects();
    EXPECT_TRUE(t_unwatched.empty()) << "readers that read it again keep their subscriptions";

    Scope::dispose(second_scope);
    EXPECT_TRUE(t_unwatched.empty()) << "one subscriber is left";

    reading.set(false);
    drain_effects();
    EXPECT_EQ(t_unwatched, std::vector<NodeKey> { watched.key() }) << "the last reader stopped reading it";
    EXPECT_EQ(subscriber_count(plain.key()), 0u);

    t_unwatched.clear();
    reading.set(true);
    drain_effects();
    ASSERT_EQ(subscriber_count(watched.key()), 1u);
    Scope::dispose(first_scope);
    EXPECT_EQ(t_unwatched, std::vector<NodeKey> { watched.key() }) << "the last reader was disposed";

    // A dependency dropped by hand: the reader no longer runs for the signal.
    t_unwatched.clear();
    int third_runs = 0;
    NodeKey third = Effect::create_in_phase(
        [&] {
            ++third_runs;
            watched.get();
            plain.get();
        },
        1);
    {
        Borrow rt;
        rt->drop_dependency(third, watched.key());
        rt->drop_dependency(third, reading.key()); // not a source: nothing happens
        rt->drop_dependency(first, watched.key()); // a disposed reader: nothing happens
    }
    EXPECT_EQ(t_unwatched, std::vector<NodeKey> { watched.key() });
    EXPECT_EQ(source_count(third), 1u);
    watched.set(2);
    drain_effects();
    EXPECT_EQ(third_runs, 1) << "no longer subscribed";
    plain.set(1);
    drain_effects();
    EXPECT_EQ(third_runs, 2) << "its other source still wakes it";
    EXPECT_EQ(t_unwatched.size(), 1u) << "the plain signal is not watched";
    Borrow rt;
    rt->unwatched_hook = nullptr;
}

TEST_F(Graph, DeadWritesRecordEachCallSiteOnce)
{
    ScopeKey inner = Scope::new_child();
    restore_owner(inner);
    auto signal = Signal<int>::create(0);
    Trigger trigger = Trigger::create();
    restore_owner(m_scope);
    Scope::dispose(inner);
    size_t before;
    {
        // Call sites are recorded once per thread: a repeat of this test starts from none.
        Borrow rt;
        rt->dead_writes.clear();
        before = rt->dead_writes.size();
    }
    for (int i = 0; i < 3; ++i)
        signal.set(i); // one site, three times
    signal.set(9); // a second site
    trigger.notify();
    trigger.notify();
    Borrow rt;
    EXPECT_EQ(rt->dead_writes.size(), before + 3);
}

TEST_F(Graph, WriteDuringWithReadPanicsAndPostedWriteIsDropped)
{
    auto signal = Signal<int>::create(1);
    try {
        signal.with([&](const int&) { signal.set(2); });
        FAIL() << "expected a panic";
    } catch (const zub::Panic& panic) {
        EXPECT_NE(
            panic.message().find("zub-reactive: wrote to a Signal while a with()/try_with() read of it is "
                                 "still in flight"),
            std::string::npos);
    }
    signal.with([&](const int&) { signal.set_posted(3); });
    EXPECT_EQ(signal.get(), 1);
    signal.set_posted(4);
    EXPECT_EQ(signal.get(), 4);
}

TEST_F(Graph, TakingTheRuntimeWhileItIsHeldPanicsAndGivenBackItIsTakenAgain)
{
    const std::string held = "zub-reactive: runtime already borrowed";
    auto panics = [&](const char* name, auto&& take) {
        try {
            take();
            ADD_FAILURE() << name << ": no panic";
        } catch (const zub::Panic& panic) {
            EXPECT_EQ(panic.message().rfind(held, 0), 0u) << name << ": " << panic.message();
        }
    };
    auto takes = [] { return Borrow()->root_scope_key; };
    ScopeKey root = takes();
    {
        Borrow step;
        panics("a second taker during a step", [] { Borrow inner; });
        step.unlock(); // application code runs meanwhile
        EXPECT_EQ(takes(), root) << "taken while the step gave it back";
        {
            Borrow other;
            panics("the step taking it back while another holds it", [&] { step.relock(); });
        }
        step.relock();
        panics("a second taker once the step took it back", [] { Borrow inner; });
    }
    EXPECT_EQ(takes(), root) << "taken after the step";
    // On a thread of its own the first taker makes the runtime.
    bool made = false;
    zub::testing::on_fresh_thread([&] {
        Borrow first;
        made = first->root_scope_key.version != 0;
        panics("a second taker on the new thread", [] { Borrow inner; });
    });
    EXPECT_TRUE(made);
}

TEST_F(Graph, DisposedReadPanicsNamingTheCreationSite)
{
    ScopeKey inner = Scope::new_child();
    restore_owner(inner);
    auto signal = Signal<int>::create(0); // the line named below
    unsigned line = std::source_location::current().line() - 1;
    auto memo = Memo<int>::create([] { return 1; });
    restore_owner(m_scope);
    Scope::dispose(inner);
    struct Case {
        const char* name;
        std::function<void()> read;
        std::string expected;
    } cases[] = {
        { "signal get", [&] { signal.get(); },
            "zub-reactive: read of disposed Signal created at " + std::string(__FILE__) + ":"
                + std::to_string(line) },
        { "signal with", [&] { signal.with([](const int&) {}); },
            "zub-reactive: read of disposed Signal created at " },
        { "memo get", [&] { memo.get(); },
            "zub-reactive: read of disposed Memo created at " + std::string(__FILE__) },
    };
    for (const Case& c : cases) {
        try {
            c.read();
            ADD_FAILURE() << c.name << ": no panic";
        } catch (const zub::Panic& panic) {
            EXPECT_EQ(panic.message().rfind(c.expected, 0), 0u) << c.name << ": " << panic.message();
        }
    }
    EXPECT_EQ(memo.try_get(), std::nullopt);
}

TEST_F(Graph, MemoCyclePanicsNamingTheMemoReadWhileComputingAndRecoversOnceBroken)
{
    auto closed = Signal<bool>::create(true);
    Memo<int> self, first, second;
    self = Memo<int>::create([&] { return closed.get() ? self.get() + 1 : 1; });
    unsigned self_line = std::source_location::current().line() - 1;
    first = Memo<int>::create([&] { return closed.get() ? second.get() + 1 : 10; });
    unsigned first_line = std::source_location::current().line() - 1;
    second = Memo<int>::create([&] { return first.get() + 1; });
    unsigned second_line = std::source_location::current().line() - 1;
    auto site = [](unsigned line) {
        return "zub-reactive: cycle between memos: Memo created at " + std::string(__FILE__) + ":"
            + std::to_string(line) + ":";
    };
    struct Case {
        const char* name;
        std::function<int()> read;
        std::string expected; // the memo found still computing when the cycle comes back to it
        int value_once_broken;
    } cases[] = {
        { "a memo reading itself", [&] { return self.get(); }, site(self_line), 1 },
        { "two memos, read from the first", [&] { return first.get(); }, site(first_line), 10 },
        { "two memos, read from the second", [&] { return second.get(); }, site(second_line), 11 },
        // Both have values now: the write leaves second to be checked, which recomputes first,
        // and first is the one the check comes back to.
        { "two memos, checked from the second", [&] { return second.try_get().value_or(-1); },
            site(first_line), 11 },
    };
    for (const Case& c : cases) {
        closed.set(true);
        for (int attempt = 0; attempt < 2; ++attempt) { // a failed computation leaves the memo to retry
            try {
                c.read();
                ADD_FAILURE() << c.name << ": no panic";
            } catch (const zub::Panic& panic) {
                EXPECT_EQ(panic.message().rfind(c.expected, 0), 0u) << c.name << ": " << panic.message();
            }
            Borrow rt;
            EXPECT_TRUE(rt->observers.empty()) << c.name << ": the failed runs left the observer stack";
        }
        closed.set(false);
        EXPECT_EQ(c.read(), c.value_once_broken) << c.name;
    }
    drain_effects();
}

// A computation that throws ends its run as one that returns would: the observer stack and the
// current scope are back as they were, the sources read before the throw stay linked and those not
// read again are dropped.
TEST_F(Graph, ComputationThatThrowsEndsItsRunKeepingWhatItReadBeforeTheThrow)
{
    auto before = Signal<int>::create(0);
    auto after = Signal<int>::create(0);
    bool fail = false;
    int runs = 0;
    auto body = [&] {
        ++runs;
        int total = before.get();
        if (fail)
            throw zub::Panic("boom");
        return total + after.get();
    };
    auto expect_run_ended = [&](const char* name, ScopeKey current) {
        Borrow rt;
        EXPECT_TRUE(rt->observers.empty()) << name << ": the failed run left the observer stack";
        EXPECT_EQ(rt->current_scope_key, current) << name << ": the failed run left its scope current";
    };
    struct Case {
        const char* name;
        bool fails_when_created;
    } cases[]
        = { { "an effect failing in its first run", true }, { "an effect failing in a re-run", false } };
    for (const Case& c : cases) {
        runs = 0;
        fail = c.fails_when_created;
        ScopeKey scope = Scope::new_child();
        restore_owner(scope);
        try {
            Effect::create_in_phase([&] { body(); }, 1);
            EXPECT_FALSE(c.fails_when_created) << c.name << ": no panic";
        } catch (const zub::Panic&) {
            EXPECT_TRUE(c.fails_when_created) << c.name;
        }
        expect_run_ended(c.name, scope);
        if (!c.fails_when_created) {
            fail = true;
            before.set(1);
            restore_owner(root_scope()); // the drain runs the effect in its own scope
            EXPECT_THROW(drain_effects(), zub::Panic) << c.name;
            expect_run_ended(c.name, root_scope());
            reset_after_panic();
        }
        EXPECT_EQ(runs, c.fails_when_created ? 1 : 2) << c.name;
        fail = false;
        after.set(after.get_untracked() + 1);
        drain_effects();
        EXPECT_EQ(runs, c.fails_when_created ? 1 : 2)
            << c.name << ": the source not read before the throw is dropped";
        before.set(before.get_untracked() + 1);
        drain_effects();
        EXPECT_EQ(runs, c.fails_when_created ? 2 : 3)
            << c.name << ": the source read before the throw is kept";
        restore_owner(m_scope);
        Scope::dispose(scope);
    }

    // A memo read from another scope: its failed recomputation puts that scope back, and the
    // memo computes again at the next read.
    runs = 0;
    fail = false;
    auto memo = Memo<int>::create(body);
    EXPECT_EQ(memo.get(), before.get_untracked() + after.get_untracked());
    fail = true;
    before.set(5);
    restore_owner(root_scope());
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(memo.get(), zub::Panic);
        expect_run_ended("a memo", root_scope());
    }
    restore_owner(m_scope);
    EXPECT_EQ(source_count(memo.key()), 1u) << "only the source read before the throw stays linked";
    fail = false;
    EXPECT_EQ(memo.get(), 5 + after.get_untracked());
    EXPECT_EQ(runs, 4);
}

TEST_F(Graph, TypedWriteFormsReportChangesAsDocumented)
{
    auto number = Signal<double>::create(0.0);
    int runs = 0;
    Effect::create_in_phase(
        [&] {
            ++runs;
            number.get();
        },
        1);
    struct Case {
        const char* name;
        std::function<void()> write;
        bool reruns;
    } cases[] = {
        { "set of an equal value still changes", [&] { number.set(0.0); }, true },
        { "update that leaves the value as it was", [&] { number.update([](double& v) { v = v; }); }, true },
        { "set-if-changed with an equal value", [&] { number.set_if_changed(0.0); }, false },
        { "set-if-changed with -0.0 over 0.0", [&] { number.set_if_changed(-0.0); }, false },
        { "set-if-changed with another value", [&] { number.set_if_changed(1.5); }, true },
        { "set-if-changed with NaN", [&] { number.set_if_changed(std::nan("")); }, true },
        { "set-if-changed with NaN over NaN", [&] { number.set_if_changed(std::nan("")); }, true },
    };
    for (const Case& c : cases) {
        int before = runs;
        c.write();
        drain_effects();
        EXPECT_EQ(runs - before, c.reruns ? 1 : 0) << c.name;
    }
    int doubled = number.update_return(0, [](double& v) {
        v = 2.0;
        return 7;
    });
    EXPECT_EQ(doubled, 7);
    EXPECT_EQ(number.get(), 2.0);
}

TEST_F(Graph, TypeMismatchDoesNotWrite)
{
    auto text = Signal<std::string>::create("a");
    Signal<int> wrong(text.key(), text.created_at());
    wrong.set(3);
    EXPECT_EQ(wrong.try_get(), std::nullopt);
    EXPECT_EQ(text.get(), "a");
}

TEST_F(Graph, ReleasedValueDestructorsMayUseTheRuntime)
{
    // A value whose destructor writes a signal: it must run once the runtime is given back.
    auto log = Signal<int>::create(0);
    struct Noisy {
        Signal<int> target;
        bool armed { true };
        Noisy(Signal<int> t)
            : target(t)
        {
        }
        Noisy(Noisy&& other) noexcept
            : target(other.target)
            , armed(std::exchange(other.armed, false))
        {
        }
        Noisy& operator=(Noisy&& other) noexcept
        {
            std::swap(target, other.target);
            std::swap(armed, other.armed);
            return *this;
        }
        ~Noisy()
        {
            if (armed)
                target.update([](int& v) { ++v; });
        }
    };
    ScopeKey inner = Scope::new_child();
    restore_owner(inner);
    Signal<Noisy>::create(Noisy(log));
    Scope::provide(inner, Noisy(log));
    Scope::provide(inner, Noisy(log)); // replaces the first
    EXPECT_EQ(log.get(), 1);
    restore_owner(m_scope);
    Scope::dispose(inner);
    EXPECT_EQ(log.get(), 3);
}

}
