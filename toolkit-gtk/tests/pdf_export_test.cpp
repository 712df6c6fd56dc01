// PDF export on GTK: drawings become the pages of one document that poppler's tools read back,
// through the tree's operation and the core's awaitable export.

#include "gtk_tree_fixture.hpp"

#include <fstream>
#include <sstream>

#include <zub/core/images/image_requests.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/spec/drawing_export.hpp>

#include "drawing/pdf_export.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::PdfMetadata;
    using zub::core::PdfPage;
    using zub::spec::Color;
    using zub::spec::DrawList;
    using zub::spec::FillCommand;
    using zub::spec::Geometry;
    using zub::spec::Paint;

    PdfPage page(DrawList drawing, double width, double height)
    {
        return PdfPage { std::make_shared<const DrawList>(std::move(drawing)), width, height };
    }

    // A 200 × 100 page: a red square on the left, a blue circle on the right.
    PdfPage shapes_page()
    {
        return page(
            DrawList {
                FillCommand { Geometry::make_rect({ 10, 10, 80, 80 }), Paint::solid(Color::rgba(1, 0, 0)) },
                FillCommand {
                    Geometry::make_ellipse({ 110, 10, 80, 80 }), Paint::solid(Color::rgba(0, 0, 1)) },
            },
            200, 100);
    }

    struct PdfWait {
        std::optional<zub::core::PdfResult> result;
    };

    // A UI task that awaits the core's export and keeps its answer.
    zub::LocalTask await_pdf(std::shared_ptr<PdfWait> wait, std::vector<PdfPage> pages, PdfMetadata metadata)
    {
        wait->result = co_await zub::core::export_pdf_pages(std::move(pages), std::move(metadata));
    }

    class PdfExportTest : public GtkTreeFixture {
    protected:
        std::string write(const zub::core::Bytes& bytes, const std::string& name)
        {
            std::string path = dir.file(name);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            return path;
        }
        // pdfinfo's value of one field ("Pages", "Title", "Page size" …), trimmed.
        std::string info(const std::string& path, const std::string& field)
        {
            auto result = zub::testing::run_command("pdfinfo '" + path + "' 2>/dev/null");
            EXPECT_EQ(result.status, 0) << path;
            std::istringstream lines(result.output);
            std::string line;
            while (std::getline(lines, line)) {
                if (line.rfind(field + ":", 0) == 0) {
                    std::string value = line.substr(field.size() + 1);
                    value.erase(0, value.find_first_not_of(' '));
                    return value;
                }
            }
            return "";
        }
        // Page 1 rasterised by poppler at 72 dpi (one pixel per point), or null.
        GdkPixbuf* page_one(const std::string& path)
        {
            std::string prefix = path + "-page";
            auto made = zub::testing::run_command(
                "pdftoppm -f 1 -l 1 -r 72 -singlefile -png '" + path + "' '" + prefix + "'");
            EXPECT_EQ(made.status, 0) << made.output;
            return gdk_pixbuf_new_from_file((prefix + ".png").c_str(), nullptr);
        }
        zub::testing::TempDir dir;
    };

    TEST_F(PdfExportTest, TwoPagesCarryTheTitleTheirSizesAndTheirShapes)
    {
        PdfMetadata metadata { "Charts — Q3", "Vitrello" };
        zub::core::PdfResult pdf = export_pdf_document({ shapes_page(), page({}, 300, 400) }, metadata);
        ASSERT_TRUE(pdf.is_ok()) << pdf.error().text();
        std::string path = write(pdf.value(), "two.pdf");
        EXPECT_EQ(info(path, "Pages"), "2");
        EXPECT_EQ(info(path, "Title"), "Charts — Q3");
        EXPECT_EQ(info(path, "Author"), "Vitrello");
        EXPECT_EQ(info(path, "Page size").substr(0, 10), "200 x 100 ");
        auto second = zub::testing::run_command("pdfinfo -f 2 -l 2 '" + path + "'");
        EXPECT_NE(second.output.find("300 x 400"), std::string::npos) << second.output;

        GdkPixbuf* raster = page_one(path);
        ASSERT_TRUE(raster);
        EXPECT_EQ(gdk_pixbuf_get_width(raster), 200);
        EXPECT_EQ(gdk_pixbuf_get_height(raster), 100);
        auto rgb = [&](int x, int y) {
            const guchar* p = gdk_pixbuf_get_pixels(raster) + y * gdk_pixbuf_get_rowstride(raster)
                + x * gdk_pixbuf_get_n_channels(raster);
            return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        };
        struct Probe {
            const char* name;
            int x, y;
            uint32_t colour;
        };
        const Probe probes[] = {
            { "inside the square", 50, 50, 0xff0000 },
            { "inside the circle", 150, 50, 0x0000ff },
            { "the circle's corner is outside it", 113, 13, 0xffffff },
            { "between the shapes", 100, 50, 0xffffff },
            { "the margin", 3, 3, 0xffffff },
        };
        for (const Probe& p : probes)
            EXPECT_EQ(rgb(p.x, p.y), p.colour) << p.name;
        g_object_unref(raster);
    }

    TEST_F(PdfExportTest, ADocumentOfDrawingsExportsItsPagesInOrderWithItsInformation)
    {
        auto shapes = std::static_pointer_cast<const DrawList>(shapes_page().drawing);
        zub::spec::PdfExport record = zub::spec::PdfDocument { {}, "Quarterly", "Charts page" }
                                          .page({ *shapes, 200, 100 })
                                          .page({ {}, 300, 400 })
                                          .finish();
        ASSERT_EQ(record.pages.size(), 2u);
        EXPECT_EQ(record.metadata.title, "Quarterly");
        EXPECT_EQ(record.metadata.author, "Charts page");
        auto wait = std::make_shared<PdfWait>();
        zub::core::spawn_task(await_pdf(wait, std::move(record.pages), std::move(record.metadata)));
        ASSERT_TRUE(run_until([&] { return wait->result.has_value(); }));
        ASSERT_TRUE(wait->result->is_ok()) << wait->result->error().text();
        std::string path = write(wait->result->value(), "document.pdf");
        EXPECT_EQ(info(path, "Pages"), "2");
        EXPECT_EQ(info(path, "Title"), "Quarterly");
        EXPECT_EQ(info(path, "Author"), "Charts page");
        EXPECT_EQ(info(path, "Page size").substr(0, 10), "200 x 100 ");
        auto second = zub::testing::run_command("pdfinfo -f 2 -l 2 '" + path + "'");
        EXPECT_NE(second.output.find("300 x 400"), std::string::npos) << second.output;
        GdkPixbuf* raster = page_one(path);
        ASSERT_TRUE(raster);
        const guchar* square = gdk_pixbuf_get_pixels(raster) + 50 * gdk_pixbuf_get_rowstride(raster)
            + 50 * gdk_pixbuf_get_n_channels(raster);
        EXPECT_EQ((uint32_t(square[0]) << 16) | (uint32_t(square[1]) << 8) | square[2], 0xff0000u)
            << "the first page is the first drawing";
        g_object_unref(raster);
    }

    TEST_F(PdfExportTest, NoPagesGiveAValidBlankDocumentOfOnePointAndNoTitleNoEntry)
    {
        zub::core::PdfResult pdf = export_pdf_document({}, PdfMetadata {});
        ASSERT_TRUE(pdf.is_ok());
        std::string path = write(pdf.value(), "none.pdf");
        // Cairo writes the one blank page every document has.
        EXPECT_EQ(info(path, "Pages"), "1");
        EXPECT_EQ(info(path, "Page size"), "1 x 1 pts");
        EXPECT_EQ(info(path, "Title"), "");
        EXPECT_EQ(info(path, "Author"), "");
    }

    TEST_F(PdfExportTest, TheCoresExportIsAnsweredThroughTheBackend)
    {
        EXPECT_TRUE(zub::core::export_support().pdf);
        auto wait = std::make_shared<PdfWait>();
        zub::core::spawn_task(await_pdf(wait, { shapes_page() }, PdfMetadata { "Report", std::nullopt }));
        ASSERT_TRUE(run_until([&] { return wait->result.has_value(); }));
        ASSERT_TRUE(wait->result->is_ok()) << wait->result->error().text();
        std::string path = write(wait->result->value(), "core.pdf");
        EXPECT_EQ(info(path, "Pages"), "1");
        EXPECT_EQ(info(path, "Title"), "Report");

        // The core refuses what has nothing to print before the backend is asked.
        auto empty = std::make_shared<PdfWait>();
        zub::core::spawn_task(await_pdf(empty, { page({}, 0, 100) }, PdfMetadata {}));
        ASSERT_TRUE(run_until([&] { return empty->result.has_value(); }));
        ASSERT_FALSE(empty->result->is_ok());
        EXPECT_EQ(empty->result->error().kind, zub::core::ExportError::Kind::Empty);
    }

}
}
