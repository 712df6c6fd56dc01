// The script player through a fake bridge: order, delays, pause and resume, the flags and their
// signals at the end, the refusals, and an end that cannot reach the UI thread.

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include <zub/script/recorder.hpp>
#include <zub/script_protocol/script_document.hpp>

#include "recorder_state.hpp"
#include "ui_thread_fixture.hpp"

namespace zub::script::test {
namespace {

    using namespace std::chrono;
    using zub::testing::run_until;

    // The steps the player hands over, with when they arrived.
    struct FakeBridge {
        std::mutex mutex;
        std::vector<std::string> verbs;
        std::vector<steady_clock::time_point> times;
        std::function<void(size_t)> on_step;

        size_t count()
        {
            std::lock_guard lock(mutex);
            return verbs.size();
        }
    };

    const char* THREE_STEPS = "flow:\n- undo:\n- redo:\n- wait_idle:\n";

    class PlayerTest : public UiThreadTest {
    protected:
        void SetUp() override
        {
            UiThreadTest::SetUp();
            set_player_step_runner([bridge = bridge](const Step& step) {
                size_t index;
                {
                    std::lock_guard lock(bridge->mutex);
                    bridge->verbs.emplace_back(step.verb_name());
                    bridge->times.push_back(steady_clock::now());
                    index = bridge->verbs.size() - 1;
                }
                if (bridge->on_step)
                    bridge->on_step(index);
                return index == 1 ? Reply::failure("a failed step does not stop playback") : Reply::success();
            });
        }
        void TearDown() override
        {
            run_until([] { return !Recorder::is_playing(); });
            zub::testing::run_pending();
            set_player_step_runner(nullptr);
            UiThreadTest::TearDown();
        }

        // Waits for the end of the playback and for the UI thread to run the jobs it posted.
        void finish()
        {
            ASSERT_TRUE(run_until([] { return !Recorder::is_playing(); }));
            EXPECT_FALSE(Recorder::is_paused()) << "both flags are clear at once after the end";
            ASSERT_TRUE(run_until([] {
                return !Recorder::playing_signal().get_untracked()
                    && !Recorder::paused_signal().get_untracked();
            }));
        }

        std::shared_ptr<FakeBridge> bridge = std::make_shared<FakeBridge>();
    };

    TEST_F(PlayerTest, StepsRunInOrderAndTheSignalsFollowTheFlags)
    {
        // The first step waits until the test has seen the flag: with no delay between steps the
        // player could otherwise finish before the test looks.
        std::promise<void> seen;
        std::shared_future<void> gate = seen.get_future().share();
        bridge->on_step = [gate](size_t index) {
            if (index == 0)
                gate.wait();
        };
        auto played = Recorder::play(THREE_STEPS, 0);
        ASSERT_TRUE(played.is_ok()) << played.error();
        EXPECT_TRUE(Recorder::is_playing());
        seen.set_value();
        zub::testing::run_pending();
        finish();
        EXPECT_EQ(bridge->verbs, (std::vector<std::string> { "undo", "redo", "wait_idle" }));
    }

    TEST_F(PlayerTest, DelaysBetweenStepsNegativeAndNanAsNone)
    {
        struct Case {
            double delay;
            milliseconds least;
            milliseconds most;
        };
        const Case cases[] = {
            { 0.0, 0ms, 150ms },
            { -5.0, 0ms, 150ms },
            { std::nan(""), 0ms, 150ms },
            { 0.1, 200ms, 2000ms },
        };
        for (const Case& c : cases) {
            bridge->verbs.clear();
            bridge->times.clear();
            ASSERT_TRUE(Recorder::play(THREE_STEPS, c.delay).is_ok()) << c.delay;
            finish();
            ASSERT_EQ(bridge->times.size(), 3u);
            auto span = duration_cast<milliseconds>(bridge->times.back() - bridge->times.front());
            EXPECT_GE(span, c.least) << c.delay;
            EXPECT_LE(span, c.most) << c.delay;
        }
        EXPECT_FALSE(Recorder::play(THREE_STEPS, INFINITY).is_ok()) << "an endless delay";
    }

    TEST_F(PlayerTest, APauseHoldsTheNextStepUntilResume)
    {
        Recorder::pause();
        EXPECT_FALSE(Recorder::is_paused()) << "no playback, no pause";
        zub::testing::run_pending();
        EXPECT_FALSE(Recorder::paused_signal().get_untracked());

        std::atomic<bool> paused_once { false };
        bridge->on_step = [&](size_t index) {
            if (index == 0 && !paused_once.exchange(true))
                Recorder::pause();
        };
        ASSERT_TRUE(Recorder::play(THREE_STEPS, 0).is_ok());
        ASSERT_TRUE(run_until([&] { return bridge->count() == 1; }));
        ASSERT_TRUE(run_until([] { return Recorder::paused_signal().get_untracked(); }));
        auto held_until = steady_clock::now() + 250ms;
        while (steady_clock::now() < held_until) {
            zub::testing::run_pending();
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(bridge->count(), 1u) << "the next step waits";
        EXPECT_TRUE(Recorder::is_playing());
        Recorder::resume();
        finish();
        EXPECT_EQ(bridge->count(), 3u);
    }

    TEST_F(PlayerTest, PausedWhenTheLastStepEndsStillEndsIdle)
    {
        bridge->on_step = [](size_t index) {
            if (index == 2)
                Recorder::pause();
        };
        ASSERT_TRUE(Recorder::play(THREE_STEPS, 0).is_ok());
        finish();
    }

    TEST_F(PlayerTest, Refusals)
    {
        struct Case {
            const char* name;
            std::string text;
            std::string error;
        };
        const Case cases[] = {
            { "empty flow", "flow: []\n", "script has no steps to play" },
            { "not a script", "- undo\n", "script must be a mapping" },
            { "bad entry", "flow:\n- undo\n", "flow step 1: entries must be single-key mappings" },
        };
        for (const Case& c : cases) {
            auto played = Recorder::play(c.text, 0);
            ASSERT_FALSE(played.is_ok()) << c.name;
            EXPECT_EQ(played.error(), c.error) << c.name;
            EXPECT_FALSE(Recorder::is_playing()) << c.name;
        }
        EXPECT_FALSE(script_has_steps("flow: []\n"));
        EXPECT_TRUE(script_has_steps(THREE_STEPS));

        Recorder::start_recording(std::nullopt);
        auto recording = Recorder::play(THREE_STEPS, 0);
        Recorder::stop_recording();
        ASSERT_FALSE(recording.is_ok());
        EXPECT_EQ(recording.error(), "cannot play while recording — stop the recording first");

        std::atomic<bool> release { false };
        bridge->on_step = [&](size_t) {
            while (!release)
                std::this_thread::sleep_for(5ms);
        };
        ASSERT_TRUE(Recorder::play(THREE_STEPS, 0).is_ok());
        auto again = Recorder::play(THREE_STEPS, 0);
        release = true;
        ASSERT_FALSE(again.is_ok());
        EXPECT_EQ(again.error(), "a script is already playing");
        finish();
    }

    // In a process of its own, where no main poster was ever installed.
    TEST(PlayerEnd, AnEndThatCannotReachTheUiThreadIsLoggedNotACrash)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                zub::log::init_logging();
                playing_flag() = true;
                std::vector<Step> steps { decode_step(R"({"op":"undo"})").value() };
                run_player(std::move(steps), nanoseconds(0), [](const Step&) { return Reply::success(); });
                std::_Exit(playing_flag() ? 3 : 0);
            },
            ::testing::ExitedWithCode(0), "the script ended but the UI thread cannot be told");
    }

}
}
