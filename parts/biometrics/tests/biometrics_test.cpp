#include <zub/biometrics/biometrics.hpp>

#include <gtest/gtest.h>

namespace {

using zub::biometrics::BiometricError;
using Kind = zub::biometrics::BiometricError::Kind;

TEST(Biometrics, NothingIsOfferedHere)
{
    EXPECT_EQ(zub::biometrics::availability(), zub::biometrics::BiometricAvailability::Unsupported);
    EXPECT_EQ(zub::biometrics::debug_name(zub::biometrics::availability()), "Unsupported");
    EXPECT_EQ(zub::biometrics::biometry(), zub::biometrics::BiometryKind::None);
    EXPECT_EQ(zub::biometrics::debug_name(zub::biometrics::biometry()), "None");
    EXPECT_FALSE(zub::biometrics::cancel());
    EXPECT_FALSE(zub::biometrics::cancel());
}

TEST(Biometrics, APromptEndsAtOnceWithTheErrorForItsReason)
{
    struct Case {
        const char* name;
        std::string reason;
        Kind kind;
        const char* text;
    };
    const Case cases[] = {
        { "three_spaces", "   ", Kind::NoReason, "the prompt has no reason text" },
        { "empty", "", Kind::NoReason, "the prompt has no reason text" },
        { "unicode_spaces", "\u2003\u00a0\n", Kind::NoReason, "the prompt has no reason text" },
        { "one_letter", "a", Kind::NotAvailable,
            "biometric authentication is not available on this platform" },
        { "sentence", " Unlock the vault ", Kind::NotAvailable,
            "biometric authentication is not available on this platform" },
    };
    for (const auto& c : cases) {
        zub::biometrics::AuthRequest request;
        request.reason = c.reason;
        auto prompt = zub::biometrics::authenticate(std::move(request));
        int woken = 0;
        auto result = prompt.poll(zub::Waker([&] { ++woken; }));
        ASSERT_TRUE(result.has_value()) << c.name;
        ASSERT_FALSE(*result) << c.name;
        EXPECT_EQ(result->error().kind(), c.kind) << c.name;
        EXPECT_EQ(result->error().text(), c.text) << c.name;
        EXPECT_TRUE(prompt.finished()) << c.name;
        EXPECT_EQ(woken, 0) << c.name;
    }
}

TEST(Biometrics, ErrorTexts)
{
    struct Case {
        const char* name;
        BiometricError error;
        const char* text;
    };
    const Case cases[] = {
        { "not_available", BiometricError(Kind::NotAvailable),
            "biometric authentication is not available on this platform" },
        { "no_hardware", BiometricError(Kind::NoHardware), "this device has no biometric sensor" },
        { "not_enrolled", BiometricError(Kind::NotEnrolled), "no biometric is enrolled on this device" },
        { "passcode", BiometricError(Kind::PasscodeNotSet), "the device has no passcode, PIN or password" },
        { "lockout", BiometricError(Kind::Lockout), "biometrics are locked after too many attempts" },
        { "lockout_permanent", BiometricError(Kind::LockoutPermanent),
            "biometrics are locked until the device is unlocked with its credential" },
        { "dismissed", BiometricError(Kind::Dismissed), "the prompt was dismissed" },
        { "cancelled", BiometricError(Kind::Cancelled), "the prompt was cancelled" },
        { "fallback", BiometricError(Kind::FallbackChosen), "the fallback button was chosen" },
        { "failed", BiometricError(Kind::Failed), "authentication failed" },
        { "busy", BiometricError(Kind::Busy), "another authentication prompt is on screen" },
        { "policy", BiometricError(Kind::DisabledByPolicy), "biometrics are disabled by policy" },
        { "no_window", BiometricError(Kind::NoWindow), "no window to show the prompt from" },
        { "no_reason", BiometricError(Kind::NoReason), "the prompt has no reason text" },
        { "platform_code_only", BiometricError::platform(7, ""), "platform error 7" },
        { "platform_with_message", BiometricError::platform(7, "sensor jammed"),
            "platform error 7: sensor jammed" },
        { "platform_negative", BiometricError::platform(-3, ""), "platform error -3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.text(), c.text) << c.name;
}

}
