#include <zub/location/location.hpp>

#include <gtest/gtest.h>
#include <zub/reactive/host.hpp>
#include <zub/reactive/panic.hpp>

#include <deque>
#include <mutex>

namespace {

using zub::location::LocationError;

// The UI thread's queue: jobs posted here run when the test drains it.
std::mutex queue_mutex;
std::deque<zub::reactive::MainJob> queue;

void install_queue_poster()
{
    static const bool installed = [] {
        zub::reactive::install_main_poster([](zub::reactive::MainJob job) {
            std::lock_guard lock(queue_mutex);
            queue.push_back(std::move(job));
        });
        return true;
    }();
    (void)installed;
}

size_t run_posted_jobs()
{
    size_t ran = 0;
    for (;;) {
        std::optional<zub::reactive::MainJob> job;
        {
            std::lock_guard lock(queue_mutex);
            if (queue.empty())
                return ran;
            job.emplace(std::move(queue.front()));
            queue.pop_front();
        }
        job->run();
        ++ran;
    }
}

TEST(Location, ARequestIsCompleteWithUnsupported)
{
    auto request = zub::location::request();
    EXPECT_FALSE(request.finished());
    int woken = 0;
    auto result = request.poll(zub::Waker([&] { ++woken; }));
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error(), LocationError::unsupported());
    EXPECT_EQ(result->error().text(), "no location capability on this platform");
    EXPECT_TRUE(request.finished());
    EXPECT_EQ(woken, 0);
}

TEST(Location, AWatchHandsTheErrorTextOnceFromAPostedJob)
{
    install_queue_poster();
    run_posted_jobs();
    std::vector<std::string> seen;
    EXPECT_EQ(zub::location::watch([&](const std::string& error) { seen.push_back(error); }), 0u);
    EXPECT_TRUE(seen.empty()); // not inside the call
    EXPECT_EQ(run_posted_jobs(), 1u);
    EXPECT_EQ(seen, std::vector<std::string> { "no location capability on this platform" });
    EXPECT_EQ(zub::location::watch_count(), 0u);
}

TEST(Location, ClearingAWatchThatIsNotRegisteredChangesNothing)
{
    zub::location::clear_watch(12345);
    zub::location::clear_watch(0);
    EXPECT_EQ(zub::location::watch_count(), 0u);
}

TEST(Location, ErrorTexts)
{
    struct Case {
        const char* name;
        LocationError error;
        const char* text;
    };
    const Case cases[] = {
        { "permission", LocationError::permission_denied(), "location permission denied" },
        { "services_off", LocationError::services_off(), "location services are off" },
        { "timeout", LocationError::timeout(), "no location fix in time" },
        { "unsupported", LocationError::unsupported(), "no location capability on this platform" },
        { "platform", LocationError::platform("gps gone"), "gps gone" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.text(), c.text) << c.name;
}

}
