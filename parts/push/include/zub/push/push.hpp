#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <zub/push/registration.hpp>
#include <zub/reactive/result.hpp>
#include <zub/reactive/task.hpp>

namespace zub::speech {
class BridgeError;
}

// Push registration through a relay: the native half (this platform has no push service) and the
// relay client that registers, updates, tests and removes a device registration over HTTP.
namespace zub::push {

enum class TokenKind : uint8_t { Apns, Fcm };

// The device's native push token.
struct DeviceToken {
    TokenKind kind { TokenKind::Apns };
    std::string value;
};

class PushError {
public:
    enum class Kind : uint8_t { Unsupported, PermissionDenied, RelayStatus, Platform };

    PushError() = default;
    static PushError unsupported() { return PushError(Kind::Unsupported, 0, {}); }
    static PushError permission_denied() { return PushError(Kind::PermissionDenied, 0, {}); }
    static PushError relay_status(uint16_t status) { return PushError(Kind::RelayStatus, status, {}); }
    static PushError platform(std::string message)
    {
        return PushError(Kind::Platform, 0, std::move(message));
    }
    // Unsupported stays Unsupported; any other bridge error becomes Platform with its text.
    static PushError from_bridge(const speech::BridgeError& error);

    Kind kind() const { return m_kind; }
    uint16_t status() const { return m_status; }
    const std::string& message() const { return m_message; }
    // The variant's name, with the status or the quoted message in parentheses:
    // "RelayStatus(503)", "Platform(\"invalid relay registration\")".
    std::string text() const;

    bool operator==(const PushError&) const = default;

private:
    PushError(Kind kind, uint16_t status, std::string message)
        : m_kind(kind)
        , m_status(status)
        , m_message(std::move(message))
    {
    }

    Kind m_kind { Kind::Platform };
    uint16_t m_status { 0 };
    std::string m_message;
};

std::ostream& operator<<(std::ostream& out, const PushError& error);

inline constexpr uint64_t MAX_TEST_DELAY_SECONDS = 20;
inline constexpr uint64_t RELAY_BODY_LIMIT = 16384;

// The normalised origin (lower-case scheme and host, no default port, no final "/"), or why the
// text is refused: HTTPS for any host, HTTP only for a loopback host, nothing but "/" after it.
Result<std::string, std::string> check_relay_origin(std::string_view text);

// An id of 36 hexadecimal digits and dashes and a credential of 43 base64url characters.
Result<void, PushError> check_registration(const Registration& registration);

// One exchange with the relay: the body as compact JSON (PUT and POST only), "Content-Type:
// application/json", and "Authorization: Bearer …" when a credential is given. A 2xx answer must
// be one JSON value; any other status is RelayStatus.
Task<Result<nlohmann::json, PushError>> relay_request(std::string origin, std::string method,
    std::string path, nlohmann::json body, std::optional<std::string> credential);

Task<Result<Registration, PushError>> relay_register(std::string origin, DeviceToken token, bool sandbox);
Task<Result<void, PushError>> relay_update(
    std::string origin, Registration registration, DeviceToken token, bool sandbox);
// Asks the relay to send a test message after `delay_seconds` (at most 20) in `locale`.
Task<Result<void, PushError>> relay_send_test(
    std::string origin, Registration registration, uint64_t delay_seconds, std::string locale);
Task<Result<void, PushError>> relay_unregister(std::string origin, Registration registration);

// The native half; this platform has no push service, so both answer Unsupported at once.
Task<Result<void, PushError>> request_permission();
Task<Result<std::string, PushError>> device_token();

}
