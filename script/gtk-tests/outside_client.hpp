#pragma once

// An outside client of the agent for the GTK tests: python3 sends the request lines over loopback
// while the test thread turns the main loop, so the steps run on the UI thread as in the app.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <zub/testing/main_loop.hpp>
#include <zub/testing/processes.hpp>

#include "wire_client.hpp"

namespace zub::script::test {

// Serves one connection of the outside client on an agent of its own and answers its output: one
// reply line per step, in order.
inline std::vector<nlohmann::json> drive_agent(const std::vector<std::string>& steps)
{
    constexpr const char* TOKEN = "gtk-token";
    TestAgent agent(TOKEN, 1);
    std::string input;
    for (const std::string& step : steps)
        input += request_line(TOKEN, step) + "\n";
    std::atomic<bool> done { false };
    zub::testing::CommandResult result;
    std::thread client([&] {
        result
            = zub::testing::run_tool({ "python3", ZUB_SCRIPT_CLIENT, std::to_string(agent.port()) }, input);
        done = true;
    });
    EXPECT_TRUE(zub::testing::run_until([&] { return done.load(); }, std::chrono::seconds(60)));
    client.join();
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<nlohmann::json> replies;
    size_t at = 0;
    for (size_t end; (end = result.output.find('\n', at)) != std::string::npos; at = end + 1)
        replies.push_back(nlohmann::json::parse(result.output.substr(at, end - at)));
    EXPECT_EQ(replies.size(), steps.size()) << result.output;
    return replies;
}

}
