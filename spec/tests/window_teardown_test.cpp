#include <zub/spec/window_teardown.hpp>

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace zub::spec;

namespace {

// Each test runs on its own thread: the hook list is per thread and only grows.
template <class F> void on_fresh_thread(F f) { std::thread(f).join(); }

TEST(WindowTeardown, NoHooksDoesNothing)
{
    on_fresh_thread([] { notify_window_teardown(reinterpret_cast<NativeWindow>(1)); });
}

TEST(WindowTeardown, HooksRunInOrderOncePerWindow)
{
    on_fresh_thread([] {
        std::vector<std::string> calls;
        register_window_teardown_hook(
            [&](NativeWindow w) { calls.push_back("a" + std::to_string(reinterpret_cast<uintptr_t>(w))); });
        register_window_teardown_hook(
            [&](NativeWindow w) { calls.push_back("b" + std::to_string(reinterpret_cast<uintptr_t>(w))); });
        notify_window_teardown(reinterpret_cast<NativeWindow>(1));
        notify_window_teardown(reinterpret_cast<NativeWindow>(2));
        EXPECT_EQ(calls, (std::vector<std::string> { "a1", "b1", "a2", "b2" }));
    });
}

TEST(WindowTeardown, HookAddedDuringNotificationWaitsForTheNext)
{
    on_fresh_thread([] {
        int late_calls = 0;
        bool added = false;
        register_window_teardown_hook([&](NativeWindow) {
            if (!added) {
                added = true;
                register_window_teardown_hook([&](NativeWindow) { ++late_calls; });
            }
        });
        notify_window_teardown(nullptr);
        EXPECT_EQ(late_calls, 0);
        notify_window_teardown(nullptr);
        EXPECT_EQ(late_calls, 1);
    });
}

TEST(WindowTeardown, ListsArePerThread)
{
    int calls = 0;
    on_fresh_thread([&] { register_window_teardown_hook([&](NativeWindow) { ++calls; }); });
    on_fresh_thread([] { notify_window_teardown(nullptr); });
    EXPECT_EQ(calls, 0);
}

}
