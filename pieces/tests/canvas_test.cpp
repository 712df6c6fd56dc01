#include <cmath>
#include <memory>
#include <vector>

#include <zub/pieces/canvas.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/drawing.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::NativeEvent;
    using zub::core::Size;
    using zub::reactive::Signal;
    using zub::spec::DrawList;
    using zub::spec::Geometry;

    class CanvasPiece : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            naturals["zub.canvas"] = Size { 120, 80 };
        }
        HeadlessWidget& widget(NodeId node)
        {
            return zub::core::HeadlessToolkit::widget(tree->node(node)->native_view);
        }
        // What the canvas widget was last handed.
        const DrawList* shown(NodeId node)
        {
            return static_cast<const DrawList*>(widget(node).last_drawing.get());
        }
        void layout()
        {
            zub::core::with_tree([](zub::core::NativeTree& t) {
                t.request_layout();
                t.flush_layout();
            });
        }
        void deliver(NodeId node, NativeEvent event)
        {
            post(node, std::move(event));
            zub::core::pump_events();
            zub::reactive::drain_now();
        }
        struct Run {
            double width, height;
        };
    };

    TEST_F(CanvasPiece, BeforeLayoutItRecordsOnceAtZeroAndSendsTheFirstList)
    {
        std::vector<Run> runs;
        NodeId node = Canvas::build_with_draw(root(), {}, [&](DrawList& list, double w, double h) {
            runs.push_back({ w, h });
            list.fill(Geometry::make_rect({ 0, 0, w, h }), { 1, 0, 0, 1 });
        });
        ASSERT_EQ(runs.size(), 1u) << "the binding runs before the build returns";
        EXPECT_EQ(runs[0].width, 0);
        EXPECT_EQ(runs[0].height, 0);
        EXPECT_EQ(widget(node).kind, "zub.canvas");
        EXPECT_EQ(widget(node).redraw_count, 1u);
        ASSERT_NE(shown(node), nullptr);
        ASSERT_EQ(shown(node)->size(), 1u);
        EXPECT_EQ(std::get<zub::spec::FillCommand>((*shown(node))[0]).geometry,
            Geometry::make_rect({ 0, 0, 0, 0 }));
    }

    TEST_F(CanvasPiece, ARedrawIsSentOnlyWhenTheDrawingChanged)
    {
        Signal<double> x = Signal<double>::create(1.0);
        Signal<int> unrelated = Signal<int>::create(0);
        int runs = 0;
        NodeId node = Canvas::build_with_draw(root(), {}, [&](DrawList& list, double, double) {
            ++runs;
            (void)unrelated.get(); // read, but the drawing does not depend on it
            list.fill(Geometry::make_rect({ x.get(), 0, 10, 10 }), { 0, 0, 1, 1 });
        });
        ASSERT_EQ(widget(node).redraw_count, 1u);

        unrelated.set(5);
        zub::reactive::drain_now();
        EXPECT_EQ(runs, 2) << "a value it read changed: the drawing is recorded again";
        EXPECT_EQ(widget(node).redraw_count, 1u) << "an equal drawing is not sent";

        x.set(4.0);
        zub::reactive::drain_now();
        EXPECT_EQ(runs, 3);
        EXPECT_EQ(widget(node).redraw_count, 2u);
        ASSERT_NE(shown(node), nullptr);
        EXPECT_EQ(std::get<zub::spec::FillCommand>((*shown(node))[0]).geometry.rect.x, 4.0);

        x.set(4.0); // the same value again: nothing runs
        unrelated.set(6);
        zub::reactive::drain_now();
        EXPECT_EQ(widget(node).redraw_count, 2u);
    }

    TEST_F(CanvasPiece, ANaNCoordinateIsSentOnEveryRun)
    {
        Signal<int> tick = Signal<int>::create(0);
        NodeId node = Canvas::build_with_draw(root(), {}, [&](DrawList& list, double, double) {
            (void)tick.get();
            list.fill(Geometry::make_rect({ std::nan(""), 0, 1, 1 }), { 0, 0, 0, 1 });
        });
        for (int i = 1; i <= 3; ++i) {
            tick.set(i);
            zub::reactive::drain_now();
        }
        EXPECT_EQ(widget(node).redraw_count, 4u);
    }

    TEST_F(CanvasPiece, AResizeRecordsAgainAtTheNewSizeWhileTheScopeLives)
    {
        zub::reactive::ScopeKey page = zub::reactive::Scope::new_child();
        std::vector<Run> runs;
        NodeId node = zub::reactive::with_scope(page, [&] {
            return Canvas::build_with_draw(root(), {}, [&](DrawList& list, double w, double h) {
                runs.push_back({ w, h });
                list.fill(Geometry::make_rect({ 0, 0, w, h }), { 1, 0, 0, 1 });
            });
        });
        layout(); // the tree tells the canvas its new size
        zub::core::pump_events();
        zub::reactive::drain_now();
        std::optional<zub::core::Rect> frame = tree->frame(node);
        ASSERT_TRUE(frame);
        ASSERT_GT(frame->width, 0);
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[1].width, frame->width);
        EXPECT_EQ(runs[1].height, frame->height);
        EXPECT_EQ(widget(node).redraw_count, 2u);
        EXPECT_EQ(std::get<zub::spec::FillCommand>((*shown(node))[0]).geometry.rect.width, frame->width);

        deliver(node, NativeEvent::resized(frame->width, frame->height));
        EXPECT_EQ(runs.size(), 3u) << "a resize records again";
        EXPECT_EQ(widget(node).redraw_count, 2u) << "to the same size: nothing is sent";

        zub::reactive::Scope::dispose(page);
        deliver(node, NativeEvent::resized(frame->width + 10, frame->height));
        EXPECT_EQ(runs.size(), 3u) << "after the scope went, nothing records";
        EXPECT_EQ(widget(node).redraw_count, 2u);
    }

    TEST_F(CanvasPiece, SizeEventsOfOnePumpPassRecordOnce)
    {
        std::vector<Run> runs;
        NodeId node = Canvas::build_with_draw(root(), {}, [&](DrawList&, double w, double h) {
            runs.push_back({ w, h });
        });
        layout();
        zub::core::pump_events();
        zub::reactive::drain_now();
        size_t before = runs.size();
        // Queued while the tree is busy, both are handled in the pump pass that follows.
        zub::core::with_tree([&](zub::core::NativeTree&) {
            post(node, NativeEvent::resized(200, 100));
            post(node, NativeEvent::resized(210, 110));
            post(node, NativeEvent::tap());
        });
        zub::reactive::drain_now();
        EXPECT_EQ(runs.size(), before + 1);
        // Other events leave the drawing alone.
        deliver(node, NativeEvent::tap());
        EXPECT_EQ(runs.size(), before + 1);
    }

    TEST(HairlineDrawing, ALineOneUnitThickThroughTheMiddle)
    {
        struct Case {
            bool horizontal;
            double w, h;
            zub::spec::Rect line;
        } cases[] = { { true, 100, 9, { 0, 4, 100, 1 } }, { false, 9, 100, { 4, 0, 1, 100 } },
            { true, 10, 0, { 0, 0, 10, 1 } } };
        for (const Case& c : cases) {
            DrawList list;
            Hairline::draw(list, c.horizontal, c.w, c.h);
            ASSERT_EQ(list.size(), 1u);
            const auto& fill = std::get<zub::spec::FillCommand>(list[0]);
            EXPECT_EQ(fill.geometry, Geometry::make_rect(c.line));
            EXPECT_EQ(fill.paint, zub::spec::Paint::solid(zub::spec::Color::rgba(0.5, 0.5, 0.5, 0.45)));
        }
    }

    TEST_F(CanvasPiece, AHairlineAsksItsOrientationOnEveryRun)
    {
        Signal<bool> across = Signal<bool>::create(true);
        std::vector<Run> asked;
        NodeId node = build_piece(std::make_unique<Hairline>([&, across](double w, double h) {
            asked.push_back({ w, h });
            return across.get();
        }),
            root());
        ASSERT_EQ(asked.size(), 1u);
        ASSERT_NE(shown(node), nullptr);
        EXPECT_EQ(std::get<zub::spec::FillCommand>((*shown(node))[0]).geometry.rect.height, 1);
        across.set(false);
        zub::reactive::drain_now();
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_EQ(std::get<zub::spec::FillCommand>((*shown(node))[0]).geometry.rect.width, 1);
        NodeId fixed = build_piece(std::make_unique<Hairline>(false), root());
        EXPECT_EQ(std::get<zub::spec::FillCommand>((*shown(fixed))[0]).geometry.rect.width, 1);
    }

    TEST_F(CanvasPiece, ThePieceBuildsTheSameCanvas)
    {
        NodeId built = build_piece(
            std::make_unique<Canvas>([](DrawList& list, double, double) { list.save(); }), root());
        EXPECT_EQ(widget(built).kind, "zub.canvas");
        EXPECT_EQ(widget(built).redraw_count, 1u);
        ASSERT_NE(shown(built), nullptr);
        EXPECT_EQ(shown(built)->size(), 1u);
    }

}
}
