#include <zub/core/lists/list_access.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/share.hpp>

#include "test_support.hpp"

namespace zub::core::testing {
namespace {

    // The accessors of the tree's own operations, against the headless backend.
    class TreeAccessorsTest : public TreeTest {
    protected:
        NodeId attach(std::string_view kind, bool native = true)
        {
            NodeId id = make(kind, native);
            tree->append_child(tree->root(), id);
            return id;
        }
    };

    TEST_F(TreeAccessorsTest, ATextNodeIsAMeasuredLeafWithItsWidgetAppendedLast)
    {
        NodeId first = attach("zub.label");
        PropsValue props = PropsValue::make(LabelProps { 3, "hello" });
        NodeId leaf = append_new_text_node(tree->root(), "zub.label", props);
        const Node* n = tree->node(leaf);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->kind, "zub.label");
        EXPECT_TRUE(n->native_view) << "the widget is made at once";
        EXPECT_EQ(tree->piece_props(leaf)->text, "hello") << "the props seed the piece state";
        EXPECT_EQ(tree->node(tree->root())->children, (std::vector<NodeId> { first, leaf }));
        EXPECT_EQ(native_children_keys(tree->root()), (std::vector<uint64_t> { first.key(), leaf.key() }));
        // Measured by its widget: the natural size the toolkit reports.
        widget_of(leaf).natural = Size { 42, 17 };
        EXPECT_EQ(tree->measure_node(leaf, SizeProposal {}), (Size { 42, 17 }));
    }

    TEST_F(TreeAccessorsTest, AStepperIsLinkedToItsFieldAndAnUnbuiltFieldIsAProgrammingError)
    {
        NodeId stepper = attach("zub.container", false);
        NodeId field = attach("zub.text_field");
        std::optional<NodeId> cell = field;
        with_tree_link_stepper_field(stepper, cell);
        EXPECT_EQ(tree->resolve_link(stepper), field);

        NodeId other = attach("zub.container", false);
        EXPECT_EQ(
            panic_text([&] { with_tree_link_stepper_field(other, std::nullopt); }), "the field was built");
        EXPECT_EQ(tree->resolve_link(other), other) << "nothing was linked";
        // The borrow was given back on the way out.
        EXPECT_TRUE(with_tree_call(&NativeTree::contains_node, field));
    }

    TEST_F(TreeAccessorsTest, SliderMarksReachOnlyASlidersWidgetAndThenRelayIt)
    {
        struct Case {
            const char* name;
            std::string_view kind;
            bool native;
            uint32_t count;
            uint8_t placement;
            bool marked;
        };
        const Case cases[] = {
            { "eleven above", "zub.slider", true, 11, 1, true },
            { "none clears", "zub.slider", true, 0, 0, true },
            { "both", "zub.slider", true, 3, 2, true },
            { "a label is no slider", "zub.label", true, 4, 0, false },
            { "no widget", "zub.slider", false, 4, 0, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            NodeId node = attach(c.kind, c.native);
            tree->flush_layout();
            ASSERT_FALSE(tree->needs_layout());
            toolkit->slider_marks.clear();
            slider_marks(node, c.count, c.placement);
            if (c.marked) {
                EXPECT_EQ(toolkit->slider_marks,
                    (std::vector<HeadlessToolkit::SliderMarks> { { node.key(), c.count, c.placement } }));
                EXPECT_TRUE(tree->needs_layout()) << "the marks change the slider's size";
                EXPECT_TRUE(tree->node(node)->needs_measure);
            } else {
                EXPECT_TRUE(toolkit->slider_marks.empty());
                EXPECT_FALSE(tree->needs_layout()) << "nothing changed, nothing to lay out";
            }
        }
        NodeId gone = attach("zub.slider");
        tree->remove_node(gone);
        slider_marks(gone, 2, 0);
        EXPECT_TRUE(toolkit->slider_marks.empty());
    }

    TEST_F(TreeAccessorsTest, ConcealMakesTheNodeInvisibleAndHiddenFromAssistiveTechnology)
    {
        NodeId node = attach("zub.label");
        with_tree_conceal(node);
        EXPECT_EQ(widget_of(node).opacity, 0.0);
        EXPECT_EQ(widget_of(node).accessibility.hidden, 1);
        EXPECT_EQ(widget_of(node).accessibility.second_flag, 1);
    }

    TEST_F(TreeAccessorsTest, CaptureChoosesTheContentOrTheWholeWindow)
    {
        uint64_t main_key = tree->root().key();
        toolkit->snapshot = std::vector<uint8_t> { 9, 8 };
        struct Case {
            const char* name;
            bool whole_window;
            const char* hook;
        };
        for (const Case& c : { Case { "content", false, "native_snapshot_png" },
                 Case { "whole window", true, "native_capture_window" } }) {
            SCOPED_TRACE(c.name);
            toolkit->clear_calls();
            auto png = with_tree_capture(c.whole_window);
            ASSERT_TRUE(png.is_ok());
            EXPECT_EQ(png.value(), (std::vector<uint8_t> { 9, 8 }));
            EXPECT_EQ(toolkit->calls, (std::vector<ToolkitCall> { { c.hook, main_key } }));
        }
        toolkit->snapshot.reset();
        auto failed = with_tree_capture(false);
        ASSERT_FALSE(failed.is_ok());
        EXPECT_EQ(failed.error(), "no snapshot in the headless toolkit");
    }

    TEST_F(TreeAccessorsTest, ShareRequestsRegisterTheirActionsAndForgetThePreviousOnes)
    {
        EXPECT_EQ(share_support(), 2u) << "no share sheet";
        toolkit->share_sheet = 0;
        EXPECT_EQ(share_support(), 0u);

        NodeId anchor = attach("zub.button");
        with_tree_call(&NativeTree::set_element_id, anchor, std::string("share-button"));
        std::vector<std::string> ran;
        auto action = [&](std::string title, uint8_t symbol) {
            return ShareAction { title, symbol, [&ran, title] { ran.push_back(title); } };
        };
        toolkit->share_answer = 7;
        std::vector<ShareAction> first;
        first.push_back(action("Copy", 1));
        first.push_back(action("Mail", 2));
        EXPECT_EQ(present_share("Subject", "https://example.org/a", std::move(first), "share-button"), 7u);
        std::vector<uint64_t> first_ids = share_action_ids();
        ASSERT_EQ(first_ids.size(), 2u);
        ASSERT_EQ(toolkit->share_requests.size(), 1u);
        EXPECT_EQ(toolkit->share_requests[0].first, anchor.key());
        ShareSheetRequest expected { "Subject", "https://example.org/a",
            { { "Copy", first_ids[0], 1 }, { "Mail", first_ids[1], 2 } } };
        EXPECT_EQ(toolkit->share_requests[0].second, expected);
        dispatch_menu_action(first_ids[1]);
        EXPECT_EQ(ran, (std::vector<std::string> { "Mail" })) << "an item runs its own action";

        // The next request: the earlier actions are gone; an anchor no element carries, or none,
        // asks for the sheet without an anchor.
        struct Case {
            const char* name;
            std::optional<std::string> anchor;
        };
        for (const Case& c : { Case { "unknown anchor", "nowhere" }, Case { "no anchor", std::nullopt } }) {
            SCOPED_TRACE(c.name);
            toolkit->share_requests.clear();
            std::vector<ShareAction> next;
            next.push_back(action("Print", 0));
            present_share("S", "t", std::move(next), c.anchor);
            ASSERT_EQ(toolkit->share_requests.size(), 1u);
            EXPECT_EQ(toolkit->share_requests[0].first, 0u);
            EXPECT_EQ(share_action_ids().size(), 1u);
        }
        for (uint64_t id : first_ids)
            EXPECT_FALSE(menu_action(id).has_value())
                << "the first request's action " << id << " is forgotten";
        toolkit->share_requests.clear();
        present_share("S", "t", {}, std::nullopt);
        ASSERT_EQ(toolkit->share_requests.size(), 1u);
        EXPECT_TRUE(toolkit->share_requests[0].second.items.empty());
        EXPECT_TRUE(share_action_ids().empty());
    }

    // ---- Lists and outlines ----

    // A list with a header row above its data rows, so display positions are data rows + 1.
    class ListAccessTest : public TreeAccessorsTest {
    protected:
        void SetUp() override
        {
            TreeAccessorsTest::SetUp();
            list = attach("zub.list");
            ListSpec spec;
            spec.row_count = [] { return uint64_t(5); };
            spec.build_list_header = [](NodeId) { return RowContent {}; };
            with_tree_mount_list(list, std::move(spec));
        }
        std::vector<ListUpdate>& updates() { return widget_of(list).list_updates; }
        NodeId list;
    };

    TEST_F(ListAccessTest, ListAccessorsReachTheNativeListInDisplayPositions)
    {
        struct Case {
            const char* name;
            std::function<void()> call;
            ListUpdate::Tag tag;
            std::vector<ListOp> changes;
            uint64_t position;
            std::vector<uint64_t> positions;
            uint8_t mode;
        };
        using Tag = ListUpdate::Tag;
        const Case cases[] = {
            { "reload", [&] { with_tree_list_reload(list); }, Tag::Reload, {}, 0, {}, 0 },
            { "mode", [&] { with_tree_list_set_mode(list, 3); }, Tag::SetMode, {}, 0, {}, 3 },
            { "select data rows",
                [&] {
                    with_tree_list_select(list, { 0, 2 });
                },
                Tag::Select, {}, 0, { 1, 3 }, 0 },
            { "scroll to a row", [&] { with_tree_list_scroll_to(list, 2, ScrollAnchor::Start, false); },
                Tag::ScrollToIndex, {}, 3, {}, 0 },
            { "scroll to the end", [&] { with_tree_list_scroll_to(list, true); }, Tag::ScrollToEnd, {}, 0, {},
                0 },
            { "insert data rows",
                [&] {
                    with_tree_list_insert_rows(list, { 1, 4 });
                },
                Tag::Changes, { ListOp::insert(2), ListOp::insert(5) }, 0, {}, 0 },
            { "move data rows",
                [&] {
                    with_tree_list_move(list, { { 0, 3 } });
                },
                Tag::Changes, { ListOp::move(1, 4) }, 0, {}, 0 },
            { "display changes as given", [&] { with_tree_list_changes(list, { ListOp::remove(0) }); },
                Tag::Changes, { ListOp::remove(0) }, 0, {}, 0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            updates().clear();
            c.call();
            ASSERT_EQ(updates().size(), 1u);
            const ListUpdate& u = updates()[0];
            EXPECT_EQ(u.tag, c.tag);
            EXPECT_EQ(u.changes, c.changes);
            EXPECT_EQ(u.position, c.position);
            EXPECT_EQ(u.positions, c.positions);
            EXPECT_EQ(u.mode, c.mode);
        }
        EXPECT_EQ(with_tree_list_info(list)->row_count(), 5u);
        EXPECT_EQ(with_tree_list_info(tree->root()), nullptr) << "no list there";
        with_tree_list_reload(tree->root());
        with_tree_list_select(tree->root(), { 1 });
    }

    TEST_F(TreeAccessorsTest, OutlineAccessorsReachTheNativeOutlineByRowKey)
    {
        NodeId outline = attach("zub.tree");
        TreeSource source;
        source.child_count = [](std::optional<uint64_t> parent) { return parent ? 0 : uint64_t(2); };
        with_tree_mount_tree(outline, std::move(source));
        ASSERT_TRUE(with_tree_tree_info(outline));
        EXPECT_EQ(with_tree_tree_info(outline)->child_count(std::nullopt), 2u);

        struct Case {
            const char* name;
            std::function<void()> call;
            TreeUpdate::Tag tag;
            uint64_t key;
            bool expanded;
            std::vector<uint64_t> keys;
        };
        using Tag = TreeUpdate::Tag;
        const Case cases[] = {
            { "reload", [&] { with_tree_tree_reload(outline); }, Tag::Reload, 0, false, {} },
            { "select",
                [&] {
                    with_tree_tree_select(outline, { 40, 7 });
                },
                Tag::Select, 0, false, { 40, 7 } },
            { "expand", [&] { with_tree_tree_set_expanded(outline, 40, true); }, Tag::SetExpanded, 40, true,
                {} },
            { "scroll", [&] { with_tree_tree_scroll_to(outline, 7); }, Tag::ScrollTo, 7, false, {} },
        };
        std::vector<TreeUpdate>& updates = widget_of(outline).tree_updates;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            updates.clear();
            c.call();
            ASSERT_EQ(updates.size(), 1u);
            EXPECT_EQ(updates[0].tag, c.tag);
            EXPECT_EQ(updates[0].key, c.key);
            EXPECT_EQ(updates[0].expanded, c.expanded);
            EXPECT_EQ(updates[0].keys, c.keys);
        }
        EXPECT_EQ(with_tree_tree_info(tree->root()), nullptr);
    }

}
}
