// Symbols as icons: the theme names of the built-in symbols, the cache of rendered symbol icons
// under the user's cache folder, tinting and the window icon.

#include "gtk_tree_fixture.hpp"

#include <chrono>
#include <thread>

#include <zub/spec/symbols.hpp>

#include "drawing/svg_paintable.hpp"
#include "drawing/symbol_icons.hpp"
#include "vector_pixels.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    namespace fs = std::filesystem;

    // Builtin symbol ids used below.
    constexpr uint8_t ADD = 0, DELETE = 2, NEW = 4, STAR = 13, CIRCLE = 48, CIRCLE_FILLED = 49, TEXT = 53;

    using SymbolIconsTest = GtkTreeFixture;

    TEST_F(SymbolIconsTest, ABuiltInSymbolTakesTheFirstCandidateTheThemeHas)
    {
        zub::testing::TempDir dir;
        ThemeFolder theme(dir.path());
        EXPECT_EQ(symbol_icon_name(DELETE), std::nullopt) << "the theme has none of the names yet";

        theme.add("edit-delete-symbolic");
        theme.add("list-add-symbolic");
        EXPECT_EQ(symbol_icon_name(DELETE), "edit-delete-symbolic");
        EXPECT_EQ(symbol_icon_name(NEW), "list-add-symbolic") << "the fallback while the first is missing";
        theme.add("document-new-symbolic");
        theme.add("user-trash-symbolic");
        EXPECT_EQ(symbol_icon_name(NEW), "document-new-symbolic");
        EXPECT_EQ(symbol_icon_name(DELETE), "user-trash-symbolic");
        EXPECT_EQ(symbol_icon_name(ADD), "list-add-symbolic");

        for (uint8_t none : { CIRCLE, CIRCLE_FILLED, TEXT, uint8_t(58), uint8_t(255) }) {
            EXPECT_TRUE(symbol_icon_candidates(none).empty()) << int(none);
            EXPECT_EQ(symbol_icon_name(none), std::nullopt) << int(none);
        }
        for (uint8_t id = 0; id < zub::spec::BUILTIN_SYMBOL_COUNT; ++id) {
            if (id != CIRCLE && id != CIRCLE_FILLED && id != TEXT) {
                EXPECT_FALSE(symbol_icon_candidates(id).empty()) << int(id);
            }
        }
        EXPECT_EQ(symbol_icon_candidates(STAR),
            (std::vector<std::string_view> { "starred-symbolic", "non-starred-symbolic", "star-symbolic" }));
    }

    // SipHash-1-3 with zero keys is what Python hashes bytes with when PYTHONHASHSEED is 0.
    int64_t python_hash(const std::string& text)
    {
        const char* argv[]
            = { "python3", "-c", "import sys; print(hash(sys.argv[1].encode()))", text.c_str(), nullptr };
        const char* envp[] = { "PYTHONHASHSEED=0", nullptr };
        gchar* out = nullptr;
        gint status = 0;
        EXPECT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(argv), const_cast<char**>(envp),
            G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, nullptr, &status, nullptr));
        int64_t value = std::strtoll(out ? out : "0", nullptr, 10);
        g_free(out);
        return value;
    }

    TEST(SymbolIconCache, TheFolderIsStablePerExecutableAndUnderTheCacheRoot)
    {
        for (std::string text : { "a", "/usr/bin/zubapp", "/home/user/build/app/zubapp-with-a-longer-name" })
            EXPECT_EQ(int64_t(siphash13(text)), python_hash(text)) << text;

        const fs::path exe = "/opt/zub/bin/zubapp";
        std::optional<fs::path> dir = symbolic_icon_cache_path("/xdg/cache", "/home/u", exe);
        ASSERT_TRUE(dir);
        EXPECT_EQ(dir->parent_path(), fs::path("/xdg/cache/zub/symbolic"));
        std::string leaf = dir->filename().string();
        EXPECT_EQ(leaf.size(), 16u);
        EXPECT_EQ(leaf.find_first_not_of("0123456789abcdef"), std::string::npos) << leaf;
        EXPECT_EQ(symbolic_icon_cache_path("/xdg/cache", "/home/u", exe), dir) << "the same on every call";
        EXPECT_NE(symbolic_icon_cache_path("/xdg/cache", "/home/u", "/elsewhere/zubapp"), dir);

        EXPECT_EQ(symbolic_icon_cache_path("cache", "/home/u", exe)->parent_path(),
            fs::path("/home/u/.cache/zub/symbolic"))
            << "a relative XDG_CACHE_HOME is ignored";
        EXPECT_EQ(symbolic_icon_cache_path(std::nullopt, "/home/u", exe)->parent_path(),
            fs::path("/home/u/.cache/zub/symbolic"));
        EXPECT_EQ(symbolic_icon_cache_path(std::nullopt, std::nullopt, exe), std::nullopt);
    }

    // The cache folder is made once per process: these tests set XDG_CACHE_HOME before its first
    // use (each test runs in a process of its own).
    class SymbolIconCacheTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            fs::create_directories(vectors);
        }
        zub::testing::TempDir dir;
        fs::path vectors = dir.path() / "vectors";
        zub::testing::ScopedEnv cache_home { "XDG_CACHE_HOME", (dir.path() / "cache").string() };
        zub::testing::ScopedEnv vector_root { "ZUB_VECTOR_SVG_ROOT", vectors.string() };
    };

    std::vector<fs::path> files_under(const fs::path& root)
    {
        std::vector<fs::path> out;
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(root, error))
            if (entry.is_regular_file())
                out.push_back(entry.path());
        return out;
    }

    TEST_F(SymbolIconCacheTest, AVectorSymbolIsRenderedIntoTheCacheOnceAndAgainWhenItsFileChanges)
    {
        write_text(vectors / "square.svg", SQUARE_SVG);
        EXPECT_EQ(icon_for_symbol(""), std::nullopt);
        EXPECT_EQ(icon_for_symbol("absent"), std::nullopt);

        std::optional<std::string> icon = icon_for_symbol("square");
        ASSERT_EQ(icon, "square-symbolic");
        std::optional<fs::path> folder = symbolic_icon_cache_dir();
        ASSERT_TRUE(folder);
        EXPECT_EQ(folder->parent_path(), dir.path() / "cache" / "zub" / "symbolic");
        std::vector<fs::path> made = files_under(dir.path() / "cache");
        ASSERT_EQ(made, std::vector<fs::path> { *folder / "square-symbolic.symbolic.png" });

        // Black, with the shape's alpha, at 80 × 80.
        GdkPixbuf* png = gdk_pixbuf_new_from_file(made[0].c_str(), nullptr);
        ASSERT_TRUE(png);
        EXPECT_EQ(gdk_pixbuf_get_width(png), 80);
        const guchar* p = gdk_pixbuf_get_pixels(png);
        int stride = gdk_pixbuf_get_rowstride(png);
        EXPECT_EQ(std::vector<int>(p + 40 * stride + 40 * 4, p + 40 * stride + 40 * 4 + 4),
            (std::vector<int> { 0, 0, 0, 255 }));
        EXPECT_EQ(p[2 * stride + 2 * 4 + 3], 0);
        g_object_unref(png);
        // The theme finds it by name and shows that file.
        GtkIconPaintable* found
            = gtk_icon_theme_lookup_icon(gtk_icon_theme_get_for_display(gdk_display_get_default()),
                "square-symbolic", nullptr, 16, 1, GTK_TEXT_DIR_NONE, GtkIconLookupFlags(0));
        ASSERT_TRUE(found);
        GFile* shown = gtk_icon_paintable_get_file(found);
        ASSERT_TRUE(shown);
        char* shown_path = g_file_get_path(shown);
        EXPECT_STREQ(shown_path, made[0].c_str());
        g_free(shown_path);
        g_object_unref(shown);
        g_object_unref(found);

        // Reused while the SVG is not newer.
        fs::file_time_type first = fs::last_write_time(made[0]);
        fs::last_write_time(made[0], first - std::chrono::hours(1));
        fs::last_write_time(vectors / "square.svg", first - std::chrono::hours(2));
        fs::file_time_type kept = fs::last_write_time(made[0]);
        EXPECT_EQ(icon_for_symbol("square"), "square-symbolic");
        EXPECT_EQ(fs::last_write_time(made[0]), kept) << "the cached icon was reused";
        EXPECT_EQ(files_under(dir.path() / "cache").size(), 1u);

        // A newer SVG renders it again.
        fs::last_write_time(vectors / "square.svg", kept + std::chrono::hours(1));
        EXPECT_EQ(icon_for_symbol("square"), "square-symbolic");
        EXPECT_NE(fs::last_write_time(made[0]), kept);

        // A malformed SVG renders nothing and gives no icon.
        write_text(vectors / "broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=");
        EXPECT_EQ(icon_for_symbol("broken"), std::nullopt);
        EXPECT_FALSE(fs::exists(*folder / "broken-symbolic.symbolic.png"));
    }

    TEST_F(SymbolIconCacheTest, ABuiltInSymbolUsesTheThemeOrItsOwnRenderingOnce)
    {
        fs::create_directories(dir.path() / "theme");
        ThemeFolder theme(dir.path() / "theme");
        theme.add("starred-symbolic");
        EXPECT_EQ(icon_for_builtin_symbol(STAR), "starred-symbolic");
        EXPECT_TRUE(files_under(dir.path() / "cache").empty()) << "the theme's icon needs no rendering";

        // The cache folder joins the search path when it is made, after the test's theme folder.
        std::optional<fs::path> folder = symbolic_icon_cache_dir();
        ASSERT_TRUE(folder);
        std::optional<std::string> add = icon_for_builtin_symbol(ADD);
        EXPECT_EQ(add, "zub-add-symbolic");
        fs::path png = *folder / "zub-add-symbolic.symbolic.png";
        ASSERT_TRUE(fs::exists(png));
        fs::last_write_time(png, fs::last_write_time(png) - std::chrono::hours(1));
        fs::file_time_type kept = fs::last_write_time(png);
        EXPECT_EQ(icon_for_builtin_symbol(ADD), "zub-add-symbolic");
        EXPECT_EQ(fs::last_write_time(png), kept) << "made once";
        EXPECT_EQ(icon_for_builtin_symbol(TEXT), std::nullopt) << "Text has no drawing and no theme icon";

        EXPECT_EQ(blank_symbolic_icon(), "zub-blank-symbolic");
        GdkPixbuf* blank
            = gdk_pixbuf_new_from_file((*folder / "zub-blank-symbolic.symbolic.png").c_str(), nullptr);
        ASSERT_TRUE(blank);
        EXPECT_EQ(gdk_pixbuf_get_width(blank), 20);
        EXPECT_EQ(gdk_pixbuf_get_pixels(blank)[3], 0);
        g_object_unref(blank);
    }

    TEST(TintPixbuf, ColourBytesChangeAndAlphaStays)
    {
        GdkPixbuf* rgba = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 3, 2);
        gdk_pixbuf_fill(rgba, 0x10203080);
        gdk_pixbuf_get_pixels(rgba)[7] = 0; // the second pixel clear
        tint_pixbuf(rgba, 200, 100, 50);
        const guchar* p = gdk_pixbuf_get_pixels(rgba);
        EXPECT_EQ(std::vector<int>(p, p + 8), (std::vector<int> { 200, 100, 50, 0x80, 200, 100, 50, 0 }));
        g_object_unref(rgba);

        GdkPixbuf* rgb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 2, 2);
        gdk_pixbuf_fill(rgb, 0x102030ff);
        tint_pixbuf(rgb, 200, 100, 50);
        p = gdk_pixbuf_get_pixels(rgb);
        EXPECT_EQ(std::vector<int>(p, p + 3), (std::vector<int> { 0x10, 0x20, 0x30 }))
            << "three channels: left alone";
        g_object_unref(rgb);
    }

    TEST_F(SymbolIconsTest, TheWindowIconNeedsBothTheFolderAndTheName)
    {
        zub::testing::TempDir icons;
        struct Case {
            std::optional<std::string> folder;
            std::optional<std::string> name;
            const char* icon; // null: the window keeps its default
        };
        const Case cases[] = {
            { std::nullopt, "org.example.Vitrello", nullptr },
            { icons.path().string(), std::nullopt, nullptr },
            { icons.path().string(), "org.example.Vitrello", "org.example.Vitrello" },
        };
        for (const Case& c : cases) {
            zub::testing::ScopedEnv folder("ZUB_ICON_THEME_DIR", c.folder);
            zub::testing::ScopedEnv name("ZUB_ICON_NAME", c.name);
            GtkWidget* shown = gtk_window_new();
            set_window_icon(GTK_WINDOW(shown));
            const char* icon = gtk_window_get_icon_name(GTK_WINDOW(shown));
            if (c.icon) {
                EXPECT_STREQ(icon, c.icon);
                GtkIconTheme* theme = gtk_icon_theme_get_for_display(gdk_display_get_default());
                char** path = gtk_icon_theme_get_search_path(theme);
                bool listed = false;
                for (char** p = path; p && *p; ++p)
                    listed = listed || icons.path() == *p;
                g_strfreev(path);
                EXPECT_TRUE(listed) << "the folder is on the icon search path";
            } else {
                EXPECT_EQ(icon, nullptr);
            }
            gtk_window_destroy(GTK_WINDOW(shown));
        }
    }

    TEST_F(SymbolIconsTest, SmallImagesOfSymbolsAndFilesAreTintedOrNone)
    {
        zub::testing::TempDir dir;
        zub::testing::ScopedEnv vector_root("ZUB_VECTOR_SVG_ROOT", dir.path().string());
        write_text(dir.path() / "square.svg", SQUARE_SVG);
        GtkWidget* symbol = image_for_name("square", zub::spec::Rgba { 1, 0, 0, 1 });
        ASSERT_TRUE(symbol);
        GdkPaintable* paintable = gtk_image_get_paintable(GTK_IMAGE(symbol));
        ASSERT_TRUE(is_svg_paintable(paintable));
        EXPECT_EQ(gdk_paintable_get_intrinsic_width(paintable), 20);
        EXPECT_EQ(svg_paintable_tint(paintable), (zub::spec::Rgba { 1, 0, 0, 1 }));
        g_object_ref_sink(symbol);
        g_object_unref(symbol);

        // An SVG file named by its path, untinted: the style's foreground.
        GtkWidget* by_path = image_for_name((dir.path() / "square.svg").string(), std::nullopt);
        ASSERT_TRUE(by_path);
        EXPECT_EQ(svg_paintable_tint(gtk_image_get_paintable(GTK_IMAGE(by_path))), default_symbolic_tint());
        g_object_ref_sink(by_path);
        g_object_unref(by_path);

        EXPECT_EQ(image_for_name("nothing-by-that-name", std::nullopt), nullptr);

        GtkWidget* builtin = image_for_builtin_symbol(STAR);
        ASSERT_TRUE(builtin);
        EXPECT_EQ(gtk_image_get_pixel_size(GTK_IMAGE(builtin)), 20);
        g_object_ref_sink(builtin);
        g_object_unref(builtin);
        EXPECT_EQ(image_for_builtin_symbol(TEXT), nullptr);
    }

}
}
