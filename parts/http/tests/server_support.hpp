#pragma once

// Running outside clients (curl, python3) against a started test server.

#include <zub/http/test_server.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace zub::http::testing {

using zub::testing::CommandResult;
using zub::testing::run_command;

// A started server and a private folder for scripts and downloads.
struct ServerFixture {
    ServerFixture()
        : server(start())
    {
    }
    static TestServer start()
    {
        auto started = TestServer::start();
        if (!started)
            throw std::runtime_error(started.error());
        return std::move(started).value();
    }
    // Writes `text` as a python script and runs it with the server's port as its argument.
    CommandResult python(const std::string& name, const std::string& text) const
    {
        const auto path = dir.path() / name;
        std::ofstream(path) << text;
        return run_command("python3 " + path.string() + " " + std::to_string(server.port()));
    }
    std::string curl(const std::string& arguments) const
    {
        return run_command("curl -sS --max-time 60 " + arguments + " 2>&1").output;
    }

    zub::testing::TempDir dir;
    TestServer server;
};

}
