#pragma once

// Driving sign-in tasks from a test: the peers, and a task run to its end on the test thread.

#include "peer_support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace zub::auth::test {

// Runs a task to its end on the test thread, turning the loop between polls; `between` runs after
// every turn (the browser's part). Fails the test when it takes longer than `limit`.
template <class T, class Between>
std::optional<T> run_on_loop(
    Task<T> task, Between between, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    TestLoop::install();
    std::optional<T> out;
    auto outer = [](Task<T> inner, std::optional<T>& result) -> LocalTask {
        result.emplace(co_await std::move(inner));
    };
    const uint64_t id = zub::testing::spawn_task(outer(std::move(task), out));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!out && std::chrono::steady_clock::now() < deadline) {
        if (TestLoop::run_turn() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        between();
    }
    EXPECT_TRUE(out.has_value()) << "the task did not finish in time";
    if (!out)
        zub::testing::cancel_task(id);
    return out;
}

template <class T> std::optional<T> run_on_loop(Task<T> task)
{
    return run_on_loop(std::move(task), [] {});
}

}
