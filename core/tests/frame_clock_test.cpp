#include <zub/core/motion/frame_clock.hpp>

#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/testing/fresh_thread.hpp>

using namespace zub::core;

namespace {

using zub::testing::on_fresh_thread;

// A host that records every native request; the test fires them by hand.
struct FakeHost {
    struct Request {
        NodeId window;
        TickClosure tick;
        std::shared_ptr<bool> cancelled;
    };
    std::vector<Request> requests;

    struct Handle : FrameCallbackHandle {
        std::shared_ptr<bool> cancelled;
        ~Handle() override { *cancelled = true; }
    };

    void install()
    {
        install_frame_host(std::make_shared<const std::function<FrameRequestHandle(NodeId, TickClosure)>>(
            [this](NodeId window, TickClosure tick) -> FrameRequestHandle {
                auto cancelled = std::make_shared<bool>(false);
                requests.push_back({ window, std::move(tick), cancelled });
                auto handle = std::make_unique<Handle>();
                handle->cancelled = cancelled;
                return handle;
            }));
    }
    size_t live() const
    {
        size_t n = 0;
        for (const auto& r : requests)
            n += !*r.cancelled;
        return n;
    }
    // Fires the newest request (as the native frame would; the request is spent).
    void fire(double time)
    {
        ASSERT_FALSE(requests.empty());
        TickClosure tick = requests.back().tick;
        tick(TickInfo { std::nullopt, time });
    }
};

const NodeId W { 1, 1 };

TEST(FrameClock, CallbackDoneOnItsFirstFrameRunsOnceWithDtZero)
{
    on_fresh_thread([] {
        FakeHost host;
        host.install();
        std::vector<FrameInfo> seen;
        FrameCallbackId id = add_frame_callback(W, [&](const FrameInfo& info) {
            seen.push_back(info);
            return true;
        });
        EXPECT_EQ(id, 1u);
        ASSERT_EQ(host.requests.size(), 1u);
        host.fire(2.0);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].dt, 0.0);
        EXPECT_EQ(seen[0].frame_time, 2.0);
        EXPECT_FALSE(frame_callback_active(id));
        EXPECT_EQ(host.requests.size(), 1u) << "the only callback is done: no new request";
        EXPECT_EQ(first_frame_time(), 2.0);
    });
}

TEST(FrameClock, OneNativeRequestPerTickAndDtBetweenFrames)
{
    on_fresh_thread([] {
        FakeHost host;
        host.install();
        std::vector<double> dts;
        int second_runs = 0;
        add_frame_callback(W, [&](const FrameInfo& info) {
            dts.push_back(info.dt);
            if (dts.size() == 1) // a callback added during a tick first runs at the next one
                add_frame_callback(W, [&](const FrameInfo&) {
                    ++second_runs;
                    return false;
                });
            return false;
        });
        EXPECT_EQ(host.requests.size(), 1u);
        host.fire(1.0);
        EXPECT_EQ(host.requests.size(), 2u)
            << "the request made from inside the tick waits for its end: one request";
        EXPECT_EQ(second_runs, 0);
        host.fire(1.016);
        host.fire(1.010); // a frame time going back yields dt 0
        EXPECT_EQ(host.requests.size(), 4u);
        EXPECT_EQ(host.live(), 1u);
        ASSERT_EQ(dts.size(), 3u);
        EXPECT_EQ(dts[0], 0.0);
        EXPECT_NEAR(dts[1], 0.016, 1e-12);
        EXPECT_EQ(dts[2], 0.0);
        EXPECT_EQ(second_runs, 2);
    });
}

TEST(FrameClock, StaleGenerationIsIgnored)
{
    on_fresh_thread([] {
        FakeHost host;
        host.install();
        int runs = 0;
        FrameCallbackId id = add_frame_callback(W, [&](const FrameInfo&) {
            ++runs;
            return false;
        });
        TickClosure old = host.requests.back().tick;
        pause_frame_callback(id);
        EXPECT_TRUE(*host.requests.back().cancelled) << "pausing the only callback cancels the request";
        resume_frame_callback(id);
        ASSERT_EQ(host.requests.size(), 2u);
        old(TickInfo { std::nullopt, 5.0 });
        EXPECT_EQ(runs, 0) << "a frame of the old request runs nothing";
        EXPECT_EQ(host.requests.size(), 2u) << "and requests nothing";
        host.fire(5.0);
        EXPECT_EQ(runs, 1);
        host.requests.back().tick(TickInfo { std::nullopt, 5.1 });
        host.requests[1].tick(TickInfo { std::nullopt, 5.2 });
        EXPECT_EQ(runs, 2) << "a spent request firing twice is ignored";
    });
}

TEST(FrameClock, ResumeStartsAgainWithDtZero)
{
    on_fresh_thread([] {
        FakeHost host;
        host.install();
        std::vector<double> dts;
        FrameCallbackId id = add_frame_callback(W, [&](const FrameInfo& info) {
            dts.push_back(info.dt);
            return false;
        });
        host.fire(1.0);
        host.fire(1.5);
        pause_frame_callback(id);
        EXPECT_FALSE(frame_request_outstanding(W));
        resume_frame_callback(id);
        EXPECT_TRUE(frame_request_outstanding(W));
        host.fire(9.0);
        EXPECT_EQ(dts, (std::vector<double> { 0.0, 0.5, 0.0 }));
    });
}

TEST(FrameClock, FreezeCancelsAndThawRearms)
{
    on_fresh_thread([] {
        FakeHost host;
        host.install();
        int runs = 0;
        add_frame_callback(W, [&](const FrameInfo&) {
            ++runs;
            return false;
        });
        TickClosure before = host.requests.back().tick;
        set_frames_frozen(true);
        EXPECT_TRUE(*host.requests.back().cancelled);
        before(TickInfo { std::nullopt, 1.0 });
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(host.requests.size(), 1u);
        set_frames_frozen(false);
        ASSERT_EQ(host.requests.size(), 2u);
        host.fire(2.0);
        EXPECT_EQ(runs, 1);
    });
}

TEST(FrameClock, InvalidFrameTimeRunsNothingButConsumesTheRequest)
{
    on_fresh_thread([] {
        FakeHost host;
        host.install();
        int runs = 0;
        add_frame_callback(W, [&](const FrameInfo&) {
            ++runs;
            return false;
        });
        host.fire(std::nan(""));
        host.fire(-1.0);
        EXPECT_EQ(runs, 0);
        host.fire(3.0);
        EXPECT_EQ(runs, 1);
    });
}

TEST(FrameClock, ClosingAWindowRemovesItsCallbacks)
{
    on_fresh_thread([] {
        FakeHost host;
        host.install();
        NodeId other { 2, 1 };
        FrameCallbackId a = add_frame_callback(W, [](const FrameInfo&) { return false; });
        FrameCallbackId b = add_frame_callback(other, [](const FrameInfo&) { return false; });
        remove_window_frames(W);
        EXPECT_FALSE(frame_callback_active(a));
        EXPECT_TRUE(frame_callback_active(b));
        EXPECT_TRUE(*host.requests[0].cancelled);
        EXPECT_FALSE(*host.requests[1].cancelled);
    });
}

TEST(FrameClock, NoHostRequestsNothingUntilOneIsInstalled)
{
    on_fresh_thread([] {
        int runs = 0;
        FrameCallbackId id = add_frame_callback(W, [&](const FrameInfo&) {
            ++runs;
            return false;
        });
        EXPECT_TRUE(frame_callback_active(id));
        FakeHost host;
        host.install();
        request_frames(W);
        ASSERT_EQ(host.requests.size(), 1u);
        host.fire(1.0);
        EXPECT_EQ(runs, 1);
    });
}

TEST(FrameClock, BoundCallbackGoesWithItsScope)
{
    on_fresh_thread([] {
        FakeHost host;
        host.install();
        auto scope = zub::reactive::Scope::new_child();
        auto saved = zub::reactive::current_scope();
        zub::reactive::restore_owner(scope);
        FrameCallbackId id = add_frame_callback(W, [](const FrameInfo&) { return false; });
        bind_frame_callback(id);
        zub::reactive::restore_owner(saved);
        zub::reactive::Scope::dispose(scope);
        EXPECT_FALSE(frame_callback_active(id));
        EXPECT_TRUE(*host.requests.back().cancelled);
    });
}

TEST(FrameClock, NativeTickRegistryRunsAClosureOnce)
{
    on_fresh_thread([] {
        int runs = 0;
        uint64_t id = add_native_tick([&](const TickInfo&) { ++runs; });
        run_native_tick(id, {});
        run_native_tick(id, {});
        EXPECT_EQ(runs, 1);
        uint64_t dropped = add_native_tick([&](const TickInfo&) { ++runs; });
        remove_native_tick(dropped);
        run_native_tick(dropped, {});
        EXPECT_EQ(runs, 1);
    });
}

TEST(FrameClock, TreeHostDrivesCallbacksFromHeadlessTicks)
{
    on_fresh_thread([] {
        auto tree = make_headless_tree(100, 100);
        HeadlessToolkit& toolkit = headless_toolkit(*tree);
        NodeId root = tree->root();
        install_tree(std::move(tree));
        install_frame_host(tree_frame_host());
        int runs = 0;
        add_frame_callback(root, [&](const FrameInfo&) { return ++runs == 3; });
        for (int i = 0; i < 5; ++i)
            toolkit.tick();
        EXPECT_EQ(runs, 3);
        EXPECT_FALSE(frame_request_outstanding(root));
    });
}

}
