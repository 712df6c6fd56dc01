#include <zub/pieces/image.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/node_props.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::reactive::Signal;
    using zub::spec::Color;
    using zub::spec::ImageSource;

    class ImagePieces : public PieceTest {
    protected:
        template <class P> NodeId build(P&& piece)
        {
            return build_piece(boxed(std::forward<P>(piece)), root());
        }
    };

    TEST_F(ImagePieces, ASourceIsSentOnlyWhenItNamesSomethingElse)
    {
        auto bytes = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t> { 1, 2, 3 });
        auto with = [](std::shared_ptr<const std::vector<uint8_t>> b) {
            ImageSource s;
            s.tag = ImageSource::Tag::Bytes;
            s.bytes = std::move(b);
            return s;
        };
        zub::spec::DrawList list;
        list.fill(zub::spec::Geometry::make_rect({ 0, 0, 10, 10 }), { 1, 0, 0, 1 });
        ImageSource drawn = ImageSource::from_drawing(list, 10, 10, 1);
        ImageSource rescaled = drawn;
        rescaled.scale = 2;
        Signal<ImageSource> source = Signal<ImageSource>::create(ImageSource::resource("star"));
        build(image(ValueSource<ImageSource>::from_signal(source)));
        take_updates();
        struct Step {
            const char* name;
            ImageSource value;
            std::vector<std::string> sent;
        };
        const Step steps[] = {
            { "the same name", ImageSource::resource("star"), {} },
            { "another name", ImageSource::resource("moon"), { "image moon" } },
            { "a file of that name is another source", ImageSource::file("moon"), { "image moon" } },
            { "bytes", with(bytes), { "image bytes" } },
            { "the same block again", with(bytes), {} },
            { "equal bytes in a new block", with(std::make_shared<const std::vector<uint8_t>>(*bytes)),
                { "image bytes" } },
            { "a handle", ImageSource::image_handle(7), { "image handle 7" } },
            { "the same handle", ImageSource::image_handle(7), {} },
            { "another handle", ImageSource::image_handle(8), { "image handle 8" } },
            { "a drawing", drawn, { "image drawing" } },
            { "the same drawing", drawn, {} },
            { "the same drawing at another scale", rescaled, { "image drawing" } },
            { "an equal list recorded again", ImageSource::from_drawing(*drawn.drawing, 10, 10, 2),
                { "image drawing" } },
        };
        for (const Step& step : steps) {
            source.set(step.value);
            zub::reactive::drain_effects();
            EXPECT_EQ(take_updates(), step.sent) << step.name;
        }
    }

    TEST_F(ImagePieces, AFixedSourceNeverSendsAndAnAspectKeepsItsShape)
    {
        build(image(ImageSource::file("/a.png")).fit(1));
        zub::reactive::drain_effects();
        EXPECT_TRUE(take_updates().empty());

        // A 2:1 picture in a proposal of 300 × 100 takes 200 × 100; of 100 × 300, 100 × 50.
        NodeId shaped = build(image(ImageSource::file("/b.png")).aspect_ratio(2.0));
        zub::core::LayoutRef layout = tree->node(shaped)->layout;
        ASSERT_TRUE(layout);
        struct Case {
            std::optional<double> w, h;
            zub::core::Size size;
        };
        const Case cases[] = {
            { 300.0, 100.0, { 200, 100 } },
            { 100.0, 300.0, { 100, 50 } },
            { 80.0, std::nullopt, { 80, 40 } },
            { std::nullopt, 30.0, { 60, 30 } },
        };
        struct NoHost final : zub::core::LayoutHost {
            zub::core::Size measure_child(NodeId, const zub::core::SizeProposal&) override { return {}; }
            void place_child(NodeId, const zub::core::Rect&) override { }
            void place_child_unmirrored(NodeId, const zub::core::Rect&) override { }
            zub::core::LayoutTraits child_traits(NodeId) override { return {}; }
            std::vector<NodeId> child_children(NodeId) override { return {}; }
            zub::core::Size measure_own_native(const zub::core::SizeProposal&) override { return { 7, 9 }; }
            std::optional<double> child_baseline(NodeId, double, double) override { return std::nullopt; }
            void set_content_size(double, double) override { }
            double scrollbar_thickness(bool) override { return 0; }
            void report_overflow(double) override { }
        } host;
        for (const Case& c : cases)
            EXPECT_EQ(layout->measure(host, {}, { c.w, c.h }), c.size);
        EXPECT_EQ(layout->measure(host, {}, {}), (zub::core::Size { 7, 9 }))
            << "nothing proposed: the native size";
    }

    TEST_F(ImagePieces, ASymbolCarriesItsWeightAndFollowsItsNameAndTint)
    {
        EXPECT_EQ(weighted_symbol_name("star", SymbolWeight::Light), "star__light");
        EXPECT_EQ(weighted_symbol_name("star", SymbolWeight::Regular), "star");
        EXPECT_EQ(weighted_symbol_name("star", SymbolWeight::Bold), "star__bold");

        // A fixed tint is sent with the node and never again.
        build(symbol_image(std::string("star")).tint(Color::rgba(1, 0, 0)));
        zub::reactive::drain_effects();
        EXPECT_TRUE(take_updates().empty());

        Signal<std::string> name = Signal<std::string>::create("star");
        Signal<Color> tint = Signal<Color>::create(Color::rgba(0, 0, 1));
        build(symbol_image(ValueSource<std::string>::from_signal(name))
                  .weight(SymbolWeight::Bold)
                  .tint(ValueSource<Color>::from_signal(tint)));
        take_updates();
        name.set("star");
        tint.set(Color::rgba(0, 0, 1));
        zub::reactive::drain_effects();
        EXPECT_TRUE(take_updates().empty()) << "equal values send nothing";
        name.set("moon");
        zub::reactive::drain_effects();
        EXPECT_EQ(take_updates(), std::vector<std::string> { "image moon__bold" });
        tint.set(Color::rgba(0, 1, 0));
        zub::reactive::drain_effects();
        EXPECT_EQ(take_updates(), std::vector<std::string> { "image tint" });
    }

}
}
