#include <zub/spec/drawing_export.hpp>

#include <gtest/gtest.h>

namespace {

using zub::spec::Drawing;
using zub::spec::DrawList;
using zub::spec::Geometry;
using zub::spec::ImageSource;
using zub::spec::PdfDocument;

DrawList square(double x)
{
    DrawList list;
    list.fill(Geometry::make_rect({ x, 0, 10, 10 }), { 1, 0, 0, 1 });
    return list;
}

TEST(DrawingExport, AnImageSourceRendersACopyOfTheDrawingAtItsScale)
{
    Drawing drawing { square(1), 120, 80 };
    ImageSource source = drawing.to_image_source(2.5);
    EXPECT_EQ(source.tag, ImageSource::Tag::Drawing);
    EXPECT_EQ(source.width, 120);
    EXPECT_EQ(source.height, 80);
    EXPECT_EQ(source.scale, 2.5);
    ASSERT_TRUE(source.drawing);
    EXPECT_TRUE(zub::spec::draw_lists_equal(*source.drawing, square(1)));
    drawing.list = square(7);
    EXPECT_TRUE(zub::spec::draw_lists_equal(*source.drawing, square(1))) << "the source keeps its own copy";
    EXPECT_NE(drawing.to_image_source(2.5).drawing, source.drawing) << "every source is a new recording";
}

TEST(DrawingExport, ADocumentFinishesAsItsPagesInOrderWithItsInformation)
{
    struct Case {
        const char* name;
        std::optional<std::string> title, author;
        std::vector<Drawing> pages;
    };
    const Case cases[] = {
        { "two pages with both texts", "Report", "Vitrello",
            { { square(1), 200, 100 }, { square(2), 300, 400 } } },
        { "no information", std::nullopt, std::nullopt, { { square(3), 10, 20 } } },
        { "no pages", "Empty", std::nullopt, {} },
    };
    for (const Case& c : cases) {
        PdfDocument document { {}, c.title, c.author };
        for (const Drawing& d : c.pages)
            document = std::move(document).page(d);
        zub::spec::PdfExport record = std::move(document).finish();
        EXPECT_EQ(record.metadata.title, c.title) << c.name;
        EXPECT_EQ(record.metadata.author, c.author) << c.name;
        ASSERT_EQ(record.pages.size(), c.pages.size()) << c.name;
        for (size_t i = 0; i < c.pages.size(); ++i) {
            EXPECT_EQ(record.pages[i].width, c.pages[i].width) << c.name << " page " << i;
            EXPECT_EQ(record.pages[i].height, c.pages[i].height) << c.name << " page " << i;
            auto list = std::static_pointer_cast<const DrawList>(record.pages[i].drawing);
            ASSERT_TRUE(list) << c.name;
            EXPECT_TRUE(zub::spec::draw_lists_equal(*list, c.pages[i].list)) << c.name << " page " << i;
        }
    }
}

}
