#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model_test_support.hpp"
#include <zub/model/record.hpp>
#include <zub/model/runtime.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/signal.hpp>

namespace zub::model {
namespace {

    using testing::ChangeLog;
    using testing::on_fresh_thread;
    using testing::panic_text;
    using testing::Reader;

    constexpr uint64_t STORE = 900;
    const uint64_t TITLE_KEY = field_key("title");

    TEST(PathTree, AFreshThreadHasOnlyTheRoot)
    {
        on_fresh_thread([] {
            EXPECT_EQ(live_path_count(), 0u);
            EXPECT_EQ(observed_path_count(), 0u);
            EXPECT_TRUE(path_node_is_live(PathNode::root()));
            EXPECT_EQ(path_node_payload(PathNode::root()), PathAddress {});
            EXPECT_FALSE(path_node_is_live(PathNode { 1, 0 })) << "outside the arena";
            EXPECT_FALSE(lookup_path_node(PathAddress { PathNode::root(), 7 }).has_value());
        });
    }

    TEST(PathTree, ANodeIsMadeOnceAndLookupsMakeNothing)
    {
        on_fresh_thread([] {
            PathNode first = path_node(PathAddress { PathNode::root(), 7 });
            EXPECT_EQ(live_path_count(), 1u);
            EXPECT_EQ(path_node(PathAddress { PathNode::root(), 7 }), first);
            EXPECT_EQ(live_path_count(), 1u);
            EXPECT_EQ(lookup_path_node(PathAddress { PathNode::root(), 7 }), first);
            EXPECT_FALSE(lookup_path_node(PathAddress { first, 1 }).has_value());
            EXPECT_EQ(live_path_count(), 1u);
            EXPECT_EQ(path_node_payload(first), (PathAddress { PathNode::root(), 7 }));
        });
    }

    TEST(PathTree, AReaderSubscribesOnceAndReadsOutsideComputationsAreNotTracked)
    {
        on_fresh_thread([] {
            PathNode store = path_node(PathAddress { PathNode::root(), STORE });
            PathNode record = path_node(PathAddress { store, 1 });
            track_path_read(PathAddress { record, TITLE_KEY });
            EXPECT_EQ(observed_path_count(), 0u) << "no computation is running";

            auto reads = reactive::Signal<int>::create(2);
            Reader reader([&] {
                for (int i = 0; i < reads.get(); ++i)
                    track_path_read(PathAddress { record, TITLE_KEY });
            });
            EXPECT_EQ(observed_path_count(), 1u) << "two reads, one entry";
            notify_path_changed(PathAddress { record, TITLE_KEY });
            reactive::drain_effects();
            EXPECT_EQ(reader.runs(), 2);
            EXPECT_EQ(observed_path_count(), 1u) << "the re-run dropped its subscription and made it again";

            reads.set(0);
            reactive::drain_effects();
            EXPECT_EQ(observed_path_count(), 0u) << "one cleanup was registered and it ran";
            notify_path_changed(PathAddress { record, TITLE_KEY });
            reactive::drain_effects();
            EXPECT_EQ(reader.runs(), 3) << "no longer subscribed";
        });
    }

    TEST(PathTree, AFreedRecordNodeIsReusedWithTheNextGenerationAndTheOldHandleIsDead)
    {
        on_fresh_thread([] {
            PathNode store = path_node(PathAddress { PathNode::root(), STORE });
            pin_path_node(store.index);
            PathNode record = path_node(PathAddress { store, 5 });
            auto reading = reactive::Signal<bool>::create(true);
            Reader reader([&] {
                if (reading.get())
                    track_path_read(PathAddress { record, TITLE_KEY });
            });
            EXPECT_EQ(live_path_count(), 2u);

            reading.set(false);
            reactive::drain_effects();
            EXPECT_EQ(observed_path_count(), 0u);
            EXPECT_FALSE(path_node_is_live(record)) << "no children, no readers, not pinned: freed";
            EXPECT_EQ(path_node_payload(record), PathAddress {});
            EXPECT_TRUE(path_node_is_live(store)) << "a store node is pinned";
            EXPECT_EQ(live_path_count(), 1u);

            PathNode next = path_node(PathAddress { store, 6 });
            EXPECT_EQ(next.index, record.index) << "the freed slot is reused";
            EXPECT_EQ(next.generation, 1u);
            EXPECT_FALSE(path_node_is_live(record));
            EXPECT_EQ(lookup_path_node(PathAddress { store, 5 }), std::nullopt);
        });
    }

    TEST(PathTree, ASubscriptionDroppedByHandOrByDisposalTakesTheEntryWithItsLastReader)
    {
        on_fresh_thread([] {
            PathNode store = path_node(PathAddress { PathNode::root(), STORE });
            pin_path_node(store.index);
            PathNode record = path_node(PathAddress { store, 1 });
            PathAddress title { record, TITLE_KEY };
            int first_runs = 0;
            int second_runs = 0;
            reactive::ScopeKey second_scope = reactive::Scope::new_child();
            reactive::NodeKey first = reactive::Effect::create_in_phase(
                [&] {
                    ++first_runs;
                    track_path_read(title);
                },
                1);
            reactive::with_scope(second_scope, [&] {
                reactive::Effect::create_in_phase(
                    [&] {
                        ++second_runs;
                        track_path_read(title);
                    },
                    1);
            });
            EXPECT_EQ(observed_path_count(), 1u) << "two readers, one entry";
            EXPECT_TRUE(is_read_at_or_below(PathAddress { store, 1 }));

            untrack_path(title, first);
            untrack_path(title, first); // no longer subscribed: nothing happens
            EXPECT_EQ(observed_path_count(), 1u) << "the other reader still reads it";
            notify_path_changed(title);
            reactive::drain_effects();
            EXPECT_EQ(first_runs, 1) << "its subscription went";
            EXPECT_EQ(second_runs, 2);

            reactive::Scope::dispose(second_scope);
            EXPECT_FALSE(is_read_at_or_below(PathAddress { store, 1 })) << "its last reader went";
            EXPECT_EQ(observed_path_count(), 0u);
            EXPECT_FALSE(path_node_is_live(record)) << "the record node went with its last reader";
            EXPECT_EQ(live_path_count(), 1u);
        });
    }

    TEST(PathTree, AStoreNodeOutlivesItsLastReaderAndParentsAreFreedWithTheirLastChild)
    {
        on_fresh_thread([] {
            PathNode store = path_node(PathAddress { PathNode::root(), STORE });
            pin_path_node(store.index);
            PathNode record = path_node(PathAddress { store, 1 });
            PathNode field = path_node(PathAddress { record, TITLE_KEY });
            auto reading = reactive::Signal<bool>::create(true);
            Reader reader([&] {
                if (reading.get()) {
                    track_path_read(PathAddress { field, 0 });
                    track_path_read(PathAddress { store, Key::all_ones().word() });
                }
            });
            reading.set(false);
            reactive::drain_effects();
            EXPECT_FALSE(path_node_is_live(field));
            EXPECT_FALSE(path_node_is_live(record)) << "freed with its last child";
            EXPECT_TRUE(path_node_is_live(store));
            EXPECT_EQ(live_path_count(), 1u);
        });
    }

    // Three fields of one record and the record itself are read; the readers leave one by one in
    // different orders (the most recent reader first, the oldest first, one in the middle first)
    // and the record reader leaves and comes back; then the field readers come back in the same
    // order. After each step every field write wakes exactly
    // the readers still reading that field, plus the record's reader while it reads.
    TEST(PathTree, ReadersOfSeveralFieldsOfOneRecordLeaveInAnyOrder)
    {
        const std::vector<std::vector<size_t>> leave_orders { { 2, 1, 0 }, { 0, 1, 2 }, { 1, 2, 0 } };
        for (const std::vector<size_t>& order : leave_orders) {
            SCOPED_TRACE(::testing::Message() << "leaving " << order[0] << order[1] << order[2]);
            on_fresh_thread([&] {
                PathNode store = path_node(PathAddress { PathNode::root(), STORE });
                // The record's node goes while no field of it is read, so each use asks for it
                // again (made afresh when missing), as the stores do.
                auto record = [store] { return path_node(PathAddress { store, 1 }); };
                const uint64_t fields[] = { field_key("a"), field_key("b"), field_key("c") };
                std::vector<reactive::Signal<bool>> reading;
                std::vector<std::unique_ptr<Reader>> readers;
                for (uint64_t field : fields) {
                    auto gate = reactive::Signal<bool>::create(true);
                    reading.push_back(gate);
                    readers.push_back(std::make_unique<Reader>([gate, record, field] {
                        if (gate.get())
                            track_path_read(PathAddress { record(), field });
                    }));
                }
                auto record_gate = reactive::Signal<bool>::create(true);
                Reader record_reader([&] {
                    if (record_gate.get())
                        track_path_read(PathAddress { store, 1 });
                });
                std::vector<bool> present { true, true, true };
                auto check_writes = [&](const char* step) {
                    SCOPED_TRACE(step);
                    for (size_t written = 0; written < 3; ++written) {
                        std::vector<int> before;
                        for (const auto& reader : readers)
                            before.push_back(reader->runs());
                        int record_before = record_reader.runs();
                        notify_path_changed(PathAddress { record(), fields[written] });
                        reactive::drain_effects();
                        for (size_t r = 0; r < 3; ++r)
                            EXPECT_EQ(readers[r]->runs() - before[r], (r == written && present[r]) ? 1 : 0)
                                << "write to field " << written << ", reader " << r;
                        EXPECT_EQ(record_reader.runs() - record_before, record_gate.get_untracked() ? 1 : 0);
                    }
                };
                check_writes("all reading");
                for (size_t leaving : order) {
                    reading[leaving].set(false);
                    present[leaving] = false;
                    reactive::drain_effects();
                    check_writes("after a reader left");
                    if (leaving == order[1]) {
                        record_gate.set(false);
                        reactive::drain_effects();
                        check_writes("record reader gone");
                        record_gate.set(true);
                        reactive::drain_effects();
                        check_writes("record reader back");
                    }
                }
                EXPECT_EQ(observed_path_count(), 1u) << "only the record's own address is still read";
                for (size_t coming : order) {
                    reading[coming].set(true);
                    present[coming] = true;
                    reactive::drain_effects();
                    check_writes("after a reader came back");
                }
            });
        }
    }

    TEST(PathTree, AWriteWakesTheFieldRecordAndStoreReadersButNotASiblingRecord)
    {
        on_fresh_thread([] {
            PathNode store = path_node(PathAddress { PathNode::root(), STORE });
            PathNode record = path_node(PathAddress { store, 1 });
            PathNode sibling = path_node(PathAddress { store, 2 });
            Reader field_reader([&] { track_path_read(PathAddress { record, TITLE_KEY }); });
            Reader record_reader([&] { track_path_read(PathAddress { store, 1 }); });
            Reader store_reader([&] { track_path_read(PathAddress { PathNode::root(), STORE }); });
            Reader sibling_reader([&] { track_path_read(PathAddress { sibling, TITLE_KEY }); });
            Reader sibling_record([&] { track_path_read(PathAddress { store, 2 }); });

            notify_path_changed(PathAddress { record, TITLE_KEY });
            EXPECT_EQ(field_reader.runs(), 1) << "readers run at the drain, not inside the notification";
            reactive::drain_effects();
            EXPECT_EQ(field_reader.runs(), 2);
            EXPECT_EQ(record_reader.runs(), 2);
            EXPECT_EQ(store_reader.runs(), 2);
            EXPECT_EQ(sibling_reader.runs(), 1);
            EXPECT_EQ(sibling_record.runs(), 1);

            notify_path_changed(PathAddress { store, 1 });
            reactive::drain_effects();
            EXPECT_EQ(field_reader.runs(), 2) << "notification goes up, never down";
            EXPECT_EQ(record_reader.runs(), 3);
            EXPECT_EQ(store_reader.runs(), 3);
        });
    }

    TEST(PathTree, ListenersSeeAChangeBeforeAnyReaderIsDirty)
    {
        on_fresh_thread([] {
            PathNode store = path_node(PathAddress { PathNode::root(), STORE });
            pin_path_node(store.index);
            PathNode record = path_node(PathAddress { store, 3 });
            // The record's node is freed and made again around each re-run: look it up every time.
            reactive::NodeKey effect = reactive::Effect::create_in_phase(
                [&] {
                    track_path_read(PathAddress { path_node(PathAddress { store, 3 }), TITLE_KEY });
                },
                1);
            int heard = 0;
            uint64_t id = add_change_listener([&](const ChangeRecord& change) {
                ++heard;
                reactive::Borrow rt;
                EXPECT_EQ(rt->node(effect)->state, reactive::NodeState::Clean) << change.label;
                EXPECT_FALSE(rt->node(effect)->queued);
            });
            Key path[] = { Key(STORE), Key(3), Key(TITLE_KEY) };
            auto woken = [&] {
                reactive::Borrow rt;
                return rt->node(effect)->state != reactive::NodeState::Clean;
            };
            emit_change(PathAddress { record, TITLE_KEY }, path, "title", {}, {}, ChangeKind::Updated);
            EXPECT_TRUE(woken()) << "woken after the listeners";
            reactive::drain_effects();
            publish_changes(path, "title");
            EXPECT_TRUE(woken());
            EXPECT_EQ(heard, 2);
            remove_change_listener(id);
        });
    }

    TEST(PathTree, PublishingWakesTheDeepestExistingPlaceAndDescribesThePath)
    {
        on_fresh_thread([] {
            PathNode store = path_node(PathAddress { PathNode::root(), STORE });
            Reader record_reader([&] { track_path_read(PathAddress { store, 4 }); });
            Reader store_reader([&] { track_path_read(PathAddress { PathNode::root(), STORE }); });
            Key path[] = { Key(STORE), Key(4), Key(TITLE_KEY) };
            publish_changes(path, "title");
            EXPECT_FALSE(lookup_path_node(PathAddress { store, 4 }).has_value())
                << "publishing makes no node";
            reactive::drain_effects();
            EXPECT_EQ(record_reader.runs(), 2) << "(store node, record) is the deepest existing place";
            EXPECT_EQ(store_reader.runs(), 2);

            {
                ChangeLog log;
                publish_changes(path, "title", ChangeKind::Moved);
                ASSERT_EQ(log.size(), 1u);
                EXPECT_EQ(testing::words(log[0].path), (std::vector<uint64_t> { STORE, 4, TITLE_KEY }));
                EXPECT_EQ(log[0].label, "title");
                EXPECT_EQ(log[0].kind, ChangeKind::Moved);
                EXPECT_FALSE(log[0].before.has_value());
                EXPECT_FALSE(log[0].transaction_label.has_value());
                publish_changes({}, "nothing");
                EXPECT_EQ(log.size(), 1u) << "an empty path does nothing";
            }
            EXPECT_FALSE(has_change_listeners());
            remove_change_listener(123456); // never registered
            EXPECT_FALSE(has_change_listeners());
        });
    }

    TEST(PathTree, AListenerMayChangeTheListenersWhichCountsFromTheNextRecord)
    {
        on_fresh_thread([] {
            std::vector<std::string> heard;
            uint64_t late = 0;
            uint64_t first = add_change_listener([&](const ChangeRecord& change) {
                heard.push_back(std::string("first ") + std::string(change.label));
                if (late == 0)
                    late = add_change_listener([&](const ChangeRecord& next) {
                        heard.push_back(std::string("late ") + std::string(next.label));
                    });
            });
            Key path[] = { Key(STORE) };
            publish_changes(path, "one");
            publish_changes(path, "two");
            remove_change_listener(first);
            publish_changes(path, "three");
            remove_change_listener(late);
            EXPECT_EQ(
                heard, (std::vector<std::string> { "first one", "first two", "late two", "late three" }));
        });
    }

    TEST(PathTree, TransactionLabelsNestAndComeBackAlsoOnUnwind)
    {
        on_fresh_thread([] {
            EXPECT_EQ(current_transaction_label(), std::nullopt);
            with_transaction_label("undo", [] {
                EXPECT_EQ(current_transaction_label(), "undo");
                with_transaction_label(
                    "worker-read", [] { EXPECT_EQ(current_transaction_label(), "worker-read"); });
                EXPECT_EQ(current_transaction_label(), "undo");
                EXPECT_THROW(with_transaction_label("database", [] { throw std::runtime_error("failed"); }),
                    std::runtime_error);
                EXPECT_EQ(current_transaction_label(), "undo");
            });
            EXPECT_EQ(current_transaction_label(), std::nullopt);
        });
    }

    TEST(PathTree, ChangeRecordsCarryTheLabelTheyWereMadeUnder)
    {
        on_fresh_thread([] {
            ChangeLog log;
            Key path[] = { Key(STORE), Key(1) };
            with_transaction_label("worker-read", [&] { publish_changes(path, "edit"); });
            publish_changes(path, "edit");
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[0].transaction_label, "worker-read");
            EXPECT_EQ(log[1].transaction_label, std::nullopt);
        });
    }

    TEST(PathTree, ANestedUseOfTheEditTablePanicsAsAlreadyBorrowed)
    {
        on_fresh_thread([] {
            FieldPath path { Key(STORE), Key(1), Key(TITLE_KEY) };
            std::string text = panic_text([&] {
                remember_field_edit(path, [&] {
                    remember_field_edit(path, [] { return SharedValue(); });
                    return SharedValue::of<std::string>("x");
                });
            });
            EXPECT_EQ(text, "already borrowed");
            EXPECT_FALSE(has_field_edit(path)) << "the outer insert never happened";
            remember_field_edit(path, [] { return SharedValue::of<std::string>("start"); });
            remember_field_edit(path, [] { return SharedValue::of<std::string>("later"); });
            std::optional<SharedValue> start = take_field_edit(path);
            ASSERT_TRUE(start.has_value());
            EXPECT_EQ(*start->get<std::string>(), "start") << "the first start value is kept";
            EXPECT_FALSE(take_field_edit(path).has_value());
        });
    }

}
}
