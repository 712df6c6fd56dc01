#pragma once

// Tests of what a process does once (a first install that wins, a warning given once, an observer
// installed at the first launch) see the state every earlier test of the binary left. Such a test
// runs its body in a fresh copy of the binary, started for this one test, whatever ran before it
// and in whatever order.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/wait.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace zub::testing {

namespace detail {
    // The fresh copy's exit code when its body skipped the test.
    constexpr int SKIPPED_EXIT = 77;

    // Runs the body with its results caught, writes each failure to the standard error (which the
    // test's own process shows when the copy does not end well) and ends the copy.
    [[noreturn]] inline void run_and_exit(const std::function<void()>& body)
    {
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter catcher(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
            body();
        }
        bool failed = false;
        bool skipped = false;
        for (int i = 0; i < results.size(); ++i) {
            const ::testing::TestPartResult& result = results.GetTestPartResult(i);
            skipped = skipped || result.skipped();
            if (result.failed()) {
                failed = true;
                std::fprintf(stderr, "%s:%d: Failure\n%s\n", result.file_name() ? result.file_name() : "?",
                    result.line_number(), result.message());
            }
        }
        std::fflush(nullptr);
        std::_Exit(failed ? 1 : skipped ? SKIPPED_EXIT : 0);
    }
}

// Runs `body` in a fresh copy of this test binary, which runs this test alone up to this call.
// The body's failures fail the test; a skip in the body skips it.
inline void run_in_own_process(const std::function<void()>& body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int status = -1;
    EXPECT_EXIT(
        detail::run_and_exit(body),
        [&status](int exit_status) {
            status = exit_status;
            return WIFEXITED(exit_status)
                && (WEXITSTATUS(exit_status) == 0 || WEXITSTATUS(exit_status) == detail::SKIPPED_EXIT);
        },
        "")
        << "the test's body failed in its own process (its failures are above)";
    if (WIFEXITED(status) && WEXITSTATUS(status) == detail::SKIPPED_EXIT)
        GTEST_SKIP() << "skipped in its own process";
}

}
