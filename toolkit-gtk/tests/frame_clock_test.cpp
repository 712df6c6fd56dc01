#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "gtk_tree_fixture.hpp"
#include <zub/core/motion/frame_clock.hpp>
#include <zub/gtk/application/launch.hpp>

// The core's frame clock on the frame host that launch installs: frames come from the GTK frame
// clock of the window's content widget.
namespace zub::gtk::test {
namespace {

    using namespace std::chrono_literals;
    using zub::core::FrameInfo;

    class FrameClockTest : public GtkTreeFixture {
    protected:
        static void SetUpTestSuite()
        {
            GtkTreeFixture::SetUpTestSuite();
            install_main_thread_hosts();
        }
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            window_root = *zub::core::current_root();
            frame_clock = gtk_widget_get_frame_clock(content);
            ASSERT_NE(frame_clock, nullptr) << "the content widget is realised";
            update_handler = g_signal_connect(frame_clock, "update", G_CALLBACK(count_update), &updates);
        }
        void TearDown() override
        {
            g_signal_handler_disconnect(frame_clock, update_handler);
            zub::core::remove_window_frames(window_root);
            GtkTreeFixture::TearDown();
        }

        static void count_update(GdkFrameClock*, gpointer data) { ++*static_cast<int*>(data); }

        // Turns the main loop for a while and answers how many frame updates the clock ran.
        int updates_during(std::chrono::milliseconds span)
        {
            int before = updates;
            auto end = std::chrono::steady_clock::now() + span;
            while (std::chrono::steady_clock::now() < end) {
                g_main_context_iteration(nullptr, FALSE);
                std::this_thread::sleep_for(1ms);
            }
            return updates - before;
        }
        // Waits until no frame update runs for a quiet span, so a trailing frame is not counted.
        bool settles()
        {
            for (int attempt = 0; attempt < 20; ++attempt)
                if (updates_during(100ms) == 0)
                    return true;
            return false;
        }

        NodeId window_root {};
        GdkFrameClock* frame_clock { nullptr };
        gulong update_handler { 0 };
        int updates { 0 };
    };

    TEST_F(FrameClockTest, EachDisplayedFrameRunsTheCallbackOnceAndAsksForOneMoreFrame)
    {
        struct Seen {
            FrameInfo info;
            int64_t frame_counter;
            uint64_t generation;
        };
        std::vector<Seen> seen;
        std::optional<uint64_t> first_generation;
        zub::core::add_frame_callback(window_root, [&](const FrameInfo& info) {
            seen.push_back({ info, gdk_frame_clock_get_frame_counter(frame_clock),
                *zub::core::ticker_generation(window_root) });
            return seen.size() == 5;
        });
        EXPECT_TRUE(zub::core::frame_request_outstanding(window_root));
        first_generation = zub::core::ticker_generation(window_root);
        ASSERT_TRUE(first_generation);

        ASSERT_TRUE(run_until([&] { return seen.size() == 5; })) << "frames came: " << seen.size();
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].generation, *first_generation + i)
                << "tick " << i << " runs the request of the tick before";
            if (i == 0) {
                EXPECT_EQ(seen[i].info.dt, 0.0);
                continue;
            }
            EXPECT_GT(seen[i].frame_counter, seen[i - 1].frame_counter)
                << "one run per displayed frame, tick " << i;
            EXPECT_GT(seen[i].info.dt, 0.0) << "tick " << i;
            EXPECT_DOUBLE_EQ(seen[i].info.frame_time - seen[i - 1].info.frame_time, seen[i].info.dt);
        }

        EXPECT_FALSE(zub::core::frame_request_outstanding(window_root))
            << "a finished callback asks for nothing";
        EXPECT_TRUE(settles()) << "no native frame request is left behind";
        EXPECT_EQ(seen.size(), 5u);
    }

    TEST_F(FrameClockTest, PauseCancelsTheNativeRequestAndResumeStartsAgainAtDtZero)
    {
        std::vector<FrameInfo> seen;
        zub::core::FrameCallbackId id
            = zub::core::add_frame_callback(window_root, [&](const FrameInfo& info) {
                  seen.push_back(info);
                  return false;
              });
        ASSERT_TRUE(run_until([&] { return seen.size() >= 3; }));

        zub::core::pause_frame_callback(id);
        EXPECT_FALSE(zub::core::frame_request_outstanding(window_root));
        size_t paused_at = seen.size();
        EXPECT_TRUE(settles()) << "the paused window's frames stop";
        EXPECT_EQ(seen.size(), paused_at) << "no frame reaches a paused callback";

        zub::core::resume_frame_callback(id);
        EXPECT_TRUE(zub::core::frame_request_outstanding(window_root));
        ASSERT_TRUE(run_until([&] { return seen.size() >= paused_at + 2; }));
        EXPECT_EQ(seen[paused_at].dt, 0.0) << "the first frame after the resume";
        EXPECT_GT(seen[paused_at + 1].dt, 0.0);
        EXPECT_LT(seen[paused_at + 1].dt, 1.0)
            << "measured from the frame after the resume, not before the pause";

        zub::core::remove_frame_callback(id);
        EXPECT_FALSE(zub::core::frame_request_outstanding(window_root));
        EXPECT_TRUE(settles());
    }

    TEST_F(FrameClockTest, AFrameOfAStaleGenerationIsIgnoredAndTheLiveRequestStands)
    {
        int calls = 0;
        zub::core::FrameCallbackId id = zub::core::add_frame_callback(window_root, [&](const FrameInfo&) {
            ++calls;
            return false;
        });
        ASSERT_TRUE(run_until([&] { return calls >= 1; }));
        uint64_t stale = *zub::core::ticker_generation(window_root);
        zub::core::pause_frame_callback(id);
        zub::core::resume_frame_callback(id);
        uint64_t live = *zub::core::ticker_generation(window_root);
        ASSERT_GT(live, stale);

        int before = calls;
        zub::core::frame_tick(
            window_root, stale, zub::core::TickInfo { std::nullopt, zub::core::process_seconds() });
        EXPECT_EQ(calls, before) << "a late frame of a cancelled request runs nothing";
        EXPECT_TRUE(zub::core::frame_request_outstanding(window_root));
        EXPECT_EQ(zub::core::ticker_generation(window_root), live);

        ASSERT_TRUE(run_until([&] { return calls > before; })) << "the live request still brings its frame";
        zub::core::remove_frame_callback(id);
    }

}
}
