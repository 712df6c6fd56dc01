#include <zub/notifications/notifications.hpp>

#include <atomic>

namespace zub::notifications {

namespace {

    std::atomic<uint64_t> next_identifier { 1 };

}

std::string NotificationError::text() const
{
    switch (m_kind) {
    case Kind::Unsupported:
        return "local notifications are not supported here";
    case Kind::PermissionDenied:
        return "notification permission not granted";
    case Kind::Platform:
        return m_message;
    }
    return m_message;
}

Result<uint64_t, NotificationError> schedule(NotificationRequest request)
{
    // The identifier is drawn as on platforms that show the message, so identifiers stay unique
    // across platforms; it is not used further here.
    if (!request.identifier)
        next_identifier.fetch_add(1, std::memory_order_relaxed);
    return Err { NotificationError::unsupported() };
}

uint64_t peek_next_identifier() { return next_identifier.load(std::memory_order_relaxed); }

}
