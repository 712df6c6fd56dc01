#pragma once

#include <exception>
#include <string>
#include <string_view>

#include <zub/reactive/format.hpp>

namespace zub {

// A programming error. Thrown by zub::panic and caught only at native boundaries (GLib callbacks,
// posted jobs, native event handlers), which log it and reset the reactive runtime's transient state.
class Panic : public std::exception {
public:
    explicit Panic(std::string message)
        : m_message(std::move(message))
    {
    }
    const char* what() const noexcept override { return m_message.c_str(); }
    const std::string& message() const noexcept { return m_message; }

private:
    std::string m_message;
};

[[noreturn]] void panic(std::string message);

template <class First, class... Rest>
[[noreturn]] void panic(std::string_view text, const First& first, const Rest&... rest)
{
    panic(zub::format(text, first, rest...));
}

// The message of whatever `error` holds: a Panic's text, a standard exception's what() or a thrown
// string; `fallback` for anything else and for no error at all. Each boundary that reports panics
// names its own fallback text.
std::string panic_message(const std::exception_ptr& error, std::string_view fallback = "unknown panic");

}
