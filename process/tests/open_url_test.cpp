#include <zub/process/ffi_guard.hpp>
#include <zub/process/open_url.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zub::process;

namespace {

// Runs `check` in a child process, where no handler or hook has been installed yet, and returns
// its exit status (0 when every expectation held).
template <class Check> int in_fresh_process(Check check)
{
    ::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(check() ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::atomic<int> g_first_calls { 0 };
std::atomic<int> g_second_calls { 0 };
std::optional<std::string> g_taken_inside;

void first_handler()
{
    ++g_first_calls;
    g_taken_inside = pending_open_url();
}
void second_handler() { ++g_second_calls; }

TEST(OpenUrlSlot, TakePeekAndReplace)
{
    pending_open_url();
    EXPECT_EQ(pending_open_url(), std::nullopt);

    deliver_open_url("zub-vitrello://one");
    deliver_open_url("zub-vitrello://two");
    EXPECT_EQ(peek_open_url(), "zub-vitrello://two");
    EXPECT_EQ(pending_open_url(), "zub-vitrello://two");
    EXPECT_EQ(pending_open_url(), std::nullopt);

    deliver_open_url("https://example.org/");
    deliver_open_url("");
    EXPECT_EQ(pending_open_url(), "https://example.org/");
}

TEST(OpenUrlSlot, WithoutHandlerTheUrlWaits)
{
    EXPECT_EQ(in_fresh_process([] {
        deliver_open_url("a://waiting");
        return pending_open_url() == std::optional<std::string>("a://waiting");
    }),
        0);
}

TEST(OpenUrlSlot, FirstHandlerWinsAndCanTakeTheUrlItIsToldOf)
{
    EXPECT_EQ(in_fresh_process([] {
        set_open_url_handler(first_handler);
        set_open_url_handler(second_handler);
        deliver_open_url("a://x");
        const bool took = g_taken_inside == std::optional<std::string>("a://x");
        deliver_open_url("");
        return took && g_first_calls == 1 && g_second_calls == 0 && !pending_open_url();
    }),
        0);
}

TEST(OpenUrlSlot, ConcurrentDeliveriesKeepOneWholeUrl)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) {
                deliver_open_url("u://" + std::to_string(t) + "/" + std::string(40, 'a' + t));
                pending_open_url();
            }
        });
    for (auto& th : threads)
        th.join();
    deliver_open_url("u://last");
    EXPECT_EQ(pending_open_url(), "u://last");
}

std::atomic<int> g_hook_a { 0 };

TEST(FfiGuard, ContainsPanicsLogsThemAndRunsTheHook)
{
    EXPECT_EQ(in_fresh_process([] {
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Error);
        zub::reactive::install_recovery_function([] { ++g_hook_a; });
        zub::testing::StderrCapture capture;
        int ok = ffi_guard(7, [] { return 3; });
        int panicked = ffi_guard(7, []() -> int { zub::panic("boom {}", 1); });
        int thrown = ffi_guard(7, []() -> int { throw std::runtime_error("plain"); });
        int odd = ffi_guard(7, []() -> int { throw 42; });
        ffi_guard([] { zub::panic("void body"); });
        const std::string text = capture.text();
        return ok == 3 && panicked == 7 && thrown == 7 && odd == 7 && g_hook_a == 4
            && text.find("ERROR zub_process::ffi_guard: panic contained at an FFI boundary: boom 1\n")
            != std::string::npos
            && text.find("boundary: plain\n") != std::string::npos
            && text.find("boundary: <non-string panic>\n") != std::string::npos
            && text.find("boundary: void body\n") != std::string::npos;
    }),
        0);
}

}
