// Symbol and image pieces on GTK: the picture a symbol becomes, drawn in the style's foreground and
// following a switch to the dark style, and its name and tint bindings reaching the same picture.

#include "gtk_tree_fixture.hpp"

#include <adwaita.h>

#include <zub/gtk/application/startup.hpp>
#include <zub/pieces/image.hpp>
#include <zub/pieces/nav_link.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/spec/symbols.hpp>

#include "drawing/svg_paintable.hpp"
#include "vector_pixels.hpp"

namespace zub::pieces {
// The items of the link test: tab names.
struct LinkedTab {
    std::string name;
    bool operator==(const LinkedTab&) const = default;
};
template <> struct SidebarItemTraits<LinkedTab> {
    static std::string key(const LinkedTab& tab) { return tab.name; }
    static std::optional<LinkedTab> none() { return LinkedTab {}; }
};
}

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::reactive::Signal;
    using zub::spec::Color;

    // A 24 × 24 symbol with a bar across its middle (rows 10..14), told apart from the square.
    const std::string BAR_SVG = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\">"
                                "<path d=\"M0 10h24v4H0z\"/></svg>";

    class SymbolImageTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            adw_init();
            adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_FORCE_LIGHT);
            refresh_theme();
            run_pending();
            write_text(dir.path() / "square.svg", SQUARE_SVG);
            write_text(dir.path() / "square__bold.svg", BAR_SVG);
            write_text(dir.path() / "bar.svg", BAR_SVG);
            scope = zub::reactive::Scope::new_root();
            stack = append(root(), "zub.container", zub::spec::ContainerProps {},
                std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config { 4.0 }));
        }
        void TearDown() override
        {
            zub::reactive::Scope::dispose(scope);
            adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_DEFAULT);
            refresh_theme();
            run_pending();
            GtkTreeFixture::TearDown();
        }
        GtkWidget* build(pieces::SymbolImage piece)
        {
            NodeId node = zub::reactive::with_scope(scope, [&] { return std::move(piece).build(root()); });
            GtkWidget* picture = widget_for(node);
            run_until([&] { return gtk_widget_get_width(picture) > 0 && gtk_widget_get_mapped(picture); });
            run_pending();
            return picture;
        }
        GdkPaintable* shown(GtkWidget* picture) { return gtk_picture_get_paintable(GTK_PICTURE(picture)); }
        // The centre pixel of the picture's content drawn by GTK at 48 × 48.
        uint32_t centre(GtkWidget* picture)
        {
            return paintable_pixels(shown(picture), 48, 48, window).at(24 * 48 + 24);
        }
        // The picture's centre pixel as GTK draws the widget in the window's next frames; waits
        // until it shows `expected` (or gives up and answers what it shows).
        uint32_t on_screen_centre(GtkWidget* picture, uint32_t expected)
        {
            gtk_widget_set_size_request(picture, 24, 24);
            auto sample = [&] {
                GdkPaintable* drawn = gtk_widget_paintable_new(picture);
                std::vector<uint32_t> pixels = paintable_pixels(drawn, 24, 24, window);
                g_object_unref(drawn);
                return pixels.empty() ? 0u : pixels.at(12 * 24 + 12);
            };
            for (int i = 0; i < 200 && !near_argb(sample(), expected); ++i) {
                run_pending();
                g_usleep(5000);
            }
            return sample();
        }

        zub::testing::TempDir dir;
        zub::testing::ScopedEnv vectors { "ZUB_VECTOR_SVG_ROOT", dir.path().string() };
        zub::reactive::ScopeKey scope;
        NodeId stack {};
    };

    TEST_F(SymbolImageTest, ASymbolIsDrawnInTheForegroundAndFollowsADarkSwitch)
    {
        GtkWidget* picture = build(pieces::symbol_image(std::string("square")));
        ASSERT_TRUE(GTK_IS_PICTURE(picture));
        GdkPaintable* paintable = shown(picture);
        ASSERT_TRUE(is_svg_paintable(paintable));
        EXPECT_TRUE(svg_paintable_has_path(paintable, (dir.path() / "square.svg").string()));
        EXPECT_TRUE(near_argb(centre(picture), 0xff1a1a1a)) << std::hex << centre(picture);
        uint32_t shown_light = on_screen_centre(picture, 0xff1a1a1a);
        EXPECT_TRUE(near_argb(shown_light, 0xff1a1a1a)) << std::hex << shown_light;

        adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_FORCE_DARK);
        refresh_theme();
        run_pending();
        EXPECT_EQ(shown(picture), paintable) << "only the colour changed";
        EXPECT_TRUE(near_argb(centre(picture), 0xffffffff)) << std::hex << centre(picture);
        uint32_t shown_dark = on_screen_centre(picture, 0xffffffff);
        EXPECT_TRUE(near_argb(shown_dark, 0xffffffff)) << std::hex << shown_dark;

        // A symbol with a tint of its own keeps it in the dark.
        GtkWidget* red = build(pieces::symbol_image(std::string("square")).tint(Color::rgba(1, 0, 0)));
        EXPECT_TRUE(near_argb(centre(red), 0xffff0000)) << std::hex << centre(red);
    }

    TEST_F(SymbolImageTest, TheWeightPicksItsFileAndTheBindingsReachTheSamePicture)
    {
        GtkWidget* bold
            = build(pieces::symbol_image(std::string("square")).weight(pieces::SymbolWeight::Bold));
        EXPECT_TRUE(svg_paintable_has_path(shown(bold), (dir.path() / "square__bold.svg").string()));
        GtkWidget* light
            = build(pieces::symbol_image(std::string("square")).weight(pieces::SymbolWeight::Light));
        EXPECT_TRUE(svg_paintable_has_path(shown(light), (dir.path() / "square.svg").string()))
            << "a missing weight falls back to the plain symbol";

        Signal<std::string> name = Signal<std::string>::create_in("square", scope);
        Signal<Color> tint = Signal<Color>::create_in(Color::rgba(0, 0, 1), scope);
        GtkWidget* picture = build(pieces::symbol_image(pieces::ValueSource<std::string>::from_signal(name))
                                       .tint(pieces::ValueSource<Color>::from_signal(tint)));
        GdkPaintable* first = shown(picture);
        EXPECT_TRUE(near_argb(centre(picture), 0xff0000ff));

        tint.set(Color::rgba(0, 1, 0));
        zub::reactive::drain_effects();
        EXPECT_EQ(shown(picture), first) << "a new tint keeps the paintable";
        EXPECT_TRUE(near_argb(centre(picture), 0xff00ff00)) << std::hex << centre(picture);

        name.set("bar");
        zub::reactive::drain_effects();
        EXPECT_TRUE(svg_paintable_has_path(shown(picture), (dir.path() / "bar.svg").string()));
        // Read back through the window's renderer, which on a display shared with many test
        // windows has once given a blank texture: the drawing is read again before it counts.
        std::vector<uint32_t> pixels;
        for (int i = 0; i < 20; ++i) {
            pixels = paintable_pixels(shown(picture), 48, 48, window);
            if (near_argb(pixels.at(24 * 48 + 2), 0xff00ff00))
                break;
            run_pending();
            g_usleep(10000);
        }
        EXPECT_TRUE(near_argb(pixels.at(24 * 48 + 2), 0xff00ff00))
            << "the bar, in the tint: " << std::hex << pixels.at(24 * 48 + 2) << ", centre "
            << pixels.at(24 * 48 + 24) << ", tint " << (svg_paintable_tint(shown(picture)) ? "set" : "none");
        EXPECT_EQ(pixels.at(2 * 48 + 24) >> 24, 0u);

        // A symbol that is nowhere, or whose file is no SVG, shows nothing and breaks nothing.
        write_text(
            dir.path() / "broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\"><path d=");
        name.set("broken");
        zub::reactive::drain_effects();
        EXPECT_FALSE(is_svg_paintable(shown(picture)));
        name.set("nowhere");
        zub::reactive::drain_effects();
        EXPECT_FALSE(is_svg_paintable(shown(picture)));
    }

    TEST_F(SymbolImageTest, ABuiltInSymbolsNameWithoutAFileDrawsTheBuiltInGlyph)
    {
        // The vector root holds neither "Check" nor "Forward": the pictures draw the built-in
        // glyphs, in the style's foreground, as GTK draws the widgets in the window.
        ASSERT_FALSE(zub::spec::vector_symbol_path("Check"));
        // The widget's pixels as GTK draws it at 24 × 24 in the window's next frames, read until
        // the pixel at (x, y) shows `expected` (or given up on).
        auto drawn = [&](GtkWidget* picture, int x, int y, uint32_t expected) {
            gtk_widget_set_size_request(picture, 24, 24);
            std::vector<uint32_t> pixels;
            for (int i = 0; i < 200; ++i) {
                GdkPaintable* widget = gtk_widget_paintable_new(picture);
                pixels = paintable_pixels(widget, 24, 24, window);
                g_object_unref(widget);
                if (!pixels.empty() && near_argb(pixels.at(size_t(y * 24 + x)), expected))
                    break;
                run_pending();
                g_usleep(5000);
            }
            return pixels;
        };
        struct Case {
            std::string name;
            int on_x, on_y; // a pixel inside the glyph's stroke
            int off_x, off_y; // a pixel the glyph leaves clear
        };
        for (const Case& c : std::vector<Case> {
                 { "Check", 12, 14, 12, 6 }, { "Forward", 16, 11, 12, 12 },
                 { "Forward__bold", 16, 11, 12, 12 }, // no bold file: the plain built-in glyph
             }) {
            SCOPED_TRACE(c.name);
            GtkWidget* picture = build(pieces::symbol_image(c.name));
            ASSERT_TRUE(GTK_IS_PICTURE(picture));
            ASSERT_TRUE(is_svg_paintable(shown(picture))) << "the built-in glyph is drawn";
            std::vector<uint32_t> pixels = drawn(picture, c.on_x, c.on_y, 0xff1a1a1a);
            ASSERT_EQ(pixels.size(), 24u * 24u);
            EXPECT_TRUE(near_argb(pixels.at(size_t(c.on_y * 24 + c.on_x)), 0xff1a1a1a))
                << std::hex << pixels.at(size_t(c.on_y * 24 + c.on_x));
            EXPECT_EQ(pixels.at(size_t(c.off_y * 24 + c.off_x)) >> 24, 0u) << "off the glyph: clear";
        }

        // The glyph follows a switch to the dark style, and a tint of its own.
        GtkWidget* check = build(pieces::symbol_image(std::string("Check")));
        GdkPaintable* paintable = shown(check);
        adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_FORCE_DARK);
        refresh_theme();
        run_pending();
        EXPECT_EQ(shown(check), paintable) << "only the colour changed";
        std::vector<uint32_t> dark = drawn(check, 12, 14, 0xffffffff);
        EXPECT_TRUE(near_argb(dark.at(14 * 24 + 12), 0xffffffff)) << std::hex << dark.at(14 * 24 + 12);
        GtkWidget* red = build(pieces::symbol_image(std::string("Check")).tint(Color::rgba(1, 0, 0)));
        std::vector<uint32_t> tinted = drawn(red, 12, 14, 0xffff0000);
        EXPECT_TRUE(near_argb(tinted.at(14 * 24 + 12), 0xffff0000)) << std::hex << tinted.at(14 * 24 + 12);

        // Built-in names are matched as they are spelled, and a file of the name still wins.
        NodeId lower = zub::reactive::with_scope(
            scope, [&] { return pieces::symbol_image(std::string("check")).build(root()); });
        ASSERT_TRUE(GTK_IS_PICTURE(widget_for(lower)));
        EXPECT_FALSE(shown(widget_for(lower))) << "no glyph, no file: nothing to draw";
        write_text(dir.path() / "Check.svg", BAR_SVG);
        GtkWidget* file = build(pieces::symbol_image(std::string("Check")));
        EXPECT_TRUE(svg_paintable_has_path(shown(file), (dir.path() / "Check.svg").string()));
    }

    TEST_F(SymbolImageTest, ANavigationLinkShowsItsMarkAt20By20AndSwapsItWithTheEntrysFlag)
    {
        write_text(dir.path() / "Check.svg", BAR_SVG);
        write_text(dir.path() / "Forward.svg", SQUARE_SVG);
        using Entries = std::vector<pieces::NavLinkEntry<pieces::LinkedTab>>;
        Signal<pieces::LinkedTab> selection = Signal<pieces::LinkedTab>::create_in({ "a" }, scope);
        Signal<Entries> entries = Signal<Entries>::create_in(Entries { { { "a" }, 1 } }, scope);
        zub::reactive::with_scope(scope, [&] {
            return pieces::build_piece(
                pieces::NavLink<pieces::LinkedTab>::from_value(selection,
                    std::make_shared<const std::function<Entries()>>([entries] { return entries.get(); })),
                stack);
        });
        // The one picture GTK shows under the link, once it is allocated.
        auto picture_of = [&](const std::string& file) -> GtkWidget* {
            GtkWidget* found = nullptr;
            run_until([&] {
                found = nullptr;
                std::vector<GtkWidget*> pictures;
                std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
                    if (GTK_IS_PICTURE(widget) && gtk_widget_get_mapped(widget))
                        pictures.push_back(widget);
                    for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
                         child = gtk_widget_get_next_sibling(child))
                        walk(child);
                };
                walk(widget_for(root()));
                if (pictures.size() == 1 && gtk_widget_get_width(pictures[0]) > 0)
                    found = pictures[0];
                return found && svg_paintable_has_path(shown(found), (dir.path() / file).string());
            });
            return found;
        };
        // Each change ends in a layout of the stack, as the window's next frame would.
        auto settle = [&] {
            zub::reactive::drain_effects();
            zub::core::with_tree_invalidate_and_relayout(stack);
        };
        settle();
        GtkWidget* check = picture_of("Check.svg");
        ASSERT_TRUE(check) << "flag 1: the check";
        EXPECT_EQ(gtk_widget_get_width(check), 20);
        EXPECT_EQ(gtk_widget_get_height(check), 20);

        entries.set(Entries { { { "a" }, 0 } });
        settle();
        GtkWidget* arrow = picture_of("Forward.svg");
        ASSERT_TRUE(arrow) << "another flag: the arrow";
        EXPECT_EQ(gtk_widget_get_width(arrow), 20);

        selection.set({ "b" });
        settle();
        EXPECT_TRUE(run_until([&] {
            std::function<bool(GtkWidget*)> any = [&](GtkWidget* widget) {
                if (GTK_IS_PICTURE(widget))
                    return true;
                for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
                     child = gtk_widget_get_next_sibling(child))
                    if (any(child))
                        return true;
                return false;
            };
            return !any(widget_for(root()));
        })) << "no entry for the selected item: nothing shown";
    }

}
}
