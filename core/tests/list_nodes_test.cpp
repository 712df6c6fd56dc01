#include <algorithm>

#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/lists/list_callbacks.hpp>
#include <zub/core/lists/list_nodes.hpp>
#include <zub/reactive/scope.hpp>

#include "test_support.hpp"

namespace zub::core::testing {
namespace {

    using Tag = ListUpdate::Tag;

    // A list node with a native list (or without one) and a spec over `count` rows.
    class ListNodeTest : public TreeTest {
    protected:
        uint64_t count { 5 };
        NodeId list;

        ListSpec base_spec()
        {
            ListSpec spec;
            spec.row_count = [this] { return count; };
            spec.row_key = [](uint64_t row) { return 100 + row; };
            return spec;
        }
        NodeId mount(ListSpec spec, bool native = true)
        {
            list = make("zub.list", native);
            tree->append_child(tree->root(), list);
            tree->mount_list(list, std::move(spec));
            return list;
        }
        std::vector<ListUpdate>& updates() { return widget_of(list).list_updates; }
        std::vector<Tag> update_tags()
        {
            std::vector<Tag> tags;
            for (const ListUpdate& u : updates())
                tags.push_back(u.tag);
            return tags;
        }
        // Creates and registers a cell for the handle of `widget`, with one content child whose
        // widget measures natural × 1; answers the cell node.
        NodeId bind(const NativeView& widget, CellKind kind, uint64_t key, Size natural = { 100, 10 })
        {
            std::optional<CellBinding> made = tree->create_list_cell(list, widget, kind, key);
            EXPECT_TRUE(made.has_value());
            if (!made->content) {
                NodeId content = make("zub.label", true);
                widget_of(content).natural = natural;
                tree->node_mut(content)->layout = std::make_shared<NativeSizeLayout>();
                tree->append_child(made->node, content);
                tree->list_register_cell(
                    list, cell_handle(widget.get()), made->node, RowContent { made->scope, {} }, kind, key);
            }
            return made->node;
        }
    };

    TEST_F(ListNodeTest, CellsAreReusedPerHandleAndKind)
    {
        mount(base_spec());
        NativeView widget = HeadlessToolkit::make_cell_widget();
        auto rebind = std::make_shared<Rebind>([](uint64_t) { return true; });
        std::optional<CellBinding> first = tree->create_list_cell(list, widget, CellKind::Row, 100);
        ASSERT_TRUE(first && !first->content);
        EXPECT_EQ(tree->kind(first->node), "zub.list_cell");
        EXPECT_FALSE(tree->parent(first->node).has_value());
        tree->list_register_cell(list, cell_handle(widget.get()), first->node,
            RowContent { first->scope, rebind }, CellKind::Row, 100);

        std::optional<CellBinding> again = tree->create_list_cell(list, widget, CellKind::Row, 101);
        ASSERT_TRUE(again && again->content);
        EXPECT_EQ(again->node, first->node);
        EXPECT_EQ(again->content->rebind, rebind);
        EXPECT_EQ(tree->list_bound_rows(list)[0].row_key, 101u);

        std::optional<CellBinding> header = tree->create_list_cell(list, widget, CellKind::SectionHeader, 7);
        ASSERT_TRUE(header && !header->content);
        EXPECT_NE(header->node, first->node);
        EXPECT_FALSE(tree->contains_node(first->node));
        EXPECT_FALSE(reactive::Scope::is_alive(first->scope));
        EXPECT_TRUE(tree->list_bound_cells(list).empty()); // the new cell is not registered yet

        NodeId plain = make("zub.container", true);
        EXPECT_FALSE(tree->create_list_cell(plain, widget, CellKind::Row, 1).has_value());
    }

    TEST_F(ListNodeTest, UnbindingStashesElementIdsAndAHiddenCellKeepsThemStashed)
    {
        mount(base_spec());
        struct Case {
            const char* name;
            bool hide;
            std::optional<std::string> after_rebind;
        };
        for (Case c : { Case { "unbound", false, "row:1" }, Case { "hidden", true, std::nullopt } }) {
            SCOPED_TRACE(c.name);
            NativeView widget = HeadlessToolkit::make_cell_widget();
            NodeId cell = bind(widget, CellKind::Row, 100);
            NodeId content = *tree->first_child(cell);
            tree->set_element_id(content, "row:1");
            uint64_t handle = cell_handle(widget.get());
            if (c.hide)
                tree->list_hide_cell(list, handle);
            tree->list_unbind_cell(list, handle);
            EXPECT_FALSE(tree->element_id(content).has_value());
            bind(widget, CellKind::Row, 100);
            EXPECT_EQ(tree->element_id(content), c.after_rebind);
        }
    }

    TEST_F(ListNodeTest, CellHeightsAreReportedOnlyWhenTheyChangeByMoreThanAQuarter)
    {
        ListSpec spec = base_spec();
        spec.row_height_mode = 1;
        mount(std::move(spec));
        NativeView widget = HeadlessToolkit::make_cell_widget();
        NodeId cell = bind(widget, CellKind::Row, 100, { 100, 50 });
        uint64_t handle = cell_handle(widget.get());
        HeadlessWidget& content = widget_of(*tree->first_child(cell));

        tree->list_layout_cell(list, handle, 300);
        EXPECT_EQ(tree->list_cell_height(list, handle), 66.0); // 50 + 2 × 8
        EXPECT_TRUE(updates().empty());

        // 66 → 66.3 is reported, 66.3 → 66.5 is not, 66.5 → 65 is.
        for (double natural : { 50.3, 50.5, 49.0 }) {
            content.natural.height = natural;
            tree->invalidate_measurements(cell);
            tree->list_relayout_cell(list, handle);
        }
        std::vector<double> sent;
        for (const ListUpdate& u : updates()) {
            EXPECT_EQ(u.tag, Tag::CellHeight);
            EXPECT_EQ(u.cell, handle);
            sent.push_back(u.height);
        }
        EXPECT_EQ(sent, (std::vector<double> { 66.3, 65.0 }));
        EXPECT_EQ(widget_of(cell).frame, std::nullopt); // the native list positions cells itself
        EXPECT_EQ(tree->frame(cell)->width, 300.0);

        tree->list_unbind_cell(list, handle);
        EXPECT_EQ(tree->list_cell_height(list, handle), 0.0);
        EXPECT_TRUE(tree->list_bound_cells(list).empty());
    }

    TEST_F(ListNodeTest, CellInsetsFollowKindAndNativeView)
    {
        struct Case {
            const char* name;
            bool native;
            CellKind kind;
            double width; // content 100 wide plus the horizontal insets
            double height; // content 10 high plus vertical insets, at least the minimum
        };
        const Case cases[] = {
            { "row in a native list", true, CellKind::Row, 100 + 12 + 4 + 12 + 6, 44 },
            { "row without a native list", false, CellKind::Row, 100 + 4 + 6, 10 },
            { "section header", true, CellKind::SectionHeader, 100 + 12 + 4 + 12 + 6, 10 },
            { "list header", true, CellKind::Header, 100 + 4 + 6, 10 },
            { "empty state", true, CellKind::EmptyState, 100 + 4 + 6, 10 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ListSpec spec = base_spec();
            spec.leading_inset = 4;
            spec.trailing_inset = 6;
            mount(std::move(spec), c.native);
            NativeView widget = HeadlessToolkit::make_cell_widget();
            NodeId cell = bind(widget, c.kind, 1);
            Size size = tree->measure_node(cell, SizeProposal { 400.0, std::nullopt });
            EXPECT_EQ(size.width, c.width);
            EXPECT_EQ(size.height, c.height);
        }
    }

    TEST_F(ListNodeTest, FixedHeightsComeFromTheSpec)
    {
        ListSpec spec = base_spec();
        spec.row_height = 30;
        spec.top_spacer_height = 12;
        spec.bottom_spacer_height = 18;
        mount(std::move(spec));
        struct Case {
            CellKind kind;
            double height;
        };
        for (Case c : { Case { CellKind::Row, 30 }, Case { CellKind::TopSpacer, 12 },
                 Case { CellKind::BottomSpacer, 18 }, Case { CellKind::Footer, 10 } }) {
            NativeView widget = HeadlessToolkit::make_cell_widget();
            bind(widget, c.kind, 1);
            tree->list_layout_cell(list, cell_handle(widget.get()), 200);
            EXPECT_EQ(tree->list_cell_height(list, cell_handle(widget.get())), c.height) << int(c.kind);
        }
    }

    TEST_F(ListNodeTest, ScrollingClampsToTheLastRowAndMapsToDisplayPositions)
    {
        ListSpec spec = base_spec();
        spec.build_list_header = [](NodeId) { return RowContent {}; };
        spec.top_spacer_height = 5;
        mount(std::move(spec));
        tree->list_scroll_to(list, true, 99, ScrollAnchor::Centre, false);
        tree->list_scroll_to(list, true, 1, ScrollAnchor::Nearest, false);
        tree->list_scroll_to(list, false, 0, ScrollAnchor::Nearest, false);
        ASSERT_EQ(updates().size(), 3u);
        EXPECT_EQ(updates()[0].tag, Tag::ScrollToIndex);
        EXPECT_EQ(updates()[0].position, 2u + 4u); // row 4 after the spacer and the header
        EXPECT_EQ(updates()[1].position, 3u);
        EXPECT_EQ(updates()[2].tag, Tag::ScrollToEnd);
        ASSERT_EQ(toolkit->list_scrolls.size(), 3u);
        EXPECT_EQ(toolkit->list_scrolls[0].anchor, ScrollAnchor::Centre);

        toolkit->accept_list_scrolls = true;
        tree->list_scroll_to(list, true, 0, ScrollAnchor::Nearest, true);
        EXPECT_EQ(updates().size(), 3u);
        EXPECT_TRUE(toolkit->list_scrolls.back().animated);

        count = 0;
        tree->list_scroll_to(list, true, 0, ScrollAnchor::Nearest, false);
        EXPECT_EQ(toolkit->list_scrolls.size(), 4u);
    }

    TEST_F(ListNodeTest, DataChangesAreShiftedByTheFirstDataRowOrReload)
    {
        struct Case {
            const char* name;
            std::function<void(ListSpec&)> configure;
            Tag tag;
            std::vector<ListOp> sent;
        };
        const std::vector<ListOp> changes { ListOp::insert(0), ListOp::move(1, 3), ListOp::remove(2) };
        auto header = [](ListSpec& s) { s.build_list_header = [](NodeId) { return RowContent {}; }; };
        const std::vector<Case> cases {
            { "plain list", [](ListSpec&) {}, Tag::Changes, changes },
            { "header and spacer",
                [&](ListSpec& s) {
                    header(s);
                    s.top_spacer_height = 3;
                },
                Tag::Changes, { ListOp::insert(2), ListOp::move(3, 5), ListOp::remove(4) } },
            { "sections",
                [](ListSpec& s) {
                    s.section_key = [](uint64_t row) { return row / 2; };
                    s.build_section_header = [](uint64_t, NodeId) { return RowContent {}; };
                },
                Tag::Reload, {} },
            { "empty state", [](ListSpec& s) { s.build_empty_view = [](NodeId) { return RowContent {}; }; },
                Tag::Reload, {} },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ListSpec spec = base_spec();
            c.configure(spec);
            mount(std::move(spec));
            tree->list_apply_data_changes(list, changes);
            ASSERT_EQ(updates().size(), 1u);
            EXPECT_EQ(updates()[0].tag, c.tag);
            EXPECT_EQ(updates()[0].changes, c.sent);
        }
    }

    TEST_F(ListNodeTest, AListThatBecomesEmptyScrollsOnceToItsEmptyState)
    {
        ListSpec spec = base_spec();
        spec.build_list_header = [](NodeId) { return RowContent {}; };
        spec.build_empty_view = [](NodeId) { return RowContent {}; };
        mount(std::move(spec));
        tree->list_reload(list); // rows present: no longer empty
        count = 0;
        tree->list_reload(list);
        tree->list_reload(list);
        tree->list_apply_changes(list, { ListOp::remove(1) });
        EXPECT_EQ(update_tags(),
            (std::vector<Tag> { Tag::Reload, Tag::Reload, Tag::ScrollToIndex, Tag::Reload, Tag::Changes }));
        EXPECT_EQ(updates()[2].position, 1u); // after the header
    }

    TEST_F(ListNodeTest, SelectionMapsRowsAndModesPassThrough)
    {
        ListSpec spec = base_spec();
        spec.build_list_header = [](NodeId) { return RowContent {}; };
        mount(std::move(spec));
        tree->list_select(list, { 0, 3, 40 });
        tree->list_set_mode(list, 9);
        ASSERT_EQ(updates().size(), 2u);
        EXPECT_EQ(updates()[0].positions, (std::vector<uint64_t> { 1, 4 }));
        EXPECT_EQ(updates()[1].mode, 9);

        NodeId hidden = mount(base_spec(), false);
        tree->list_select(hidden, { 1 });
        EXPECT_TRUE(tree->list_info(hidden));
        EXPECT_FALSE(tree->list_info(tree->root()));
    }

    TEST_F(ListNodeTest, AnEmptyStateFillsTheListBelowHeaderAndSpacers)
    {
        count = 0;
        ListSpec spec = base_spec();
        spec.top_spacer_height = 10;
        spec.build_list_header = [](NodeId) { return RowContent {}; };
        spec.build_empty_view = [](NodeId) { return RowContent {}; };
        mount(std::move(spec));
        tree->node_mut(list)->frame = Rect { 0, 0, 300, 250 };
        NativeView empty_widget = HeadlessToolkit::make_cell_widget();
        bind(empty_widget, CellKind::EmptyState, entry_key_base + 2);
        uint64_t empty = cell_handle(empty_widget.get());
        tree->list_layout_cell(list, empty, 300);
        EXPECT_EQ(tree->list_cell_height(list, empty), 10.0); // no header height known: no floor

        NativeView header_widget = HeadlessToolkit::make_cell_widget();
        bind(header_widget, CellKind::Header, entry_key_base + 1, { 100, 40 });
        tree->list_layout_cell(list, cell_handle(header_widget.get()), 300);
        EXPECT_EQ(tree->list_cell_height(list, empty), 250.0 - 10.0 - 40.0);
    }

    TEST_F(ListNodeTest, ANewListWidthLaysTheBoundCellsOutAgain)
    {
        mount(base_spec());
        NativeView widget = HeadlessToolkit::make_cell_widget();
        NodeId cell = bind(widget, CellKind::Row, 100);
        tree->place_node(list, Rect { 0, 0, 300, 200 }, false, 0, 0);
        EXPECT_FALSE(tree->frame(cell).has_value()); // a first frame alone lays nothing out
        tree->place_node(list, Rect { 0, 0, 320, 200 }, false, 0, 0);
        EXPECT_EQ(tree->frame(cell)->width, 320.0);
        tree->place_node(list, Rect { 0, 0, 320.2, 260 }, false, 0, 0);
        EXPECT_EQ(tree->frame(cell)->width, 320.0); // only a height change without an empty state
        tree->place_node(list, Rect { 0, 0, 280, 260 }, false, 0, 0);
        EXPECT_EQ(tree->frame(cell)->width, 280.0);
    }

    TEST_F(ListNodeTest, ReleasingAndRemovingFreeCellsAndTheirScopes)
    {
        mount(base_spec());
        NativeView a = HeadlessToolkit::make_cell_widget();
        NativeView b = HeadlessToolkit::make_cell_widget();
        NodeId cell_a = bind(a, CellKind::Row, 100);
        NodeId cell_b = bind(b, CellKind::Row, 101);
        reactive::ScopeKey scope_a = tree->list_state(list)->cells.at(cell_handle(a.get())).scope;
        reactive::ScopeKey scope_b = tree->list_state(list)->cells.at(cell_handle(b.get())).scope;
        NodeId content_b = *tree->first_child(cell_b);

        tree->list_release_cell(list, cell_handle(a.get()));
        EXPECT_FALSE(tree->contains_node(cell_a));
        EXPECT_FALSE(reactive::Scope::is_alive(scope_a));
        EXPECT_EQ(tree->list_bound_cells(list), std::vector<uint64_t> { cell_handle(b.get()) });
        EXPECT_EQ(tree->cell_owner(cell_b), list);

        tree->remove_node(list);
        EXPECT_FALSE(tree->contains_node(cell_b));
        EXPECT_FALSE(tree->contains_node(content_b));
        EXPECT_FALSE(reactive::Scope::is_alive(scope_b));
        EXPECT_EQ(tree->side_entries(list), 0u);
        tree->flush_layout();
        EXPECT_FALSE(HeadlessToolkit::widget(b).removed); // cell widgets stay the native list's
    }

    // ---- Outlines ----

    class OutlineNodeTest : public TreeTest {
    protected:
        NodeId outline;
        NodeId mount(TreeSource source, bool native = true)
        {
            outline = make("zub.tree", native);
            tree->append_child(tree->root(), outline);
            tree->mount_tree(outline, std::move(source));
            return outline;
        }
        NodeId bind(const NativeView& widget, Size natural = { 80, 12 })
        {
            std::optional<CellBinding> made = tree->create_tree_cell(outline, widget);
            EXPECT_TRUE(made.has_value());
            if (!made->content) {
                NodeId content = make("zub.label", true);
                widget_of(content).natural = natural;
                tree->node_mut(content)->layout = std::make_shared<NativeSizeLayout>();
                tree->append_child(made->node, content);
                tree->tree_register_cell(
                    outline, cell_handle(widget.get()), made->node, RowContent { made->scope, {} });
            }
            return made->node;
        }
    };

    TEST_F(OutlineNodeTest, AKnownCellIsReusedWithItsIdsRestored)
    {
        mount(TreeSource {});
        NativeView widget = HeadlessToolkit::make_cell_widget();
        NodeId cell = bind(widget);
        NodeId content = *tree->first_child(cell);
        tree->set_element_id(content, "node:4");
        tree->tree_unbind_cell(outline, cell_handle(widget.get()));
        EXPECT_FALSE(tree->element_id(content).has_value());
        std::optional<CellBinding> again = tree->create_tree_cell(outline, widget);
        ASSERT_TRUE(again && again->content);
        EXPECT_EQ(again->node, cell);
        EXPECT_EQ(tree->element_id(content), "node:4");
        EXPECT_EQ(tree->cell_owner(cell), outline);
    }

    TEST_F(OutlineNodeTest, HeightsComeFromTheOverrideTheFixedHeightOrTheContent)
    {
        struct Case {
            const char* name;
            uint64_t mode;
            std::optional<double> override_height;
            double height;
        };
        const Case cases[] = {
            { "fixed", 0, std::nullopt, 28 },
            { "measured", 1, std::nullopt, 12 },
            { "override over fixed", 0, 40.0, 40 },
            { "override over measured", 1, 40.0, 40 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            TreeSource source;
            source.row_height_mode = c.mode;
            source.row_height = 28;
            mount(std::move(source));
            NativeView widget = HeadlessToolkit::make_cell_widget();
            bind(widget);
            uint64_t handle = cell_handle(widget.get());
            EXPECT_EQ(tree->tree_cell_height(outline, handle), 0.0);
            if (c.override_height)
                tree->tree_set_cell_size(outline, handle, 200, *c.override_height);
            else
                tree->tree_layout_cell(outline, handle, 200);
            EXPECT_EQ(tree->tree_cell_height(outline, handle), c.height);
        }
    }

    TEST_F(OutlineNodeTest, AnUnchangedHeightOverrideInvalidatesNothing)
    {
        mount(TreeSource {});
        NativeView widget = HeadlessToolkit::make_cell_widget();
        NodeId cell = bind(widget);
        uint64_t handle = cell_handle(widget.get());
        NodeId content = *tree->first_child(cell);
        auto measures = [&] {
            return std::count(toolkit->calls.begin(), toolkit->calls.end(),
                ToolkitCall { "native_measure", content.key() });
        };
        tree->tree_set_cell_size(outline, handle, 200, 30);
        long after_first = measures();
        tree->tree_set_cell_size(outline, handle, 200, 30);
        EXPECT_EQ(measures(), after_first);
        tree->tree_set_cell_size(outline, handle, 200, 34);
        EXPECT_GT(measures(), after_first);
        EXPECT_EQ(tree->frame(cell)->height, 34.0);
    }

    TEST_F(OutlineNodeTest, RequestsAreForwardedToTheNativeOutline)
    {
        mount(TreeSource {});
        tree->tree_set_expanded(outline, 7, true);
        tree->tree_set_expanded(outline, 9, true);
        tree->tree_set_expanded(outline, 7, false);
        tree->tree_select(outline, { 9, 3 });
        tree->tree_scroll_to(outline, 3);
        tree->tree_reload(outline);
        HeadlessWidget& native = widget_of(outline);
        EXPECT_EQ(native.expanded, std::set<uint64_t> { 9 });
        ASSERT_EQ(native.tree_updates.size(), 6u);
        EXPECT_EQ(native.tree_updates[3].keys, (std::vector<uint64_t> { 9, 3 }));
        EXPECT_EQ(native.tree_updates[4].tag, TreeUpdate::Tag::ScrollTo);
        EXPECT_EQ(native.tree_updates[5].tag, TreeUpdate::Tag::Reload);
        ASSERT_TRUE(native.tree_binding);

        NodeId bare = mount(TreeSource {}, false);
        tree->tree_select(bare, { 1 });
        EXPECT_TRUE(tree->tree_info(bare));
        EXPECT_FALSE(tree->tree_info(tree->root()));
    }

}
}
