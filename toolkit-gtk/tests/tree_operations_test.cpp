// The tree's window, capture and shell operations carried out on GTK, and autodrive's shot and
// text commands driving real widgets.

#include <zub/core/automation/autodrive.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/gtk/windows/main_window.hpp>

#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"

namespace zub::gtk::test {
namespace {

    using zub::core::CaptureStatus;
    using zub::core::NativeTree;
    using zub::core::with_tree;

    // Width and height of a PNG as an outside decoder reads them, after it inflated every row;
    // empty when the file does not decode.
    std::string decoded_png_size(const std::string& path)
    {
        std::string script = "import struct,sys,zlib\n"
                             "d=open(sys.argv[1],'rb').read()\n"
                             "assert d[:8]==b'\\x89PNG\\r\\n\\x1a\\n'\n"
                             "i=8;idat=b'';w=h=0\n"
                             "while i<len(d):\n"
                             "  n,t=struct.unpack('>I4s',d[i:i+8]);c=d[i+8:i+8+n];i+=12+n\n"
                             "  if t==b'IHDR': w,h,bits,col=struct.unpack('>IIBB',c[:10])\n"
                             "  if t==b'IDAT': idat+=c\n"
                             "ch={6:4,2:3,0:1,4:2}[col]\n"
                             "assert len(zlib.decompress(idat))==h*(1+w*ch*bits//8)\n"
                             "print(w,h)\n";
        zub::testing::TempDir dir;
        std::string script_path = dir.file("png.py");
        FILE* f = std::fopen(script_path.c_str(), "w");
        std::fputs(script.c_str(), f);
        std::fclose(f);
        auto result = zub::testing::run_command("python3 '" + script_path + "' '" + path + "'");
        return result.status == 0 ? result.output : std::string();
    }

    class TreeOperationsTest : public GtkTreeFixture {
    protected:
        NodeId text_field(std::string id)
        {
            NodeId field = append(root(), "zub.text_field", zub::spec::TextFieldProps { "old" });
            with_tree([&](NativeTree& tree) { tree.set_element_id(field, id); });
            with_tree([](NativeTree& tree) { tree.flush_layout(); });
            return field;
        }
    };

    TEST_F(TreeOperationsTest, AutodriveTextSetsTheWidgetsTextAndTheCoreHearsItOnce)
    {
        NodeId field = text_field("name");
        auto log = record_events();
        zub::core::autodrive("name:text:Grüße");
        EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(widget_for(field))), "Grüße");
        // The core posts the change itself; the widget does not report it a second time.
        EXPECT_EQ(log->count(zub::core::EventKind::TextChanged), 0u);
    }

    TEST_F(TreeOperationsTest, AutodriveShotWritesAPngOfTheWindowContentsSize)
    {
        text_field("name");
        ASSERT_TRUE(
            run_until([&] { return gtk_widget_get_width(content) > 0 && gtk_widget_get_mapped(content); }));
        run_pending();
        zub::testing::TempDir dir;
        std::string path = dir.file("shot.png");
        zub::core::autodrive("shot:" + path);
        std::string expected = std::to_string(gtk_widget_get_width(content)) + " "
            + std::to_string(gtk_widget_get_height(content)) + "\n";
        EXPECT_EQ(decoded_png_size(path), expected);

        // The whole window is the content plus what frames it.
        auto whole = with_tree([](NativeTree& tree) { return tree.capture_root(); });
        ASSERT_TRUE(whole.is_ok()) << whole.error();
        std::string window_path = dir.file("window.png");
        FILE* f = std::fopen(window_path.c_str(), "wb");
        std::fwrite(whole.value().data(), 1, whole.value().size(), f);
        std::fclose(f);
        EXPECT_EQ(decoded_png_size(window_path),
            std::to_string(gtk_widget_get_width(window)) + " " + std::to_string(gtk_widget_get_height(window))
                + "\n");
    }

    // Decoded in this process: the size and whether any pixel is less than opaque.
    std::pair<std::pair<int, int>, bool> decoded_png(const std::vector<uint8_t>& png)
    {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        EXPECT_TRUE(gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr));
        EXPECT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
        GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        std::pair<std::pair<int, int>, bool> out { { -1, -1 }, false };
        if (pixbuf) {
            int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
            out.first = { w, h };
            if (gdk_pixbuf_get_has_alpha(pixbuf)) {
                const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
                for (int y = 0; y < h && !out.second; ++y)
                    for (int x = 0; x < w && !out.second; ++x)
                        out.second = p[y * gdk_pixbuf_get_rowstride(pixbuf) + x * 4 + 3] < 255;
            }
        }
        g_object_unref(loader);
        return out;
    }

    TEST_F(TreeOperationsTest, TheCaptureScaleEnlargesWidgetAndWindowCapturesOverTheThemeBackground)
    {
        text_field("name");
        ASSERT_TRUE(
            run_until([&] { return gtk_widget_get_width(content) > 0 && gtk_widget_get_mapped(content); }));
        run_pending();
        const int w = gtk_widget_get_width(content), h = gtk_widget_get_height(content);
        const int ww = gtk_widget_get_width(window), wh = gtk_widget_get_height(window);
        struct Case {
            std::optional<std::string> value;
            double scale;
        };
        const Case cases[] = {
            { std::nullopt, 1.0 },
            { "2", 2.0 },
            { " 1.5 ", 1.5 },
            { "0.5", 0.5 },
            { "8", 1.0 }, // beyond 4: ignored
            { "two", 1.0 },
        };
        for (const Case& c : cases) {
            zub::testing::ScopedEnv scale("ZUB_CAPTURE_SCALE", c.value);
            const std::string name = c.value.value_or("unset");
            auto widget = with_tree([](NativeTree& tree) { return tree.snapshot_png(); });
            ASSERT_TRUE(widget.is_ok()) << name << ": " << widget.error();
            auto [size, translucent] = decoded_png(widget.value());
            EXPECT_EQ(size, std::make_pair(int(std::ceil(w * c.scale)), int(std::ceil(h * c.scale)))) << name;
            if (c.scale != 1.0) {
                EXPECT_FALSE(translucent) << name << ": a scaled capture stands on an opaque background";
            } else {
                EXPECT_TRUE(translucent) << name << ": the content's clear parts stay clear";
            }

            auto whole = with_tree([](NativeTree& tree) { return tree.capture_root(); });
            ASSERT_TRUE(whole.is_ok()) << name << ": " << whole.error();
            EXPECT_EQ(decoded_png(whole.value()).first,
                std::make_pair(int(std::ceil(ww * c.scale)), int(std::ceil(wh * c.scale))))
                << name;
        }

        // Autodrive's shot takes the same capture.
        zub::testing::ScopedEnv scale("ZUB_CAPTURE_SCALE", "2");
        zub::testing::TempDir dir;
        std::string path = dir.file("shot.png");
        zub::core::autodrive("shot:" + path);
        EXPECT_EQ(decoded_png_size(path), std::to_string(2 * w) + " " + std::to_string(2 * h) + "\n");
    }

    TEST_F(TreeOperationsTest, ACheckpointTurnsPaintedAfterTheNextPaintAndRearmsPerRevision)
    {
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(content); }));
        auto poll = [](uint32_t revision) {
            return with_tree(
                [&](NativeTree& tree) { return tree.render_checkpoint(std::nullopt, revision); });
        };
        EXPECT_EQ(poll(1), CaptureStatus::pending());
        EXPECT_TRUE(run_until([&] { return poll(1) == CaptureStatus::painted(); }));
        EXPECT_EQ(poll(2), CaptureStatus::pending());
        EXPECT_TRUE(run_until([&] { return poll(2) == CaptureStatus::painted(); }));

        NodeId gone = append(root(), "zub.label", zub::spec::LabelProps { "x" });
        with_tree([&](NativeTree& tree) { tree.remove_node(gone); });
        EXPECT_EQ(with_tree([&](NativeTree& tree) { return tree.render_checkpoint(gone, 3); }),
            CaptureStatus::failed("window is gone"));
    }

    TEST_F(TreeOperationsTest, WindowSizeAndTitleReachTheMainWindow)
    {
        with_tree([&](NativeTree& tree) {
            tree.set_window_size(tree.root(), 320.4, 200.6);
            tree.set_window_title(tree.root(), "Réglages");
        });
        int width = 0, height = 0;
        gtk_window_get_default_size(GTK_WINDOW(window), &width, &height);
        WindowSize frame = window_frame_size(window);
        EXPECT_EQ(width, 320 + frame.width);
        EXPECT_EQ(height, 201 + frame.height);
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "Réglages");
        EXPECT_EQ(with_tree([](NativeTree& tree) { return tree.content_size(tree.root()); }),
            (zub::core::Size { 320.4, 200.6 }));

        // A widget that is no window's content changes no window.
        NodeId label = append(root(), "zub.label", zub::spec::LabelProps { "x" });
        with_tree([&](NativeTree& tree) { tree.set_window_title(label, "Label"); });
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "Réglages");
    }

    TEST_F(TreeOperationsTest, SetVisibleHidesTheNearestWidgetsUnderAGroup)
    {
        zub::core::NewNode spec;
        spec.kind = "zub.container";
        spec.create_native = false;
        NodeId group = zub::core::append_new_node(root(), std::move(spec));
        NodeId a = append(group, "zub.label", zub::spec::LabelProps { "a" });
        NodeId b = append(group, "zub.label", zub::spec::LabelProps { "b" });
        with_tree([&](NativeTree& tree) { tree.set_visible(group, false); });
        EXPECT_FALSE(gtk_widget_get_visible(widget_for(a)));
        EXPECT_FALSE(gtk_widget_get_visible(widget_for(b)));
        with_tree([&](NativeTree& tree) { tree.set_visible(group, true); });
        EXPECT_TRUE(gtk_widget_get_visible(widget_for(a)) && gtk_widget_get_visible(widget_for(b)));
    }

    TEST_F(TreeOperationsTest, TopOvershootOfAScrolledWindowPostsPullRefreshBegin)
    {
        GtkWidget* scrolled = gtk_scrolled_window_new();
        zub::core::NativeView view = adopt_widget(scrolled);
        auto log = record_events();
        with_tree([&](NativeTree& tree) {
            tree.toolkit().watch_edge_overshoot(view, 41);
            tree.toolkit().watch_edge_overshoot(view, 42); // readdressed, not connected twice
        });
        g_signal_emit_by_name(scrolled, "edge-overshot", GTK_POS_BOTTOM);
        g_signal_emit_by_name(scrolled, "edge-overshot", GTK_POS_TOP);
        run_pending();
        auto named = log->of_kind(zub::core::EventKind::Named);
        ASSERT_EQ(named.size(), 1u);
        EXPECT_EQ(named[0].first, 42u);
        EXPECT_EQ(named[0].second.as<zub::core::payload::Named>()->name, "pullrefresh:begin");
    }

    TEST_F(TreeOperationsTest, BackendAnswersAboutItself)
    {
        using zub::core::LifecyclePhase;
        std::vector<bool> delivered;
        for (LifecyclePhase phase : zub::core::all_lifecycle_phases)
            delivered.push_back(with_tree([&](NativeTree& tree) { return tree.supports_phase(phase); }));
        EXPECT_EQ(delivered, (std::vector<bool> { true, true, true, true, false, false, false, true, true }));
        with_tree([](NativeTree& tree) {
            EXPECT_FALSE(tree.context_supported());
            EXPECT_EQ(tree.share_sheet_state(), std::nullopt);
            EXPECT_EQ(tree.capture_insets(), std::nullopt);
            std::vector<uint64_t> answers;
            tree.run_with_callback("share", [&](uint64_t answer) { answers.push_back(answer); });
            EXPECT_EQ(answers, std::vector<uint64_t> { 0 });
        });
    }

}
}
