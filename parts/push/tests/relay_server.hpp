#pragma once

// The tests' push relay: tests/data/relay.py on 127.0.0.1, started for one test and stopped with
// it, with the requests it received read back from its log. The client reaches it through the
// default transport (libcurl).

#include <zub/testing/support.hpp>

#include <array>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <zub/http/headers.hpp>

#include "task_support.hpp"

namespace zub::push::testing {

struct LoggedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;

    std::optional<std::string> header(std::string_view name) const
    {
        for (const auto& [key, value] : headers)
            if (http::eq_ignore_ascii_case(key, name))
                return value;
        return std::nullopt;
    }
};

class RelayServer {
public:
    RelayServer()
    {
        const std::string command = "python3 '" ZUB_PUSH_TEST_DATA "/relay.py' '" + log_path().string() + "'";
        m_pipe = ::popen(command.c_str(), "r");
        if (m_pipe && std::fscanf(m_pipe, "%d %d", &m_port, &m_pid) != 2)
            m_port = 0;
    }
    ~RelayServer()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
        if (m_pipe)
            ::pclose(m_pipe);
    }
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    bool running() const { return m_port > 0; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    std::vector<LoggedRequest> requests() const
    {
        std::vector<LoggedRequest> out;
        std::ifstream in(log_path());
        for (std::string line; std::getline(in, line);) {
            auto entry = nlohmann::json::parse(line);
            LoggedRequest request { entry["method"], entry["path"], {}, std::nullopt };
            for (const auto& pair : entry["headers"])
                request.headers.emplace_back(pair[0], pair[1]);
            if (entry["body"].is_string())
                request.body = entry["body"].get<std::string>();
            out.push_back(std::move(request));
        }
        return out;
    }

private:
    std::filesystem::path log_path() const { return m_temp.path() / "requests.jsonl"; }

    zub::testing::TempDir m_temp;
    FILE* m_pipe { nullptr };
    int m_port { 0 };
    int m_pid { 0 };
};

template <class T> T run(Task<T> task)
{
    return http::testing::block_on(std::move(task), std::chrono::seconds(20));
}

}
