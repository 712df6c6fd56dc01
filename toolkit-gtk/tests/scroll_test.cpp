#include <zub/gtk/containers/scroll.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/scroll.hpp>
#include <zub/reactive/signal.hpp>

#include "gtk_tree_fixture.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;

    class ScrollView : public GtkTreeFixture {
    protected:
        NodeId root() { return *zub::core::current_root(); }
        std::vector<NodeId> children_of(NodeId id)
        {
            return zub::core::with_tree([&](zub::core::NativeTree& t) { return t.node(id)->children; });
        }
        static std::pair<GtkPolicyType, GtkPolicyType> policy(GtkWidget* window)
        {
            GtkPolicyType h, v;
            gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(window), &h, &v);
            return { h, v };
        }
    };

    TEST_F(ScrollView, AScrollPieceIsAScrolledWindowHoldingItsContentInAFixed)
    {
        auto scope = zub::reactive::Scope::new_root();
        NodeId top = zub::reactive::with_scope(scope, [&] {
            std::vector<pieces::BoxedPiece> lines;
            for (int i = 0; i < 40; ++i)
                lines.push_back(pieces::boxed(pieces::label("Line " + std::to_string(i))));
            return pieces::build_piece(
                pieces::boxed(pieces::scroll(pieces::column_of(std::move(lines)))), root());
        });
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        run_pending();

        GtkWidget* window = widget_for(top);
        ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(window));
        EXPECT_EQ(gtk_widget_get_parent(window), content);
        EXPECT_TRUE(gtk_widget_has_css_class(window, "zub-scroll"));
        EXPECT_EQ(policy(window), std::make_pair(GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC));

        // The column sits in the fixed inside GTK's viewport.
        GtkWidget* viewport = gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(window));
        ASSERT_TRUE(GTK_IS_VIEWPORT(viewport));
        GtkWidget* fixed = gtk_viewport_get_child(GTK_VIEWPORT(viewport));
        ASSERT_TRUE(GTK_IS_FIXED(fixed));
        EXPECT_EQ(scrollable_content(window), fixed);
        ASSERT_EQ(children_of(top).size(), 1u);
        NodeId column_node = children_of(top)[0];
        EXPECT_EQ(gtk_widget_get_parent(widget_for(column_node)), fixed);

        // The fixed is as large as the content the core laid out, taller than the 300-point
        // viewport, so the vertical adjustment can move.
        auto extent
            = zub::core::with_tree([&](zub::core::NativeTree& t) { return t.node(top)->content_size; });
        ASSERT_TRUE(extent);
        EXPECT_GT(extent->height, 300.0);
        int width = 0, height = 0;
        gtk_widget_get_size_request(fixed, &width, &height);
        EXPECT_EQ(width, int(std::lround(extent->width)));
        EXPECT_EQ(height, int(std::lround(extent->height)));
        GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(window));
        run_until(
            [&] { return gtk_adjustment_get_upper(vertical) >= double(height); }, std::chrono::seconds(2));
        EXPECT_EQ(gtk_widget_get_height(window), 300) << "the viewport is the frame the core gave it";
        EXPECT_GE(gtk_adjustment_get_upper(vertical), double(height));
        gtk_adjustment_set_value(vertical, 100.0);
        EXPECT_EQ(gtk_adjustment_get_value(vertical), 100.0);

        // Removing the content takes it out of the fixed.
        GtkWidget* column_widget = widget_for(column_node);
        g_object_ref(column_widget);
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, column_node);
        EXPECT_EQ(gtk_widget_get_parent(column_widget), nullptr);
        g_object_unref(column_widget);
        zub::reactive::Scope::dispose(scope);
    }

    TEST_F(ScrollView, TheScrollRecordChoosesTheAxisAndTheBars)
    {
        struct Case {
            const char* name;
            std::optional<zub::spec::ScrollProps> props; // none: a record of another kind
            GtkPolicyType horizontal, vertical;
        };
        zub::spec::ScrollProps sideways;
        sideways.axis = 1;
        zub::spec::ScrollProps hidden;
        hidden.hide_indicators = true;
        zub::spec::ScrollProps sideways_hidden = sideways;
        sideways_hidden.hide_indicators = true;
        const Case cases[] = {
            { "vertical", zub::spec::ScrollProps {}, GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC },
            { "horizontal", sideways, GTK_POLICY_AUTOMATIC, GTK_POLICY_NEVER },
            { "vertical without bars", hidden, GTK_POLICY_NEVER, GTK_POLICY_EXTERNAL },
            { "horizontal without bars", sideways_hidden, GTK_POLICY_EXTERNAL, GTK_POLICY_NEVER },
            { "another record scrolls vertically", std::nullopt, GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC },
        };
        for (const Case& c : cases) {
            zub::testing::StderrCapture capture;
            NodeId node = c.props ? append(root(), "zub.scroll", *c.props)
                                  : append(root(), "zub.scroll", zub::spec::DividerProps {});
            GtkWidget* window = widget_for(node);
            ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(window)) << c.name;
            EXPECT_EQ(policy(window), std::make_pair(c.horizontal, c.vertical)) << c.name;
            EXPECT_TRUE(GTK_IS_FIXED(scrollable_content(window))) << c.name;
            EXPECT_EQ(capture.text().find("no renderer"), std::string::npos) << c.name << ": no warning";
            zub::core::with_tree_call(&zub::core::NativeTree::remove_node, node);
        }
    }

    TEST_F(ScrollView, ContentSizingLeavesWidgetsWithoutContentAlone)
    {
        GtkWidget* label = gtk_label_new("x");
        g_object_ref_sink(label);
        size_scroll_content(label, 50, 60);
        int width = 0, height = 0;
        gtk_widget_get_size_request(label, &width, &height);
        EXPECT_EQ(std::make_pair(width, height), std::make_pair(-1, -1));
        EXPECT_EQ(scrollable_content(label), label);
        g_object_unref(label);

        PropsValue props = PropsValue::make(zub::spec::ScrollProps {});
        GtkWidget* window = create_scroll_view(props, 0);
        g_object_ref_sink(window);
        struct Case {
            double width, height;
            int expected_width, expected_height;
        };
        const Case cases[]
            = { { 10.5, 20.4, 11, 20 }, { -5, std::nan(""), 0, 0 }, { 1e12, 3, 2147483647, 3 } };
        for (const Case& c : cases) {
            size_scroll_content(window, c.width, c.height);
            gtk_widget_get_size_request(scrollable_content(window), &width, &height);
            EXPECT_EQ(width, c.expected_width) << c.width;
            EXPECT_EQ(height, c.expected_height) << c.height;
        }
        g_object_unref(window);
    }

    TEST_F(ScrollView, TheViewReportsItsOffsetOncePerFrameToTheScrollPiecesBinding)
    {
        auto scope = zub::reactive::Scope::new_root();
        auto offset = zub::reactive::Signal<pieces::ScrollOffset>::create(pieces::ScrollOffset {});
        auto phase = zub::reactive::Signal<pieces::ScrollPhase>::create(pieces::ScrollPhase::Idle);
        auto writes = std::make_shared<int>(0);
        // Every phase the piece writes, in order: sampling the signal instead would race the short
        // delay after which the piece goes idle, on a loaded machine.
        auto phases = std::make_shared<std::vector<pieces::ScrollPhase>>();
        NodeId top = zub::reactive::with_scope(scope, [&] {
            std::vector<pieces::BoxedPiece> lines;
            for (int i = 0; i < 60; ++i)
                lines.push_back(pieces::boxed(pieces::label("Line " + std::to_string(i))));
            return pieces::build_piece(
                pieces::boxed(
                    pieces::scroll(pieces::column_of(std::move(lines)))
                        .offset(pieces::Binding<pieces::ScrollOffset> { [offset] { return offset.get(); },
                            [offset, writes](pieces::ScrollOffset at) {
                                ++*writes;
                                offset.set(at);
                            } })
                        .phase(pieces::Binding<pieces::ScrollPhase> { [phase] { return phase.get(); },
                            [phase, phases](pieces::ScrollPhase now) {
                                phases->push_back(now);
                                phase.set(now);
                            } })),
                root());
        });
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        run_pending();
        GtkWidget* window = widget_for(top);
        GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(window));
        ASSERT_TRUE(run_until([&] { return gtk_adjustment_get_upper(vertical) > 500.0; }));
        run_pending();
        *writes = 0;
        phases->clear();

        // Two moves within one frame make one report with the last position.
        gtk_adjustment_set_value(vertical, 50.0);
        gtk_adjustment_set_value(vertical, 120.0);
        EXPECT_TRUE(run_until([&] { return offset.get_untracked().y == 120.0; }));
        run_pending();
        EXPECT_EQ(*writes, 1);
        EXPECT_EQ(offset.get_untracked().x, 0.0);
        // GTK reports no phases, so the piece follows the offsets: dragging now, idle soon after.
        ASSERT_FALSE(phases->empty());
        EXPECT_EQ(phases->front(), pieces::ScrollPhase::Dragging);
        EXPECT_TRUE(run_until([&] { return phase.get_untracked() == pieces::ScrollPhase::Idle; }));
        EXPECT_EQ(*phases, (std::vector { pieces::ScrollPhase::Dragging, pieces::ScrollPhase::Idle }));
        zub::reactive::Scope::dispose(scope);
    }

    TEST_F(ScrollView, RevealsMoveTheViewTheLeastDistanceAndANewerOneWins)
    {
        auto scope = zub::reactive::Scope::new_root();
        NodeId node = zub::reactive::with_scope(scope, [&] {
            std::vector<pieces::BoxedPiece> lines;
            for (int i = 0; i < 80; ++i)
                lines.push_back(pieces::boxed(pieces::label("Line " + std::to_string(i))));
            return pieces::build_piece(
                pieces::boxed(pieces::scroll(pieces::column_of(std::move(lines)))), root());
        });
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        run_pending();
        GtkWidget* window = widget_for(node);
        GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(window));
        ASSERT_TRUE(run_until([&] { return gtk_adjustment_get_upper(vertical) > 1000.0; }));
        double upper = gtk_adjustment_get_upper(vertical);
        double page = gtk_adjustment_get_page_size(vertical);
        ASSERT_GT(page, 0.0);

        struct Step {
            const char* name;
            zub::core::Rect rect;
            double expected;
        };
        const Step steps[] = {
            { "below the page: its bottom edge comes to the bottom", { 0, 500, 10, 20 }, 520.0 - page },
            { "already shown: no move", { 0, 520.0 - page + 1.0, 10, 10 }, 520.0 - page },
            { "above the page: its top comes to the top", { 0, 40, 10, 20 }, 40.0 },
            { "larger than the page: the top wins", { 0, 300, 10, 5 * page }, 300.0 },
            { "past the end: as far as the view goes", { 0, upper - 10.0, 10, 50 }, upper - page },
        };
        for (const Step& step : steps) {
            reveal_in_scroll_view(window, step.rect, false);
            EXPECT_TRUE(run_until([&] { return !scroll_animation_running(window); })) << step.name;
            EXPECT_NEAR(gtk_adjustment_get_value(vertical), step.expected, 0.5) << step.name;
        }

        // An animated reveal passes between start and end; a newer reveal replaces it.
        gtk_adjustment_set_value(vertical, 0.0);
        reveal_in_scroll_view(window, { 0, 800, 10, 10 }, true);
        bool between = false;
        run_until([&] {
            double v = gtk_adjustment_get_value(vertical);
            between = between || (v > 1.0 && v < 810.0 - page - 1.0);
            return !scroll_animation_running(window);
        });
        EXPECT_TRUE(between) << "eased, not a jump";
        EXPECT_NEAR(gtk_adjustment_get_value(vertical), 810.0 - page, 0.5);
        reveal_in_scroll_view(window, { 0, 0, 10, 10 }, true);
        reveal_in_scroll_view(window, { 0, 300, 10, 10 }, false);
        EXPECT_TRUE(run_until([&] { return !scroll_animation_running(window); }));
        EXPECT_NEAR(gtk_adjustment_get_value(vertical), 300.0, 0.5) << "the older reveal stopped";

        // The core's scroll requests arrive here: an offset target shows that offset.
        zub::core::with_tree([&](zub::core::NativeTree& t) {
            t.scroll_to(node, zub::core::ScrollTarget { zub::core::ScrollTarget::Offset { 0, 150 } }, false);
        });
        EXPECT_TRUE(run_until([&] { return !scroll_animation_running(window); }));
        EXPECT_NEAR(gtk_adjustment_get_value(vertical), 150.0, 0.5);
        zub::reactive::Scope::dispose(scope);
    }

}
}
