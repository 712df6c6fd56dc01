#include <zub/core/environment/status.hpp>

#include <thread>

#include <gtest/gtest.h>

using namespace zub::core;

namespace {

TEST(StatusKeepAlive, PolicyAndEntriesDecide)
{
    struct Case {
        const char* name;
        StatusKeepAlive policy;
        int entries;
        bool keeps_running;
    } cases[] = {
        { "default_policy_without_entries_quits", StatusKeepAlive::Automatic, 0, false },
        { "automatic_with_one_entry_stays", StatusKeepAlive::Automatic, 1, true },
        { "automatic_with_two_entries_stays", StatusKeepAlive::Automatic, 2, true },
        { "always_without_entries_stays", StatusKeepAlive::Always, 0, true },
        { "always_with_entries_stays", StatusKeepAlive::Always, 3, true },
        { "never_with_entries_quits", StatusKeepAlive::Never, 2, false },
        { "never_without_entries_quits", StatusKeepAlive::Never, 0, false },
    };
    for (const Case& c : cases) {
        std::thread([&] {
            EXPECT_EQ(status_keep_alive(), StatusKeepAlive::Automatic);
            set_status_keep_alive(c.policy);
            for (int i = 0; i < c.entries; ++i)
                add_status_entry();
            EXPECT_EQ(keeps_running(), c.keeps_running) << c.name;
        }).join();
    }
}

TEST(StatusKeepAlive, RemovingTheLastEntryEndsTheAutomaticHold)
{
    std::thread([] {
        uint64_t first = add_status_entry();
        uint64_t second = add_status_entry();
        EXPECT_EQ(first, 1u);
        EXPECT_EQ(second, 2u);
        remove_status_entry(first);
        remove_status_entry(first);
        remove_status_entry(77);
        EXPECT_EQ(status_entry_count(), 1u);
        EXPECT_TRUE(keeps_running());
        remove_status_entry(second);
        EXPECT_FALSE(keeps_running());
        // Ids are not reused.
        EXPECT_EQ(add_status_entry(), 3u);
    }).join();
}

}
