#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <zub/platform/dbus/error.hpp>
#include <zub/reactive/result.hpp>

// D-Bus server addresses ("unix:path=/run/user/1000/bus;unix:abstract=…") and the Unix-domain
// socket they name.
namespace zub::platform {

// An owned file descriptor, closed when dropped.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    UniqueFd(UniqueFd&& other) noexcept
        : m_fd(other.release())
    {
    }
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int m_fd { -1 };
};

// Connects to the first entry of `address` that names a Unix socket by path or abstract name and
// accepts the connection. Fails with NoSessionBus "no unix transport in {address}" when no entry
// could be tried, else with the Io error of the last attempt.
Result<UniqueFd, DbusError> connect_address(std::string_view address);

// The unescaped value of the first `key` in one entry's parameter list ("guid=…,path=/tmp/x").
std::optional<std::string> address_value(std::string_view parameters, std::string_view key);

// `value` escaped for use in an address: letters, digits and * - . / \ _ stay, every other byte
// becomes %xx.
std::string escape_address_value(std::string_view value);

}
