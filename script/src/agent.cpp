#include <zub/script/agent.hpp>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <zub/process/utf8.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/script/bridge.hpp>
#include <zub/script/memory.hpp>
#include <zub/script/recorder.hpp>
#include <zub/script_protocol/request.hpp>

#include "line_reader.hpp"

namespace zub::script::agent {

namespace {

    constexpr const char* TARGET = "zub_script";

    std::string os_error_text(int code) { return std::error_code(code, std::generic_category()).message(); }

    std::optional<std::string> env_text(const char* name)
    {
        const char* value = std::getenv(name);
        if (!value || !process::utf8::is_valid(value))
            return std::nullopt;
        return std::string(value);
    }

    bool peer_is_loopback(int fd)
    {
        sockaddr_storage peer {};
        socklen_t length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            return false;
        if (peer.ss_family != AF_INET)
            return false;
        const auto* address = reinterpret_cast<const sockaddr_in*>(&peer);
        return (ntohl(address->sin_addr.s_addr) >> 24) == 127;
    }

    Reply bad_request(std::string description)
    {
        return Reply::failure("bad request: " + std::move(description));
    }

    std::string reply_line(const Reply& reply)
    {
        std::string line;
        line.reserve(128);
        if (!write_reply(reply, line).is_ok())
            line = "{\"ok\":false}";
        line.push_back('\n');
        return line;
    }

    // The connection's one watch: replaced, stopped or left running by a memory_watch step.
    Reply handle_memory_watch(
        uint64_t interval_ms, const SharedWriter& writer, std::unique_ptr<MemoryWatch>& watch)
    {
        if (interval_ms != 0 && (interval_ms < 100 || interval_ms > 60000))
            return Reply::failure("memory_watch interval must be 0 or 100..60000 ms");
        if (watch) {
            watch->stop();
            watch.reset();
        }
        if (interval_ms > 0)
            watch = std::make_unique<MemoryWatch>(writer, interval_ms);
        return Reply::success();
    }

    Reply handle_line(std::string_view text, const std::string& token, const SharedWriter& writer,
        std::unique_ptr<MemoryWatch>& watch)
    {
        std::string trimmed = process::utf8::trim_white_space(text);
        auto request = parse_request(trimmed);
        if (!request.is_ok())
            return bad_request(request.error());
        if (!tokens_equal(request.value().token, token))
            return Reply::failure("bad token");
        Step& step = request.value().step;
        if (const auto* memory = step.get_if<Step::MemoryWatch>())
            return handle_memory_watch(memory->interval_ms, writer, watch);
        return run_on_main_thread(step);
    }

}

std::optional<uint16_t> parse_port(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + uint32_t(c - '0');
        if (value > 65535)
            return std::nullopt;
    }
    return uint16_t(value);
}

bool tokens_equal(std::string_view presented, std::string_view expected)
{
    // Every byte of the longer text is visited whatever the contents; the difference accumulates
    // without a branch on it.
    size_t longest = presented.size() > expected.size() ? presented.size() : expected.size();
    unsigned char difference = presented.size() == expected.size() ? 0 : 1;
    for (size_t i = 0; i < longest; ++i) {
        unsigned char a = i < presented.size() ? static_cast<unsigned char>(presented[i]) : 0;
        unsigned char b = i < expected.size() ? static_cast<unsigned char>(expected[i]) : 0;
        difference |= static_cast<unsigned char>(a ^ b);
    }
    volatile unsigned char result = difference;
    return result == 0;
}

void start()
{
    // The recorder first: a recording asked for at start-up begins before the window exists.
    if (const char* record = std::getenv("ZUB_RECORD"); record && *record)
        Recorder::install(record);
    if (const char* log = std::getenv("ZUB_LOG_ACTIONS"); log && std::string_view(log) == "1")
        Recorder::set_action_logging(true);
    std::optional<std::string> port_text = env_text("ZUBSCRIPT_PORT");
    std::optional<std::string> token = env_text("ZUBSCRIPT_TOKEN");
    if (!port_text || !token)
        return;
    std::optional<uint16_t> port = parse_port(*port_text);
    if (!port)
        return;
    if (token->empty()) {
        zub::log::warn(TARGET,
            "zub-script: ZUBSCRIPT_TOKEN is empty — the automation agent is not started; give it a "
            "token to drive this app");
        return;
    }
    try {
        std::thread([port = *port, token = std::move(*token)]() mutable {
            serve(port, std::move(token));
        }).detach();
    } catch (const std::system_error& error) {
        zub::panic("failed to spawn thread: {}", error.what());
    }
}

zub::Result<int, std::string> bind_loopback(uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return zub::Err { os_error_text(errno) };
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(fd, 128) != 0) {
        int code = errno;
        ::close(fd);
        return zub::Err { os_error_text(code) };
    }
    return fd;
}

uint16_t bound_port(int listener)
{
    sockaddr_in address {};
    socklen_t length = sizeof address;
    if (::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

void serve_connection(int fd, const std::string& token)
{
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    timeval send_timeout { 15, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout);
    int read_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (read_fd < 0)
        zub::panic("clone stream");
    auto writer = std::make_shared<ConnectionWriter>(fd);
    std::unique_ptr<MemoryWatch> watch;
    {
        LineReader reader(read_fd);
        std::string line;
        while (true) {
            LineReader::Status status = reader.read_line(line, MAX_REQUEST_LINE);
            if (status == LineReader::Status::End)
                break;
            Reply reply;
            if (status == LineReader::Status::TooLong) {
                reply = bad_request("line too long");
            } else {
                if (!process::utf8::is_valid(line))
                    break;
                reply = handle_line(line, token, writer, watch);
            }
            if (!writer->write_line(reply_line(reply)))
                break;
        }
    }
    if (watch)
        watch->stop();
    ::close(read_fd);
}

void accept_and_serve_one(int listener, const std::string& token)
{
    while (true) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        if (!peer_is_loopback(fd)) {
            ::close(fd);
            continue;
        }
        serve_connection(fd, token);
        ::close(fd);
        return;
    }
}

void serve(uint16_t port, std::string token)
{
    using namespace std::chrono;
    std::this_thread::sleep_for(milliseconds(300));
    const auto deadline = steady_clock::now() + seconds(15);
    bool warned = false;
    int listener = -1;
    while (true) {
        auto bound = bind_loopback(port);
        if (bound.is_ok()) {
            listener = bound.value();
            break;
        }
        if (steady_clock::now() >= deadline) {
            zub::log::error(TARGET,
                "zub-script: bind 127.0.0.1:{} failed after 15s: {} — this app has NO zubscript engine; "
                "anything driving this port is reaching a DIFFERENT process",
                port, bound.error());
            return;
        }
        if (!warned) {
            zub::log::warn(
                TARGET, "zub-script: 127.0.0.1:{} still busy ({}) — waiting for it", port, bound.error());
            warned = true;
        }
        std::this_thread::sleep_for(milliseconds(250));
    }
    while (true)
        accept_and_serve_one(listener, token);
}

}
