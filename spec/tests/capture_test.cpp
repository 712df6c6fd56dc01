#include <zub/spec/capture.hpp>
#include <zub/spec/placeholder.hpp>
#include <zub/testing/support.hpp>

#include <zub/reactive/log.hpp>

#include <gtest/gtest.h>
#include <thread>

using namespace zub::spec;
using zub::testing::ScopedEnv;

namespace {

uint64_t key(uint32_t index, uint32_t version) { return (uint64_t(version) << 32) | index; }

TEST(CaptureMarks, TextNeedsKeys)
{
    std::thread([] {
        uint64_t node = key(4, 1);
        mark_text_capture(node);
        EXPECT_FALSE(captures_text(node));
        EXPECT_FALSE(captures_keys(node));
        mark_key_capture(node);
        EXPECT_TRUE(captures_text(node));
        EXPECT_TRUE(captures_keys(node));
        forget_capture_marks(node);
        EXPECT_FALSE(captures_text(node));
        EXPECT_FALSE(captures_keys(node));
        mark_key_capture(node);
        EXPECT_FALSE(captures_keys(key(4, 3))); // same index, new version
        forget_capture_marks(key(99, 1)); // absent entries are fine
    }).join();
}

TEST(CaptureSlot, Protocol)
{
    using K = CaptureStatus::Kind;
    CaptureSlot slot;
    EXPECT_EQ(slot.status().kind, K::Pending);
    slot.complete(7, std::nullopt); // no active request: dropped
    EXPECT_EQ(slot.status().kind, K::Pending);
    EXPECT_TRUE(slot.begin(7));
    EXPECT_FALSE(slot.begin(7));
    slot.complete(6, std::nullopt); // stale id
    EXPECT_EQ(slot.status().kind, K::Pending);
    slot.complete(7, std::nullopt);
    EXPECT_EQ(slot.status().kind, K::Ready);
    slot.complete(7, "late"); // no longer pending
    EXPECT_EQ(slot.status().kind, K::Ready);
    EXPECT_FALSE(slot.begin(7)); // the old id answers Ready at once
    EXPECT_EQ(slot.status().kind, K::Ready);

    EXPECT_TRUE(slot.begin(8));
    EXPECT_EQ(slot.status().kind, K::Pending);
    slot.complete(8, "no frame clock");
    EXPECT_EQ(slot.status(), (CaptureStatus { K::Failed, "no frame clock" }));
    EXPECT_EQ(slot.status(), (CaptureStatus { K::Failed, "no frame clock" }));
    EXPECT_TRUE(slot.begin(9)); // discards the message
    EXPECT_EQ(slot.status().kind, K::Pending);
}

TEST(Placeholder, OneWarningPerKindSortedList)
{
    ScopedEnv level("ZUB_LOG", "warn");
    zub::log::init_logging();
    zub::testing::StderrCapture capture;
    placeholder_renderer("zub.test.text_area", "gtk");
    placeholder_renderer("zub.test.picker", "gtk");
    placeholder_renderer("zub.test.picker", "gtk");
    capture.restore();
    EXPECT_EQ(capture.count("zub_spec::placeholder: no renderer for piece kind \"zub.test.picker\" on gtk "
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
    EXPECT_TRUE(hosts_idle());
    register_host_frame_check(&busy);
    EXPECT_FALSE(hosts_idle());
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
