#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/memo.hpp>
#include <zub/reactive/node_store.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/slot_map.hpp>
#include <zub/reactive/small_heap.hpp>

#include <gtest/gtest.h>

#include "reactive_fixture.hpp"

#include <set>
#include <thread>
#include <vector>

using namespace zub::reactive;

namespace {

struct Small {
    uint32_t tag { 0 };
};
struct Large : Small {
    char filler[100] {};
};
using TwoClassStore = NodeStore<Small, Small, Large>;

uint32_t& tag_of(TwoClassStore& store, NodeKey key) { return store.get(key)->tag; }

TEST(NodeStore, GrowsOneChunkAtATimeWithoutMovingRecords)
{
    TwoClassStore store;
    std::vector<NodeKey> keys;
    std::vector<Small*> places;
    constexpr uint32_t COUNT = 3 * TwoClassStore::CHUNK_SIZE + 10;
    for (uint32_t i = 0; i < COUNT; ++i) {
        NodeKey key = store.insert<Small>();
        store.get(key)->tag = i;
        keys.push_back(key);
        places.push_back(store.get(key));
        // The first chunk gives up its slot 0 to the sentinel.
        EXPECT_EQ(store.chunk_count(), (i + 1) / TwoClassStore::CHUNK_SIZE + 1)
            << "after " << i + 1 << " records";
    }
    EXPECT_EQ(keys.front().index, 1u);
    EXPECT_EQ(keys.front().version, 1u);
    EXPECT_EQ(store.live(), COUNT);
    for (uint32_t i = 0; i < COUNT; ++i) {
        ASSERT_EQ(store.get(keys[i]), places[i]) << "record " << i << " moved";
        EXPECT_EQ(places[i]->tag, i);
        EXPECT_EQ(&store.at(keys[i].index), places[i]);
    }
    EXPECT_EQ(store.get(NodeKey {}), nullptr) << "the sentinel is named by no key";
    EXPECT_EQ(store.get(NodeKey { COUNT + 10000, 1 }), nullptr) << "past the last chunk";
}

TEST(NodeStore, ClassesShareOneIndexSpaceAndReuseOnlyTheirOwnSlots)
{
    TwoClassStore store;
    NodeKey small = store.insert<Small>();
    NodeKey large = store.insert<Large>();
    NodeKey small2 = store.insert<Small>();
    EXPECT_NE(small.index, large.index);
    EXPECT_NE(large.index, small2.index);
    EXPECT_EQ(store.chunk_count(), 2u) << "one chunk per class";
    tag_of(store, small) = 1;
    tag_of(store, large) = 2;
    tag_of(store, small2) = 3;

    store.remove(small);
    EXPECT_EQ(store.get(small), nullptr);
    NodeKey large2 = store.insert<Large>();
    EXPECT_NE(large2.index, small.index) << "a freed small slot is not handed to a large record";
    NodeKey reused = store.insert<Small>();
    EXPECT_EQ(reused.index, small.index);
    EXPECT_EQ(reused.version, small.version + 2);
    EXPECT_EQ(store.get(small), nullptr) << "the old key stays stale after reuse";
    EXPECT_EQ(tag_of(store, reused), 0u) << "a reused slot holds a fresh record";
    EXPECT_EQ(tag_of(store, large), 2u);
    EXPECT_EQ(tag_of(store, small2), 3u);
    EXPECT_EQ(store.live(), 4u);

    std::set<uint32_t> indices { reused.index, large.index, small2.index, large2.index };
    EXPECT_EQ(indices.size(), 4u);
}

// The sentinel is there before any record, and whichever class comes first gets index 1.
TEST(NodeStore, TheFirstRecordOfAnyClassGetsIndexOne)
{
    for (bool large_first : { false, true }) {
        TwoClassStore store;
        EXPECT_EQ(store.at(0).tag, 0u) << "the sentinel exists before the first insert";
        EXPECT_EQ(store.get(NodeKey {}), nullptr);
        NodeKey first = large_first ? store.insert<Large>() : store.insert<Small>();
        NodeKey other = large_first ? store.insert<Small>() : store.insert<Large>();
        EXPECT_EQ(first.index, 1u) << (large_first ? "large first" : "small first");
        EXPECT_EQ(first.version, 1u);
        EXPECT_EQ(other.index, TwoClassStore::CHUNK_SIZE) << "the other class starts the second chunk";
        EXPECT_EQ(store.chunk_count(), 2u);
    }
}

TEST(NodeStore, RemovedRecordsAreDestroyedAndTheRestAtTheEnd)
{
    static int alive = 0;
    struct Counted {
        Counted() { ++alive; }
        ~Counted() { --alive; }
    };
    {
        NodeStore<Counted, Counted> store;
        std::vector<NodeKey> keys;
        for (int i = 0; i < 300; ++i)
            keys.push_back(store.insert<Counted>());
        EXPECT_EQ(alive, 301) << "300 records and the sentinel";
        for (int i = 0; i < 300; i += 2)
            store.remove(keys[size_t(i)]);
        EXPECT_EQ(alive, 151);
    }
    EXPECT_EQ(alive, 0);
}

// Under AddressSanitizer a removed record is unaddressable until its slot is reused, so that a
// pointer left to it is reported; a reused slot is whole again.
TEST(NodeStoreDeathTest, ARemovedRecordIsUnaddressableUnderAddressSanitizer)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto read_removed = [](bool reuse) {
        TwoClassStore store;
        NodeKey key = store.insert<Large>();
        NodeKey other = store.insert<Large>();
        auto* record = static_cast<Large*>(store.get(key));
        store.remove(key);
        if (reuse) {
            EXPECT_EQ(store.insert<Large>().index, key.index);
        }
        volatile char seen = record->filler[50];
        (void)seen;
        store.remove(other);
    };
    read_removed(true); // a reused slot reads as usual
    EXPECT_DEATH(read_removed(false), "use-after-poison");
#else
    GTEST_SKIP() << "only AddressSanitizer builds mark removed records";
#endif
}

TEST(SlotMap, GrowsInChunksWithoutMovingRecords)
{
    SlotMap<int, ScopeTag> map;
    std::vector<ScopeKey> keys;
    std::vector<int*> places;
    for (int i = 0; i < 500; ++i) {
        keys.push_back(map.insert(i));
        places.push_back(map.get(keys.back()));
    }
    EXPECT_EQ(map.chunk_count(), (501 / SlotMap<int, ScopeTag>::CHUNK_SIZE + 1));
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(map.get(keys[size_t(i)]), places[size_t(i)]);
        EXPECT_EQ(*places[size_t(i)], i);
    }
    EXPECT_EQ(map.take(keys[70]), 70);
    ScopeKey again = map.insert(7);
    EXPECT_EQ(again.index, keys[70].index);
    EXPECT_EQ(map.get(keys[70]), nullptr);
}

using NodeRecords = ReactiveTest;

// A reader keeps a pointer to its record across everything its run creates.
TEST_F(NodeRecords, StayPutWhileThousandsOfNodesAreCreated)
{
    auto first = Signal<int>::create(1);
    ReactiveNode* before;
    {
        Borrow rt;
        before = rt->node(first.key());
    }
    std::vector<Signal<int>> more;
    for (int i = 0; i < 5000; ++i)
        more.push_back(Signal<int>::create(i));
    Effect::create_in_phase(
        [&] {
            for (int i = 0; i < 2000; ++i)
                Memo<int>::create([first] { return first.get(); }).get();
            first.get();
        },
        1);
    Borrow rt;
    EXPECT_EQ(rt->node(first.key()), before);
    EXPECT_EQ(rt->node(first.key())->subscribers.size(), 2001u);
}

// What an effect body or memo computation captures may use the runtime in its destructor: it is
// released only after the runtime is given back, exactly once.
TEST_F(NodeRecords, CaptureDestructorsOfDisposedNodesMayUseTheRuntime)
{
    struct Noisy {
        Signal<int> target;
        bool armed { true };
        explicit Noisy(Signal<int> t)
            : target(t)
        {
        }
        Noisy(const Noisy& other)
            : target(other.target)
            , armed(other.armed)
        {
        }
        Noisy(Noisy&& other) noexcept
            : target(other.target)
            , armed(std::exchange(other.armed, false))
        {
        }
        ~Noisy()
        {
            if (armed)
                target.update([](int& v) { ++v; });
        }
    };
    struct Case {
        const char* name;
        void (*build)(Signal<int> log);
    };
    const Case cases[] = {
        { "effect body",
            [](Signal<int> log) { Effect::create_in_phase([noisy = Noisy(log)] { (void)noisy; }, 1); } },
        { "memo computation",
            [](Signal<int> log) { Memo<int>::create([noisy = Noisy(log)] { return 1; }).get(); } },
    };
    for (const Case& c : cases) {
        auto log = Signal<int>::create(0);
        ScopeKey scope = Scope::new_child();
        restore_owner(scope);
        c.build(log);
        restore_owner(m_scope);
        EXPECT_EQ(log.get(), 0) << c.name;
        Scope::dispose(scope);
        EXPECT_EQ(log.get(), 1) << c.name;
    }
}

#ifndef ZUB_SMALL_HEAP_IS_MALLOC
TEST(SmallHeap, ReusesFreedBlocksOfTheirOwnSize)
{
    std::thread fresh([] {
        size_t base = small_heap_live();
        void* a = small_allocate(24);
        void* b = small_allocate(24);
        void* c = small_allocate(40);
        EXPECT_EQ(small_heap_live(), base + 3);
        EXPECT_NE(a, b);
        small_free(a, 24);
        EXPECT_EQ(small_allocate(24), a) << "the freed block comes back first";
        small_free(c, 40);
        void* d = small_allocate(24);
        EXPECT_NE(d, c) << "a block of another size is not handed out";
        for (void* block : { a, b, d })
            small_free(block, 24);
        EXPECT_EQ(small_heap_live(), base);
        // Larger than the heap serves: the ordinary heap, not counted.
        void* big = small_allocate(1000);
        EXPECT_EQ(small_heap_live(), base);
        small_free(big, 1000);
    });
    fresh.join();
}

// Every cell, body and computation a disposed scope held goes back to the heap, whether it was
// released at once (plain values) or after the runtime was given back.
TEST_F(NodeRecords, DisposalGivesEveryObjectBackToTheSmallHeap)
{
    struct Case {
        const char* name;
        void (*build)(Signal<int> head);
    };
    const Case cases[] = {
        { "signals",
            [](Signal<int>) {
                for (int i = 0; i < 300; ++i)
                    Signal<int>::create(i);
            } },
        { "memo and effect pairs",
            [](Signal<int> head) {
                for (int i = 0; i < 300; ++i) {
                    auto memo = Memo<int>::create([head, i] { return head.get() + i; });
                    Effect::create_in_phase([memo] { memo.get(); }, 1);
                }
            } },
        { "values and captures with clean-up",
            [](Signal<int> head) {
                for (int i = 0; i < 100; ++i) {
                    auto text = Signal<std::string>::create(std::string(40, 'x'));
                    auto memo = Memo<std::string>::create(
                        [text, head, i] { return text.get() + std::to_string(head.get() + i); });
                    Effect::create_in_phase([memo, keep = std::string(30, 'y')] { memo.get(); }, 1);
                }
            } },
    };
    auto head = Signal<int>::create(0);
    for (const Case& c : cases) {
        size_t before = small_heap_live();
        ScopeKey scope = Scope::new_child();
        restore_owner(scope);
        c.build(head);
        restore_owner(m_scope);
        EXPECT_GT(small_heap_live(), before) << c.name;
        head.set(1); // the pairs re-run once more before they go
        drain_effects();
        Scope::dispose(scope);
        EXPECT_EQ(small_heap_live(), before) << c.name;
    }
}
#endif

}
