// The painter against images it painted once and that are kept with the tests.

#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "drawing/draw_list_painter.hpp"
#include "golden_drawings.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;

    // Antialiasing and glyph rendering may move by a shade between library versions; a shape that
    // moves, changes colour or goes missing differs in far more pixels than this allows.
    constexpr int CHANNEL_TOLERANCE = 24;
    constexpr double DIFFERING_SHARE = 0.005;

    std::string golden_path(const std::string& name)
    {
        return std::string(ZUB_GOLDEN_DIR) + "/" + name + ".png";
    }

    cairo_surface_t* painted(const GoldenDrawing& d)
    {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, d.width, d.height);
        cairo_t* cr = cairo_create(surface);
        paint_draw_list(cr, d.list);
        EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS) << d.name;
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        return surface;
    }

    bool close_enough(const ImageDifference& d)
    {
        return d.same_size && double(d.differing) <= DIFFERING_SHARE * double(d.pixels);
    }

    TEST(DrawListGolden, EachDrawingPaintsAsItsKeptImage)
    {
        bool write = std::getenv("ZUB_WRITE_GOLDEN") && std::string(std::getenv("ZUB_WRITE_GOLDEN")) == "1";
        for (const GoldenDrawing& d : golden_drawings()) {
            cairo_surface_t* surface = painted(d);
            std::string path = golden_path(d.name);
            if (write) {
                ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
            }
            cairo_surface_t* kept = cairo_image_surface_create_from_png(path.c_str());
            ASSERT_EQ(cairo_surface_status(kept), CAIRO_STATUS_SUCCESS) << "missing " << path;
            ImageDifference diff = compare_images(surface, kept, CHANNEL_TOLERANCE);
            EXPECT_TRUE(close_enough(diff)) << d.name << ": " << diff.differing << " of " << diff.pixels
                                            << " pixels differ, by up to " << diff.largest;
            cairo_surface_destroy(kept);
            cairo_surface_destroy(surface);
        }
    }

    TEST(DrawListGolden, TheComparisonSeesASmallChange)
    {
        // Guards the tolerance: a shape one unit off, or a slightly different colour, is a failure.
        auto drawings = golden_drawings();
        const GoldenDrawing& rectangles = drawings.front();
        ASSERT_EQ(rectangles.name, "rectangles");
        cairo_surface_t* kept = cairo_image_surface_create_from_png(golden_path(rectangles.name).c_str());
        ASSERT_EQ(cairo_surface_status(kept), CAIRO_STATUS_SUCCESS);
        GoldenDrawing moved = rectangles, recoloured = rectangles, dropped = rectangles;
        moved.list.clear();
        moved.list.transform(1, 0, 0, 1, 1, 0);
        for (const auto& c : rectangles.list)
            moved.list.push_back(c);
        std::get<zub::spec::FillCommand>(recoloured.list[0]).paint
            = zub::spec::Paint::solid(zub::spec::Color::rgba(0.85, 0.32, 0.2, 1));
        dropped.list.pop_back();
        for (const GoldenDrawing* changed : { &moved, &recoloured, &dropped }) {
            cairo_surface_t* surface = painted(*changed);
            EXPECT_FALSE(close_enough(compare_images(surface, kept, CHANNEL_TOLERANCE)));
            cairo_surface_destroy(surface);
        }
        cairo_surface_t* same = painted(rectangles);
        ImageDifference d = compare_images(same, kept, CHANNEL_TOLERANCE);
        EXPECT_TRUE(close_enough(d));
        cairo_surface_destroy(same);
        cairo_surface_destroy(kept);
    }

    TEST(DrawListText, HeavierWeightsPaintMoreInk)
    {
        auto ink = [](std::optional<zub::spec::FontWeight> weight) {
            zub::spec::TextStyle style;
            style.family = "DejaVu Sans";
            style.size = 24;
            style.weight = weight;
            GoldenDrawing d { "weight", 80, 40, {} };
            d.list.fill_text("Wm", style, 4, 4);
            cairo_surface_t* surface = painted(d);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            long total = 0;
            for (int y = 0; y < d.height; ++y)
                for (int x = 0; x < d.width; ++x)
                    total += data[y * cairo_image_surface_get_stride(surface) + x * 4 + 3];
            cairo_surface_destroy(surface);
            return total;
        };
        using zub::spec::FontWeight;
        long light = ink(FontWeight::Light), regular = ink(FontWeight::Regular), bold = ink(FontWeight::Bold);
        EXPECT_GT(regular, 0);
        EXPECT_LT(light, regular);
        EXPECT_LT(regular, bold);
        EXPECT_EQ(ink(std::nullopt), regular) << "no weight is the regular one";
    }

    TEST(DrawListText, ATextWithoutAFamilyTakesTheDesktopFont)
    {
        ASSERT_TRUE(gtk_init_check()) << "no display";
        GtkSettings* settings = gtk_settings_get_default();
        ASSERT_NE(settings, nullptr);
        auto pixels = [](std::optional<std::string> family) {
            zub::spec::TextStyle style;
            style.family = family;
            style.size = 20;
            GoldenDrawing d { "family", 120, 32, {} };
            d.list.fill_text("Wag 1l", style, 2, 2);
            cairo_surface_t* surface = painted(d);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            std::vector<unsigned char> copy(data, data + cairo_image_surface_get_stride(surface) * d.height);
            cairo_surface_destroy(surface);
            return copy;
        };
        struct Case {
            const char* setting;
            const char* same;
            const char* other;
        } cases[] = {
            { "DejaVu Serif 11", "DejaVu Serif", "DejaVu Sans" },
            { "DejaVu Sans Mono 9", "DejaVu Sans Mono", "DejaVu Serif" },
        };
        for (const Case& c : cases) {
            g_object_set(settings, "gtk-font-name", c.setting, nullptr);
            std::vector<unsigned char> plain = pixels(std::nullopt);
            EXPECT_EQ(plain, pixels(std::string(c.same))) << c.setting;
            EXPECT_EQ(pixels(std::string()), plain) << c.setting << ": an empty family is no family";
            EXPECT_NE(plain, pixels(std::string(c.other))) << c.setting;
        }
    }

    TEST(DrawListGolden, ModesPastTheLastPaintAsNormal)
    {
        for (const GoldenDrawing& d : golden_drawings()) {
            if (d.name != "blend_modes")
                continue;
            cairo_surface_t* surface = painted(d);
            // Cells are 16 wide, one per mode: 8 and 9 match 0; multiply (1) does not.
            auto cell = [&](int mode) {
                cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 20);
                cairo_t* cr = cairo_create(out);
                cairo_set_source_surface(cr, surface, -16.0 * mode, 0);
                cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                cairo_paint(cr);
                cairo_destroy(cr);
                return out;
            };
            cairo_surface_t* normal = cell(0);
            for (int mode : { 8, 9 }) {
                cairo_surface_t* other = cell(mode);
                EXPECT_EQ(compare_images(normal, other, 0).differing, 0u) << mode;
                cairo_surface_destroy(other);
            }
            for (int mode = 1; mode <= 7; ++mode) {
                cairo_surface_t* other = cell(mode);
                EXPECT_GT(compare_images(normal, other, 8).differing, 10u) << mode;
                cairo_surface_destroy(other);
            }
            cairo_surface_destroy(normal);
            cairo_surface_destroy(surface);
        }
    }

}
}
