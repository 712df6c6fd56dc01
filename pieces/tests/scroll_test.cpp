#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include <zub/core/environment/native_support.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/scroll.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::reactive::Signal;
    using zub::spec::ScrollProps;

    class ScrollPiece : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            toolkit->on_create_props = [this](HeadlessWidget& widget, const PropsValue& props) {
                if (const auto* scroll = props.get<ScrollProps>(); scroll && widget.kind == "zub.scroll")
                    created.push_back(*scroll);
            };
        }
        std::vector<NodeId> children_of(NodeId id) { return tree->node(id)->children; }
        void lay_out()
        {
            zub::core::with_tree([](zub::core::NativeTree& t) {
                t.invalidate_all_layout();
                t.request_layout();
                t.flush_layout();
            });
        }
        std::vector<ScrollProps> created;
    };

    TEST_F(ScrollPiece, HoldsItsContentAndTakesAllTheRoomItIsOffered)
    {
        NodeId first, second;
        NodeId top = build_piece(
            boxed(scroll(column(leaf_piece("zub.label", &first), leaf_piece("zub.label", &second)))), root());
        const zub::core::Node& node = *tree->node(top);
        EXPECT_EQ(node.kind, "zub.scroll");
        EXPECT_EQ(children_of(root()), std::vector<NodeId> { top });
        ASSERT_EQ(children_of(top).size(), 1u);
        NodeId content = children_of(top)[0];
        EXPECT_EQ(tree->node(content)->kind, "zub.container");
        EXPECT_EQ(children_of(content), (std::vector<NodeId> { first, second }));
        EXPECT_TRUE(node.traits.expand_width);
        EXPECT_TRUE(node.traits.expand_height);
        EXPECT_TRUE(node.layout_boundary);
        ASSERT_TRUE(node.native_view);
        const HeadlessWidget& widget = zub::core::HeadlessToolkit::widget(node.native_view);
        ASSERT_EQ(widget.children.size(), 1u);
        EXPECT_EQ(widget.children[0]->node_key, content.key());
    }

    TEST_F(ScrollPiece, SettingsReachTheCreationRecord)
    {
        struct Case {
            const char* name;
            std::function<Scroll(BoxedPiece)> make;
            std::function<void(ScrollProps&)> expect;
        };
        const Case cases[] = {
            { "defaults: vertical, bars shown, bouncing", [](BoxedPiece c) { return Scroll(std::move(c)); },
                [](ScrollProps&) {} },
            { "horizontal without bars",
                [](BoxedPiece c) { return Scroll(std::move(c)).horizontal().hide_indicators(); },
                [](ScrollProps& p) {
                    p.axis = 1;
                    p.hide_indicators = true;
                } },
            { "snapping steps, no bounce, an option byte",
                [](BoxedPiece c) {
                    return Scroll(std::move(c))
                        .snap(ScrollSnap { ScrollSnap::Kind::Interval, 152.0 })
                        .bounce(0)
                        .scroll_option(7);
                },
                [](ScrollProps& p) {
                    p.snap = ScrollSnap { ScrollSnap::Kind::Interval, 152.0 };
                    p.bounce = 0;
                    p.option = 7;
                } },
            { "zoom range and focus dismissal",
                [](BoxedPiece c) {
                    return Scroll(std::move(c)).zoom_range(0.5, 4.0).dismiss_focus_on_drag();
                },
                [](ScrollProps& p) {
                    p.zoom_range = ZoomRange { 0.5, 4.0 };
                    p.dismiss_focus_on_drag = true;
                } },
        };
        for (const Case& c : cases) {
            created.clear();
            NodeId top = build_piece(boxed(c.make(leaf_piece("zub.label"))), root());
            ScrollProps expected;
            EXPECT_EQ(expected.bounce, 2) << "bouncing is on unless turned off";
            c.expect(expected);
            ASSERT_EQ(created.size(), 1u) << c.name;
            EXPECT_EQ(created[0], expected) << c.name;
            auto* layout = dynamic_cast<zub::core::ScrollLayout*>(tree->node(top)->layout.get());
            EXPECT_NE(layout, nullptr) << c.name;
        }
    }

    TEST_F(ScrollPiece, TheContentIsAtLeastAsLongAsTheViewportAndReportsItsExtent)
    {
        // The headless root is 400 × 300; the scroll container fills it.
        struct Case {
            const char* name;
            bool horizontal;
            Insets insets;
            zub::core::Size content_natural;
            zub::core::Rect content_frame;
            zub::core::Size extent;
        };
        const Case cases[] = {
            { "short content is stretched to the viewport", false, {}, { 50, 120 }, { 0, 0, 400, 300 },
                { 400, 300 } },
            { "tall content scrolls", false, {}, { 50, 900 }, { 0, 0, 400, 900 }, { 400, 900 } },
            { "insets surround the content", false, { 10, 20, 30, 40 }, { 50, 900 }, { 20, 10, 340, 900 },
                { 400, 940 } },
            { "a horizontal strip scrolls sideways", true, {}, { 1000, 40 }, { 0, 0, 1000, 300 },
                { 1000, 300 } },
            { "a narrow strip fills the width", true, { 0, 8, 0, 8 }, { 100, 40 }, { 8, 0, 384, 300 },
                { 400, 300 } },
        };
        for (const Case& c : cases) {
            naturals["zub.label"] = c.content_natural;
            NodeId content;
            Scroll piece = scroll(leaf_piece("zub.label", &content)).insets(c.insets);
            if (c.horizontal)
                piece = std::move(piece).horizontal();
            NodeId top = build_piece(boxed(std::move(piece)), root());
            lay_out();
            EXPECT_EQ(*zub::core::with_tree_call(&zub::core::NativeTree::frame, top),
                (zub::core::Rect { 0, 0, 400, 300 }))
                << c.name;
            EXPECT_EQ(*zub::core::with_tree_call(&zub::core::NativeTree::frame, content), c.content_frame)
                << c.name;
            const HeadlessWidget& widget = zub::core::HeadlessToolkit::widget(tree->node(top)->native_view);
            ASSERT_TRUE(widget.content_size) << c.name;
            EXPECT_EQ(*widget.content_size, c.extent) << c.name;
            zub::core::with_tree_call(&zub::core::NativeTree::remove_node, top);
        }
    }

    // A two-way binding over a signal that counts the writes it receives.
    template <class T> struct Bound {
        zub::reactive::Signal<T> value;
        std::shared_ptr<std::vector<T>> writes = std::make_shared<std::vector<T>>();
        explicit Bound(T initial)
            : value(zub::reactive::Signal<T>::create(std::move(initial)))
        {
        }
        Binding<T> binding() const
        {
            return Binding<T> { [v = value] { return v.get(); },
                [v = value, w = writes](T next) {
                    w->push_back(next);
                    v.set(std::move(next));
                } };
        }
    };

    class ScrollBindings : public ScrollPiece {
    protected:
        void SetUp() override
        {
            ScrollPiece::SetUp();
            Jobs::install();
            Jobs::main().clear();
            Jobs::delayed().clear();
            toolkit->on_update = [this](HeadlessWidget&, const PropsValue& props) {
                if (const auto* zoom = props.get<ScrollZoomUpdate>())
                    zooms.push_back(zoom->scale);
            };
        }
        void TearDown() override
        {
            Jobs::main().clear();
            Jobs::delayed().clear();
            ScrollPiece::TearDown();
        }
        void answer(zub::core::Cap cap, zub::core::Support support)
        {
            toolkit->support.push_back({ cap, support });
        }
        NodeId build(Scroll piece) { return build_piece(boxed(std::move(piece)), root()); }
        Scroll content() { return scroll(leaf_piece("zub.label")); }
        void send(NodeId node, zub::core::NativeEvent event)
        {
            post(node, std::move(event));
            zub::reactive::drain_effects();
        }
        void offset(NodeId node, double x, double y)
        {
            send(node, { zub::core::EventKind::ScrollOffset, zub::core::payload::Point { x, y } });
        }
        void native_phase(NodeId node, ScrollPhase phase)
        {
            send(node, { zub::core::EventKind::ScrollState, zub::core::payload::Byte { uint8_t(phase) } });
        }
        // The phase-end waits fire, then the polls they wake run.
        void time_passes()
        {
            Jobs::run(Jobs::delayed());
            Jobs::run(Jobs::main());
            zub::reactive::drain_effects();
        }
        std::vector<double> zooms;
    };

    TEST_F(ScrollBindings, WithoutBindingsNothingIsReportedOrHandled)
    {
        Bound<ScrollPhase> unused(ScrollPhase::Idle);
        NodeId node = build(content().dismiss_focus_on_drag());
        ASSERT_EQ(created.size(), 1u);
        EXPECT_FALSE(created[0].report_offsets);
        EXPECT_FALSE(created[0].report_phase);
        EXPECT_TRUE(created[0].dismiss_focus_on_drag) << "the flag still reaches the view";
        EXPECT_TRUE(tree->event_handlers(node).empty());
        offset(node, 0, 30);
        time_passes();
        EXPECT_TRUE(Jobs::delayed().empty());
    }

    TEST_F(ScrollBindings, ThePhaseIsNativeOrFollowsTheOffsets)
    {
        using P = ScrollPhase;
        struct Case {
            const char* name;
            zub::core::Support phases;
            bool report_offsets;
            std::vector<P> after_native_events; // Dragging, Coasting, Idle arrive from the view
        };
        const Case cases[] = {
            { "native phases, Coasting included", zub::core::Support::Native, false,
                { P::Dragging, P::Coasting, P::Idle } },
            { "emulated: native events ignored", zub::core::Support::Emulated, true, {} },
            { "unsupported: native events ignored", zub::core::Support::Unsupported, true, {} },
        };
        for (const Case& c : cases) {
            toolkit->support.clear();
            created.clear();
            answer(zub::core::Cap::ScrollPhases, c.phases);
            Bound<P> phase(P::Idle);
            NodeId node = build(content().phase(phase.binding()));
            ASSERT_EQ(created.size(), 1u) << c.name;
            EXPECT_EQ(created[0].report_offsets, c.report_offsets) << c.name;
            EXPECT_TRUE(created[0].report_phase) << c.name;
            for (P p : { P::Dragging, P::Coasting, P::Idle })
                native_phase(node, p);
            EXPECT_EQ(*phase.writes, c.after_native_events) << c.name;

            phase.writes->clear();
            offset(node, 0, 10);
            offset(node, 0, 20);
            if (c.phases == zub::core::Support::Native) {
                EXPECT_TRUE(phase.writes->empty()) << c.name << ": offsets do not move a native phase";
                EXPECT_TRUE(Jobs::delayed().empty()) << c.name;
                continue;
            }
            EXPECT_EQ(*phase.writes, std::vector<P> { P::Dragging }) << c.name << ": once per drag";
            // Only the wait of the last change ends the phase.
            ASSERT_EQ(Jobs::delayed().size(), 2u) << c.name;
            zub::reactive::MainJob stale = std::move(Jobs::delayed().front());
            Jobs::delayed().pop_front();
            std::move(stale)();
            Jobs::run(Jobs::main());
            EXPECT_EQ(phase.value.get_untracked(), P::Dragging) << c.name;
            time_passes();
            EXPECT_EQ(*phase.writes, (std::vector<P> { P::Dragging, P::Idle })) << c.name;
        }
    }

    TEST_F(ScrollBindings, OffsetsAreWrittenOnlyWhenTheyChange)
    {
        Bound<ScrollOffset> at(ScrollOffset { 0, 0 });
        NodeId node = build(content().offset(at.binding()));
        ASSERT_EQ(created.size(), 1u);
        EXPECT_TRUE(created[0].report_offsets);
        EXPECT_FALSE(created[0].report_phase) << "no phase asked for";
        offset(node, 0, 0);
        offset(node, 4, 25);
        offset(node, 4, 25);
        EXPECT_EQ(*at.writes, (std::vector<ScrollOffset> { { 4, 25 } }));
        EXPECT_TRUE(Jobs::delayed().empty()) << "no phase to end";

        // Once the owner scope is gone the handler stays on the node but does nothing.
        zub::reactive::Scope::dispose(scope);
        scope = zub::reactive::Scope::new_child();
        zub::reactive::restore_owner(scope);
        offset(node, 9, 9);
        EXPECT_EQ(at.writes->size(), 1u);
    }

    TEST_F(ScrollBindings, ADragDropsTheFocusWhereTheViewCannot)
    {
        struct Case {
            const char* name;
            zub::core::Support dismiss;
            bool dropped;
        };
        const Case cases[] = {
            { "emulated: the piece drops it", zub::core::Support::Emulated, true },
            { "native: the view does it", zub::core::Support::Native, false },
            { "unsupported: nobody does", zub::core::Support::Unsupported, false },
        };
        for (const Case& c : cases) {
            toolkit->support.clear();
            answer(zub::core::Cap::ScrollKeyboardDismiss, c.dismiss);
            NodeId field;
            NodeId node = build(scroll(leaf_piece("zub.text_field", &field)).dismiss_focus_on_drag());
            zub::core::core_state().focused_node = field;
            toolkit->clear_calls();
            offset(node, 0, 12);
            EXPECT_EQ(toolkit->count("focus_widget"), c.dropped ? 1u : 0u) << c.name;
            offset(node, 0, 14);
            EXPECT_EQ(toolkit->count("focus_widget"), c.dropped ? 1u : 0u)
                << c.name << ": only when a drag starts";
            time_passes();
            offset(node, 0, 16);
            EXPECT_EQ(toolkit->count("focus_widget"), c.dropped ? 2u : 0u) << c.name << ": the next drag";
            time_passes();
            zub::core::core_state().focused_node.reset();
        }
    }

    TEST_F(ScrollBindings, ChangedRequestsScrollTheView)
    {
        using zub::core::ScrollTarget;
        auto request = Signal<std::optional<ScrollTarget>>::create(ScrollTarget { ScrollTarget::Bottom {} });
        naturals["zub.label"] = { 100, 900 };
        NodeId node = build(scroll(column(leaf_piece("zub.label")))
                                .scroll_request(Binding<std::optional<ScrollTarget>>::from_signal(request)));
        lay_out();
        zub::reactive::drain_effects();
        Jobs::run(Jobs::main());
        EXPECT_TRUE(toolkit->reveals.empty()) << "the request the build finds does not scroll";

        struct Step {
            const char* name;
            std::optional<ScrollTarget> target;
            std::optional<double> revealed_y;
        };
        const Step steps[] = {
            { "an offset", ScrollTarget { ScrollTarget::Offset { 0, 40 } }, 40.0 },
            { "none does nothing", std::nullopt, std::nullopt },
            { "the bottom again", ScrollTarget { ScrollTarget::Bottom {} }, 899.0 },
            { "an equal request scrolls again", ScrollTarget { ScrollTarget::Bottom {} }, 899.0 },
            { "an unknown element moves nothing", ScrollTarget { ScrollTarget::Element { "nowhere" } },
                std::nullopt },
        };
        for (const Step& step : steps) {
            toolkit->reveals.clear();
            request.set(step.target);
            zub::reactive::drain_effects();
            EXPECT_TRUE(toolkit->reveals.empty()) << step.name << ": posted, not run inside the drain";
            EXPECT_FALSE(request.get_untracked()) << step.name << ": the request is consumed";
            Jobs::run(Jobs::main());
            ASSERT_EQ(toolkit->reveals.size(), step.revealed_y ? 1u : 0u) << step.name;
            if (step.revealed_y) {
                EXPECT_EQ(toolkit->reveals[0].key, node.key()) << step.name;
                EXPECT_DOUBLE_EQ(toolkit->reveals[0].rect.y, *step.revealed_y) << step.name;
                EXPECT_TRUE(toolkit->reveals[0].animated) << step.name;
            }
        }
    }

    TEST_F(ScrollBindings, ZoomFollowsBothWaysWithoutEchoes)
    {
        Bound<double> zoom(1.0);
        NodeId node = build(content().zoom_range(1.0, 4.0).zoom(zoom.binding()));
        zub::reactive::drain_effects();
        EXPECT_TRUE(zooms.empty()) << "the first run sends nothing";

        send(node, { zub::core::EventKind::ScrollZoom, zub::core::payload::Real { 2.5 } });
        EXPECT_EQ(*zoom.writes, std::vector<double> { 2.5 });
        EXPECT_TRUE(zooms.empty()) << "the view's own report is not sent back";

        zoom.value.set(5.0);
        zub::reactive::drain_effects();
        EXPECT_EQ(zooms, std::vector<double> { 4.0 }) << "kept inside the range";
        zoom.value.set(0.5);
        zub::reactive::drain_effects();
        EXPECT_EQ(zooms, (std::vector<double> { 4.0, 1.0 }));
    }

    TEST_F(ScrollBindings, AnInvertedZoomRangeIsAProgrammingError)
    {
        Bound<double> zoom(1.0);
        build(content().zoom_range(4.0, 1.0).zoom(zoom.binding()));
        zub::reactive::drain_effects();
        zoom.value.set(2.0);
        try {
            zub::reactive::drain_effects();
            ADD_FAILURE() << "no panic";
        } catch (const zub::Panic& panic) {
            EXPECT_NE(std::string(panic.what()).find("min > max, or either was NaN. min = 4, max = 1"),
                std::string::npos)
                << panic.what();
        }
        zub::reactive::reset_after_panic();
    }

    TEST_F(ScrollBindings, ThePhaseHandlerPassesOnChangesOnly)
    {
        using P = ScrollPhase;
        struct Case {
            const char* name;
            std::vector<P> calls;
            std::vector<bool> scrolling_writes;
            size_t focus_drops;
            bool focused;
        };
        const Case cases[] = {
            { "a run of starts and ends", { P::Dragging, P::Dragging, P::Dragging, P::Idle, P::Idle },
                { true, false }, 1, true },
            { "a first Idle does nothing", { P::Idle }, {}, 0, true },
            { "nothing focused: only the binding", { P::Dragging, P::Idle }, { true, false }, 0, false },
            { "coasting still scrolls; the next drag drops the focus again",
                { P::Dragging, P::Coasting, P::Idle, P::Dragging }, { true, false, true }, 2, true },
        };
        for (const Case& c : cases) {
            NodeId field = leaf(root(), "zub.text_field");
            if (c.focused)
                zub::core::core_state().focused_node = field;
            Bound<bool> scrolling(false);
            ScrollPhaseHandler handler(std::nullopt, scrolling.binding(), true);
            toolkit->clear_calls();
            for (P p : c.calls)
                handler(p);
            EXPECT_EQ(*scrolling.writes, c.scrolling_writes) << c.name;
            EXPECT_EQ(toolkit->count("focus_widget"), c.focus_drops) << c.name;
            EXPECT_EQ(handler.state(), c.calls.back()) << c.name;
            zub::core::core_state().focused_node.reset();
        }

        // A binding that already holds the value is not written; without bindings or focus
        // dropping the handler only keeps its state.
        Bound<bool> already(true);
        ScrollPhaseHandler holding(std::nullopt, already.binding(), false);
        holding(P::Dragging);
        EXPECT_TRUE(already.writes->empty());
        ScrollPhaseHandler bare(std::nullopt, std::nullopt, false);
        toolkit->clear_calls();
        bare(P::Dragging);
        EXPECT_EQ(bare.state(), P::Dragging);
        EXPECT_EQ(toolkit->count("focus_widget"), 0u);
    }

    TEST_F(ScrollBindings, TheScrollingFlagFollowsNativeOrDerivedPhases)
    {
        struct Case {
            const char* name;
            zub::core::Support phases;
        };
        const Case cases[] = {
            { "native", zub::core::Support::Native },
            { "derived", zub::core::Support::Unsupported },
        };
        for (const Case& c : cases) {
            toolkit->support.clear();
            created.clear();
            answer(zub::core::Cap::ScrollPhases, c.phases);
            Bound<bool> scrolling(false);
            NodeId node = build(content().scrolling(scrolling.binding()));
            ASSERT_EQ(created.size(), 1u);
            EXPECT_TRUE(created[0].report_phase) << c.name;
            if (c.phases == zub::core::Support::Native) {
                native_phase(node, ScrollPhase::Dragging);
                native_phase(node, ScrollPhase::Coasting);
                native_phase(node, ScrollPhase::Idle);
            } else {
                offset(node, 0, 5);
                offset(node, 0, 9);
                time_passes();
            }
            EXPECT_EQ(*scrolling.writes, (std::vector<bool> { true, false })) << c.name;
        }
    }

    TEST_F(ScrollBindings, TheZoomBindingClampsAndSkipsTheViewsEcho)
    {
        struct Step {
            const char* name;
            double set;
            std::vector<double> sent;
        };
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Range 1 to 3; the binding itself keeps what the application set.
        const Step steps[] = {
            { "above the range", 5.0, { 3.0 } },
            { "inside it", 2.0, { 2.0 } },
            { "below the range", -4.0, { 1.0 } },
            { "not a number is not sent", nan, {} },
            { "a number again", 2.5, { 2.5 } },
        };
        Bound<double> zoom(1.0);
        build(content().zoom_range(1.0, 3.0).zoom(zoom.binding()));
        zub::reactive::drain_effects();
        for (const Step& step : steps) {
            zooms.clear();
            zoom.value.set(step.set);
            zub::reactive::drain_effects();
            EXPECT_EQ(zooms, step.sent) << step.name;
            double kept = zoom.value.get_untracked();
            EXPECT_TRUE(kept == step.set || (std::isnan(kept) && std::isnan(step.set))) << step.name;
        }
    }

    TEST_F(ScrollBindings, AReportedZoomIsTheEchoWithinATolerance)
    {
        // The application keeps the scale as it converts it, off by 1e-10 from what the view said.
        Signal<double> kept = Signal<double>::create(1.0);
        Binding<double> converted { [kept] { return kept.get(); },
            [kept](double v) { kept.set(v + 1e-10); } };
        NodeId node = build(content().zoom_range(0.5, 8.0).zoom(converted));
        zub::reactive::drain_effects();
        send(node, { zub::core::EventKind::ScrollZoom, zub::core::payload::Real { 2.5 } });
        EXPECT_NEAR(kept.get_untracked(), 2.5, 1e-9);
        EXPECT_TRUE(zooms.empty()) << "within 1e-9 of the report: not sent back";

        // Another handler changes the scale before the binding runs: that value is sent.
        on_native_event(node, [kept](const zub::core::NativeEvent& event) {
            if (event.kind == zub::core::EventKind::ScrollZoom)
                kept.set(6.0);
        });
        send(node, { zub::core::EventKind::ScrollZoom, zub::core::payload::Real { 3.5 } });
        EXPECT_EQ(zooms, std::vector<double> { 6.0 });

        // A report of the value the binding holds writes nothing but still counts as the echo.
        zooms.clear();
        Bound<double> plain(2.0);
        NodeId second = build(content().zoom(plain.binding()));
        zub::reactive::drain_effects();
        send(second, { zub::core::EventKind::ScrollZoom, zub::core::payload::Real { 2.0 } });
        EXPECT_TRUE(plain.writes->empty());
        plain.value.set(2.0 + 1e-10);
        zub::reactive::drain_effects();
        EXPECT_TRUE(zooms.empty());
        plain.value.set(2.25);
        zub::reactive::drain_effects();
        EXPECT_EQ(zooms, std::vector<double> { 2.25 }) << "the echo is spent";
    }

}
}
