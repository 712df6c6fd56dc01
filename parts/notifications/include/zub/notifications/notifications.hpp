#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <zub/reactive/result.hpp>

// Messages that the system shows now or after a delay. This platform has no such service: every
// request is answered with NotificationError::Unsupported.
namespace zub::notifications {

struct NotificationRequest {
    std::string title;
    std::string body;
    std::string subtitle;
    std::string sound;
    std::string category;
    std::string thread;
    // Absent: the next value of the process-wide identifier counter.
    std::optional<uint64_t> identifier;
    // Whole seconds before it is shown; absent shows it at once.
    std::optional<uint32_t> delay_seconds;
};

class NotificationError {
public:
    enum class Kind : uint8_t { Unsupported, PermissionDenied, Platform };

    static NotificationError unsupported() { return NotificationError(Kind::Unsupported, {}); }
    static NotificationError permission_denied() { return NotificationError(Kind::PermissionDenied, {}); }
    static NotificationError platform(std::string message)
    {
        return NotificationError(Kind::Platform, std::move(message));
    }

    Kind kind() const { return m_kind; }
    // "local notifications are not supported here", "notification permission not granted", or the
    // platform's message unchanged.
    std::string text() const;
    bool operator==(const NotificationError&) const = default;

private:
    NotificationError(Kind kind, std::string message)
        : m_kind(kind)
        , m_message(std::move(message))
    {
    }
    Kind m_kind;
    std::string m_message;
};

// Schedules the message; answers its identifier or the error.
Result<uint64_t, NotificationError> schedule(NotificationRequest request);

// The value the identifier counter hands out next.
uint64_t peek_next_identifier();

}
