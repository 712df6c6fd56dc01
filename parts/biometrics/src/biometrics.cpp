#include <zub/biometrics/biometrics.hpp>

#include <zub/process/utf8.hpp>

namespace zub::biometrics {

std::string_view debug_name(BiometricAvailability availability)
{
    switch (availability) {
    case BiometricAvailability::Available:
        return "Available";
    case BiometricAvailability::NotEnrolled:
        return "NotEnrolled";
    case BiometricAvailability::NoHardware:
        return "NoHardware";
    case BiometricAvailability::PasscodeNotSet:
        return "PasscodeNotSet";
    case BiometricAvailability::Lockout:
        return "Lockout";
    case BiometricAvailability::DisabledByPolicy:
        return "DisabledByPolicy";
    case BiometricAvailability::Busy:
        return "Busy";
    case BiometricAvailability::Unsupported:
        return "Unsupported";
    }
    return "Unsupported";
}

std::string_view debug_name(BiometryKind kind)
{
    switch (kind) {
    case BiometryKind::None:
        return "None";
    case BiometryKind::Fingerprint:
        return "Fingerprint";
    case BiometryKind::Face:
        return "Face";
    case BiometryKind::Iris:
        return "Iris";
    case BiometryKind::Unknown:
        return "Unknown";
    }
    return "Unknown";
}

std::string BiometricError::text() const
{
    switch (m_kind) {
    case Kind::NotAvailable:
        return "biometric authentication is not available on this platform";
    case Kind::NoHardware:
        return "this device has no biometric sensor";
    case Kind::NotEnrolled:
        return "no biometric is enrolled on this device";
    case Kind::PasscodeNotSet:
        return "the device has no passcode, PIN or password";
    case Kind::Lockout:
        return "biometrics are locked after too many attempts";
    case Kind::LockoutPermanent:
        return "biometrics are locked until the device is unlocked with its credential";
    case Kind::Dismissed:
        return "the prompt was dismissed";
    case Kind::Cancelled:
        return "the prompt was cancelled";
    case Kind::FallbackChosen:
        return "the fallback button was chosen";
    case Kind::Failed:
        return "authentication failed";
    case Kind::Busy:
        return "another authentication prompt is on screen";
    case Kind::DisabledByPolicy:
        return "biometrics are disabled by policy";
    case Kind::NoWindow:
        return "no window to show the prompt from";
    case Kind::NoReason:
        return "the prompt has no reason text";
    case Kind::Platform:
        break;
    }
    std::string text = "platform error " + std::to_string(m_code);
    if (!m_message.empty())
        text += ": " + m_message;
    return text;
}

std::optional<AuthResult> AuthPrompt::poll(const Waker& waker)
{
    if (m_ready) {
        m_finished = true;
        return std::exchange(m_ready, std::nullopt);
    }
    auto reply = m_receiver.poll(waker);
    if (!reply)
        return std::nullopt;
    m_finished = true;
    // A completer that went away without a result ends the prompt as cancelled, never as success.
    if (!*reply)
        return AuthResult(Err { BiometricError(BiometricError::Kind::Cancelled) });
    return std::move(reply->value());
}

bool AuthPrompt::await_suspend(std::coroutine_handle<>)
{
    m_ready = poll(current_waker());
    return !m_ready;
}

AuthResult AuthPrompt::await_resume()
{
    if (!m_ready)
        m_ready = poll(current_waker());
    if (!m_ready)
        return Err { BiometricError(BiometricError::Kind::Cancelled) };
    return std::exchange(m_ready, std::nullopt).value();
}

BiometricAvailability availability() { return BiometricAvailability::Unsupported; }

BiometryKind biometry() { return BiometryKind::None; }

AuthPrompt authenticate(AuthRequest request)
{
    const bool no_reason = process::utf8::trim_white_space(request.reason).empty();
    return AuthPrompt(ReplySlot<AuthResult>::answered(Err {
        BiometricError(no_reason ? BiometricError::Kind::NoReason : BiometricError::Kind::NotAvailable) }));
}

bool cancel() { return false; }

}
