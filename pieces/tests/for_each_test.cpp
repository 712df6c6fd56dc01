#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <zub/pieces/for_each.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;

    // A key whose row key is the same for every value, so only the key itself tells two apart.
    struct CollidingKey {
        int value { 0 };
        bool operator==(const CollidingKey&) const = default;
    };
    uint64_t row_key(const CollidingKey&) { return 7; }

    struct RepeatedItem {
        uint64_t key { 0 };
        int payload { 0 };
        bool operator==(const RepeatedItem&) const = default;
    };

    class ForEachTest : public PieceTest {
    protected:
        void settle() { zub::reactive::drain_effects(); }
        std::vector<NodeId> children_of(NodeId id) { return tree->node(id)->children; }
        size_t native_inserts() { return toolkit->count("insert_native_child"); }
        size_t native_removals() { return toolkit->count("remove_native_child"); }

        // One child per item: a label whose scope logs its disposal (and whether the node was
        // still in the tree then) and whose effect records the item it shows.
        ForEach<RepeatedItem, uint64_t> repeated(Signal<std::vector<RepeatedItem>> items)
        {
            return ForEach<RepeatedItem, uint64_t>([items] { return items.get(); },
                [](const RepeatedItem& item) { return item.key; },
                [this](Signal<RepeatedItem> item, Signal<uint64_t> key) {
                    uint64_t own = key.get_untracked();
                    ++created[own];
                    return make_piece([this, item, own](NodeId parent) {
                        NodeId node = leaf(parent, "zub.label");
                        node_of[own] = node;
                        Scope::on_cleanup(zub::reactive::current_scope(), [this, own, node] {
                            bool there
                                = zub::core::with_tree_call(&zub::core::NativeTree::contains_node, node);
                            log.push_back("dispose " + std::to_string(own)
                                + (there ? " before removal" : " after removal"));
                        });
                        zub::reactive::Effect::create_plain(
                            [this, item, own] { shown[own] = item.get().payload; });
                        return node;
                    });
                });
        }

        std::vector<NodeId> expected_nodes(const std::vector<RepeatedItem>& items)
        {
            std::vector<NodeId> out;
            for (const RepeatedItem& item : items)
                out.push_back(node_of[item.key]);
            return out;
        }

        std::map<uint64_t, int> created;
        std::map<uint64_t, NodeId> node_of;
        std::map<uint64_t, int> shown;
        std::vector<std::string> log;
    };

    TEST_F(ForEachTest, RandomEditsKeepSurvivingChildrenAndEndInTheItemsOrderMovingNoWidget)
    {
        std::mt19937 random(42);
        std::vector<RepeatedItem> now;
        for (uint64_t key = 0; key < 20; ++key)
            now.push_back({ key, int(key) });
        auto items = Signal<std::vector<RepeatedItem>>::create(now);
        NodeId holder = build_piece(boxed(repeated(items)), root());
        EXPECT_EQ(tree->node(holder)->kind, "zub.layout");
        EXPECT_TRUE(tree->node(holder)->traits.is_transparent);
        EXPECT_EQ(children_of(holder), expected_nodes(now));
        settle();

        uint64_t next_key = 100;
        for (int round = 0; round < 200; ++round) {
            std::vector<RepeatedItem> was = now;
            std::map<uint64_t, NodeId> nodes_before = node_of;
            int edit = std::uniform_int_distribution<int>(0, 3)(random);
            if (edit == 0 || now.empty()) {
                size_t at = std::uniform_int_distribution<size_t>(0, now.size())(random);
                now.insert(now.begin() + long(at), RepeatedItem { next_key++, round });
            } else if (edit == 1) {
                now.erase(
                    now.begin() + long(std::uniform_int_distribution<size_t>(0, now.size() - 1)(random)));
            } else if (edit == 2) {
                size_t from = std::uniform_int_distribution<size_t>(0, now.size() - 1)(random);
                RepeatedItem moved = now[from];
                now.erase(now.begin() + long(from));
                size_t to = std::uniform_int_distribution<size_t>(0, now.size())(random);
                now.insert(now.begin() + long(to), moved);
            } else {
                std::shuffle(now.begin(), now.end(), random);
                for (RepeatedItem& item : now)
                    item.payload += 1;
            }
            log.clear();
            size_t inserts = native_inserts();
            size_t removals = native_removals();
            items.set(now);
            settle();
            SCOPED_TRACE("round " + std::to_string(round));
            ASSERT_EQ(children_of(holder), expected_nodes(now)) << "the items' order";
            size_t added = 0, gone = 0;
            for (const RepeatedItem& item : now)
                added += std::none_of(
                    was.begin(), was.end(), [&](const RepeatedItem& i) { return i.key == item.key; });
            for (const RepeatedItem& item : was)
                gone += std::none_of(
                    now.begin(), now.end(), [&](const RepeatedItem& i) { return i.key == item.key; });
            EXPECT_EQ(native_inserts() - inserts, added) << "only new children reach the native side";
            EXPECT_EQ(native_removals() - removals, gone) << "a reorder detaches no widget";
            for (const RepeatedItem& item : was) {
                bool stays = std::any_of(
                    now.begin(), now.end(), [&](const RepeatedItem& i) { return i.key == item.key; });
                if (stays)
                    EXPECT_EQ(node_of[item.key], nodes_before[item.key])
                        << "a surviving child keeps its node";
                else
                    EXPECT_NE(std::find(log.begin(), log.end(),
                                  "dispose " + std::to_string(item.key) + " before removal"),
                        log.end())
                        << "a gone child's scope is disposed while its node is still there";
            }
            for (const RepeatedItem& item : now) {
                EXPECT_EQ(created[item.key], 1) << "never rebuilt";
                EXPECT_EQ(shown[item.key], item.payload) << "the child hears its new item";
            }
        }
    }

    TEST_F(ForEachTest, AReversalMovesEveryChildAndCreatesOrDisposesNoScope)
    {
        std::vector<RepeatedItem> now;
        for (uint64_t key = 0; key < 8; ++key)
            now.push_back({ key, 0 });
        auto items = Signal<std::vector<RepeatedItem>>::create(now);
        NodeId holder = build_piece(boxed(repeated(items)), root());
        settle();
        uint64_t live = tree->live_node_count();
        std::reverse(now.begin(), now.end());
        items.set(now);
        settle();
        EXPECT_EQ(children_of(holder), expected_nodes(now));
        EXPECT_TRUE(log.empty()) << "no scope disposed";
        for (const auto& [key, count] : created)
            EXPECT_EQ(count, 1) << key;
        EXPECT_EQ(tree->live_node_count(), live);
    }

    TEST_F(ForEachTest, TheFirstRunTouchesNothingAndAnEmptyCollectionHasNoChildren)
    {
        auto items = Signal<std::vector<RepeatedItem>>::create({});
        NodeId holder = build_piece(boxed(repeated(items)), root());
        EXPECT_TRUE(children_of(holder).empty());
        settle();
        EXPECT_TRUE(created.empty()) << "the effect's first run builds nothing";
        items.set({ { 1, 5 } });
        settle();
        EXPECT_EQ(children_of(holder), std::vector<NodeId> { node_of[1] });
        EXPECT_EQ(shown[1], 5);
    }

    TEST_F(ForEachTest, EqualKeysTakeTheRemainingOldChildrenInOrder)
    {
        // Items carry their position in `payload`; every key is 3.
        auto items = Signal<std::vector<RepeatedItem>>::create({ { 3, 0 }, { 3, 1 } });
        std::vector<NodeId> built;
        std::vector<Signal<RepeatedItem>> signals;
        NodeId holder = build_piece(boxed(ForEach<RepeatedItem, uint64_t>([items] { return items.get(); },
                                        [](const RepeatedItem& item) { return item.key; },
                                        [&](Signal<RepeatedItem> item, Signal<uint64_t>) {
                                            signals.push_back(item);
                                            return leaf_piece("zub.label", &built.emplace_back());
                                        })),
            root());
        settle();
        ASSERT_EQ(built.size(), 2u) << "two children for two items";
        items.set({ { 3, 10 }, { 3, 11 }, { 3, 12 } });
        settle();
        ASSERT_EQ(built.size(), 3u) << "the third occurrence gets a new child";
        EXPECT_EQ(children_of(holder), built);
        EXPECT_EQ(signals[0].get_untracked().payload, 10) << "the first takes the first old child";
        EXPECT_EQ(signals[1].get_untracked().payload, 11);
        EXPECT_EQ(signals[2].get_untracked().payload, 12);
    }

    TEST_F(ForEachTest, KeysWithOneRowKeyAreStillDifferentKeys)
    {
        auto keys = Signal<std::vector<CollidingKey>>::create({ { 1 }, { 2 } });
        std::map<int, int> builds;
        std::map<int, NodeId> nodes;
        NodeId holder = build_piece(boxed(ForEach<CollidingKey, CollidingKey>([keys] { return keys.get(); },
                                        [](const CollidingKey& key) { return key; },
                                        [&](Signal<CollidingKey> item, Signal<CollidingKey>) {
                                            int value = item.get_untracked().value;
                                            ++builds[value];
                                            return leaf_piece("zub.label", &nodes[value]);
                                        })),
            root());
        settle();
        keys.set({ { 2 }, { 3 }, { 1 } });
        settle();
        EXPECT_EQ(builds, (std::map<int, int> { { 1, 1 }, { 2, 1 }, { 3, 1 } }))
            << "the new key 3 does not take key 1's child";
        EXPECT_EQ(children_of(holder), (std::vector<NodeId> { nodes[2], nodes[3], nodes[1] }));
    }

    TEST_F(ForEachTest, DisposingTheBuildingScopeEndsTheEffectAndEveryChild)
    {
        ScopeKey page = Scope::new_child();
        auto items = Signal<std::vector<RepeatedItem>>::create({ { 1, 0 }, { 2, 0 } });
        NodeId holder = build_in_scope(page, boxed(repeated(items)), root());
        Scope::dispose(page);
        EXPECT_EQ(log.size(), 2u) << "both children's scopes went with the page";
        items.set({ { 3, 0 } });
        settle();
        EXPECT_EQ(created.count(3), 0u);
        EXPECT_EQ(children_of(holder).size(), 2u) << "the nodes go with their parent, not with the scope";
    }

    TEST_F(ForEachTest, AHolderRemovedByOthersBuildsAndRemovesNothing)
    {
        auto items = Signal<std::vector<RepeatedItem>>::create({ { 1, 0 } });
        NodeId holder = build_piece(boxed(repeated(items)), root());
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, holder);
        items.set({ { 2, 0 } });
        settle();
        EXPECT_EQ(created.count(2), 0u);
    }

}
}
