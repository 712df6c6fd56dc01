// The agent's line protocol over a real loopback connection: what each line is answered with, what
// ends a connection, one client at a time, and memory watches interleaved with replies.

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "wire_client.hpp"

namespace zub::script::test {
namespace {

    using nlohmann::json;
    constexpr const char* TOKEN = "wire-token";

    json parsed(const std::optional<std::string>& line)
    {
        EXPECT_TRUE(line) << "no reply line";
        return line ? json::parse(*line) : json();
    }

    std::string error_of(const std::optional<std::string>& line)
    {
        json reply = parsed(line);
        EXPECT_EQ(reply["ok"], false) << *line;
        return reply.contains("error") ? reply["error"].get<std::string>() : std::string();
    }

    // A request that decodes and is answered without the UI thread, to show the connection lives.
    std::string watch_off(std::string_view token = TOKEN)
    {
        return request_line(token, R"({"op":"memory_watch","interval_ms":0})");
    }

    TEST(AgentWire, BadLinesAreAnsweredAndTheConnectionStays)
    {
        struct Case {
            const char* name;
            std::string line;
            std::string error_prefix;
        } cases[] = {
            { "empty line", "", "bad request: " },
            { "blank line", " \t ", "bad request: " },
            { "garbage after a request", watch_off() + " x", "bad request: " },
            { "undecodable with a wrong token", R"({"token":"nope","step":{"op":"no_such_verb"}})",
                "bad request: " },
            { "not json at all", "hello", "bad request: " },
            { "decodable with a wrong token", request_line("nope", R"({"op":"tap","id":"a"})"), "bad token" },
            { "memory_watch with a wrong token", watch_off("nope"), "bad token" },
            { "token one byte short", watch_off("wire-toke"), "bad token" },
        };
        TestAgent agent(TOKEN, 1);
        WireClient client(agent.port());
        ASSERT_TRUE(client.connected());
        for (const Case& c : cases) {
            std::string error = error_of(client.request(c.line));
            EXPECT_EQ(error.substr(0, c.error_prefix.size()), c.error_prefix) << c.name << ": " << error;
            if (c.error_prefix == "bad token") {
                EXPECT_EQ(error, "bad token") << c.name;
            }
            EXPECT_EQ(parsed(client.request(watch_off()))["ok"], true) << "after " << c.name;
        }
    }

    TEST(AgentWire, TheReplyOfABadRequestNamesThePositionTheReaderStopped)
    {
        TestAgent agent(TOKEN, 1);
        WireClient client(agent.port());
        std::string error = error_of(client.request(watch_off() + " x"));
        EXPECT_NE(error.find(" at line 1 column "), std::string::npos) << error;
        // The reply of the agent itself carries only ok, error, retryable and screenshot_unsupported.
        auto line = client.request("");
        EXPECT_EQ(json::parse(*line).size(), 4u) << *line;
    }

    TEST(AgentWire, AnOverlongLineIsRefusedAndTheNextLineIsServed)
    {
        TestAgent agent(TOKEN, 1);
        WireClient client(agent.port());
        std::string huge(2 * 1024 * 1024, 'x');
        std::thread sender([&] { client.send(huge + "\n" + watch_off() + "\n"); });
        EXPECT_EQ(error_of(client.read_line()), "bad request: line too long");
        EXPECT_EQ(parsed(client.read_line())["ok"], true);
        sender.join();
        // Exactly at the limit the line is read (and is not a request).
        std::string at_limit(agent::MAX_REQUEST_LINE, ' ');
        std::thread second([&] { client.send(at_limit + "\n"); });
        EXPECT_EQ(error_of(client.read_line()).substr(0, 13), "bad request: ");
        second.join();
    }

    TEST(AgentWire, ALineThatIsNotUtf8EndsTheConnectionWithoutAReply)
    {
        TestAgent agent(TOKEN, 2);
        {
            WireClient client(agent.port());
            client.send("{\"token\":\"\xff\xfe\"}\n");
            EXPECT_TRUE(client.closed_by_agent());
        }
        // The agent goes on with the next client.
        WireClient next(agent.port());
        EXPECT_EQ(parsed(next.request(watch_off()))["ok"], true);
    }

    TEST(AgentWire, ALastLineWithoutLineFeedIsServedBeforeTheEnd)
    {
        TestAgent agent(TOKEN, 1);
        WireClient client(agent.port());
        client.send(watch_off());
        EXPECT_FALSE(client.read_line(std::chrono::milliseconds(300))) << "answered before the line ended";
        client.half_close();
        EXPECT_EQ(parsed(client.read_line())["ok"], true);
        EXPECT_TRUE(client.closed_by_agent());
    }

    TEST(AgentWire, ASecondClientIsServedOnlyAfterTheFirstDisconnects)
    {
        TestAgent agent(TOKEN, 2);
        auto first = std::make_unique<WireClient>(agent.port());
        ASSERT_EQ(parsed(first->request(watch_off()))["ok"], true);
        WireClient second(agent.port());
        ASSERT_TRUE(second.connected());
        second.send(watch_off() + "\n" + request_line("nope", R"({"op":"pause","secs":0})") + "\n");
        EXPECT_FALSE(second.read_line(std::chrono::milliseconds(400))) << "served while the first was open";
        first.reset();
        EXPECT_EQ(parsed(second.read_line())["ok"], true);
        EXPECT_EQ(error_of(second.read_line()), "bad token");
    }

    bool is_sample(const json& line)
    {
        return line.contains("memory_sample") && line["ok"] == true && !line.contains("error")
            && line["memory_sample"]["metric"] == "resident_set"
            && line["memory_sample"]["bytes"].is_number_unsigned()
            && line["memory_sample"]["bytes"].get<uint64_t>() > 0;
    }

    std::string watch(uint64_t interval_ms)
    {
        return request_line(
            TOKEN, R"({"op":"memory_watch","interval_ms":)" + std::to_string(interval_ms) + "}");
    }

    TEST(AgentWire, WatchIntervalsOutsideTheRangeAreRefused)
    {
        TestAgent agent(TOKEN, 1);
        WireClient client(agent.port());
        for (uint64_t interval : { 99u, 60001u, 1u })
            EXPECT_EQ(
                error_of(client.request(watch(interval))), "memory_watch interval must be 0 or 100..60000 ms")
                << interval;
        // 60000 and 100 are accepted: a watch's first sample comes before the reply, after the
        // last sample of the watch it replaces.
        EXPECT_TRUE(is_sample(parsed(client.request(watch(60000)))));
        EXPECT_EQ(parsed(client.read_line()),
            json::parse(R"({"ok":true,"retryable":false,"screenshot_unsupported":false})"));
        EXPECT_TRUE(is_sample(parsed(client.request(watch(100)))));
        EXPECT_TRUE(is_sample(parsed(client.read_line())));
        EXPECT_EQ(parsed(client.read_line())["ok"], true);
    }

    TEST(AgentWire, AWatchWritesSamplesBetweenRepliesAndReplacingItWritesOldLastThenNewFirst)
    {
        TestAgent agent(TOKEN, 1);
        WireClient client(agent.port());
        ASSERT_TRUE(is_sample(parsed(client.request(watch(100)))));
        ASSERT_EQ(parsed(client.read_line())["ok"], true);
        // About one sample per interval.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(is_sample(parsed(client.read_line(std::chrono::seconds(2)))));
        // An invalid request leaves the watch running.
        client.send(watch(99) + "\n");
        bool refused = false;
        for (int i = 0; i < 10 && !refused; ++i) {
            json line = parsed(client.read_line());
            refused = !is_sample(line);
            if (refused) {
                EXPECT_EQ(line["error"], "memory_watch interval must be 0 or 100..60000 ms");
            }
        }
        EXPECT_TRUE(is_sample(parsed(client.read_line(std::chrono::seconds(2))))) << "the watch stopped";
        // Replace it by a slow watch: samples (the old one's last among them), the new one's first,
        // then the reply; after that nothing for a while.
        client.send(watch(60000) + "\n");
        std::vector<json> lines;
        while (true) {
            json line = parsed(client.read_line());
            lines.push_back(line);
            if (!is_sample(line))
                break;
        }
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.back()["ok"], true);
        EXPECT_TRUE(is_sample(lines[lines.size() - 2]));
        EXPECT_TRUE(is_sample(lines[lines.size() - 3]));
        EXPECT_FALSE(client.read_line(std::chrono::milliseconds(400))) << "the old watch still writes";
        // Stopping writes one more sample, then the reply, then nothing.
        EXPECT_TRUE(is_sample(parsed(client.request(watch(0)))));
        EXPECT_EQ(parsed(client.read_line())["ok"], true);
        EXPECT_FALSE(client.read_line(std::chrono::milliseconds(300)));
    }

    TEST(AgentWire, ClosingTheConnectionStopsItsWatch)
    {
        TestAgent agent(TOKEN, 2);
        {
            WireClient client(agent.port());
            ASSERT_TRUE(is_sample(parsed(client.request(watch(100)))));
        }
        WireClient next(agent.port());
        EXPECT_EQ(parsed(next.request(watch_off()))["ok"], true);
        EXPECT_FALSE(next.read_line(std::chrono::milliseconds(400)))
            << "a watch of the old connection writes here";
    }

    TEST(AgentWire, TheListenerTakesLoopbackOnly)
    {
        auto bound = agent::bind_loopback(0);
        ASSERT_TRUE(bound.is_ok()) << bound.error();
        sockaddr_in address {};
        socklen_t length = sizeof address;
        ASSERT_EQ(::getsockname(bound.value(), reinterpret_cast<sockaddr*>(&address), &length), 0);
        EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
        EXPECT_NE(::fcntl(bound.value(), F_GETFD) & FD_CLOEXEC, 0);
        // A second listener on the same port is refused while the first listens.
        auto again = agent::bind_loopback(agent::bound_port(bound.value()));
        EXPECT_FALSE(again.is_ok());
        ::close(bound.value());
    }

}
}
