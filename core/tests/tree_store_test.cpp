#include "test_support.hpp"

namespace zub::core::testing {
namespace {

    using StoreTest = TreeTest;

    TEST_F(StoreTest, MainRootAndFirstNodeIds)
    {
        EXPECT_EQ(tree->root(), (NodeId { 1, 1 }));
        NodeId first = make("zub.label", true);
        EXPECT_EQ(first, (NodeId { 2, 1 }));
        EXPECT_EQ(first.key(), (uint64_t(1) << 32) + 2);
        EXPECT_EQ(first.to_string(), "NodeId(4294967298)");
        EXPECT_EQ(NodeId::from_key(first.key()), first);
        EXPECT_TRUE(NodeId::null().is_null());
        EXPECT_EQ(NodeId::null().index, 0xFFFFFFFFu);
    }

    TEST_F(StoreTest, SlotReuseAdvancesVersionAndRefusesStaleId)
    {
        NodeId a = make("zub.label", true);
        tree->append_child(tree->root(), a);
        tree->remove_node(a);
        NodeId b = make("zub.button", true);
        EXPECT_EQ(b.index, a.index);
        EXPECT_EQ(b.version, a.version + 2);
        EXPECT_FALSE(tree->contains_node(a));
        EXPECT_TRUE(tree->contains_node(b));
        // Every operation treats the old id as stale.
        EXPECT_EQ(tree->kind(a), std::nullopt);
        EXPECT_EQ(tree->child_count(a), 0u);
        EXPECT_FALSE(tree->piece_props(a).has_value());
        EXPECT_FALSE(tree->reparent(a, tree->root()));
        EXPECT_EQ(panic_text([&] { tree->append_child(a, b); }), "attach to missing parent");
    }

    TEST_F(StoreTest, AttachingAStaleChildPanics)
    {
        NodeId a = make("zub.label", true);
        tree->remove_node(a);
        EXPECT_EQ(panic_text([&] { tree->append_child(tree->root(), a); }), "attach missing child");
    }

    TEST_F(StoreTest, InsertPositions)
    {
        struct Case {
            const char* name;
            uint64_t position;
            std::vector<int> expected; // indices into {x, y, z, new}
        };
        const Case cases[] = {
            { "position 0 prepends", 0, { 3, 0, 1, 2 } },
            { "middle", 2, { 0, 1, 3, 2 } },
            { "at the end", 3, { 0, 1, 2, 3 } },
            { "past the end appends", 99, { 0, 1, 2, 3 } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            NodeId parent = make("zub.container", true);
            tree->append_child(tree->root(), parent);
            std::vector<NodeId> ids;
            for (int i = 0; i < 3; ++i) {
                ids.push_back(make("zub.label", true));
                tree->append_child(parent, ids.back());
            }
            ids.push_back(make("zub.label", true));
            tree->insert_child(parent, ids.back(), c.position);
            std::vector<NodeId> expected;
            std::vector<uint64_t> expected_keys;
            for (int i : c.expected) {
                expected.push_back(ids[i]);
                expected_keys.push_back(ids[i].key());
            }
            EXPECT_EQ(tree->node(parent)->children, expected);
            EXPECT_EQ(native_children_keys(parent), expected_keys);
            tree->remove_node(parent);
        }
    }

    TEST_F(StoreTest, WidgetsOfViewlessContainersLandAtTheirNativePositions)
    {
        // A native box holding two widgets and a view-less group; a view-less container inside the
        // group receives three widget children. Their widgets go into the box's widget at the
        // positions the node order gives.
        struct Case {
            const char* name;
            int group_at; // the group's place among the box's three children
            std::vector<int> expected; // 0, 1: the box's widgets; 2, 3, 4: the container's children
        };
        const Case cases[] = {
            { "group is the last child", 2, { 0, 1, 2, 3, 4 } },
            { "group between the widgets", 1, { 0, 2, 3, 4, 1 } },
            { "group first", 0, { 2, 3, 4, 0, 1 } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            NodeId box = make("zub.container", true);
            tree->append_child(tree->root(), box);
            NodeId w0 = make("zub.label", true), w1 = make("zub.label", true),
                   group = make("zub.layout", false);
            std::vector<NodeId> order { w0, w1 };
            order.insert(order.begin() + c.group_at, group);
            for (NodeId n : order)
                tree->append_child(box, n);
            NodeId inner = make("zub.layout", false);
            tree->append_child(group, inner);
            std::vector<NodeId> all { w0, w1 };
            for (int i = 0; i < 3; ++i) {
                all.push_back(make("zub.label", true));
                tree->append_child(inner, all.back());
            }
            std::vector<uint64_t> expected;
            for (int i : c.expected)
                expected.push_back(all[i].key());
            EXPECT_EQ(native_children_keys(box), expected);
            tree->remove_node(box);
        }
    }

    TEST_F(StoreTest, ReparentCases)
    {
        NodeId outer = make("zub.container", true);
        tree->append_child(tree->root(), outer);
        NodeId mid = make("zub.container", true);
        tree->append_child(outer, mid);
        NodeId leaf = make("zub.label", true);
        tree->append_child(mid, leaf);
        NodeId other = make("zub.container", true);
        tree->append_child(tree->root(), other);

        struct Case {
            const char* name;
            NodeId node, parent;
            bool expected;
        };
        const Case cases[] = {
            { "to the current parent changes nothing", leaf, mid, true },
            { "to itself", mid, mid, false },
            { "to a descendant", outer, leaf, false },
            { "a root", tree->root(), other, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            toolkit->clear_calls();
            EXPECT_EQ(tree->reparent(c.node, c.parent), c.expected);
            EXPECT_TRUE(toolkit->calls.empty());
        }
        EXPECT_TRUE(tree->reparent(leaf, other));
        EXPECT_EQ(tree->node(mid)->children, std::vector<NodeId> {});
        EXPECT_EQ(tree->node(other)->children, std::vector<NodeId> { leaf });
        EXPECT_EQ(native_children_keys(other), std::vector<uint64_t> { leaf.key() });
        EXPECT_TRUE(widget_of(mid).children.empty());
    }

    TEST_F(StoreTest, SetChildrenIdenticalListHasNoEffectAndDifferentListOnlyReorders)
    {
        NodeId box = make("zub.container", true);
        tree->append_child(tree->root(), box);
        NodeId a = make("zub.label", true), b = make("zub.label", true);
        tree->append_child(box, a);
        tree->append_child(box, b);
        tree->flush_layout();
        ASSERT_FALSE(tree->needs_layout());
        toolkit->clear_calls();

        tree->set_children(box, { a, b });
        EXPECT_FALSE(tree->needs_layout());
        EXPECT_EQ(tree->node(box)->needs_placement, 0);

        tree->set_children(box, { b, a });
        EXPECT_EQ(tree->node(box)->children, (std::vector<NodeId> { b, a }));
        EXPECT_TRUE(tree->needs_layout());
        EXPECT_EQ(tree->node(box)->needs_measure, 1);
        EXPECT_TRUE(toolkit->calls.empty()); // no widget moved
        EXPECT_EQ(native_children_keys(box), (std::vector<uint64_t> { a.key(), b.key() }));
    }

    TEST_F(StoreTest, TeardownClearsSideMapsAndDefersWidgetReleaseToTheLayoutPass)
    {
        NodeId box = make("zub.container", true);
        tree->append_child(tree->root(), box);
        NodeId label = make("zub.label", true);
        tree->append_child(box, label);
        std::vector<std::string> log;
        tree->add_event_handler(label, recorder(log, "label"));
        tree->disabled_set().insert(label);
        NativeView label_view = tree->node(label)->native_view;
        ASSERT_EQ(tree->side_entries(label), 2u);

        tree->remove_node(box);
        EXPECT_EQ(tree->side_entries(label), 0u);
        EXPECT_FALSE(tree->contains_node(label));
        EXPECT_EQ(tree->pending_release_count(), 2u);
        // Still in the native hierarchy until the pass; the label's widget stays inside the box's.
        EXPECT_FALSE(HeadlessToolkit::widget(label_view).removed);
        EXPECT_EQ(toolkit->count("remove_native_child"), 1u); // the box left the root's widget

        toolkit->clear_calls();
        tree->flush_layout();
        EXPECT_EQ(tree->pending_release_count(), 0u);
        EXPECT_TRUE(HeadlessToolkit::widget(label_view).released);
        EXPECT_TRUE(HeadlessToolkit::widget(label_view).removed);
        // Releases come after the placement of the remaining nodes.
        ASSERT_FALSE(toolkit->calls.empty());
        EXPECT_EQ(toolkit->calls.back().hook, "remove_widget");
        EXPECT_EQ(toolkit->count("release_by_kind"), 2u);
    }

    TEST_F(StoreTest, ListCellWidgetsAreReleasedAtOnce)
    {
        NodeId cell = make("zub.list_cell", true);
        NativeView view = tree->node(cell)->native_view;
        tree->remove_node(cell);
        EXPECT_EQ(tree->pending_release_count(), 0u);
        EXPECT_EQ(toolkit->count("remove_native_child"), 0u); // a parentless cell detaches nothing
        EXPECT_EQ(view.use_count(), 1);
    }

    TEST_F(StoreTest, DuplicateOrCyclicChildLinksCannotHangATeardownOrAWalk)
    {
        NodeId a = make("zub.layout", false), b = make("zub.layout", false);
        tree->node_mut(a)->children = { b, b, a };
        tree->node_mut(b)->children = { a };
        tree->node_mut(b)->parent = a;
        tree->node_mut(a)->parent = b; // a parent cycle
        EXPECT_FALSE(tree->is_disabled(a));
        tree->disabled_set().insert(NodeId { 999, 1 });
        EXPECT_FALSE(tree->is_disabled(a));
        tree->invalidate_measurements(a);
        tree->invalidate_layout(a);
        EXPECT_EQ(tree->node(b)->needs_placement, 1);
        tree->stash_element_ids(a);
        tree->remove_subtree(a);
        EXPECT_FALSE(tree->contains_node(a));
        EXPECT_FALSE(tree->contains_node(b));
    }

    TEST_F(StoreTest, RemoveSubtreeKeepsTheOnlyRootEntry)
    {
        tree->remove_subtree(NodeId { 77, 1 });
        ASSERT_EQ(tree->roots().size(), 1u);
        EXPECT_EQ(tree->roots().front().root, tree->root());
    }

    TEST_F(StoreTest, OpenWindowAddsARootOrRemovesTheNodeAgain)
    {
        size_t before = tree->live_node_count();
        toolkit->windows_unavailable = true;
        EXPECT_EQ(tree->open_window(WindowDescription { "w", 300, 200 }, false), std::nullopt);
        EXPECT_EQ(tree->live_node_count(), before);
        EXPECT_EQ(tree->roots().size(), 1u);

        toolkit->windows_unavailable = false;
        auto window = tree->open_window(WindowDescription { "w", 300, 200 }, false);
        ASSERT_TRUE(window);
        EXPECT_EQ(tree->kind(*window), "zub.container");
        ASSERT_EQ(tree->roots().size(), 2u);
        EXPECT_EQ(tree->roots()[1].root, *window);
        EXPECT_EQ(tree->roots()[1].width, 300);
        tree->remove_subtree(*window);
        EXPECT_EQ(tree->roots().size(), 1u);
    }

    TEST_F(StoreTest, CreateSeedsPieceStateFromPropsAndAsksForAWidgetOnlyWhenNative)
    {
        PropsValue props = PropsValue::make(LabelProps { 0, "Hello" });
        NodeId label = make("zub.label", true, false, &props);
        EXPECT_EQ(tree->piece_props(label)->text, "Hello");
        EXPECT_EQ(toolkit->count("create_widget"), 1u);
        NodeId plain = make("zub.layout", false);
        EXPECT_EQ(toolkit->count("create_widget"), 1u);
        EXPECT_EQ(tree->piece_props(plain)->text, "");
        EXPECT_EQ(tree->piece_props(plain)->selected_index, -1);
        EXPECT_EQ(tree->piece_props(plain)->enabled, 1);
    }

    TEST_F(StoreTest, ParentQueryHidesNullAndSelfLinks)
    {
        NodeId a = make("zub.label", true);
        EXPECT_EQ(tree->parent(a), std::nullopt);
        tree->append_child(tree->root(), a);
        EXPECT_EQ(tree->parent(a), tree->root());
        EXPECT_EQ(tree->parent(tree->root()), std::nullopt);
    }

}
}

namespace zub::core::testing {
namespace {

    TEST_F(StoreTest, NativePositionsFollowLaterStructuralChanges)
    {
        // box: w0, group{ a, b, c }, then nodes appended after the group as the group changes.
        NodeId box = make("zub.container", true);
        tree->append_child(tree->root(), box);
        NodeId w0 = make("zub.label", true), group = make("zub.layout", false);
        tree->append_child(box, w0);
        tree->append_child(box, group);
        NodeId a = make("zub.label", true), b = make("zub.label", true), c = make("zub.label", true);
        for (NodeId n : { a, b, c })
            tree->append_child(group, n);
        tree->remove_node(b);
        NodeId after1 = make("zub.label", true);
        tree->append_child(box, after1);
        EXPECT_EQ(
            native_children_keys(box), (std::vector<uint64_t> { w0.key(), a.key(), c.key(), after1.key() }));

        // A nested group gains a widget: the next sibling of the outer group lands after it.
        NodeId nested = make("zub.layout", false);
        tree->append_child(group, nested);
        NodeId deep = make("zub.label", true);
        tree->append_child(nested, deep);
        EXPECT_EQ(native_children_keys(box),
            (std::vector<uint64_t> { w0.key(), a.key(), c.key(), deep.key(), after1.key() }));

        // Moving the nested group's widget out again.
        ASSERT_TRUE(tree->reparent(deep, box));
        NodeId deep2 = make("zub.label", true);
        tree->insert_child(box, deep2, 2); // after the group, before after1
        EXPECT_EQ(native_children_keys(box),
            (std::vector<uint64_t> { w0.key(), a.key(), c.key(), deep2.key(), after1.key(), deep.key() }));
    }

}
}
