#pragma once

// A plain HTTP/1.1 transport for the tests, enough to put the client in front of the test server:
// one blocking connection to 127.0.0.1 per attempt on a thread of its own, the request written
// whole, the head parsed, and the body (Content-Length, chunked or up to the close) delivered a
// chunk per unit of credit.

#include <zub/http/provider.hpp>
#include <zub/http/url.hpp>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace zub::http::testing {

class LoopbackDriver final : public ExchangeDriver {
public:
    explicit LoopbackDriver(EventSink sink)
        : m_sink(std::move(sink))
    {
    }
    ~LoopbackDriver() override
    {
        cancel();
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    void start(PreparedRequest request)
    {
        m_thread = std::thread([this, request = std::move(request)]() mutable { run(std::move(request)); });
    }
    void grant(uint32_t credit) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_credit += credit;
        }
        m_changed.notify_all();
    }
    void cancel() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
        if (m_fd >= 0)
            ::shutdown(m_fd, SHUT_RDWR);
    }

private:
    bool fill()
    {
        char buffer[16384];
        ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        m_buffered.append(buffer, static_cast<size_t>(got));
        return true;
    }
    bool line(std::string& out)
    {
        for (;;) {
            size_t end = m_buffered.find("\r\n");
            if (end != std::string::npos) {
                out = m_buffered.substr(0, end);
                m_buffered.erase(0, end + 2);
                return true;
            }
            if (!fill())
                return false;
        }
    }
    // Hands `bytes` on as one chunk once credit allows; false when stopped.
    bool deliver(std::string bytes)
    {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_credit > 0 || m_stopped; });
            if (m_stopped)
                return false;
            --m_credit;
        }
        m_sink(event::Data { std::move(bytes) });
        return true;
    }
    void fail(const char* text) { m_sink(event::Failed { HttpError::io(text) }); }

    void run(PreparedRequest request)
    {
        auto url = Url::parse(request.url);
        if (!url) {
            fail("bad url");
            return;
        }
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(url->port_or_default().value_or(80));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            m_sink(event::Failed { HttpError::connect() });
            return;
        }
        std::string body;
        if (const auto* shared = std::get_if<prepared::Shared>(&request.body); shared && shared->bytes)
            body = *shared->bytes;
        std::string target = url->path();
        if (url->query())
            target += "?" + *url->query();
        std::string head = request.method + " " + target + " HTTP/1.1\r\nHost: " + url->host() + ":"
            + std::to_string(url->port_or_default().value_or(80)) + "\r\nConnection: close\r\n";
        for (const auto& [name, value] : request.headers)
            head += name + ": " + value + "\r\n";
        if (!body.empty())
            head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        head += "\r\n" + body;
        if (::send(m_fd, head.data(), head.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(head.size())) {
            fail("write failed");
            return;
        }
        std::string status_line;
        if (!line(status_line) || status_line.size() < 12) {
            fail("no status line");
            return;
        }
        event::Head response;
        response.status = static_cast<uint16_t>(std::stoi(status_line.substr(9, 3)));
        response.url = request.url;
        bool chunked = false;
        for (std::string header; line(header) && !header.empty();) {
            const size_t colon = header.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = header.substr(0, colon);
            std::string value = header.substr(header.find_first_not_of(' ', colon + 1));
            if (eq_ignore_ascii_case(name, "content-length"))
                response.content_length = std::stoull(value);
            if (eq_ignore_ascii_case(name, "transfer-encoding"))
                chunked = true;
            response.headers.emplace_back(std::move(name), std::move(value));
        }
        const bool no_body = request.method == "HEAD" || response.status == 204 || response.status == 304;
        const auto length = response.content_length;
        m_sink(std::move(response));
        if (no_body) {
            m_sink(event::Done {});
            return;
        }
        if (chunked) {
            for (std::string size_line; line(size_line);) {
                const size_t size = std::stoul(size_line, nullptr, 16);
                if (size == 0) {
                    m_sink(event::Done {});
                    return;
                }
                while (m_buffered.size() < size + 2) {
                    if (!fill()) {
                        fail("early end of a chunk");
                        return;
                    }
                }
                std::string chunk = m_buffered.substr(0, size);
                m_buffered.erase(0, size + 2);
                if (!deliver(std::move(chunk)))
                    return;
            }
            fail("early end of the chunks");
            return;
        }
        uint64_t remaining = length.value_or(UINT64_MAX);
        while (remaining > 0) {
            if (m_buffered.empty() && !fill())
                break;
            const size_t take = static_cast<size_t>(std::min<uint64_t>(remaining, m_buffered.size()));
            std::string chunk = m_buffered.substr(0, take);
            m_buffered.erase(0, take);
            remaining -= take;
            if (!deliver(std::move(chunk)))
                return;
        }
        if (length && remaining > 0)
            fail("early end of the body");
        else
            m_sink(event::Done {});
    }

    EventSink m_sink;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint32_t m_credit { 0 };
    bool m_stopped { false };
    std::atomic<int> m_fd { -1 };
    std::string m_buffered;
    std::thread m_thread;
};

// Keeps its drivers (their threads may still deliver after the client let go) and joins them last.
class LoopbackTransport final : public HttpProvider {
public:
    ~LoopbackTransport() override
    {
        std::lock_guard lock(m_mutex);
        m_drivers.clear();
    }
    ProviderCapabilities capabilities() const override { return ProviderCapabilities::up_to(3); }
    std::shared_ptr<ExchangeDriver> start_exchange(PreparedRequest request, EventSink sink) override
    {
        auto driver = std::make_shared<LoopbackDriver>(std::move(sink));
        driver->start(std::move(request));
        std::lock_guard lock(m_mutex);
        m_drivers.push_back(driver);
        return driver;
    }
    std::shared_ptr<WebSocketDriver> start_websocket(PreparedRequest, WebSocketSink) override
    {
        return nullptr;
    }
    // Joins every attempt's thread (before the client and the transport go).
    void finish()
    {
        std::vector<std::shared_ptr<LoopbackDriver>> drivers;
        {
            std::lock_guard lock(m_mutex);
            drivers.swap(m_drivers);
        }
        drivers.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::shared_ptr<LoopbackDriver>> m_drivers;
};

}
