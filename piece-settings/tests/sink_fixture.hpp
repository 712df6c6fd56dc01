#pragma once

// GTK (with libadwaita) initialised once per suite and a recording sink installed in place of the
// core's, so a test sees exactly which named events the settings widgets send and for which node.

#include <adwaita.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <zub/gtk/input/event_sink.hpp>
#include <zub/testing/main_loop.hpp>

namespace zub::piece_settings::test {

using zub::testing::run_pending;

// Keeps each named event as "<node key> <name>=<payload>" instead of queueing it.
struct RecordingSink final : zub::gtk::CoreEventSink {
    std::vector<std::string> seen;
    void deliver(uint64_t key, zub::core::NativeEvent event) override
    {
        if (const auto* named = event.as<zub::core::payload::Named>())
            seen.push_back(std::to_string(key) + " " + named->name + "=" + named->detail);
    }
};

class SinkFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(gtk_init_check()) << "no display";
        adw_init();
    }
    void SetUp() override { zub::gtk::install_event_sink(sink); }
    void TearDown() override
    {
        zub::gtk::install_event_sink(nullptr);
        run_pending();
    }
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
};

}
