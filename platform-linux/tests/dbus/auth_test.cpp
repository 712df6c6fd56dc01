// The authentication dialogue and Hello against a scripted server (python3 on a raw socket).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <zub/platform/dbus/connection.hpp>

#include "bus_fixtures.hpp"

namespace zub::platform {
namespace {

    using namespace testing;

    struct Dialogue {
        // Why opening failed; nullopt when it succeeded.
        std::optional<DbusError> error;
        // What the client wrote before its first message, and how many messages followed.
        std::string received;
        int messages { -1 };
    };

    std::string from_hex(std::string_view hex)
    {
        std::string out;
        for (size_t at = 0; at + 1 < hex.size(); at += 2)
            out += static_cast<char>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16));
        return out;
    }

    // Runs the client against the script's scenario, then drops the connection (if one was made)
    // and reads the script's account of what arrived.
    Dialogue converse(const std::string& scenario, const std::string& argument = "",
        const std::function<void(Connection&)>& while_open = {})
    {
        zub::testing::TempDir folder;
        const std::string socket = (folder.path() / "sasl").string();
        ChildProcess server({ system_python(), test_data("sasl_server.py"), socket, scenario, argument });
        EXPECT_EQ(server.read_line(), "ready");
        Dialogue dialogue;
        {
            auto opened = Connection::open("unix:path=" + socket);
            if (!opened)
                dialogue.error = opened.error();
            else if (while_open)
                while_open(*opened);
        }
        while (auto line = server.read_line()) {
            if (line->starts_with("received "))
                dialogue.received = from_hex(line->substr(9));
            else if (line->starts_with("messages "))
                dialogue.messages = std::stoi(line->substr(9));
        }
        server.wait();
        return dialogue;
    }

    std::string auth_line()
    {
        struct stat info { };
        EXPECT_EQ(::stat("/proc/self", &info), 0);
        std::string hex;
        for (char digit : std::to_string(info.st_uid)) {
            static constexpr char HEX[] = "0123456789abcdef";
            hex += HEX[static_cast<unsigned char>(digit) >> 4];
            hex += HEX[digit & 15];
        }
        return std::string("\0", 1) + "AUTH EXTERNAL " + hex + "\r\n";
    }

    TEST(DbusAuthentication, RejectionIsCancelledAndReported)
    {
        Dialogue dialogue = converse("reject");
        EXPECT_EQ(dialogue.error, DbusError::auth_failed("REJECTED EXTERNAL"));
        EXPECT_EQ(dialogue.error->message(), "D-Bus authentication failed: REJECTED EXTERNAL");
        EXPECT_EQ(dialogue.received, auth_line() + "CANCEL\r\n");
    }

    TEST(DbusAuthentication, OneDataChallengeIsAnsweredEmpty)
    {
        std::string name;
        Dialogue dialogue
            = converse("data-then-ok", "", [&](Connection& connection) { name = connection.unique_name(); });
        EXPECT_EQ(dialogue.error, std::nullopt);
        EXPECT_EQ(name, ":1.42");
        EXPECT_EQ(dialogue.received, auth_line() + "DATA\r\nBEGIN\r\n");
        EXPECT_EQ(dialogue.messages, 1);

        Dialogue twice = converse("data-twice");
        EXPECT_EQ(twice.error, DbusError::auth_failed("DATA"));
        EXPECT_EQ(twice.received, auth_line() + "DATA\r\nCANCEL\r\n");
    }

    TEST(DbusAuthentication, ReplyLinesAreBoundedAndText)
    {
        Dialogue longest = converse("line", "1023");
        EXPECT_EQ(longest.error, DbusError::auth_failed(std::string(1023, 'x')));
        EXPECT_EQ(longest.received, auth_line() + "CANCEL\r\n");

        Dialogue overlong = converse("line", "1024");
        EXPECT_EQ(overlong.error, DbusError::auth_failed("overlong reply line"));
        EXPECT_EQ(overlong.received, auth_line());

        Dialogue binary = converse("not-text");
        EXPECT_EQ(binary.error, DbusError::auth_failed("reply is not text"));

        Dialogue closed = converse("close");
        EXPECT_EQ(closed.error, DbusError::closed());
    }

    TEST(DbusAuthentication, HelloMustAnswerAString)
    {
        Dialogue dialogue = converse("hello-object-path");
        EXPECT_EQ(dialogue.error, DbusError::protocol("Hello returned no name"));
        EXPECT_EQ(dialogue.messages, 1);
    }

    TEST(DbusAuthentication, APeerThatHangsUpClosesTheConnection)
    {
        bool closed = false;
        Dialogue dialogue = converse("hello-then-close", "", [&](Connection& connection) {
            closed = eventually([&] { return connection.is_closed(); });
            auto call = connection.call_default("org.x", "/", "org.x", "M", {});
            ASSERT_FALSE(call);
            EXPECT_EQ(call.error(), DbusError::closed());
            EXPECT_EQ(connection.send(Message::signal("/", "org.x", "S", {})).error(), DbusError::closed());
        });
        EXPECT_EQ(dialogue.error, std::nullopt);
        EXPECT_TRUE(closed);
    }

}
}
