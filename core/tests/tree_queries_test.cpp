#include <zub/core/lists/list_nodes.hpp>
#include <zub/core/tree/accessors.hpp>

#include "test_support.hpp"

namespace zub::core::testing {
namespace {

    class TreeQueriesTest : public TreeTest {
    protected:
        void TearDown() override
        {
            set_shown_presentation_lookup({});
            TreeTest::TearDown();
        }
        NodeId attach(NodeId parent, std::string_view kind, bool native)
        {
            NodeId id = make(kind, native);
            tree->append_child(parent, id);
            return id;
        }
        NodeId with_id(NodeId parent, std::string id, bool native = true)
        {
            NodeId node = attach(parent, "zub.label", native);
            tree->set_element_id(node, std::move(id));
            return node;
        }
        // A cover-like root of its own inside the main window (a sheet the user sees).
        NodeId sheet()
        {
            NodeId root = make("zub.cover", true);
            tree->add_root(root, 300, 200);
            return root;
        }
    };

    TEST_F(TreeQueriesTest, StaleIdsAnswerNothing)
    {
        NodeId label = with_id(tree->root(), "gone");
        tree->remove_node(label);
        NodeId reused = with_id(tree->root(), "new"); // takes the freed slot with a new version
        ASSERT_EQ(reused.index, label.index);
        EXPECT_FALSE(tree->a11y_info(label));
        EXPECT_FALSE(tree->native_state(label));
        EXPECT_FALSE(tree->visual_state(label));
        EXPECT_FALSE(tree->native_handle(label));
        EXPECT_FALSE(tree->toggle_sidebar(label));
        EXPECT_FALSE(tree->parent(label));
        EXPECT_EQ(tree->child_count(label), 0u);
        EXPECT_EQ(tree->touch_native(label), 0u);
        EXPECT_EQ(tree->touch_native(NodeId { 5, 0 }), 0u);
        EXPECT_EQ(tree->find_by_id("gone"), std::nullopt);
    }

    TEST_F(TreeQueriesTest, FindByIdPrefersTheShownSheetThenTheMainWindow)
    {
        NodeId in_main = with_id(tree->root(), "save");
        NodeId cover = sheet();
        NodeId in_sheet = with_id(cover, "save");
        std::optional<NodeId> shown;
        set_shown_presentation_lookup([&] { return shown; });

        EXPECT_EQ(tree->find_by_id("save"), in_main);
        shown = cover;
        EXPECT_EQ(tree->find_by_id("save"), in_sheet);
        shown.reset();
        EXPECT_EQ(with_tree_call(&NativeTree::find_by_id, "save"), in_main);

        EXPECT_EQ(tree->find_by_id("sav"), std::nullopt); // lengths must be equal
        EXPECT_EQ(tree->find_by_id("save!"), std::nullopt);
    }

    TEST_F(TreeQueriesTest, FindByIdPrefersTheMainWindowOverAnEarlierSlotElsewhere)
    {
        NodeId second = *tree->open_window(WindowDescription { "Other", 200, 100 }, false);
        NodeId elsewhere = with_id(second, "only-here");
        NodeId first_elsewhere = with_id(second, "twice");
        NodeId in_main = with_id(tree->root(), "twice");
        ASSERT_LT(first_elsewhere.index, in_main.index);
        EXPECT_EQ(tree->find_by_id("twice"), in_main);
        EXPECT_EQ(tree->find_by_id("only-here"), elsewhere); // the fallback
    }

    TEST_F(TreeQueriesTest, ListCellsAreAttributedToTheirListsWindow)
    {
        NodeId second = *tree->open_window(WindowDescription { "Other", 200, 100 }, false);
        NodeId loose = make("zub.list_cell", false); // no list holds it
        NodeId loose_label = with_id(loose, "row:1");

        NodeId list = attach(tree->root(), "zub.list", true);
        ListSpec spec;
        spec.row_count = [] { return uint64_t(3); };
        tree->mount_list(list, std::move(spec));
        NativeView widget = HeadlessToolkit::make_cell_widget();
        std::optional<CellBinding> cell = tree->create_list_cell(list, widget, CellKind::Row, 1);
        tree->list_register_cell(
            list, cell_handle(widget.get()), cell->node, RowContent { cell->scope, {} }, CellKind::Row, 1);
        NodeId in_cell = with_id(cell->node, "row:1");
        with_id(second, "row:1");

        EXPECT_EQ(tree->find_by_id("row:1"), in_cell);
        tree->list_unbind_cell(list, cell_handle(widget.get()));
        EXPECT_EQ(tree->find_by_id("row:1"), loose_label); // stashed ids are not found
    }

    TEST_F(TreeQueriesTest, ParentOfARootIsAbsent)
    {
        EXPECT_FALSE(tree->parent(tree->root()));
        NodeId self_parented = attach(tree->root(), "zub.container", true);
        tree->node_mut(self_parented)->parent = self_parented;
        EXPECT_FALSE(tree->parent(self_parented));
        NodeId leaf = attach(tree->root(), "zub.label", true);
        EXPECT_FALSE(tree->first_child(leaf));
    }

    TEST_F(TreeQueriesTest, VisualStateFoldsOverNativeAncestors)
    {
        NodeId outer = attach(tree->root(), "zub.container", true);
        NodeId inner = attach(outer, "zub.container", true);
        NodeId plain = attach(inner, "zub.layout", false);
        NodeId leaf = attach(plain, "zub.label", true);
        widget_of(outer).opacity = 0.5;
        widget_of(outer).translation = std::pair { 3.0, 4.0 };
        widget_of(outer).background = Color { 1, 0, 0, 1 };
        widget_of(inner).opacity = 0.5;
        widget_of(inner).translation = std::pair { 1.0, 1.0 };
        widget_of(inner).background = Color { 0, 0, 1, 1 };
        widget_of(leaf).frame = Rect { 2, 2, 10, 10 };

        VisualState leaf_state = *tree->visual_state(leaf);
        EXPECT_EQ(leaf_state.opacity, 0.25);
        EXPECT_TRUE(leaf_state.has_frame);
        EXPECT_EQ(leaf_state.frame.width, 10.0);
        EXPECT_EQ(leaf_state.translation_x, 4.0);
        EXPECT_EQ(leaf_state.translation_y, 5.0);
        EXPECT_EQ(leaf_state.background.blue, 1.0); // the nearest background wins

        VisualState plain_state = *with_tree_call(&NativeTree::visual_state, plain);
        EXPECT_EQ(plain_state.opacity, 0.25);
        EXPECT_FALSE(plain_state.has_frame);
    }

    TEST_F(TreeQueriesTest, SnapshotsNeedAnIdAndAWidget)
    {
        NodeId both = with_id(tree->root(), "both");
        with_id(tree->root(), "no-widget", false);
        attach(tree->root(), "zub.label", true); // a widget without id
        widget_of(both).text = "Hello";
        AccessibilityProps label;
        label.label = "Greeting";
        tree->set_accessibility(both, label);

        std::vector<ElementSnapshot> snapshots = with_tree_call(&NativeTree::element_snapshots);
        ASSERT_EQ(snapshots.size(), 1u);
        EXPECT_EQ(snapshots[0].element_id, "both");
        EXPECT_EQ(snapshots[0].kind, "zub.label");
        EXPECT_EQ(snapshots[0].accessibility.label, "Greeting");
        EXPECT_EQ(snapshots[0].state.text, "Hello");
        EXPECT_EQ(snapshots[0].state.displayed, 1);
        EXPECT_EQ(with_tree_call(&NativeTree::a11y_info, both)->identifier, "both");
    }

    TEST_F(TreeQueriesTest, WidgetQueriesNeedTheNodesOwnWidget)
    {
        NodeId layout = attach(tree->root(), "zub.layout", false);
        NodeId split = attach(layout, "zub.split", true);
        widget_of(split).split_view = true;
        widget_of(split).number = 0.5;
        EXPECT_FALSE(tree->native_state(layout));
        EXPECT_FALSE(tree->toggle_sidebar(layout));
        EXPECT_EQ(tree->native_state(split)->number, 0.5);
        EXPECT_TRUE(with_tree_call(&NativeTree::toggle_sidebar, split));
        EXPECT_FALSE(widget_of(split).sidebar_shown);
        EXPECT_EQ(
            with_tree_call(&NativeTree::native_handle, split)->get(), tree->node(split)->native_view.get());

        NodeId label = attach(tree->root(), "zub.label", true);
        EXPECT_FALSE(tree->toggle_sidebar(label));
        EXPECT_TRUE(with_tree_call(&NativeTree::transitions_settled));
        toolkit->settled = false;
        EXPECT_FALSE(with_tree_call(&NativeTree::transitions_settled));
        EXPECT_FALSE(tree->navigate_back());
    }

}
}

#include <zub/core/automation/node_lookups.hpp>

namespace zub::core::testing {
namespace {

    TEST_F(TreeQueriesTest, NodeTextPrefersThePieceTextThenTheValueText)
    {
        LabelProps props { 3, "Hello" };
        PropsValue boxed = PropsValue::make(std::move(props));
        NodeId label = make("zub.label", true, false, &boxed);
        tree->append_child(tree->root(), label);
        NodeId field = attach(tree->root(), "zub.text_field", true);
        AccessibilityProps value;
        value.value = "typed";
        tree->set_accessibility(field, value);
        NodeId blank = attach(tree->root(), "zub.label", true);

        EXPECT_EQ(node_text(label.key()).text, "Hello");
        EXPECT_EQ(node_text(field.key()).text, "typed");
        EXPECT_EQ(node_text(blank.key()).text, std::nullopt);
        // The key's version gets its low bit back, as keys of live nodes have it.
        EXPECT_EQ(node_text(NodeId { label.index, label.version & ~1u }.key()).text, "Hello");
        tree->remove_node(label);
        NodeText gone = node_text(label.key());
        EXPECT_FALSE(gone.unavailable);
        EXPECT_EQ(gone.text, std::nullopt);

        with_tree([&](NativeTree&) {
            EXPECT_TRUE(node_text(field.key()).unavailable);
            EXPECT_EQ(recorded_node_text(field.key()), std::nullopt);
        });
        EXPECT_EQ(recorded_node_text(field.key()), "typed");
    }

    TEST_F(TreeQueriesTest, ASecureEntrysTextIsRedactedForTheRecorder)
    {
        TextEntryOptions secure;
        secure.secure = true;
        NodeId field = attach(tree->root(), "zub.text_field", true);
        tree->set_piece_props(field, "hunter2", 0.0);
        tree->set_secure(field, secure);
        EXPECT_EQ(node_text(field.key()).text, "<redacted>");
        EXPECT_EQ(recorded_node_text(field.key()), "<redacted>");
        NodeId valued = attach(tree->root(), "zub.text_field", true);
        AccessibilityProps value;
        value.value = "1234";
        tree->set_accessibility(valued, value);
        tree->set_secure(valued, secure);
        EXPECT_EQ(node_text(valued.key()).text, "<redacted>") << "the value text too";
        NodeId empty = attach(tree->root(), "zub.text_field", true);
        tree->set_secure(empty, secure);
        EXPECT_EQ(node_text(empty.key()).text, std::nullopt) << "no text, nothing to hide";

        tree->set_secure(field, TextEntryOptions {});
        EXPECT_EQ(node_text(field.key()).text, "hunter2") << "no longer secure";
    }

    TEST_F(TreeQueriesTest, ASecureEntryGoesWithItsTreeAndTheNextTreesNodeShowsItsText)
    {
        TextEntryOptions secure;
        secure.secure = true;
        NodeId field = attach(tree->root(), "zub.text_field", true);
        tree->set_secure(field, secure);
        // A new tree hands out the same first keys again.
        install_tree(nullptr);
        auto made = make_headless_tree(400, 300);
        tree = made.get();
        install_tree(std::move(made));
        NodeId next = attach(tree->root(), "zub.text_field", true);
        ASSERT_EQ(next.key(), field.key());
        tree->set_piece_props(next, "plain", 0.0);
        EXPECT_EQ(node_text(next.key()).text, "plain");
    }

    TEST_F(TreeQueriesTest, ElementNodeLooksUpTheFirstArgument)
    {
        NodeId node = with_id(tree->root(), "go");
        EXPECT_EQ(element_node({ "go", "ignored" }), node);
        EXPECT_EQ(element_node({ "missing" }), std::nullopt);
        EXPECT_NE(panic_text([] { element_node({}); }), "");
        install_tree(nullptr);
        EXPECT_EQ(panic_text([] { element_node({ "go" }); }), "zub: no tree installed on this thread");
        EXPECT_TRUE(node_text(node.key()).unavailable);
    }

}
}
