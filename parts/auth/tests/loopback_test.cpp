#include <zub/auth/loopback.hpp>

#include "signin_support.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace zub::auth {
namespace {

    using test::run_on_loop;
    using zub::testing::run_command;

    // A raw client: connects, sends `data`, optionally half-closes, and reads until the server
    // closes.
    std::string raw_exchange(std::uint16_t port, const std::string& data, bool half_close)
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return "connect failed";
        }
        if (!data.empty())
            (void)!::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (half_close)
            ::shutdown(fd, SHUT_WR);
        std::string answer;
        char buffer[4096];
        ssize_t got;
        while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, size_t(got));
        ::close(fd);
        return answer;
    }

    std::string curl(const std::string& arguments)
    {
        return run_command("curl -s --max-time 20 " + arguments).output;
    }

    struct Started {
        std::uint16_t port;
        std::string redirect_uri;
        LoopbackHandle handle;
    };

    Started start(std::chrono::milliseconds limit = std::chrono::seconds(30),
        std::optional<std::string> page = std::nullopt, std::string path = "/callback")
    {
        auto listener = LoopbackListener::bind(path, 0);
        EXPECT_TRUE(listener);
        Started s { listener->port(), listener->redirect_uri(), {} };
        s.handle = LoopbackListener::start(std::move(*listener), limit, std::move(page));
        return s;
    }

    TEST(LoopbackListener, BindNamesTheRedirect)
    {
        auto plain = LoopbackListener::bind("", 0);
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->redirect_uri(), "http://127.0.0.1:" + std::to_string(plain->port()) + "/callback");
        auto short_path = LoopbackListener::bind("cb", 0);
        ASSERT_TRUE(short_path);
        EXPECT_TRUE(short_path->redirect_uri().ends_with(std::to_string(short_path->port()) + "/cb"));
        // Bound to 127.0.0.1 only: ss lists the listening socket with that local address.
        auto listing = run_command("ss -Hltn 'sport = :" + std::to_string(plain->port()) + "' 2>/dev/null");
        if (listing.status == 0 && !listing.output.empty()) {
            EXPECT_NE(listing.output.find("127.0.0.1:" + std::to_string(plain->port())), std::string::npos)
                << listing.output;
        }
    }

    TEST(LoopbackListener, TheCallbackRequestGivesTheUrlAndThePage)
    {
        Started s = start();
        std::string base = "http://127.0.0.1:" + std::to_string(s.port);
        std::string page;
        std::thread browser(
            [&] { page = curl("-w '|%{http_code}' '" + base + "/callback?code=a&state=b'"); });
        auto url = run_on_loop(LoopbackListener::wait(std::move(s.handle)));
        browser.join();
        ASSERT_TRUE(url && *url) << (*url).error().text();
        EXPECT_EQ(**url, base + "/callback?code=a&state=b");
        EXPECT_EQ(page, std::string(builtin_callback_page()) + "|200");
        EXPECT_EQ(builtin_callback_page().size(), 514u);
    }

    TEST(LoopbackListener, OtherRequestsAreAnsweredAndItKeepsWaiting)
    {
        Started s = start();
        std::string base = "http://127.0.0.1:" + std::to_string(s.port);
        std::string post, extra, favicon, closed, head;
        std::thread browser([&] {
            post = curl("-X POST -d x=1 -w '|%{http_code}' '" + base + "/callback?code=a&state=b'");
            extra = curl("-w '|%{http_code}' '" + base + "/callback/extra?code=a'");
            favicon = curl("-w '|%{http_code}' '" + base + "/favicon.ico'");
            closed = raw_exchange(s.port, "", true);
            head = curl("-i '" + base + "/callback?code=c&state=d'");
        });
        auto url = run_on_loop(LoopbackListener::wait(std::move(s.handle)));
        browser.join();
        ASSERT_TRUE(url && *url);
        EXPECT_EQ(**url, base + "/callback?code=c&state=d");
        EXPECT_EQ(post, "not found|404");
        EXPECT_EQ(extra, "not found|404");
        EXPECT_EQ(favicon, "not found|404");
        EXPECT_TRUE(closed.starts_with("HTTP/1.1 400 Bad Request\r\n")) << closed;
        EXPECT_TRUE(closed.ends_with("\r\n\r\nbad request")) << closed;
        EXPECT_NE(head.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos) << head;
        EXPECT_NE(head.find("Content-Length: 514\r\n"), std::string::npos);
        EXPECT_NE(head.find("Connection: close\r\n"), std::string::npos);
        EXPECT_NE(head.find("Cache-Control: no-store\r\n"), std::string::npos);
    }

    TEST(LoopbackListener, AConfiguredPageReplacesTheBuiltInOne)
    {
        Started s = start(std::chrono::seconds(30), std::string("<p>d\xC3\xA9j\xC3\xA0 vu</p>"));
        std::string head;
        std::thread browser([&] {
            head = curl("-i 'http://127.0.0.1:" + std::to_string(s.port) + "/callback?code=1&state=2'");
        });
        auto url = run_on_loop(LoopbackListener::wait(std::move(s.handle)));
        browser.join();
        ASSERT_TRUE(url && *url);
        EXPECT_NE(head.find("Content-Length: 16\r\n"), std::string::npos) << head;
        EXPECT_TRUE(head.ends_with("\r\n\r\n<p>d\xC3\xA9j\xC3\xA0 vu</p>")) << head;
    }

    TEST(LoopbackListener, APartialHeadIsJudgedAfterTheReadTimeOut)
    {
        Started s = start();
        std::string answer;
        const auto began = std::chrono::steady_clock::now();
        std::thread browser([&] {
            // The request line is complete, the head is not; the client then stays silent.
            answer = raw_exchange(s.port, "GET /callback?code=p&state=q HTTP/1.1\r\nHost: 127.0.0.1", false);
        });
        auto url = run_on_loop(
            LoopbackListener::wait(std::move(s.handle)), [] {}, std::chrono::seconds(20));
        browser.join();
        const auto waited = std::chrono::steady_clock::now() - began;
        ASSERT_TRUE(url && *url);
        EXPECT_EQ(**url, "http://127.0.0.1:" + std::to_string(s.port) + "/callback?code=p&state=q");
        EXPECT_GE(waited, std::chrono::milliseconds(9900));
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
    }

    TEST(LoopbackListener, ALimitWithoutARequestTimesOut)
    {
        Started s = start(std::chrono::seconds(1));
        const auto began = std::chrono::steady_clock::now();
        auto url = run_on_loop(LoopbackListener::wait(std::move(s.handle)));
        const auto waited = std::chrono::steady_clock::now() - began;
        ASSERT_TRUE(url);
        ASSERT_FALSE(*url);
        EXPECT_EQ((*url).error(), AuthError::timed_out());
        EXPECT_GE(waited, std::chrono::milliseconds(950));
        EXPECT_LT(waited, std::chrono::milliseconds(1500));
        // The socket is closed once the listener gave up.
        EXPECT_EQ(raw_exchange(s.port, "GET /callback HTTP/1.1\r\n\r\n", true), "connect failed");
    }

    TEST(LoopbackListener, AThreadThatNeverStartedIsAPlatformError)
    {
        auto url = run_on_loop(LoopbackListener::wait(LoopbackHandle {}));
        ASSERT_TRUE(url && !*url);
        EXPECT_EQ((*url).error().text(), "platform error: could not start the loopback thread");
    }

    TEST(RedirectEndpoint, Table)
    {
        struct Case {
            const char* name;
            const char* registered;
            const char* incoming;
            bool same;
        };
        const Case cases[] = {
            { "extra parameters", "myapp://cb/done?x=1", "myapp://cb/done?code=c&x=1&state=s", true },
            { "x missing", "myapp://cb/done?x=1", "myapp://cb/done?code=c", false },
            { "x twice", "myapp://cb/done?x=1", "myapp://cb/done?x=1&x=1", false },
            { "x different", "myapp://cb/done?x=1", "myapp://cb/done?x=2", false },
            { "other path", "myapp://cb/done?x=1", "myapp://cb/other?x=1", false },
            { "fragment", "myapp://cb/done?x=1", "myapp://cb/done?x=1#f", false },
            { "anything", "myapp://cb/done", "myapp://cb/done?anything", true },
            { "loopback", "http://127.0.0.1:5000/callback", "http://127.0.0.1:5000/callback?code=a", true },
            { "other port", "http://127.0.0.1:5000/callback", "http://127.0.0.1:5001/callback?code=a",
                false },
            { "host case", "myapp://CB/done", "myapp://cb/done?code=1", false },
            { "http host case", "http://LOCALHOST:5000/cb", "http://localhost:5000/cb?code=1", true },
            { "user info", "myapp://cb/done", "myapp://u@cb/done?code=1", false },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(same_redirect_endpoint(c.registered, c.incoming), c.same);
        }
    }

}
}
