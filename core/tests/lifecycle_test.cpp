#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui_loop.hpp"
#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/core/windows/lifecycle.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/testing/support.hpp>

namespace zub::core {
namespace {

    using testing::on_fresh_thread;

    void capture_warnings()
    {
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
    }

    TEST(Lifecycle, HooksRunInOrderAndOneRegisteredDuringARunWaitsForTheNextTransition)
    {
        on_fresh_thread([] {
            std::vector<std::string> order;
            on_lifecycle(LifecyclePhase::DidLaunch, [&] {
                order.push_back("first");
                on_lifecycle(LifecyclePhase::DidLaunch, [&] { order.push_back("late"); });
            });
            on_lifecycle(LifecyclePhase::DidLaunch, [&] { order.push_back("second"); });
            lifecycle_transition(LifecyclePhase::DidLaunch);
            EXPECT_EQ(order, (std::vector<std::string> { "first", "second" }));
            order.clear();
            lifecycle_transition(LifecyclePhase::DidLaunch);
            EXPECT_EQ(order, (std::vector<std::string> { "first", "second", "late" }));
            EXPECT_TRUE(hooks_for(LifecyclePhase::DidBecomeActive).empty());
        });
    }

    TEST(Lifecycle, RegisteredPhasesListsEachPhaseOnce)
    {
        on_fresh_thread([] {
            on_lifecycle(LifecyclePhase::WillLaunch, [] {});
            on_lifecycle(LifecyclePhase::DidLaunch, [] {});
            on_lifecycle(LifecyclePhase::WillLaunch, [] {});
            EXPECT_EQ(registered_phases().size(), 2u);
            EXPECT_EQ(hooks_for(LifecyclePhase::WillLaunch).size(), 2u);
        });
    }

    TEST(Lifecycle, WritesOfSeveralHooksAreDrainedOnceAfterTheLast)
    {
        on_fresh_thread([] {
            auto count = zub::reactive::Signal<int>::create(0);
            int effect_runs = 0;
            std::vector<int> seen_by_hooks;
            zub::reactive::Effect::create_in_phase(
                [&] {
                    count.get();
                    ++effect_runs;
                },
                1);
            for (int i = 0; i < 3; ++i)
                on_lifecycle(LifecyclePhase::DidBecomeActive, [&] {
                    count.set(count.get_untracked() + 1);
                    seen_by_hooks.push_back(effect_runs);
                });
            lifecycle_transition(LifecyclePhase::DidBecomeActive);
            EXPECT_EQ(seen_by_hooks, (std::vector<int> { 1, 1, 1 })) << "no drain between hooks";
            EXPECT_EQ(effect_runs, 2) << "one drain after the last hook";
        });
    }

    TEST(Lifecycle, APanickingHookIsLoggedOnceAndTheOthersStillRun)
    {
        on_fresh_thread([] {
            zub::testing::StderrCapture err;
            capture_warnings();
            int after = 0;
            on_lifecycle(LifecyclePhase::WillTerminate, [] { zub::panic("hook failed"); });
            on_lifecycle(LifecyclePhase::WillTerminate, [&] { ++after; });
            lifecycle_transition(LifecyclePhase::WillTerminate);
            err.restore();
            EXPECT_EQ(after, 1);
            EXPECT_EQ(
                err.count(
                    "an on_lifecycle(WillTerminate) handler panicked and was contained — the app continues."),
                1u)
                << err.text();
        });
    }

    TEST(Lifecycle, WillTerminateRunsOnceWhateverTriggersItAndShutsTheTasksDown)
    {
        on_fresh_thread([] {
            install_tree(make_headless_tree(100, 100));
            int terminations = 0;
            on_lifecycle(LifecyclePhase::WillTerminate, [&] { ++terminations; });
            struct Never {
                bool poll(const Waker&) { return false; }
            };
            uint64_t task = spawn_task(Never {});
            lifecycle_transition(LifecyclePhase::WillTerminate);
            EXPECT_TRUE(task_finished(task));
            EXPECT_EQ(spawn_task(Never {}), 0u);
            // The toolkit's shutdown arrives as a lifecycle event through the pump.
            post_event(WINDOW_ROOT_KEY, NativeEvent::lifecycle(uint8_t(LifecyclePhase::WillTerminate)));
            lifecycle_transition(LifecyclePhase::WillTerminate);
            EXPECT_EQ(terminations, 1);
        });
    }

    TEST(Lifecycle, ALifecycleEventEntersItsPhase)
    {
        on_fresh_thread([] {
            install_tree(make_headless_tree(100, 100));
            int active = 0;
            on_lifecycle(LifecyclePhase::DidBecomeActive, [&] { ++active; });
            post_event(WINDOW_ROOT_KEY, NativeEvent::lifecycle(uint8_t(LifecyclePhase::DidBecomeActive)));
            EXPECT_EQ(active, 1);
        });
    }

    TEST(Lifecycle, DidExitRunsAtMostOncePerProcess)
    {
        on_fresh_thread([] {
            int exits = 0;
            on_lifecycle(LifecyclePhase::DidExit, [&] { ++exits; });
            lifecycle_transition(LifecyclePhase::DidExit);
            int after_first = exits;
            EXPECT_LE(after_first, 1);
            process_exit_step(); // the C exit handler's path
            lifecycle_transition(LifecyclePhase::DidExit);
            EXPECT_EQ(exits, after_first);
        });
        on_fresh_thread([] {
            int exits = 0;
            on_lifecycle(LifecyclePhase::DidExit, [&] { ++exits; });
            lifecycle_transition(LifecyclePhase::DidExit);
            EXPECT_EQ(exits, 0) << "another thread's exit step does not run it again";
        });
    }

    TEST(Lifecycle, HooksForPhasesTheBackendNeverDeliversWarnOnce)
    {
        on_fresh_thread([] {
            zub::testing::StderrCapture err;
            capture_warnings();
            on_lifecycle(LifecyclePhase::DidEnterBackground, [] {});
            EXPECT_EQ(err.count("on_lifecycle(DidEnterBackground)"), 0u) << "no tree yet: checked later";
            install_tree(make_headless_tree(100, 100));
            recheck_lifecycle_phases();
            on_lifecycle(LifecyclePhase::DidEnterBackground, [] {});
            on_lifecycle(LifecyclePhase::DidLaunch, [] {});
            recheck_lifecycle_phases();
            err.restore();
            EXPECT_EQ(err.count("on_lifecycle(DidEnterBackground)"), 1u) << err.text();
            EXPECT_EQ(err.count("on_lifecycle(DidLaunch)"), 0u);
        });
    }

}
}
