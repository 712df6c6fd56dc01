#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <zub/platform/dbus/address.hpp>
#include <zub/testing/support.hpp>

namespace zub::platform {
namespace {

    // A listening Unix socket at a path or an abstract name; accepted connections are counted.
    class Listener {
    public:
        static Listener at_path(const std::string& path)
        {
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.data(), path.size());
            return Listener(
                address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1));
        }
        static Listener abstract(const std::string& name)
        {
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            return Listener(
                address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
        }
        Listener(Listener&& other) noexcept
            : m_fd(std::exchange(other.m_fd, -1))
        {
        }
        ~Listener()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        // Whether a connection is waiting to be accepted.
        bool was_connected()
        {
            const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (client < 0)
                return false;
            ::close(client);
            return true;
        }

    private:
        Listener(const sockaddr_un& address, socklen_t length)
        {
            m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), length) != 0
                || ::listen(m_fd, 4) != 0)
                throw std::runtime_error("cannot listen");
        }
        int m_fd { -1 };
    };

    std::string unique_abstract_name(const char* tag)
    {
        return "zub-test-" + std::to_string(::getpid()) + "-" + tag;
    }

    TEST(DbusAddress, ValuesAreFoundByExactKeyAndUnescaped)
    {
        struct Case {
            const char* parameters;
            const char* key;
            std::optional<std::string> value;
        };
        const Case cases[] = {
            { "path=/a%2cb", "path", "/a,b" },
            { "path=/A%2C%20b", "path", "/A, b" },
            { "path=/x%zz", "path", "/x%zz" },
            { "path=/x%4", "path", "/x%4" },
            { "path=/x%", "path", "/x%" },
            { "path=a=b", "path", "a=b" },
            { "guid=0123,path=/p", "path", "/p" },
            { "path=/first,path=/second", "path", "/first" },
            { "paths=/p,pat=/q", "path", std::nullopt },
            { "novalue,path=/p", "path", "/p" },
            { "path=", "path", "" },
            { "tmpdir=/tmp", "path", std::nullopt },
            { "", "path", std::nullopt },
            { "abstract=%00%ff", "abstract", std::string("\0\xff", 2) },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.parameters);
            EXPECT_EQ(address_value(c.parameters, c.key), c.value);
        }
    }

    TEST(DbusAddress, EscapingKeepsSafeBytesAndRoundTrips)
    {
        EXPECT_EQ(escape_address_value("/run/user/1000/bus"), "/run/user/1000/bus");
        EXPECT_EQ(escape_address_value("/home/a b/bus"), "/home/a%20b/bus");
        EXPECT_EQ(escape_address_value("*-._\\/azAZ09"), "*-._\\/azAZ09");
        EXPECT_EQ(escape_address_value("\xc3,;=%"), "%c3%2c%3b%3d%25");
        EXPECT_EQ(escape_address_value(""), "");

        std::mt19937 random(5);
        for (int i = 0; i < 2000; ++i) {
            std::string bytes(static_cast<size_t>(random() % 40), '\0');
            for (char& byte : bytes)
                byte = static_cast<char>(random());
            const std::string escaped = escape_address_value(bytes);
            for (char c : escaped)
                ASSERT_LT(static_cast<unsigned char>(c), 0x80);
            EXPECT_EQ(address_value("path=" + escaped, "path"), bytes);
        }
    }

    TEST(DbusAddress, ConnectsToTheFirstUnixEntryThatAnswers)
    {
        zub::testing::TempDir folder;
        const std::string path = (folder.path() / "a,b").string();
        Listener by_path = Listener::at_path(path);
        const std::string name = unique_abstract_name("abc");
        Listener by_name = Listener::abstract(name);

        const std::string escaped = escape_address_value(path);
        struct Case {
            const char* title;
            std::string address;
            Listener* reached;
        };
        const Case cases[] = {
            { "escaped path", "unix:path=" + escaped, &by_path },
            { "%2c stands for a comma", "unix:path=" + (folder.path() / "a%2cb").string(), &by_path },
            { "tcp entry skipped", "tcp:host=127.0.0.1,port=1;unix:abstract=" + name, &by_name },
            { "guid before the path", "unix:guid=0123,path=" + escaped, &by_path },
            { "path wins over abstract", "unix:abstract=" + name + ",path=" + escaped, &by_path },
            { "empty entries skipped", ";;unix:abstract=" + name + ";", &by_name },
            { "a stale entry, then a live one", "unix:path=/nonexistent/zub;unix:abstract=" + name,
                &by_name },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.title);
            auto socket = connect_address(c.address);
            ASSERT_TRUE(socket) << socket.error();
            EXPECT_TRUE(c.reached->was_connected());
            EXPECT_TRUE(::fcntl(socket->get(), F_GETFD) & FD_CLOEXEC);
        }
    }

    TEST(DbusAddress, FailuresNameTheLastAttemptOrTheMissingTransport)
    {
        struct Case {
            const char* title;
            std::string address;
            DbusError error;
        };
        const std::string long_path = "/" + std::string(107, 'p');
        const Case cases[] = {
            { "only tmpdir", "unix:tmpdir=/tmp",
                DbusError::no_session_bus("no unix transport in unix:tmpdir=/tmp") },
            { "empty address", "", DbusError::no_session_bus("no unix transport in ") },
            { "capital transport", "UNIX:path=/x",
                DbusError::no_session_bus("no unix transport in UNIX:path=/x") },
            { "blank before the colon", "unix :path=/x",
                DbusError::no_session_bus("no unix transport in unix :path=/x") },
            { "no colon", "unix", DbusError::no_session_bus("no unix transport in unix") },
            { "stale path", "unix:path=/nonexistent/zub-bus", DbusError::io(ENOENT) },
            { "the second failure is kept", "unix:path=/nonexistent/zub-bus;unix:path=" + long_path,
                DbusError::io("path must be shorter than SUN_LEN") },
            { "the last failure is kept", "unix:path=" + long_path + ";unix:path=/nonexistent/zub-bus",
                DbusError::io(ENOENT) },
            { "NUL in a path", "unix:path=/a%00b",
                DbusError::io("paths must not contain interior null bytes") },
            { "abstract name of 108 bytes", "unix:abstract=" + std::string(108, 'n'),
                DbusError::io("abstract socket name must be shorter than SUN_LEN") },
            { "abstract name of 107 bytes is tried", "unix:abstract=" + std::string(107, 'n'),
                DbusError::io(ECONNREFUSED) },
            { "a failed entry before one without a socket", "unix:path=/nonexistent/zub-bus;unix:tmpdir=/tmp",
                DbusError::io(ENOENT) },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.title);
            auto socket = connect_address(c.address);
            ASSERT_FALSE(socket);
            EXPECT_EQ(socket.error(), c.error);
        }
        EXPECT_EQ(connect_address("unix:tmpdir=/tmp").error().message(),
            "no session bus: no unix transport in unix:tmpdir=/tmp");
        EXPECT_EQ(
            DbusError::io(ENOENT).message(), "D-Bus socket error: No such file or directory (os error 2)");
    }

}
}
