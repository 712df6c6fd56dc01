// Pictures tinted with a colour of the theme follow the theme: a scheme switch renders them again in
// the colour the new scheme gives, and leaves every other picture as it was.

#include "gtk_tree_fixture.hpp"

#include <adwaita.h>

#include <zub/core/environment/appearance.hpp>
#include <zub/gtk/application/startup.hpp>
#include <zub/spec/color.hpp>

#include "drawing/image_widget.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::spec::Color;
    using zub::spec::ImageSource;

    std::vector<uint8_t> white_png()
    {
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 4, 4);
        gdk_pixbuf_fill(pixbuf, 0xffffffff);
        gchar* buffer = nullptr;
        gsize size = 0;
        EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
        g_object_unref(pixbuf);
        std::vector<uint8_t> out(
            reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + size);
        g_free(buffer);
        return out;
    }

    // The colour of the picture's first pixel as 0xRRGGBB.
    uint32_t colour_of(GtkWidget* picture)
    {
        GdkPaintable* paintable = gtk_picture_get_paintable(GTK_PICTURE(picture));
        if (!paintable || !GDK_IS_TEXTURE(paintable))
            return 0xdeadbeef;
        GdkTexture* texture = GDK_TEXTURE(paintable);
        std::vector<guchar> data(
            size_t(gdk_texture_get_width(texture)) * gdk_texture_get_height(texture) * 4);
        gdk_texture_download(texture, data.data(), size_t(gdk_texture_get_width(texture)) * 4);
        return (uint32_t(data[2]) << 16) | (uint32_t(data[1]) << 8) | data[0];
    }

    class ThemeImagesTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            adw_init();
        }
        void TearDown() override
        {
            adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_DEFAULT);
            refresh_theme();
            run_pending();
            GtkTreeFixture::TearDown();
        }
        GtkWidget* picture(std::optional<Color> tint)
        {
            zub::spec::ImageProps props;
            props.source = ImageSource::encoded(white_png());
            props.appearance.tint = tint;
            return widget_for(append(*zub::core::current_root(), "zub.image", std::move(props)));
        }
    };

    TEST_F(ThemeImagesTest, ASchemeSwitchRendersOnlyThemeTintedPicturesAgain)
    {
        zub::testing::ScopedEnv theme("ZUB_THEME", std::nullopt);
        adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_FORCE_LIGHT);
        refresh_theme();
        run_pending();
        ASSERT_FALSE(zub::spec::theme_palette().is_dark);

        GtkWidget* themed = picture(Color::adaptive({ 1, 0, 0, 1 }, { 0, 0, 1, 1 }));
        GtkWidget* literal = picture(Color::rgba(0, 1, 0, 1));
        GtkWidget* untinted = picture(std::nullopt);
        EXPECT_EQ(colour_of(themed), 0xff0000u) << "the light colour";
        GdkPaintable* literal_before = gtk_picture_get_paintable(GTK_PICTURE(literal));
        GdkPaintable* untinted_before = gtk_picture_get_paintable(GTK_PICTURE(untinted));

        adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_FORCE_DARK);
        refresh_theme();
        run_pending();
        ASSERT_TRUE(zub::spec::theme_palette().is_dark);
        EXPECT_EQ(colour_of(themed), 0x0000ffu) << "rendered again in the dark colour";
        EXPECT_EQ(gtk_picture_get_paintable(GTK_PICTURE(literal)), literal_before)
            << "a literal tint is left alone";
        EXPECT_EQ(colour_of(literal), 0x00ff00u);
        EXPECT_EQ(gtk_picture_get_paintable(GTK_PICTURE(untinted)), untinted_before);

        // A picture finalised on its own is no longer visited.
        {
            zub::spec::ImageProps props;
            props.source = ImageSource::encoded(white_png());
            props.appearance.tint = Color::role(zub::spec::ColorRole::Accent);
            zub::core::NativeView view
                = adopt_widget(create_image(zub::core::PropsValue::make(std::move(props))));
            EXPECT_EQ(refresh_theme_images(), 2u) << "the themed picture and this one";
        }
        EXPECT_EQ(refresh_theme_images(), 1u) << "only the one live themed picture";
    }

}
}
