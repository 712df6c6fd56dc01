#include <zub/pieces/async_image.hpp>

#include <zub/core/runtime/tasks.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::DecodeResult;
    using zub::core::ImageError;
    using zub::core::ImageInfo;
    using zub::core::ImageMade;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;
    using zub::spec::DrawList;

    zub::core::SharedBytes bytes_of(std::vector<uint8_t> b)
    {
        return std::make_shared<const zub::core::Bytes>(std::move(b));
    }

    class AsyncImages : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            Jobs::install();
            zub::core::install_task_spawner();
            toolkit->support.push_back({ zub::core::Cap::ImageDecode, zub::core::Support::Native });
        }
        // Answers the decode started last, as the backend would, and lets the task see it.
        void finish_last_decode(DecodeResult result)
        {
            ASSERT_FALSE(toolkit->image_jobs.empty());
            const auto job = toolkit->image_jobs.back();
            ASSERT_EQ(job.kind, 'd');
            zub::core::post_event(zub::core::WINDOW_ROOT_KEY,
                zub::core::image_completion_event(
                    zub::core::EventKind::ImageDecoded, job.request, std::move(result)));
            zub::core::pump_events();
            Jobs::run(Jobs::main());
            zub::reactive::drain_effects();
        }
        ImageMade made(uint64_t width, uint64_t height)
        {
            return ImageMade { toolkit->image_jobs.back().image,
                ImageInfo { double(width), double(height), 1.0, std::nullopt, true } };
        }
        size_t decodes() const
        {
            size_t n = 0;
            for (const auto& job : toolkit->image_jobs)
                n += job.kind == 'd';
            return n;
        }
        size_t dead_writes()
        {
            zub::reactive::Borrow rt;
            return rt->dead_writes.size();
        }
    };

    TEST_F(AsyncImages, ALoadShowsItsImageAndEveryNewSourceStartsOver)
    {
        auto first = bytes_of({ 1, 2, 3 });
        Signal<EncodedImage> source = Signal<EncodedImage>::create(first);
        AsyncImage piece(source);
        piece.build(root());
        ASSERT_TRUE(piece.image());
        Signal<std::optional<DecodedImage>> image = *piece.image();
        ASSERT_EQ(decodes(), 1u) << "the first load starts with the build";
        EXPECT_FALSE(image.get_untracked());

        finish_last_decode(made(200, 100));
        ASSERT_TRUE(image.get_untracked());
        EXPECT_EQ(image.get_untracked()->width, 200);
        EXPECT_EQ(image.get_untracked()->height, 100);

        struct Step {
            const char* name;
            EncodedImage value;
            size_t decodes;
        };
        const Step steps[] = {
            { "the same buffer again restarts the load", first, 2 },
            { "another buffer starts another", bytes_of({ 4 }), 3 },
            { "no bytes: nothing loads", std::nullopt, 3 },
        };
        for (const Step& step : steps) {
            source.set(step.value);
            zub::reactive::drain_effects();
            EXPECT_EQ(decodes(), step.decodes) << step.name;
            EXPECT_FALSE(image.get_untracked()) << step.name << ": the placeholder shows again";
        }

        // A failed load leaves the placeholder.
        source.set(bytes_of({ 9 }));
        zub::reactive::drain_effects();
        finish_last_decode(zub::Err { ImageError::Undecodable });
        EXPECT_FALSE(image.get_untracked());
    }

    TEST_F(AsyncImages, ALoadWhoseScopeIsGoneWritesNothing)
    {
        ScopeKey page = Scope::new_child();
        Signal<EncodedImage> source = Signal<EncodedImage>::create(bytes_of({ 1, 2, 3 }));
        AsyncImage piece(source);
        zub::reactive::with_scope(page, [&] { piece.build(root()); });
        ASSERT_EQ(decodes(), 1u);
        size_t dead = dead_writes();
        Scope::dispose(page);
        finish_last_decode(made(10, 10));
        EXPECT_EQ(dead_writes(), dead) << "nothing was written to the disposed image";
        EXPECT_EQ(decodes(), 1u);
    }

    TEST_F(AsyncImages, ItsCanvasIsTheCanvasPieceAndRedrawsOnlyWhenTheImageChanges)
    {
        Signal<EncodedImage> source = Signal<EncodedImage>::create(bytes_of({ 1, 2, 3 }));
        AsyncImage piece(source);
        NodeId wrapper = piece.build(root());
        ASSERT_EQ(tree->node(wrapper)->children.size(), 1u) << "a wrapper that expands, over the canvas";
        NodeId canvas = tree->node(wrapper)->children.front();
        HeadlessWidget& widget = zub::core::HeadlessToolkit::widget(tree->node(canvas)->native_view);
        EXPECT_EQ(widget.kind, "zub.canvas");
        EXPECT_EQ(widget.redraw_count, 1u) << "the placeholder, sent at the build";

        auto images_drawn = [&] {
            const auto* list = static_cast<const DrawList*>(widget.last_drawing.get());
            size_t n = 0;
            for (const auto& command : list ? *list : DrawList {})
                n += std::holds_alternative<zub::spec::ImageCommand>(command);
            return n;
        };
        EXPECT_EQ(images_drawn(), 0u);
        finish_last_decode(made(20, 10));
        EXPECT_EQ(widget.redraw_count, 2u) << "the decoded image is drawn";
        EXPECT_EQ(images_drawn(), 1u);

        zub::core::with_tree([](zub::core::NativeTree& t) {
            t.request_layout();
            t.flush_layout();
        });
        zub::reactive::drain_effects();
        uint64_t laid_out = widget.redraw_count;
        EXPECT_EQ(images_drawn(), 1u);
        zub::core::with_tree([](zub::core::NativeTree& t) {
            t.request_layout();
            t.flush_layout();
        });
        zub::reactive::drain_effects();
        EXPECT_EQ(widget.redraw_count, laid_out) << "the same size and image: nothing is sent";
    }

    TEST_F(AsyncImages, TheDrawingPlacesTheImageByItsModeOverThePlaceholder)
    {
        const zub::spec::Paint grey = zub::spec::Paint::solid(zub::spec::Color::rgba(0.5, 0.5, 0.5));
        DecodedImage wide { zub::core::NativeImage {}, 200, 100 };
        auto destination
            = [&](uint8_t mode, std::optional<DecodedImage> image) -> std::optional<zub::spec::Rect> {
            DrawList list = async_image_drawing(100, 100, image, grey, mode);
            EXPECT_TRUE(std::holds_alternative<zub::spec::SaveCommand>(list.front()));
            EXPECT_TRUE(std::holds_alternative<zub::spec::ClipCommand>(list.at(1)));
            EXPECT_EQ(std::get<zub::spec::FillCommand>(list.at(2)).paint, grey);
            EXPECT_TRUE(std::holds_alternative<zub::spec::RestoreCommand>(list.back()));
            for (const auto& command : list)
                if (const auto* drawn = std::get_if<zub::spec::ImageCommand>(&command))
                    return drawn->destination;
            return std::nullopt;
        };
        struct Case {
            const char* name;
            uint8_t mode;
            std::optional<DecodedImage> image;
            std::optional<zub::spec::Rect> placed;
        };
        const Case cases[] = {
            { "fit", 0, wide, zub::spec::Rect { 0, 25, 100, 50 } },
            { "fill", 1, wide, zub::spec::Rect { -50, 0, 200, 100 } },
            { "stretch", 2, wide, zub::spec::Rect { 0, 0, 100, 100 } },
            { "no image: the placeholder alone", 0, std::nullopt, std::nullopt },
            { "an empty image is not drawn", 0, DecodedImage { {}, 0, 10 }, std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(destination(c.mode, c.image), c.placed) << c.name;
    }

}
}
