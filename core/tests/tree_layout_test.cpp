#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>

#include <zub/core/environment/launch_env.hpp>

#include "test_support.hpp"

namespace zub::core::testing {
namespace {

    // A layout that counts its measure calls and answers a fixed size; places its children stacked.
    class CountingLayout final : public Layout {
    public:
        int measures { 0 };
        int places { 0 };
        Size answer { 50, 20 };
        Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override
        {
            ++measures;
            return answer;
        }
        void place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds) override
        {
            ++places;
            double y = 0;
            for (NodeId c : children) {
                Size s = host.measure_child(c, SizeProposal { bounds.width, std::nullopt });
                host.place_child(c, Rect { 10, y, s.width, s.height });
                y += s.height;
            }
        }
    };

    class LayoutTest : public TreeTest {
    protected:
        NodeId make_with(
            std::string_view kind, bool native, std::shared_ptr<Layout> layout, bool boundary = false)
        {
            NewNode spec;
            spec.kind = kind;
            spec.create_native = native;
            spec.layout = std::move(layout);
            spec.layout_boundary = boundary;
            return tree->create_node(std::move(spec));
        }
    };

    TEST(ProposalKey, TenthsRoundedHalfAwayFromZeroWithSaturation)
    {
        constexpr uint64_t ALL = std::numeric_limits<uint64_t>::max();
        struct Case {
            const char* name;
            std::optional<double> value;
            uint64_t key;
        };
        const Case cases[] = {
            { "absent", std::nullopt, ALL },
            { "100.04", 100.04, 1000 },
            { "99.96", 99.96, 1000 },
            { "100.0", 100.0, 1000 },
            { "12.34", 12.34, 123 },
            { "12.36", 12.36, 124 },
            { "half rounds away from zero", 0.05, 1 },
            { "negative", -3.0, 0 },
            { "NaN", std::nan(""), 0 },
            { "infinity saturates", std::numeric_limits<double>::infinity(), ALL },
            { "huge saturates", 1e300, ALL },
        };
        for (const Case& c : cases)
            EXPECT_EQ(proposal_key(c.value), c.key) << c.name;
    }

    TEST_F(LayoutTest, MeasureCacheHitsOnTheSameTenthAndEmptiesOnTheFifthEntry)
    {
        auto layout = std::make_shared<CountingLayout>();
        NodeId n = make_with("zub.layout", false, layout);
        tree->measure_node(n, SizeProposal { 100.04, std::nullopt });
        tree->measure_node(n, SizeProposal { 100.0, std::nullopt });
        tree->measure_node(n, SizeProposal { 99.96, std::nullopt });
        EXPECT_EQ(layout->measures, 1);
        EXPECT_EQ(tree->node(n)->measure_cache.size(), 1u);
        for (double w : { 1.0, 2.0, 3.0 })
            tree->measure_node(n, SizeProposal { w, std::nullopt });
        EXPECT_EQ(tree->node(n)->measure_cache.size(), 4u);
        tree->measure_node(n, SizeProposal { 5.0, std::nullopt });
        EXPECT_EQ(tree->node(n)->measure_cache.size(), 1u);
        EXPECT_EQ(layout->measures, 5);
        // A mark makes the next measure ask the layout again.
        tree->invalidate_layout(n);
        tree->measure_node(n, SizeProposal { 5.0, std::nullopt });
        EXPECT_EQ(layout->measures, 6);
        // A stale node measures 0 × 0.
        EXPECT_EQ(tree->measure_node(NodeId { 999, 3 }, {}), (Size { 0, 0 }));
    }

    TEST_F(LayoutTest, MarksStopDroppingMeasurementsAtTheFirstBoundary)
    {
        // root > outer > boundary > inner > leaf
        NodeId outer = make("zub.container", true);
        NodeId boundary = make("zub.container", true, true);
        NodeId inner = make("zub.layout", false);
        NodeId leaf = make("zub.label", true);
        tree->append_child(tree->root(), outer);
        tree->append_child(outer, boundary);
        tree->append_child(boundary, inner);
        tree->append_child(inner, leaf);
        tree->flush_layout();
        for (NodeId id : { tree->root(), outer, boundary, inner, leaf }) {
            ASSERT_EQ(tree->node(id)->needs_measure, 0);
            ASSERT_EQ(tree->node(id)->needs_placement, 0);
        }
        struct Case {
            const char* name;
            NodeId node;
            int measure_marks; // nodes from the start upwards that drop their measurements
        };
        const std::vector<NodeId> chain { leaf, inner, boundary, outer, tree->root() };
        const Case cases[] = {
            { "below the boundary", leaf, 3 },
            { "at the boundary", boundary, 3 - 2 },
            { "above the boundary", outer, 2 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            tree->flush_layout();
            tree->invalidate_layout(c.node);
            EXPECT_TRUE(tree->needs_layout());
            auto start = std::find(chain.begin(), chain.end(), c.node);
            int i = 0;
            for (auto it = start; it != chain.end(); ++it, ++i) {
                EXPECT_EQ(tree->node(*it)->needs_placement, 1);
                EXPECT_EQ(tree->node(*it)->needs_measure, i < c.measure_marks ? 1 : 0) << "node " << i;
            }
            for (auto it = chain.begin(); it != start; ++it)
                EXPECT_EQ(tree->node(*it)->needs_placement, 0);
            tree->flush_layout();
        }
    }

    TEST_F(LayoutTest, RemovingAChildOfABoundaryKeepsTheGrandparentsMeasurements)
    {
        NodeId grand = make("zub.container", true);
        NodeId boundary = make("zub.container", true, true);
        NodeId child = make("zub.label", true);
        tree->append_child(tree->root(), grand);
        tree->append_child(grand, boundary);
        tree->append_child(boundary, child);
        tree->flush_layout();
        tree->remove_node(child);
        EXPECT_EQ(tree->node(boundary)->needs_measure, 1);
        EXPECT_EQ(tree->node(grand)->needs_measure, 0);
        EXPECT_EQ(tree->node(grand)->needs_placement, 1);
        EXPECT_EQ(tree->node(tree->root())->needs_placement, 1);
    }

    TEST_F(LayoutTest, OnePassPerRaise)
    {
        auto layout = std::make_shared<CountingLayout>();
        NodeId n = make_with("zub.layout", false, layout);
        tree->append_child(tree->root(), n);
        tree->flush_layout();
        int places = layout->places;
        tree->request_layout();
        tree->request_layout();
        tree->flush_layout();
        EXPECT_EQ(layout->places, places + 1);
        tree->flush_layout();
        EXPECT_EQ(layout->places, places + 1);
    }

    TEST_F(LayoutTest, ViewportSizeMarksOnlyOnChange)
    {
        tree->flush_layout();
        tree->set_viewport_size(400, 300);
        EXPECT_FALSE(tree->needs_layout());
        tree->set_viewport_size(500, 300);
        EXPECT_TRUE(tree->needs_layout());
        tree->flush_layout();
        tree->set_viewport_size(std::nan(""), 300);
        EXPECT_TRUE(tree->needs_layout());
        tree->flush_layout();
        tree->set_viewport_size(std::nan(""), 300); // NaN never equals the stored NaN
        EXPECT_TRUE(tree->needs_layout());
    }

    TEST_F(LayoutTest, PlacementMovesWidgetsOnlyBeyondAQuarterUnit)
    {
        auto layout = std::make_shared<CountingLayout>();
        NodeId parent = make_with("zub.layout", true, layout);
        NodeId child = make("zub.label", true);
        NodeId cover = make("zub.cover", true);
        tree->append_child(tree->root(), parent);
        tree->append_child(parent, child);
        struct Case {
            const char* name;
            NodeId node;
            Rect first, second;
            bool keep;
            int frames; // set_native_frame calls for the node across both placements
        };
        const Case cases[] = {
            { "moves by 0.2 in every coordinate", child, { 0, 0, 10, 10 }, { 0.2, 0.2, 10.2, 10.2 }, false,
                1 },
            { "moves by 0.3", child, { 0, 0, 10, 10 }, { 0.3, 0, 10, 10 }, false, 2 },
            { "a cover never moves", cover, { 0, 0, 10, 10 }, { 50, 0, 10, 10 }, false, 0 },
            { "keep native position", child, { 0, 0, 10, 10 }, { 50, 0, 10, 10 }, true, 0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            tree->node_mut(c.node)->frame.reset();
            toolkit->clear_calls();
            tree->place_node(c.node, c.first, c.keep, 0, 0);
            tree->place_node(c.node, c.second, c.keep, 0, 0);
            EXPECT_EQ(int(toolkit->count("set_native_frame")), c.frames);
            EXPECT_EQ(tree->node(c.node)->frame, c.second); // the frame is recorded regardless
        }
    }

    TEST_F(LayoutTest, ChildrenOfAViewlessNodeArePlacedInTheNativeAncestorsCoordinates)
    {
        auto layout = std::make_shared<CountingLayout>();
        NodeId group = make_with("zub.layout", false, layout);
        NodeId leaf = make("zub.label", true);
        toolkit->on_create = [](HeadlessWidget& w) { w.natural = Size { 30, 12 }; };
        tree->append_child(tree->root(), group);
        tree->append_child(group, leaf);
        with_tree([&](NativeTree&) { tree->place_node(group, Rect { 5, 7, 100, 50 }, false, 20, 30); });
        EXPECT_EQ(tree->frame(group), (Rect { 25, 37, 100, 50 }));
        // The leaf is at the group's position plus its own offset (10, 0).
        EXPECT_EQ(tree->frame(leaf)->x, 35);
        EXPECT_EQ(tree->frame(leaf)->y, 37);
    }

    TEST_F(LayoutTest, RightToLeftMirrorsChildrenWithinTheNode)
    {
        set_right_to_left(true);
        auto layout = std::make_shared<CountingLayout>();
        NodeId box = make_with("zub.layout", true, layout);
        NodeId leaf = make_with("zub.layout", true, std::make_shared<CountingLayout>());
        static_cast<CountingLayout&>(*tree->node(leaf)->layout).answer = Size { 30, 10 };
        tree->append_child(tree->root(), box);
        tree->append_child(box, leaf);
        tree->place_node(box, Rect { 0, 0, 200, 100 }, false, 0, 0);
        set_right_to_left(false);
        EXPECT_EQ(tree->frame(leaf)->x, 160); // x = 10, w = 30 in 200
    }

    TEST_F(LayoutTest, ACanvasHearsItsSizeWhenItsWidgetMoves)
    {
        NodeId canvas = make("zub.canvas", true);
        with_tree([&](NativeTree& t) { t.append_child(t.root(), canvas); });
        std::vector<std::string> log;
        with_tree_call(&NativeTree::add_event_handler, canvas, recorder(log, "canvas"));
        with_tree([&](NativeTree&) { tree->place_node(canvas, Rect { 0, 0, 80, 40 }, false, 0, 0); });
        EXPECT_EQ(log, std::vector<std::string> { "canvas:32" });
        log.clear();
        with_tree([&](NativeTree&) { tree->place_node(canvas, Rect { 0, 0, 80.1, 40 }, false, 0, 0); });
        EXPECT_TRUE(log.empty()); // did not move by more than 0.25
    }

    // A scroll-like layout that reports a content size.
    class ContentLayout final : public Layout {
    public:
        double content_width { 0 };
        Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override { return {}; }
        void place(LayoutHost& host, const std::vector<NodeId>&, const Rect&) override
        {
            host.set_content_size(content_width, 10);
        }
    };

    TEST_F(LayoutTest, RightToLeftScrollerRevealsTheEndOnceWhenContentFirstOutgrowsIt)
    {
        set_right_to_left(true);
        auto layout = std::make_shared<ContentLayout>();
        NodeId scroller = make_with("zub.scroll", true, layout);
        tree->append_child(tree->root(), scroller);
        tree->node_mut(scroller)->frame = Rect { 0, 0, 100, 20 };
        struct Step {
            double content;
            size_t reveals;
        };
        for (Step s : { Step { 80, 0 }, Step { 150, 1 }, Step { 200, 1 } }) {
            layout->content_width = s.content;
            tree->place_node(scroller, Rect { 0, 0, 100, 20 }, true, 0, 0);
            EXPECT_EQ(toolkit->count("reveal_rect"), s.reveals) << s.content;
        }
        set_right_to_left(false);
        EXPECT_EQ(widget_of(scroller).content_size, (Size { 200, 10 }));
    }

    TEST_F(LayoutTest, FlushMeasuresAndPlacesEveryRootInItsViewport)
    {
        auto layout = std::make_shared<CountingLayout>();
        NodeId content = make_with("zub.layout", true, layout);
        tree->append_child(tree->root(), content);
        tree->flush_layout();
        // The plain root places its first child at the origin with its measured size.
        EXPECT_EQ(tree->frame(content), (Rect { 0, 0, 50, 20 }));
        EXPECT_EQ(widget_of(content).frame, (Rect { 0, 0, 50, 20 }));
        EXPECT_EQ(tree->frame(tree->root()), (Rect { 0, 0, 400, 300 }));
        EXPECT_EQ(toolkit->count("set_native_frame"), 1u); // the root's own widget is not moved
    }

    TEST_F(LayoutTest, BaselineIsCachedPerSizeAndAnsweredByTheToolkitForLeaves)
    {
        toolkit->on_create = [](HeadlessWidget& w) { w.baseline = 14.0; };
        NodeId label = make("zub.label", true);
        // While the node still needs measuring, the cache is not trusted.
        EXPECT_EQ(tree->baseline_of(label, 100, 20), 14.0);
        EXPECT_EQ(toolkit->count("native_baseline"), 1u);
        tree->measure_node(label, {});
        toolkit->clear_calls();
        EXPECT_EQ(tree->baseline_of(label, 100, 20), 14.0);
        EXPECT_EQ(tree->baseline_of(label, 100.02, 20), 14.0); // same tenth
        EXPECT_EQ(toolkit->count("native_baseline"), 0u);
        widget_of(label).baseline = -1.0; // a negative native answer means none
        EXPECT_EQ(tree->baseline_of(label, 50, 20), std::nullopt);
        EXPECT_EQ(tree->baseline_of(NodeId { 999, 1 }, 1, 1), std::nullopt);
    }

    TEST_F(LayoutTest, ElementIdsAreStashedAndRestoredOverASubtree)
    {
        NodeId cell = make("zub.list_cell", false), label = make("zub.label", true);
        tree->append_child(cell, label);
        tree->node_mut(cell)->element_id = "row:1";
        tree->node_mut(label)->element_id = "title";
        tree->stash_element_ids(cell);
        EXPECT_EQ(tree->element_id(cell), std::nullopt);
        EXPECT_EQ(tree->node(label)->stashed_element_id, "title");
        tree->node_mut(label)->element_id = "newer";
        tree->restore_element_ids(cell);
        EXPECT_EQ(tree->element_id(cell), "row:1");
        EXPECT_EQ(tree->element_id(label), "newer"); // a present id wins; the stashed one is dropped
        EXPECT_EQ(tree->node(label)->stashed_element_id, std::nullopt);
    }

}
}

#include <zub/core/layout/size_resolver.hpp>

namespace zub::core::testing {
namespace {

    TEST_F(LayoutTest, ASizeResolverUpdatesTheWidgetWhenItsFrameChanges)
    {
        NodeId box = make("zub.container", true);
        tree->append_child(tree->root(), box);
        std::vector<std::pair<double, double>> asked;
        register_size_resolver(
            box, std::make_shared<const std::function<PropsValue(double, double)>>([&](double w, double h) {
                asked.emplace_back(w, h);
                return PropsValue::make(OtherProps { int(w) });
            }));
        std::vector<int> applied;
        toolkit->on_update = [&](HeadlessWidget&, const PropsValue& props) {
            if (auto p = props.get<OtherProps>())
                applied.push_back(p->value);
        };
        tree->place_node(box, Rect { 0, 0, 120, 40 }, false, 0, 0);
        tree->place_node(box, Rect { 0, 0, 120.1, 40 }, false, 0, 0); // not a change
        tree->place_node(box, Rect { 0, 0, 90, 40 }, false, 0, 0);
        toolkit->on_update = nullptr;
        unregister_size_resolver(box);
        EXPECT_EQ(asked, (std::vector<std::pair<double, double>> { { 120, 40 }, { 90, 40 } }));
        EXPECT_EQ(applied, (std::vector<int> { 120, 90 }));
    }

}
}

namespace zub::core::testing {
namespace {

    TEST_F(LayoutTest, AChildListThatLeadsBackToAnAncestorCannotRecurseWithoutEnd)
    {
        auto layout = std::make_shared<CountingLayout>();
        NodeId a = make_with("zub.layout", false, layout);
        NodeId b = make_with("zub.layout", false, std::make_shared<CountingLayout>());
        tree->append_child(tree->root(), a);
        tree->append_child(a, b);
        tree->set_children(b, { a }); // b's children lead back to a
        tree->flush_layout();
        EXPECT_TRUE(tree->frame(a).has_value());
        EXPECT_EQ(layout->places, 1);
        EXPECT_EQ(tree->node(a)->in_layout, 0);
        EXPECT_EQ(tree->baseline_of(a, 10, 10), std::nullopt);
    }

    // Places each child at the origin with the size set for it, or the whole bounds.
    class PageStackLayout final : public Layout {
    public:
        std::unordered_map<NodeId, Size, NodeIdHash> sizes;
        Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal& proposal) override
        {
            return Size { proposal.width.value_or(0.0), proposal.height.value_or(0.0) };
        }
        void place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds) override
        {
            for (NodeId c : children) {
                auto found = sizes.find(c);
                Size s = found == sizes.end() ? Size { bounds.width, bounds.height } : found->second;
                host.place_child(c, Rect { 0, 0, s.width, s.height });
            }
        }
    };

    TEST_F(LayoutTest, APageIsPlacedAgainOnlyWhenItsContentWasMarkedOrItsFrameOrDirectionChanged)
    {
        struct Case {
            const char* name;
            std::function<void(NodeId nav, NodeId page, NodeId content, PageStackLayout& stack)> change;
            int places; // of the page, counting the first pass
        };
        const Case cases[] = {
            { "a page pushed beside it",
                [&](NodeId nav, NodeId, NodeId, PageStackLayout&) {
                    tree->append_child(
                        nav, make_with("zub.nav_page", true, std::make_shared<CountingLayout>(), true));
                },
                1 },
            { "a plain layout request",
                [&](NodeId, NodeId, NodeId, PageStackLayout&) { tree->request_layout(); }, 1 },
            { "a mark inside it",
                [&](NodeId, NodeId, NodeId content, PageStackLayout&) { tree->invalidate_layout(content); },
                2 },
            { "measurements dropped inside it",
                [&](NodeId, NodeId, NodeId content, PageStackLayout&) {
                    tree->invalidate_measurements(content);
                    tree->request_layout();
                },
                2 },
            { "a new size for it",
                [&](NodeId nav, NodeId page, NodeId, PageStackLayout& stack) {
                    stack.sizes[page] = Size { 200, 100 };
                    tree->invalidate_layout(nav);
                },
                2 },
            { "a NaN size, every pass",
                [&](NodeId nav, NodeId page, NodeId, PageStackLayout& stack) {
                    stack.sizes[page] = Size { std::nan(""), 100 };
                    tree->invalidate_layout(nav);
                    tree->flush_layout();
                    tree->request_layout();
                },
                3 },
            { "a direction set above it",
                [&](NodeId nav, NodeId, NodeId, PageStackLayout&) {
                    tree->set_layout_direction(nav, LayoutDirection::RightToLeft);
                },
                2 },
            { "every layout dropped",
                [&](NodeId, NodeId, NodeId, PageStackLayout&) { tree->invalidate_all_layout(); }, 2 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto stack = std::make_shared<PageStackLayout>();
            auto page_layout = std::make_shared<CountingLayout>();
            NodeId nav = make_with("zub.nav", true, stack, true);
            NodeId page = make_with("zub.nav_page", true, page_layout, true);
            NodeId content = make("zub.label", true);
            tree->append_child(tree->root(), nav);
            tree->append_child(nav, page);
            tree->append_child(page, content);
            tree->flush_layout();
            ASSERT_EQ(page_layout->places, 1);
            std::optional<Rect> content_frame = tree->node(content)->frame;
            ASSERT_TRUE(content_frame);

            c.change(nav, page, content, *stack);
            tree->flush_layout();
            EXPECT_EQ(page_layout->places, c.places);
            EXPECT_EQ(tree->node(page)->needs_placement, 0);
            if (c.places == 1) {
                EXPECT_EQ(tree->node(content)->frame, content_frame);
            }
            tree->remove_node(nav);
            tree->flush_layout();
        }
    }
}
}
