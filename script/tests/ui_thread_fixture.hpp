#pragma once

// The test thread as the UI thread: the GLib host's posters, the core's deferral and a headless
// tree whose nodes the tests place by hand.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/reactive/glib_host.hpp>
#include <zub/reactive/log.hpp>
#include <zub/script/executor.hpp>
#include <zub/script_protocol/step.hpp>
#include <zub/testing/main_loop.hpp>

namespace zub::script::test {

using zub::core::NativeEvent;
using zub::core::NativeTree;
using zub::core::NodeId;

struct EventRecord final : zub::core::NodeHandler {
    std::vector<NativeEvent> events;
    void call(const NativeEvent& event) override { events.push_back(event); }
    size_t count(zub::core::EventKind kind) const
    {
        size_t n = 0;
        for (const NativeEvent& event : events)
            n += event.kind == kind;
        return n;
    }
};

// One attempt of the step given as wire JSON, on this thread.
inline Reply run(const std::string& text)
{
    auto decoded = decode_step(text);
    EXPECT_TRUE(decoded.is_ok()) << text << ": " << (decoded.is_ok() ? "" : decoded.error());
    return decoded.is_ok() ? execute_step(decoded.value(), 1) : Reply::failure("undecodable test step");
}

class UiThreadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static bool installed = [] {
            zub::reactive::glib::install_host();
            zub::reactive::glib::install_defer_hook(zub::core::defer_main_job);
            return true;
        }();
        (void)installed;
    }
    void SetUp() override
    {
        zub::log::set_max_level(zub::log::Level::Warn);
        zub::core::install_tree(zub::core::make_headless_tree(400, 300));
        zub::testing::run_pending();
    }
    void TearDown() override
    {
        zub::testing::run_pending();
        zub::core::install_tree(nullptr);
    }

    // A node with a widget, the element id, a frame of its own and a recorder of its events.
    NodeId element(
        const std::string& id, zub::core::Rect frame, std::shared_ptr<EventRecord>* record = nullptr)
    {
        return zub::core::with_tree([&](NativeTree& tree) {
            zub::core::NewNode spec;
            spec.kind = "zub.test_element";
            spec.create_native = true;
            NodeId node = tree.create_node(std::move(spec));
            tree.append_child(tree.root(), node);
            tree.set_element_id(node, id);
            tree.place_node(node, frame, false, 0, 0);
            if (record) {
                *record = std::make_shared<EventRecord>();
                tree.add_event_handler(node, *record);
            }
            return node;
        });
    }
};

}
