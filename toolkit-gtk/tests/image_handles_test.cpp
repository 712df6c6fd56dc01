#include "gtk_tree_fixture.hpp"

#include <cmath>
#include <memory>

#include <zub/core/images/image_requests.hpp>
#include <zub/spec/image_format.hpp>

#include "controls/native_state.hpp"
#include "drawing/draw_list_painter.hpp"
#include "drawing/image_handles.hpp"
#include "pixels.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::Bytes;
    using zub::core::EncodeOptions;
    using zub::core::ImageError;
    using zub::spec::Color;
    using zub::spec::DrawList;
    using zub::spec::FillCommand;
    using zub::spec::Geometry;
    using zub::spec::ImageCommand;
    using zub::spec::Paint;

    // An image of one colour (0xAARRGGBB) encoded as PNG, made here rather than read from disk.
    Bytes png_of(int width, int height, uint32_t argb)
    {
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
        gdk_pixbuf_fill(pixbuf, (argb << 8) | (argb >> 24));
        gchar* buffer = nullptr;
        gsize size = 0;
        EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
        g_object_unref(pixbuf);
        Bytes out(reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + size);
        g_free(buffer);
        return out;
    }

    // The size of encoded bytes, read back by decoding them.
    std::pair<int, int> decoded_size(const Bytes& bytes)
    {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        EXPECT_TRUE(gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr));
        EXPECT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
        GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        std::pair<int, int> size { -1, -1 };
        if (pixbuf)
            size = { gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf) };
        g_object_unref(loader);
        return size;
    }

    uint32_t pixbuf_argb(GdkPixbuf* pixbuf, int x, int y)
    {
        const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf)
            + x * gdk_pixbuf_get_n_channels(pixbuf);
        uint32_t a = gdk_pixbuf_get_has_alpha(pixbuf) ? p[3] : 255;
        return (a << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }

    class ImageHandlesTest : public GtkTreeFixture {
    protected:
        void TearDown() override
        {
            for (uint64_t handle : used)
                release_image_handle(handle);
            GtkTreeFixture::TearDown();
        }
        uint64_t handle()
        {
            used.push_back(zub::core::next_image_handle());
            return used.back();
        }
        std::vector<uint64_t> used;
    };

    TEST_F(ImageHandlesTest, DecodedBytesAreKeptUnderTheirHandleAndReplacedByTheNextDecode)
    {
        uint64_t id = handle();
        zub::core::DecodeResult first = decode_into_handle(id, png_of(6, 4, 0xff00ff00));
        ASSERT_TRUE(first.is_ok());
        EXPECT_EQ(first.value().id, id);
        EXPECT_EQ(first.value().info.width, 6);
        EXPECT_EQ(first.value().info.height, 4);
        EXPECT_EQ(first.value().info.scale, 1.0);
        EXPECT_EQ(first.value().info.format, uint8_t(zub::spec::ImageFormat::Png));
        EXPECT_TRUE(first.value().info.has_alpha);
        EXPECT_EQ(image_handle_info(id), first.value().info);

        GdkTexture* old_texture = image_texture(id);
        ASSERT_TRUE(old_texture);
        GWeakRef old;
        g_weak_ref_init(&old, old_texture);
        g_object_unref(old_texture);

        ASSERT_TRUE(decode_into_handle(id, png_of(3, 9, 0xffff0000)).is_ok());
        EXPECT_EQ(image_handle_info(id)->width, 3);
        gpointer still = g_weak_ref_get(&old);
        EXPECT_EQ(still, nullptr) << "the replaced texture was released";
        if (still)
            g_object_unref(still);
        g_weak_ref_clear(&old);
        GdkPixbuf* pixbuf = image_handle_pixbuf(id);
        ASSERT_TRUE(pixbuf);
        EXPECT_EQ(pixbuf_argb(pixbuf, 1, 1), 0xffff0000u);
        g_object_unref(pixbuf);

        // Bytes that are no image leave the handle as it was.
        const Bytes junk { 0x89, 'P', 'N', 'G', 1, 2, 3 };
        zub::core::DecodeResult failed = decode_into_handle(id, junk);
        ASSERT_FALSE(failed.is_ok());
        EXPECT_EQ(failed.error(), ImageError::Undecodable);
        EXPECT_EQ(image_handle_info(id)->width, 3);
        EXPECT_FALSE(decode_into_handle(handle(), Bytes {}).is_ok());
    }

    TEST_F(ImageHandlesTest, ReleasingForgetsTheImageOnce)
    {
        uint64_t id = handle();
        ASSERT_TRUE(decode_into_handle(id, png_of(2, 2, 0xff000000)).is_ok());
        size_t count = image_handle_count();
        EXPECT_TRUE(release_image_handle(id));
        EXPECT_FALSE(image_handle_info(id));
        EXPECT_FALSE(image_texture(id));
        EXPECT_FALSE(release_image_handle(id)) << "a second release changes nothing";
        EXPECT_FALSE(release_image_handle(handle())) << "a handle never stored";
        EXPECT_EQ(image_handle_count(), count - 1);
    }

    TEST_F(ImageHandlesTest, EncodingAnswersBytesOrTheReason)
    {
        uint64_t id = handle();
        ASSERT_TRUE(decode_into_handle(id, png_of(40, 30, 0xff3366cc)).is_ok());
        struct Case {
            const char* name;
            EncodeOptions options;
            std::optional<zub::spec::ImageFormat> format; // none: an error is expected
            std::pair<int, int> size;
        };
        using F = zub::spec::ImageFormat;
        const Case cases[] = {
            { "png", { std::nullopt, std::nullopt, uint8_t(F::Png) }, F::Png, { 40, 30 } },
            { "tiff", { std::nullopt, std::nullopt, uint8_t(F::Tiff) }, F::Tiff, { 40, 30 } },
            { "jpeg with quality", { 0.5, std::nullopt, uint8_t(F::Jpeg) }, F::Jpeg, { 40, 30 } },
            { "bmp", { std::nullopt, std::nullopt, uint8_t(F::Bmp) }, F::Bmp, { 40, 30 } },
            { "png fitted into 10 x 10", { std::nullopt, std::make_pair(10.0, 10.0), uint8_t(F::Png) },
                F::Png, { 10, 8 } },
            { "never enlarged", { std::nullopt, std::make_pair(400.0, 400.0), uint8_t(F::Tiff) }, F::Tiff,
                { 40, 30 } },
            { "a NaN width leaves the height to decide",
                { std::nullopt, std::make_pair(std::nan(""), 15.0), uint8_t(F::Png) }, F::Png, { 20, 15 } },
            { "webp cannot be written", { std::nullopt, std::nullopt, uint8_t(F::WebP) }, std::nullopt, {} },
        };
        for (const Case& c : cases) {
            zub::core::EncodeResult result = encode_image_handle(id, c.options);
            if (!c.format) {
                ASSERT_FALSE(result.is_ok()) << c.name;
                EXPECT_EQ(result.error(), ImageError::CannotEncode) << c.name;
                continue;
            }
            ASSERT_TRUE(result.is_ok()) << c.name;
            EXPECT_EQ(zub::spec::sniff_image_format(result.value()), c.format) << c.name;
            EXPECT_EQ(decoded_size(result.value()), c.size) << c.name;
        }
        zub::core::EncodeResult missing = encode_image_handle(handle(), EncodeOptions {});
        ASSERT_FALSE(missing.is_ok());
        EXPECT_EQ(missing.error(), ImageError::Released);
    }

    uint32_t crc32_of(const uint8_t* data, size_t size)
    {
        uint32_t crc = 0xffffffffu;
        for (size_t i = 0; i < size; ++i) {
            crc ^= data[i];
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }

    // A real PNG whose header then claims width × height, with a valid checksum.
    Bytes png_claiming(uint32_t width, uint32_t height)
    {
        Bytes png = png_of(1, 1, 0xff000000);
        // Signature (8), IHDR length (4), "IHDR" (4), width and height from offset 16.
        auto put = [&](size_t at, uint32_t v) {
            for (int k = 0; k < 4; ++k)
                png[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
        };
        put(16, width);
        put(20, height);
        put(29, crc32_of(png.data() + 12, 17));
        return png;
    }

    TEST_F(ImageHandlesTest, HostileBytesAreRefusedAsUndecodableWithoutHarm)
    {
        const Bytes good = png_of(8, 8, 0xff112233);
        EXPECT_EQ(encoded_image_size(good), std::make_pair(8, 8));
        EXPECT_EQ(encoded_image_size(png_claiming(30000, 30000)), std::make_pair(30000, 30000));
        struct Case {
            const char* name;
            Bytes bytes;
        };
        const Case cases[] = {
            { "a truncated PNG", Bytes(good.begin(), good.begin() + long(good.size() / 2)) },
            { "only the signature", Bytes(good.begin(), good.begin() + 8) },
            { "a 30000 x 30000 header", png_claiming(30000, 30000) },
            { "a header past 32 bits of pixels", png_claiming(0x7fffffff, 0x7fffffff) },
            { "a malformed SVG", Bytes { '<', 's', 'v', 'g', ' ', 'w', 'i', 'd', 't', 'h', '=', '"', '2' } },
            { "nothing", Bytes {} },
        };
        uint64_t id = handle();
        ASSERT_TRUE(decode_into_handle(id, good).is_ok());
        for (const Case& c : cases) {
            zub::core::DecodeResult result = decode_into_handle(id, c.bytes);
            ASSERT_FALSE(result.is_ok()) << c.name;
            EXPECT_EQ(result.error(), ImageError::Undecodable) << c.name;
            EXPECT_EQ(zub::core::to_string(result.error()), "the bytes are not a decodable image");
            EXPECT_EQ(image_handle_info(id)->width, 8) << c.name << ": the handle keeps its image";
        }
    }

    TEST_F(ImageHandlesTest, ALargeImageIsEncodedWithinItsMaximumSize)
    {
        uint64_t id = handle();
        ASSERT_TRUE(decode_into_handle(id, png_of(4000, 3000, 0xff336699)).is_ok());
        using F = zub::spec::ImageFormat;
        for (uint8_t format : { uint8_t(F::Png), uint8_t(F::Jpeg) }) {
            zub::core::EncodeResult result = encode_image_handle(
                id, EncodeOptions { std::nullopt, std::make_pair(400.0, 400.0), format });
            ASSERT_TRUE(result.is_ok()) << int(format);
            EXPECT_EQ(decoded_size(result.value()), std::make_pair(400, 300)) << int(format);
        }
        // WebP is decoded elsewhere but never written here.
        zub::core::EncodeResult webp
            = encode_image_handle(id, EncodeOptions { std::nullopt, std::nullopt, uint8_t(F::WebP) });
        ASSERT_FALSE(webp.is_ok());
        EXPECT_EQ(zub::core::to_string(webp.error()), "this backend cannot encode that format");
    }

    TEST_F(ImageHandlesTest, ARenderedDrawingBecomesAnImageAtItsScale)
    {
        uint64_t id = handle();
        DrawList drawing { FillCommand {
            Geometry::make_rect({ 0, 0, 5, 10 }), Paint::solid(Color::rgba(0, 0, 1, 1)) } };
        zub::core::RenderResult rendered = render_into_handle(id, drawing, 10, 10, 2.0);
        ASSERT_TRUE(rendered.is_ok());
        EXPECT_EQ(rendered.value().info.width, 20);
        EXPECT_EQ(rendered.value().info.height, 20);
        EXPECT_EQ(rendered.value().info.scale, 2.0);
        GdkPixbuf* pixbuf = image_handle_pixbuf(id);
        ASSERT_TRUE(pixbuf);
        EXPECT_EQ(pixbuf_argb(pixbuf, 9, 10), 0xff0000ffu) << "inside the left half, scaled";
        EXPECT_EQ(pixbuf_argb(pixbuf, 10, 10) >> 24, 0u) << "the right half stays clear";
        g_object_unref(pixbuf);

        zub::core::RenderResult empty = render_into_handle(handle(), drawing, 0, 10, 1.0);
        ASSERT_FALSE(empty.is_ok());
        EXPECT_EQ(empty.error().kind, zub::core::ExportError::Kind::Empty);
    }

    TEST_F(ImageHandlesTest, CanvasImageOperationsDrawTheRegisteredImage)
    {
        // A 4 x 4 image: red on the left half, green on the right.
        GdkPixbuf* two = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 4, 4);
        gdk_pixbuf_fill(two, 0xff0000ff);
        GdkPixbuf* right = gdk_pixbuf_new_subpixbuf(two, 2, 0, 2, 4);
        gdk_pixbuf_fill(right, 0x00ff00ff);
        g_object_unref(right);
        GdkTexture* texture = gdk_texture_new_for_pixbuf(two);
        uint64_t id = handle();
        image_handle_store(id, texture, two, zub::core::ImageInfo { 4, 4, 1, std::nullopt, true });
        uint64_t without_pixbuf = handle();
        image_handle_store(
            without_pixbuf, texture, nullptr, zub::core::ImageInfo { 4, 4, 1, std::nullopt, true });
        g_object_unref(texture);
        g_object_unref(two);

        auto image = [](uint64_t handle, zub::spec::Rect destination,
                         std::optional<zub::spec::Rect> source = {}, double opacity = 1) {
            ImageCommand c;
            c.image = handle;
            c.destination = destination;
            c.has_source = source.has_value();
            c.source = source.value_or(zub::spec::Rect {});
            c.opacity = opacity;
            return DrawList { c };
        };
        struct Case {
            const char* name;
            DrawList list;
            int x, y;
            uint32_t expected;
        };
        const Case cases[] = {
            { "scaled to its destination: left half", image(id, { 0, 0, 20, 20 }), 4, 10, 0xffff0000 },
            { "scaled to its destination: right half", image(id, { 0, 0, 20, 20 }), 15, 10, 0xff00ff00 },
            { "outside its destination", image(id, { 0, 0, 10, 10 }), 15, 15, 0 },
            { "a source rectangle picks the right half",
                image(id, { 0, 0, 20, 20 }, zub::spec::Rect { 2, 0, 2, 4 }), 12, 10, 0xff00ff00 },
            { "a source rectangle outside the image",
                image(id, { 0, 0, 20, 20 }, zub::spec::Rect { 5, 0, 2, 2 }), 4, 10, 0 },
            { "an empty source rectangle", image(id, { 0, 0, 20, 20 }, zub::spec::Rect { 0, 0, 0, 2 }), 4, 10,
                0 },
            { "an empty destination", image(id, { 0, 0, 0, 20 }), 0, 10, 0 },
            { "half opacity", image(id, { 0, 0, 20, 20 }, std::nullopt, 0.5), 4, 10, 0x80ff0000 },
            { "an unknown handle", image(handle(), { 0, 0, 20, 20 }), 4, 10, 0 },
            { "a handle without a pixel buffer", image(without_pixbuf, { 0, 0, 20, 20 }), 4, 10, 0 },
        };
        for (const Case& c : cases) {
            uint32_t pixel = painted_pixel(c.list, c.x, c.y);
            EXPECT_NEAR(double(pixel >> 24), double(c.expected >> 24), 1.0) << c.name;
            if (c.expected >> 24) {
                EXPECT_EQ(pixel & 0xffffff, c.expected & 0xffffff) << c.name;
            }
        }
    }

    TEST_F(ImageHandlesTest, TheCoresDecodeCompletesAndAPictureShowsTheHandle)
    {
        uint64_t request = zub::core::next_image_request();
        uint64_t id = handle();
        std::optional<zub::core::DecodeResult> answer;
        zub::core::insert_decode_request(
            request, id, nullptr, [&](zub::core::DecodeResult result) { answer = std::move(result); });
        auto bytes = std::make_shared<const Bytes>(png_of(5, 7, 0xff0000ff));
        zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.decode_image(request, id, bytes); });
        run_pending();
        ASSERT_TRUE(answer.has_value()) << "the completion reached the core";
        ASSERT_TRUE(answer->is_ok());
        EXPECT_EQ(answer->value().info.width, 5);
        EXPECT_EQ(answer->value().info.height, 7);

        zub::spec::ImageProps props;
        props.source = zub::spec::ImageSource::image_handle(id);
        NodeId picture_node
            = append(zub::core::with_tree([](zub::core::NativeTree& tree) { return tree.root(); }),
                "zub.image", props);
        GtkWidget* picture = widget_for(picture_node);
        ASSERT_TRUE(GTK_IS_PICTURE(picture));
        GdkTexture* texture = image_texture(id);
        EXPECT_EQ(gtk_picture_get_paintable(GTK_PICTURE(picture)), GDK_PAINTABLE(texture));
        g_object_unref(texture);

        // A tinted handle is drawn from its pixel buffer in the tint.
        props.appearance.tint = Color::rgba(0, 1, 0, 1);
        NodeId tinted_node
            = append(zub::core::with_tree([](zub::core::NativeTree& tree) { return tree.root(); }),
                "zub.image", props);
        GdkPaintable* tinted = gtk_picture_get_paintable(GTK_PICTURE(widget_for(tinted_node)));
        ASSERT_TRUE(GDK_IS_TEXTURE(tinted));
        GdkPixbuf* shown = gdk_pixbuf_get_from_texture(GDK_TEXTURE(tinted));
        EXPECT_EQ(pixbuf_argb(shown, 2, 2), 0xff00ff00u);
        g_object_unref(shown);
    }

    TEST_F(ImageHandlesTest, TheNativeStateTellsWhatEachWidgetShows)
    {
        GtkWidget* label = gtk_label_new("Hello");
        GtkWidget* button = gtk_button_new_with_label("Press");
        GtkWidget* toggle = gtk_toggle_button_new_with_label("Bold");
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(toggle), TRUE);
        GtkWidget* check = gtk_check_button_new();
        GtkWidget* on = gtk_switch_new();
        gtk_switch_set_active(GTK_SWITCH(on), TRUE);
        GtkWidget* scale = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 10, 1);
        gtk_range_set_value(GTK_RANGE(scale), 7);
        GtkWidget* progress = gtk_progress_bar_new();
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress), 0.25);
        GtkWidget* entry = gtk_entry_new();
        gtk_editable_set_text(GTK_EDITABLE(entry), "typed");
        GtkWidget* secret = gtk_entry_new();
        gtk_editable_set_text(GTK_EDITABLE(secret), "hunter2");
        gtk_entry_set_visibility(GTK_ENTRY(secret), FALSE);
        GtkWidget* hidden = gtk_label_new("Hidden");
        gtk_widget_set_visible(hidden, FALSE);
        GtkWidget* disabled = gtk_button_new_with_label("Off");
        gtk_widget_set_sensitive(disabled, FALSE);
        GtkWidget* placed[]
            = { label, button, toggle, check, on, scale, progress, entry, secret, hidden, disabled };
        int y = 0;
        for (GtkWidget* widget : placed) {
            gtk_fixed_put(GTK_FIXED(content), widget, 0, y);
            y += 20;
        }
        run_pending();

        struct Case {
            const char* name;
            GtkWidget* widget;
            std::optional<std::string> text;
            uint8_t checked;
            std::optional<double> number;
            uint8_t enabled;
            uint8_t displayed;
        };
        const Case cases[] = {
            { "label", label, "Hello", 2, std::nullopt, 1, 1 },
            { "button", button, "Press", 0, std::nullopt, 1, 1 },
            { "toggle", toggle, "Bold", 1, std::nullopt, 1, 1 },
            { "check button", check, std::nullopt, 0, std::nullopt, 1, 1 },
            { "switch", on, std::nullopt, 1, std::nullopt, 1, 1 },
            { "scale", scale, std::nullopt, 2, 7.0, 1, 1 },
            { "progress", progress, std::nullopt, 2, 0.25, 1, 1 },
            { "entry", entry, "typed", 2, std::nullopt, 1, 1 },
            { "a secure entry keeps its text", secret, std::nullopt, 2, std::nullopt, 1, 1 },
            { "hidden", hidden, "Hidden", 2, std::nullopt, 1, 0 },
            { "insensitive", disabled, "Off", 0, std::nullopt, 0, 1 },
        };
        for (const Case& c : cases) {
            zub::core::NativeState state = read_widget_state(c.widget);
            EXPECT_EQ(state.text, c.text) << c.name;
            EXPECT_EQ(state.checked, c.checked) << c.name;
            EXPECT_EQ(state.number, c.number) << c.name;
            EXPECT_EQ(state.enabled, c.enabled) << c.name;
            EXPECT_EQ(state.displayed, c.displayed) << c.name;
        }
        zub::core::NativeState shown = read_widget_state(scale);
        ASSERT_TRUE(shown.frame.has_value()) << "a mapped widget has bounds";
        EXPECT_GT(shown.frame->width, 0);
        EXPECT_FALSE(read_widget_state(hidden).frame.has_value());

        GtkWidget* loose = g_object_ref_sink(gtk_label_new("Nowhere"));
        EXPECT_EQ(read_widget_state(loose).displayed, 2) << "visible, but in no window";
        g_object_unref(loose);

        // Through the core: the node's own widget.
        NodeId root = zub::core::with_tree([](zub::core::NativeTree& tree) { return tree.root(); });
        NodeId node = append(root, "zub.label", zub::spec::LabelProps { "From the core" });
        run_pending();
        std::optional<zub::core::NativeState> from_core
            = zub::core::with_tree([&](zub::core::NativeTree& tree) { return tree.native_state(node); });
        ASSERT_TRUE(from_core.has_value());
        EXPECT_EQ(from_core->text, "From the core");
    }

}
}
