#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <zub/reactive/reply_slot.hpp>
#include <zub/reactive/result.hpp>

// Asking the user to prove presence with a fingerprint, face or device credential.
namespace zub::biometrics {

enum class BiometricAvailability : uint8_t {
    Available,
    NotEnrolled,
    NoHardware,
    PasscodeNotSet,
    Lockout,
    DisabledByPolicy,
    Busy,
    Unsupported
};
enum class BiometryKind : uint8_t { None, Fingerprint, Face, Iris, Unknown };

// The variants' own words ("Available" … "Unsupported", "None" … "Unknown").
std::string_view debug_name(BiometricAvailability availability);
std::string_view debug_name(BiometryKind kind);

struct AuthRequest {
    // Shown in the prompt; required.
    std::string reason;
    std::string title;
    std::string cancel_label;
    std::string fallback_label;
    bool allow_device_credential { false };
};

class BiometricError {
public:
    enum class Kind : uint8_t {
        NotAvailable,
        NoHardware,
        NotEnrolled,
        PasscodeNotSet,
        Lockout,
        LockoutPermanent,
        Dismissed,
        Cancelled,
        FallbackChosen,
        Failed,
        Busy,
        DisabledByPolicy,
        NoWindow,
        NoReason,
        Platform
    };

    explicit BiometricError(Kind kind)
        : m_kind(kind)
    {
    }
    static BiometricError platform(int32_t code, std::string message)
    {
        BiometricError error(Kind::Platform);
        error.m_code = code;
        error.m_message = std::move(message);
        return error;
    }

    Kind kind() const { return m_kind; }
    // The variant's display text; Platform: "platform error {code}", then ": {message}" when the
    // message is not empty.
    std::string text() const;
    bool operator==(const BiometricError&) const = default;

private:
    Kind m_kind;
    int32_t m_code { 0 };
    std::string m_message;
};

// What a prompt ends with: success (the person is present) or the error.
using AuthResult = Result<std::monostate, BiometricError>;

// A prompt's outcome, to poll or co_await.
class AuthPrompt {
public:
    std::optional<AuthResult> poll(const Waker& waker);
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle);
    AuthResult await_resume();

    bool finished() const { return m_finished; }

private:
    friend AuthPrompt authenticate(AuthRequest request);
    explicit AuthPrompt(ReplyReceiver<AuthResult> receiver)
        : m_receiver(std::move(receiver))
    {
    }

    ReplyReceiver<AuthResult> m_receiver;
    std::optional<AuthResult> m_ready;
    bool m_finished { false };
};

BiometricAvailability availability();
BiometryKind biometry();
// Shows the prompt; here it is over when this returns: NoReason for a reason that is empty or only
// white space, NotAvailable otherwise.
AuthPrompt authenticate(AuthRequest request);
// Ends a prompt that is on screen; here there never is one, so nothing changes and the answer is
// false.
bool cancel();

}
