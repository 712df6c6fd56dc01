#include <zub/piece_settings/slot_host.hpp>

#include <adwaita.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zub/piece_settings/shell_props.hpp>
#include <zub/piece_settings/slots.hpp>

#include "sink_fixture.hpp"

namespace zub::piece_settings {
namespace {

    using test::run_pending;

    class SlotHost : public test::SinkFixture {
    protected:
        void TearDown() override
        {
            SinkFixture::TearDown();
            g_object_unref(host);
        }
        // A host holding a child whose minimum size is 300 × 40.
        GtkWidget* host_with_child(bool fill)
        {
            host = g_object_ref_sink(new_slot_host());
            set_slot_host_fill(host, fill);
            child = gtk_label_new("content");
            gtk_widget_set_size_request(child, 300, 40);
            gtk_widget_set_parent(child, host);
            return host;
        }
        std::pair<int, int> natural_size()
        {
            int width = -1, height = -1;
            gtk_widget_measure(host, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &width, nullptr, nullptr);
            gtk_widget_measure(host, GTK_ORIENTATION_VERTICAL, -1, nullptr, &height, nullptr, nullptr);
            return { width, height };
        }
        GtkWidget* host { nullptr };
        GtkWidget* child { nullptr };
    };

    TEST_F(SlotHost, AsksForItsChildsHeightOnlyWhenItFills)
    {
        host_with_child(false);
        EXPECT_EQ(natural_size(), std::make_pair(0, 0));
        set_slot_host_fill(host, true);
        EXPECT_EQ(natural_size().first, 0) << "the host never asks for width";
        EXPECT_GE(natural_size().second, 40);
    }

    TEST_F(SlotHost, TheChildGetsAtLeastItsMinimumAndTheWidthIsReportedEveryTime)
    {
        host_with_child(false);
        std::vector<int> widths;
        set_slot_host_on_allocate(host, [&](int width) { widths.push_back(width); });
        gtk_widget_allocate(host, 200, 10, -1, nullptr);
        EXPECT_EQ(gtk_widget_get_width(child), 300);
        EXPECT_EQ(gtk_widget_get_height(child), 40);
        gtk_widget_allocate(host, 480, 60, -1, nullptr);
        EXPECT_EQ(gtk_widget_get_width(child), 480);
        EXPECT_EQ(gtk_widget_get_height(child), 60);
        EXPECT_EQ(widths, (std::vector<int> { 200, 480 }));
    }

    TEST_F(SlotHost, AnEmptyHostMeasuresNothingAndStillReports)
    {
        host = g_object_ref_sink(new_slot_host());
        set_slot_host_fill(host, true);
        int calls = 0;
        set_slot_host_on_allocate(host, [&](int) { ++calls; });
        EXPECT_EQ(natural_size(), std::make_pair(0, 0));
        gtk_widget_allocate(host, 100, 10, -1, nullptr);
        gtk_widget_queue_allocate(host);
        gtk_widget_allocate(host, 100, 10, -1, nullptr);
        EXPECT_EQ(calls, 2);
    }

    TEST_F(SlotHost, AFillEventGoesOutOncePerNewWidthAndNeverDuringTheAllocation)
    {
        host_with_child(true);
        const uint64_t slot = next_settings_id();
        set_slot_host_on_allocate(host, [slot](int width) { report_slot_width(slot, 9, width); });
        gtk_widget_allocate(host, 480, 40, -1, nullptr);
        EXPECT_TRUE(sink->seen.empty()) << "sent from an idle task";
        gtk_widget_queue_allocate(host);
        gtk_widget_allocate(host, 480, 40, -1, nullptr);
        run_pending();
        const std::string event = "9 zub-piece-settings:fill=" + std::to_string(slot);
        EXPECT_EQ(sink->seen, std::vector<std::string> { event });
        gtk_widget_allocate(host, 481, 40, -1, nullptr);
        run_pending();
        EXPECT_EQ(sink->seen, (std::vector<std::string> { event, event }));
        EXPECT_EQ(reported_slot_width(slot), 481.0);
        forget_slot_width(slot);
        EXPECT_EQ(reported_slot_width(slot), std::nullopt);
    }

    TEST_F(SlotHost, OnlyAHiddenSlotIsInvisibleUnfocusableAndUntargetable)
    {
        host = g_object_ref_sink(new_slot_host());
        zub::gtk::RendererEntry renderer = settings_slot_renderer();
        struct Case {
            const char* name;
            SlotMode mode;
            bool shown;
        };
        for (const Case& c : { Case { "natural", SlotMode::Natural, true },
                 Case { "fill", SlotMode::Fill, true }, Case { "hidden", SlotMode::Hidden, false } }) {
            SCOPED_TRACE(c.name);
            const uint64_t slot = next_settings_id();
            GtkWidget* widget = g_object_ref_sink(
                renderer.create(zub::core::PropsValue::make(SlotProps { slot, c.mode }), 1));
            EXPECT_EQ(slot_widget(slot), widget);
            EXPECT_EQ(bool(gtk_widget_get_visible(widget)), c.shown);
            EXPECT_EQ(bool(gtk_widget_get_can_target(widget)), c.shown);
            EXPECT_EQ(bool(gtk_widget_get_can_focus(widget)), c.shown);
            renderer.update(widget, zub::core::PropsValue::make(SlotProps { slot, SlotMode::Hidden }));
            EXPECT_EQ(bool(gtk_widget_get_visible(widget)), c.shown) << "a slot's widget never changes";
            EXPECT_EQ(renderer.measure(widget, { 12.0, std::nullopt }), (zub::core::Size { 12.0, 0.0 }));
            renderer.release(widget);
            renderer.release(widget);
            EXPECT_EQ(slot_widget(slot), nullptr);
            g_object_unref(widget);
        }
    }

}
}
