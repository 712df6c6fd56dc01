#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <zub/reactive/result.hpp>

namespace zub::persistence {

// The class of a persistence failure. The numbers are the stored byte values.
enum class ErrorKind : uint8_t {
    Closed = 0,
    Busy = 1,
    Cancelled = 2,
    Panicked = 3,
    CommittedRefreshFailed = 4,
    Driver = 5,
    Schema = 6,
    BadKey = 7,
    Decode = 8,
    Unsupported = 9,
    Deny = 10,
};

std::string_view kind_name(ErrorKind kind);

// Every fallible persistence operation reports one of these.
struct Error {
    ErrorKind kind { ErrorKind::Driver };
    std::string message;

    static Error driver(std::string message) { return { ErrorKind::Driver, std::move(message) }; }

    // "{kind}: {message}", as the error is shown to users and in other messages.
    std::string display() const;
    friend bool operator==(const Error&, const Error&) = default;
};

template <class T> using DbResult = zub::Result<T, Error>;

inline zub::Err<Error> fail(ErrorKind kind, std::string message)
{
    return zub::Err { Error { kind, std::move(message) } };
}

}
