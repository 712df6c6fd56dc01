#include <string>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <zub/gtk/toolkit/gtk_toolkit.hpp>
#include <zub/gtk/toolkit/renderers.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/reactive/log.hpp>
#include <zub/spec/node_kinds.hpp>
#include <zub/testing/support.hpp>

namespace zub::gtk {
namespace {

    struct MediaProps {
        std::string title;
    };

    int g_updates = 0;
    int g_releases = 0;

    RendererEntry first_media()
    {
        return { "zub.piece.media",
            [](const zub::core::PropsValue&, uint64_t) { return gtk_label_new("first"); },
            [](GtkWidget*, const zub::core::PropsValue&) {}, nullptr, nullptr };
    }
    RendererEntry second_media()
    {
        return { "zub.piece.media",
            [](const zub::core::PropsValue& props, uint64_t) {
                const auto* media = props.get<MediaProps>();
                return gtk_label_new(media ? media->title.c_str() : "?");
            },
            [](GtkWidget* widget, const zub::core::PropsValue& props) {
                ++g_updates;
                if (const auto* media = props.get<MediaProps>())
                    gtk_label_set_text(GTK_LABEL(widget), media->title.c_str());
            },
            nullptr, [](GtkWidget*) { ++g_releases; } };
    }
    RendererEntry sized()
    {
        return { "zub.piece.sized", [](const zub::core::PropsValue&, uint64_t) { return gtk_label_new("s"); },
            [](GtkWidget*, const zub::core::PropsValue&) {},
            [](GtkWidget*, const zub::core::SizeProposal& proposal) {
                return zub::core::Size { proposal.width.value_or(0.0), 33.0 };
            },
            nullptr };
    }

    TEST(Renderers, ALaterEntryForTheSameKindWinsWithOneWarning)
    {
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        zub::testing::StderrCapture capture;
        RendererMap map = build_renderer_registry({ &first_media, &sized, &second_media });
        std::string logged = capture.text();
        capture.restore();
        EXPECT_EQ(map.size(), 2u);
        EXPECT_EQ(
            capture.count("duplicate renderer for piece kind zub.piece.media — later registration wins"), 1u)
            << logged;
        EXPECT_EQ(map.at("zub.piece.media").release, second_media().release);
    }

    RendererEntry custom_label()
    {
        return { "zub.label", [](const zub::core::PropsValue&, uint64_t) { return gtk_label_new("custom"); },
            nullptr, nullptr, nullptr };
    }

    TEST(Renderers, EveryBuiltInKindWithAWidgetHasARenderer)
    {
        RendererMap map = with_built_in_renderers({});
        size_t widgetless = 0;
        for (const zub::spec::KindDescriptor& descriptor : zub::spec::kind_descriptors()) {
            // Cell nodes stand for the native list's own widgets; layout nodes have none.
            bool has_widget = descriptor.kind != zub::core::NodeKind::ListCell
                && descriptor.kind != zub::core::NodeKind::Layout;
            widgetless += !has_widget;
            auto found = map.find(descriptor.name);
            ASSERT_EQ(found != map.end(), has_widget) << descriptor.name;
            if (has_widget) {
                EXPECT_NE(found->second.create, nullptr) << descriptor.name;
            }
        }
        EXPECT_EQ(map.size(), zub::spec::kind_descriptors().size() - widgetless);
    }

    TEST(Renderers, AnEntryForABuiltInKindReplacesItsRendererWithOneWarning)
    {
        ASSERT_TRUE(gtk_init_check());
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        zub::testing::StderrCapture capture;
        GtkToolkit toolkit(build_renderer_registry({ &custom_label }));
        std::string logged = capture.text();
        capture.restore();
        EXPECT_EQ(capture.count("duplicate renderer for piece kind zub.label — later registration wins"), 1u)
            << logged;
        auto props = zub::core::PropsValue::make(zub::spec::LabelProps { "text" });
        zub::core::NativeView view = toolkit.create_widget(zub::core::NodeKindKey::of("zub.label"), props, 3);
        ASSERT_TRUE(GTK_IS_LABEL(widget_of(view)));
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget_of(view))), "custom");
    }

    TEST(Renderers, ABuiltInKindGivenAnotherKindsRecordShowsItsPlaceholder)
    {
        ASSERT_TRUE(gtk_init_check());
        GtkToolkit toolkit;
        auto stranger = zub::core::PropsValue::make(MediaProps { "song" });
        for (std::string_view kind : { "zub.label", "zub.button", "zub.toggle", "zub.slider",
                 "zub.text_field", "zub.progress", "zub.list", "zub.picker", "zub.text_area", "zub.image" }) {
            zub::core::NativeView view = toolkit.create_widget(zub::core::NodeKindKey::of(kind), stranger, 9);
            ASSERT_TRUE(GTK_IS_LABEL(widget_of(view))) << kind;
            EXPECT_EQ(std::string(gtk_label_get_text(GTK_LABEL(widget_of(view)))),
                "\u27e8" + std::string(kind) + "\u27e9");
        }
        // With its own record the kind gets its widget.
        zub::core::NativeView toggle = toolkit.create_widget(zub::core::NodeKindKey::of("zub.toggle"),
            zub::core::PropsValue::make(zub::spec::ToggleProps { true }), 10);
        ASSERT_TRUE(GTK_IS_SWITCH(widget_of(toggle)));
        EXPECT_TRUE(gtk_switch_get_active(GTK_SWITCH(widget_of(toggle))));
    }

    TEST(Renderers, TheToolkitDispatchesUnknownKindsThroughTheMap)
    {
        ASSERT_TRUE(gtk_init_check());
        GtkToolkit toolkit(build_renderer_registry({ &second_media, &sized }));
        auto props = zub::core::PropsValue::make(MediaProps { "song" });
        zub::core::NativeView view
            = toolkit.create_widget(zub::core::NodeKindKey::of("zub.piece.media"), props, 5);
        ASSERT_TRUE(GTK_IS_LABEL(widget_of(view)));
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget_of(view))), "song");

        g_updates = 0;
        toolkit.native_update(view, zub::core::NodeKindKey::of("zub.piece.media"),
            zub::core::PropsValue::make(MediaProps { "next" }), {});
        EXPECT_EQ(g_updates, 1);
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget_of(view))), "next");

        g_releases = 0;
        toolkit.release_by_kind(zub::core::NodeKindKey::of("zub.piece.media"), view);
        EXPECT_EQ(g_releases, 1);

        zub::core::NativeView other
            = toolkit.create_widget(zub::core::NodeKindKey::of("zub.piece.sized"), props, 6);
        EXPECT_EQ(toolkit.native_measure(
                      other, zub::core::NodeKindKey::of("zub.piece.sized"), { 70.0, std::nullopt }),
            (zub::core::Size { 70.0, 33.0 }));
        // Without a measure operation the widget's own size applies.
        zub::core::Size own = toolkit.native_measure(view, zub::core::NodeKindKey::of("zub.piece.media"), {});
        EXPECT_GT(own.width, 0.0);
        EXPECT_GT(own.height, 0.0);

        zub::core::NativeView missing
            = toolkit.create_widget(zub::core::NodeKindKey::of("zub.piece.absent"), props, 7);
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget_of(missing))), "\u27e8zub.piece.absent\u27e9");
    }

}
}
