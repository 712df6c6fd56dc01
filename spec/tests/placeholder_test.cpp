#include <zub/spec/placeholder.hpp>
#include <zub/testing/own_process.hpp>
#include <zub/testing/support.hpp>

#include <zub/reactive/log.hpp>

#include <algorithm>
#include <gtest/gtest.h>

using namespace zub::spec;
using zub::testing::ScopedEnv;

namespace {

TEST(Placeholder, OneWarningPerKindSortedList)
{
    zub::testing::run_in_own_process([&] {
        ScopedEnv level("ZUB_LOG", "warn");
        zub::log::init_logging();
        zub::testing::StderrCapture capture;
        placeholder_renderer("zub.test.text_area", "gtk");
        placeholder_renderer("zub.test.picker", "gtk");
        placeholder_renderer("zub.test.picker", "gtk");
        capture.restore();
        EXPECT_EQ(
            capture.count("zub_spec::placeholder: no renderer for piece kind \"zub.test.picker\" on gtk "
                          "\xe2\x80\x94 is the "
                          "piece's gtk feature enabled? (rendering a placeholder)"),
            1u);
        EXPECT_EQ(capture.count("zub.test.text_area"), 1u);
        auto kinds = placeholder_kinds();
        auto picker = std::find(kinds.begin(), kinds.end(), "zub.test.picker");
        auto area = std::find(kinds.begin(), kinds.end(), "zub.test.text_area");
        ASSERT_NE(picker, kinds.end());
        ASSERT_NE(area, kinds.end());
        EXPECT_LT(picker, area);
        EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end()));
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "zub.test.picker"), 1);
    });
}

TEST(Placeholder, NotedEvenWhenWarningsAreOff)
{
    ScopedEnv level("ZUB_LOG", "error");
    zub::log::init_logging();
    zub::testing::StderrCapture capture;
    placeholder_renderer("zub.test.quiet", "gtk");
    capture.restore();
    EXPECT_EQ(capture.count("zub.test.quiet"), 0u);
    auto kinds = placeholder_kinds();
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "zub.test.quiet"), kinds.end());
}

bool busy() { return false; }

TEST(HostsIdle, ChecksAnswer)
{
    zub::testing::run_in_own_process([&] {
        EXPECT_TRUE(hosts_idle());
        register_host_frame_check(&busy);
        EXPECT_FALSE(hosts_idle());
    });
}

TEST(ScratchDir, PrivateFolderFirst)
{
    ScopedEnv cache("ZUB_CACHE_DIR", "/home/u/.cache/app");
    {
        ScopedEnv run("XDG_RUNTIME_DIR", "/run/user/1000");
        EXPECT_EQ(scratch_dir(), "/run/user/1000");
    }
    ScopedEnv run("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(scratch_dir().string().rfind("/home/u/.cache/app", 0), 0u);
    ScopedEnv a("ZUB_CACHE_DIR", std::nullopt), b("ZUB_DATA_DIR", std::nullopt),
        c("XDG_CACHE_HOME", std::nullopt), d("HOME", std::nullopt);
    {
        ScopedEnv tmp("TMPDIR", std::nullopt);
        EXPECT_EQ(scratch_dir(), "/tmp");
    }
    ScopedEnv tmp("TMPDIR", "/var/tmp");
    EXPECT_EQ(scratch_dir(), "/var/tmp");
}

}
