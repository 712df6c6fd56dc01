#include <zub/gtk/containers/scroll.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/scroll.hpp>
#include <zub/reactive/signal.hpp>

#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"
#include "scroll_clock.hpp"

#include <zub/gtk/containers/scroll_phases.hpp>
#include <zub/pieces/callbacks.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;

    // A column of labels "Line 0", "Line 1", …
    pieces::Container numbered_lines(int count)
    {
        std::vector<pieces::BoxedPiece> lines;
        for (int i = 0; i < count; ++i)
            lines.push_back(pieces::boxed(pieces::label("Line " + std::to_string(i))));
        return pieces::column_of(std::move(lines));
    }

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

    // A scroll piece of sixty lines whose phases are recorded in the order the piece writes them.
    class ScrollPhases : public ScrollView {
    protected:
        void SetUp() override
        {
            ScrollView::SetUp();
            scope = zub::reactive::Scope::new_root();
            phase = zub::reactive::Signal<pieces::ScrollPhase>::create_in(pieces::ScrollPhase::Idle, scope);
            node = zub::reactive::with_scope(scope, [&] {
                return pieces::build_piece(
                    pieces::boxed(
                        pieces::scroll(numbered_lines(60))
                            .phase(pieces::Binding<pieces::ScrollPhase> { [p = phase] { return p.get(); },
                                [p = phase, seen = phases](pieces::ScrollPhase now) {
                                    seen->push_back(now);
                                    p.set(now);
                                } })),
                    root());
            });
            zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
            window = widget_for(node);
            vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(window));
            ASSERT_TRUE(run_until([&] { return gtk_adjustment_get_upper(vertical) > 800.0; }));
            run_pending();
            for (GtkEventController* controller : controllers_on(window, GTK_TYPE_EVENT_CONTROLLER_SCROLL)) {
                if (g_strcmp0(gtk_event_controller_get_name(controller), SCROLL_PHASES_CONTROLLER) == 0)
                    ours = controller;
                else
                    gtks.push_back(controller);
            }
            ASSERT_TRUE(ours) << "the phase tracker's controller";
            EXPECT_EQ(gtk_event_controller_get_propagation_phase(ours), GTK_PHASE_CAPTURE)
                << "the tracker listens before the window scrolls";
            ASSERT_FALSE(gtks.empty()) << "the scrolled window's own scroll controllers";
        }
        void TearDown() override
        {
            zub::reactive::Scope::dispose(scope);
            ScrollView::TearDown();
        }
        // What a scroll device's event does: the tracker sees it first (capture), then the window's
        // own controllers.
        void both(const char* signal)
        {
            g_signal_emit_by_name(ours, signal);
            for (GtkEventController* controller : gtks)
                g_signal_emit_by_name(controller, signal);
        }
        void scroll_by(double dy)
        {
            gboolean handled = FALSE;
            g_signal_emit_by_name(ours, "scroll", 0.0, dy, &handled);
            EXPECT_FALSE(handled) << "the tracker lets the window scroll";
            for (GtkEventController* controller : gtks)
                g_signal_emit_by_name(controller, "scroll", 0.0, dy, &handled);
        }
        void fling(double vy)
        {
            g_signal_emit_by_name(ours, "decelerate", 0.0, vy);
            for (GtkEventController* controller : gtks)
                g_signal_emit_by_name(controller, "decelerate", 0.0, vy);
        }
        FakeScrollClockScope clock; // before the node: its tracker keeps this clock
        zub::reactive::ScopeKey scope;
        zub::reactive::Signal<pieces::ScrollPhase> phase;
        std::shared_ptr<std::vector<pieces::ScrollPhase>> phases
            = std::make_shared<std::vector<pieces::ScrollPhase>>();
        NodeId node;
        GtkWidget* window { nullptr };
        GtkAdjustment* vertical { nullptr };
        GtkEventController* ours { nullptr };
        std::vector<GtkEventController*> gtks;
    };

    TEST_F(ScrollPhases, WheelNotchesDragAndComeToRestAfterTheLastOne)
    {
        using P = pieces::ScrollPhase;
        EXPECT_EQ(zub::core::with_tree([](zub::core::NativeTree& t) {
            return t.native_support(zub::core::Cap::ScrollPhases);
        }),
            zub::core::Support::Native);
        for (int notch = 0; notch < 5; ++notch) {
            scroll_by(1.0);
            run_pending();
            clock->advance(50);
        }
        run_pending();
        EXPECT_GT(gtk_adjustment_get_value(vertical), 0.0) << "the window scrolled by the notches";
        EXPECT_EQ(*phases, (std::vector { P::Dragging }));
        clock->advance(99); // 149 ms after the last notch
        run_pending();
        EXPECT_EQ(*phases, (std::vector { P::Dragging }));
        clock->advance(1);
        run_pending();
        EXPECT_EQ(*phases, (std::vector { P::Dragging, P::Idle }));
        EXPECT_EQ(phase.get_untracked(), P::Idle);
    }

    TEST_F(ScrollPhases, AFlingCoastsWhileGtksKineticScrollingMovesTheContentThenRests)
    {
        using P = pieces::ScrollPhase;
        both("scroll-begin");
        for (int step = 0; step < 4; ++step)
            scroll_by(0.1);
        run_pending();
        EXPECT_EQ(*phases, (std::vector { P::Dragging }));
        double released = gtk_adjustment_get_value(vertical);
        ASSERT_LT(
            released, gtk_adjustment_get_upper(vertical) - gtk_adjustment_get_page_size(vertical) - 100.0)
            << "room to coast into";
        auto last_move = std::make_shared<gint64>(g_get_monotonic_time());
        gulong watch = g_signal_connect_swapped(vertical, "value-changed",
            G_CALLBACK(+[](gint64* at) { *at = g_get_monotonic_time(); }), last_move.get());
        both("scroll-end");
        fling(40.0);
        run_pending();
        EXPECT_EQ(*phases, (std::vector { P::Dragging, P::Coasting }));

        // GTK's kinetic scrolling moves the view on, frame by frame; each move keeps the coast going.
        ASSERT_TRUE(run_until([&] { return gtk_adjustment_get_value(vertical) > released + 1.0; }))
            << "the fling moved the content after the release";
        clock->advance(ScrollPhaseTracker::STILL_MS - 1);
        run_pending();
        EXPECT_EQ(phases->back(), P::Coasting) << "still moving";
        // Wait until GTK's deceleration has stopped moving the view. On a loaded machine a frame can
        // come late, after a pause that looked like the end: the view is still only once it did not
        // move while the tracker's still time nearly ran out either.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            run_until([&] { return g_get_monotonic_time() - *last_move > 400000; }, std::chrono::seconds(10));
            gint64 seen = *last_move;
            clock->advance(ScrollPhaseTracker::STILL_MS - 1);
            run_pending();
            if (*last_move == seen || std::chrono::steady_clock::now() > deadline)
                break;
        }
        g_signal_handler_disconnect(vertical, watch);
        EXPECT_EQ(phases->back(), P::Coasting);
        clock->advance(1);
        run_pending();
        EXPECT_EQ(*phases, (std::vector { P::Dragging, P::Coasting, P::Idle }));
    }

    TEST_F(ScrollPhases, OnePullPastTheTopStartsOneRefresh)
    {
        zub::core::with_tree([&](zub::core::NativeTree& t) { t.on_edge_overshot(node, node.key()); });
        auto begins = std::make_shared<int>(0);
        zub::reactive::with_scope(scope, [&] {
            pieces::on_native_event(node, [begins](const zub::core::NativeEvent& event) {
                if (const auto* named = event.as<zub::core::payload::Named>();
                    named && named->name == "pullrefresh:begin")
                    ++*begins;
            });
        });
        auto overshoot = [&](GtkPositionType edge) {
            g_signal_emit_by_name(window, "edge-overshot", edge);
            run_pending();
        };
        // A touchpad pull at the top: GTK repeats the overshoot for every move past the edge.
        both("scroll-begin");
        for (int step = 0; step < 4; ++step) {
            scroll_by(-30.0);
            overshoot(GTK_POS_TOP);
        }
        overshoot(GTK_POS_BOTTOM);
        EXPECT_EQ(*begins, 1);
        both("scroll-end");
        clock->go_idle();
        run_pending();
        EXPECT_EQ(phases->back(), pieces::ScrollPhase::Idle);
        EXPECT_EQ(*begins, 1) << "the pull ends without another start";

        // The next pull starts the next refresh.
        both("scroll-begin");
        overshoot(GTK_POS_TOP);
        overshoot(GTK_POS_TOP);
        EXPECT_EQ(*begins, 2);
        overshoot(GTK_POS_BOTTOM);
        overshoot(GTK_POS_LEFT);
        EXPECT_EQ(*begins, 2) << "only the top edge pulls";
    }

    class ListWatch : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            scrolled = gtk_scrolled_window_new();
            gtk_scrolled_window_set_policy(
                GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
            GtkWidget* tall = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            gtk_widget_set_size_request(tall, 100, 3000);
            gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), tall);
            gtk_widget_set_size_request(scrolled, 200, 300);
            gtk_fixed_put(GTK_FIXED(content), scrolled, 0, 0);
            watch_list_user_scroll(GTK_SCROLLED_WINDOW(scrolled), [calls = calls] { ++*calls; });
            vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled));
            ASSERT_TRUE(run_until([&] { return gtk_adjustment_get_upper(vertical) >= 3000.0; }));
            for (GtkEventController* controller : controllers_on(scrolled, GTK_TYPE_EVENT_CONTROLLER_SCROLL))
                if (gtk_event_controller_scroll_get_flags(GTK_EVENT_CONTROLLER_SCROLL(controller))
                    == GTK_EVENT_CONTROLLER_SCROLL_VERTICAL)
                    wheel = controller;
            keys = last_controller_on(scrolled, GTK_TYPE_EVENT_CONTROLLER_KEY, GTK_PHASE_CAPTURE);
            ASSERT_TRUE(wheel && keys);
        }
        void move_to(double value)
        {
            gtk_adjustment_set_value(vertical, value);
            ASSERT_EQ(gtk_adjustment_get_value(vertical), value);
        }
        bool press(guint keyval)
        {
            gboolean handled = FALSE;
            g_signal_emit_by_name(keys, "key-pressed", keyval, 0u, GdkModifierType(0), &handled);
            return handled;
        }
        void wheel_by(double dy)
        {
            gboolean handled = FALSE;
            g_signal_emit_by_name(wheel, "scroll", 0.0, dy, &handled);
            EXPECT_FALSE(handled);
        }
        FakeScrollClockScope clock; // before the watch, which keeps it
        std::shared_ptr<int> calls = std::make_shared<int>(0);
        GtkWidget* scrolled { nullptr };
        GtkAdjustment* vertical { nullptr };
        GtkEventController* wheel { nullptr };
        GtkEventController* keys { nullptr };
    };

    TEST_F(ListWatch, OnlyTheUsersMovesAreReported)
    {
        double bottom = gtk_adjustment_get_upper(vertical) - gtk_adjustment_get_page_size(vertical);
        struct Step {
            const char* name;
            std::function<void()> act;
            int calls;
        };
        const Step steps[] = {
            { "a programmatic move", [&] { move_to(100); }, 0 },
            { "Page Down, then a move within 250 ms",
                [&] {
                    EXPECT_FALSE(press(GDK_KEY_Page_Down)) << "the list still gets the key";
                    clock->advance(249);
                    move_to(400);
                },
                1 },
            { "the same move 300 ms after the key",
                [&] {
                    press(GDK_KEY_KP_Page_Down);
                    clock->advance(300);
                    move_to(500);
                },
                0 },
            { "a sideways key opens no window",
                [&] {
                    press(GDK_KEY_Left);
                    move_to(520);
                },
                0 },
            { "a programmatic scroll started after the key is not the user's",
                [&] {
                    press(GDK_KEY_End);
                    reveal_in_scroll_view(scrolled, { 0, 2000, 10, 10 }, true);
                    move_to(540);
                    stop_scroll_animation(scrolled);
                },
                0 },
            { "a key stops an animated scroll and its moves count",
                [&] {
                    clock->advance(300);
                    reveal_in_scroll_view(scrolled, { 0, 2500, 10, 10 }, true);
                    press(GDK_KEY_Up);
                    EXPECT_FALSE(scroll_animation_running(scrolled));
                    move_to(560);
                },
                1 },
            { "moves while the scroll bar's button is down",
                [&] {
                    clock->advance(300);
                    list_user_scroll_pointer(scrolled, GDK_BUTTON_PRESS, true);
                    move_to(600);
                    move_to(650);
                    list_user_scroll_pointer(scrolled, GDK_BUTTON_RELEASE, true);
                    move_to(700);
                },
                2 },
            { "a button on the content is no scroll bar",
                [&] {
                    list_user_scroll_pointer(scrolled, GDK_BUTTON_PRESS, false);
                    move_to(720);
                    list_user_scroll_pointer(scrolled, GDK_BUTTON_RELEASE, false);
                },
                0 },
            { "a touch held on the content",
                [&] {
                    list_user_scroll_pointer(scrolled, GDK_TOUCH_BEGIN, false);
                    move_to(740);
                    list_user_scroll_pointer(scrolled, GDK_TOUCH_CANCEL, false);
                    move_to(760);
                },
                1 },
            { "wheel up at the very top does nothing",
                [&] {
                    move_to(0.4);
                    wheel_by(-1);
                },
                0 },
            { "wheel down with room", [&] { wheel_by(1); }, 1 },
            { "wheel down at the bottom does nothing",
                [&] {
                    move_to(bottom);
                    wheel_by(1);
                },
                0 },
            { "wheel up from the bottom", [&] { wheel_by(-1); }, 1 },
        };
        for (const Step& step : steps) {
            *calls = 0;
            step.act();
            EXPECT_EQ(*calls, step.calls) << step.name;
        }
    }

    TEST_F(ListWatch, APinnedHeadersWheelMovesTheListUnderIt)
    {
        GtkWidget* header = gtk_label_new("Section");
        gtk_fixed_put(GTK_FIXED(content), header, 0, 0);
        auto moved = std::make_shared<int>(0);
        forward_header_scroll(header, vertical, [moved] { ++*moved; });
        GtkEventController* scroll = last_controller_on(header, GTK_TYPE_EVENT_CONTROLLER_SCROLL);
        ASSERT_TRUE(scroll);
        double page = gtk_adjustment_get_page_size(vertical);
        double bottom = gtk_adjustment_get_upper(vertical) - page;
        struct Step {
            const char* name;
            double from, dy, to;
            int moved;
        };
        const Step steps[] = {
            { "a notch down moves the list by GTK's wheel step", 0, 1, std::pow(page, 2.0 / 3.0), 1 },
            { "two notches up from the middle", 1000, -2, 1000 - 2 * std::pow(page, 2.0 / 3.0), 1 },
            { "at the end nothing moves and nobody hears of it", bottom, 1, bottom, 0 },
            { "at the top going up", 0, -1, 0, 0 },
        };
        for (const Step& step : steps) {
            move_to(step.from);
            *moved = 0;
            gboolean handled = FALSE;
            g_signal_emit_by_name(scroll, "scroll", 0.0, step.dy, &handled);
            EXPECT_TRUE(handled) << step.name << ": the header consumes the scroll";
            EXPECT_NEAR(gtk_adjustment_get_value(vertical), step.to, 1e-9) << step.name;
            EXPECT_EQ(*moved, step.moved) << step.name;
        }
    }

    TEST_F(ScrollView, AScrollPieceIsAScrolledWindowHoldingItsContentInAFixed)
    {
        auto scope = zub::reactive::Scope::new_root();
        NodeId top = zub::reactive::with_scope(scope,
            [&] { return pieces::build_piece(pieces::boxed(pieces::scroll(numbered_lines(40))), root()); });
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
            return pieces::build_piece(
                pieces::boxed(
                    pieces::scroll(numbered_lines(60))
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
        // GTK reports the phases itself, and the program moving the view is no scroll by the user.
        EXPECT_TRUE(phases->empty());
        zub::reactive::Scope::dispose(scope);
    }

    TEST_F(ScrollView, RevealsMoveTheViewTheLeastDistanceAndANewerOneWins)
    {
        auto scope = zub::reactive::Scope::new_root();
        NodeId node = zub::reactive::with_scope(scope,
            [&] { return pieces::build_piece(pieces::boxed(pieces::scroll(numbered_lines(80))), root()); });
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
