#include <zub/push/push.hpp>

#include <gtest/gtest.h>

#include <zub/reactive/log.hpp>
#include <zub/speech/speech.hpp>

#include "relay_server.hpp"

namespace zub::push {
namespace {

    using testing::RelayServer;
    using testing::run;

    const Registration VALID { "0123abcd-ABCD-4ef0-89ab-0123456789ef", std::string(40, 'a') + "-_9" };

    TEST(RelayOrigin, HttpsAnywhereHttpOnlyOnLoopbackAndNothingButTheOrigin)
    {
        struct Case {
            const char* text;
            const char* expected; // the origin, or the error text
            bool accepted;
        };
        const char* refused = "relay must be an HTTPS origin or a loopback HTTP origin";
        const Case cases[] = {
            { "http://localhost:8080/", "http://localhost:8080", true },
            { "http://LocalHost:8080", "http://localhost:8080", true },
            { "http://127.0.0.5/", "http://127.0.0.5", true },
            { "http://[::1]:9000/", "http://[::1]:9000", true },
            { "HTTPS://Relay.Example.COM:443/", "https://relay.example.com", true },
            { "https://relay.example.com:8443", "https://relay.example.com:8443", true },
            { "https://relay.example.com//", refused, false },
            { "http://relay.example.com/", refused, false },
            { "http://128.0.0.1/", refused, false },
            { "http://[::2]/", refused, false },
            { "http://localhost.example.com/", refused, false },
            { "https://relay.example.com/v1", refused, false },
            { "https://relay.example.com/?q=1", refused, false },
            { "https://relay.example.com/#top", refused, false },
            { "https://user@relay.example.com/", refused, false },
            { "https://:secret@relay.example.com/", refused, false },
            { "ftp://relay.example.com/", refused, false },
            { "relay.example.com", "invalid URL", false },
            { "https://exa mple.com/", "invalid URL", false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            auto checked = check_relay_origin(c.text);
            ASSERT_EQ(checked.is_ok(), c.accepted);
            EXPECT_EQ(c.accepted ? checked.value() : checked.error(), c.expected);
        }
    }

    TEST(RelayRegistrationCheck, IdAndCredentialFormats)
    {
        struct Case {
            const char* name;
            Registration registration;
            bool accepted;
        };
        const std::string credential(43, 'C');
        const Case cases[] = {
            { "valid", VALID, true },
            { "36 dashes", { std::string(36, '-'), credential }, true },
            { "id of 35", { std::string(35, 'a'), credential }, false },
            { "id of 37", { std::string(37, 'a'), credential }, false },
            { "id with g", { std::string(35, 'a') + "g", credential }, false },
            { "credential with +", { VALID.id, std::string(42, 'C') + "+" }, false },
            { "credential with =", { VALID.id, std::string(42, 'C') + "=" }, false },
            { "credential of 42", { VALID.id, std::string(42, 'C') }, false },
            { "credential of 44", { VALID.id, std::string(44, 'C') }, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto checked = check_registration(c.registration);
            EXPECT_EQ(checked.is_ok(), c.accepted);
            if (!c.accepted) {
                EXPECT_EQ(checked.error().text(), "Platform(\"invalid relay registration\")");
            }
        }
    }

    TEST(PushErrors, DebugTextsAndBridgeConversion)
    {
        EXPECT_EQ(PushError::unsupported().text(), "Unsupported");
        EXPECT_EQ(PushError::permission_denied().text(), "PermissionDenied");
        EXPECT_EQ(PushError::relay_status(503).text(), "RelayStatus(503)");
        EXPECT_EQ(
            PushError::platform("say \"hi\"\\\n\x01").text(), "Platform(\"say \\\"hi\\\"\\\\\\n\\u{1}\")");
        EXPECT_EQ(PushError::from_bridge(speech::BridgeError::unsupported()), PushError::unsupported());
        EXPECT_EQ(
            PushError::from_bridge(speech::BridgeError::native("no token")), PushError::platform("no token"));
        EXPECT_EQ(run(request_permission()).error(), PushError::unsupported());
        EXPECT_EQ(run(device_token()).error(), PushError::unsupported());
    }

    TEST(RelayClient, RegisterUpdateTestAndUnregister)
    {
        RelayServer relay;
        ASSERT_TRUE(relay.running());
        auto registered = run(relay_register(relay.origin(), { TokenKind::Fcm, "fcm-token" }, true));
        ASSERT_TRUE(registered.is_ok()) << registered.error();
        const Registration registration = *registered;
        EXPECT_TRUE(check_registration(registration).is_ok());

        ASSERT_TRUE(
            run(relay_update(relay.origin(), registration, { TokenKind::Apns, "apns \"token\"" }, true))
                .is_ok());
        ASSERT_TRUE(run(relay_send_test(relay.origin(), registration, 0, "de-CH")).is_ok());
        ASSERT_TRUE(run(relay_send_test(relay.origin(), registration, 20, "fr")).is_ok());
        EXPECT_EQ(run(relay_send_test(relay.origin(), registration, 21, "fr")).error(),
            PushError::platform("relay delay is at most 20 seconds"));
        // The relay answers the DELETE with 204 and no body.
        auto removed = run(relay_unregister(relay.origin(), registration));
        EXPECT_TRUE(removed.is_ok()) << removed.error();
        EXPECT_EQ(run(relay_update(relay.origin(), registration, { TokenKind::Fcm, "t" }, false)).error(),
            PushError::relay_status(404));

        const auto requests = relay.requests();
        ASSERT_EQ(requests.size(), 6u); // the delay of 21 never left
        struct Expected {
            const char* method;
            std::string path;
            std::optional<std::string> body;
            bool bearer;
        };
        const std::string device = "/v1/devices/" + registration.id;
        const Expected expected[] = {
            { "POST", "/v1/devices", R"({"environment":"production","provider":"fcm","token":"fcm-token"})",
                false },
            { "PUT", device, R"({"environment":"sandbox","provider":"apns","token":"apns \"token\""})",
                true },
            { "POST", device + "/test", R"({"locale":"de-CH"})", true },
            { "POST", device + "/test", R"({"delay":20,"locale":"fr"})", true },
            { "DELETE", device, std::nullopt, true },
            { "PUT", device, R"({"environment":"production","provider":"fcm","token":"t"})", true },
        };
        for (size_t i = 0; i < requests.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(requests[i].method, expected[i].method);
            EXPECT_EQ(requests[i].path, expected[i].path);
            EXPECT_EQ(requests[i].body, expected[i].body);
            EXPECT_EQ(requests[i].header("Content-Type"), "application/json");
            EXPECT_EQ(requests[i].header("Authorization"),
                expected[i].bearer ? std::optional<std::string>("Bearer " + registration.credential)
                                   : std::nullopt);
            if (expected[i].bearer) {
                // Authorization comes after Content-Type.
                size_t type_at = 0, auth_at = 0;
                for (size_t h = 0; h < requests[i].headers.size(); ++h) {
                    if (http::eq_ignore_ascii_case(requests[i].headers[h].first, "Content-Type"))
                        type_at = h;
                    if (http::eq_ignore_ascii_case(requests[i].headers[h].first, "Authorization"))
                        auth_at = h;
                }
                EXPECT_LT(type_at, auth_at);
            }
        }
    }

    TEST(RelayClient, AnswersTheClientRefusesOrReadsLeniently)
    {
        RelayServer relay;
        ASSERT_TRUE(relay.running());
        auto registered = [&](const char* token) {
            return run(relay_register(relay.origin(), { TokenKind::Apns, token }, false));
        };

        // A member named twice keeps its last value, which is the relay's real registration.
        auto duplicate = registered("duplicate");
        ASSERT_TRUE(duplicate.is_ok()) << duplicate.error();
        EXPECT_TRUE(run(relay_update(relay.origin(), *duplicate, { TokenKind::Apns, "x" }, false)).is_ok());

        EXPECT_EQ(registered("status-503").error(), PushError::relay_status(503));
        EXPECT_EQ(registered("junk").error(), PushError::platform("expected ident at line 1 column 2"));
        EXPECT_EQ(registered("no-credential").error(), PushError::platform("missing field `credential`"));
        EXPECT_EQ(registered("short-id").error(), PushError::platform("invalid relay registration"));
        EXPECT_EQ(registered("big").error(), PushError::platform("response exceeds 16384 bytes"));

        const Registration registration = *registered("plain");
        auto tested = [&](const char* locale) {
            return run(relay_send_test(relay.origin(), registration, 0, locale));
        };
        EXPECT_EQ(tested("trailing").error(), PushError::platform("trailing characters at line 1 column 4"));
        EXPECT_TRUE(tested("spaced").is_ok());
        EXPECT_EQ(tested("junk").error(), PushError::platform("expected value at line 1 column 1"));
        EXPECT_EQ(
            tested("empty").error(), PushError::platform("EOF while parsing a value at line 1 column 0"));
        EXPECT_EQ(tested("status-429").error(), PushError::relay_status(429));

        Registration stolen = registration;
        stolen.credential = std::string(43, 'x');
        EXPECT_EQ(
            run(relay_send_test(relay.origin(), stolen, 0, "en")).error(), PushError::relay_status(401));

        // A malformed registration never reaches the relay.
        const size_t before = relay.requests().size();
        Registration malformed = registration;
        malformed.id += "0";
        EXPECT_EQ(run(relay_update(relay.origin(), malformed, { TokenKind::Apns, "x" }, false)).error(),
            PushError::platform("invalid relay registration"));
        EXPECT_EQ(run(relay_send_test(relay.origin(), malformed, 0, "en")).error(),
            PushError::platform("invalid relay registration"));
        EXPECT_EQ(run(relay_unregister(relay.origin(), malformed)).error(),
            PushError::platform("invalid relay registration"));
        EXPECT_EQ(relay.requests().size(), before);
    }

    TEST(RelayClient, TransportFailuresCarryTheClientsText)
    {
        RelayServer relay;
        ASSERT_TRUE(relay.running());
        // Port 9 on loopback: nothing listens there.
        EXPECT_EQ(run(relay_register("http://127.0.0.1:9", { TokenKind::Fcm, "t" }, false)).error(),
            PushError::platform("connection failed"));
        EXPECT_EQ(run(relay_unregister("http://127.0.0.1:9", VALID)).error(),
            PushError::platform("connection failed"));
    }

    TEST(RelayClient, CredentialsNeverReachTheLog)
    {
        zub::testing::ScopedEnv level("ZUB_LOG", "trace");
        zub::log::init_logging();
        ASSERT_EQ(zub::log::max_level(), zub::log::Level::Trace);
        RelayServer relay;
        ASSERT_TRUE(relay.running());
        zub::testing::StderrCapture capture;
        auto registration = run(relay_register(relay.origin(), { TokenKind::Fcm, "logged-token" }, false));
        ASSERT_TRUE(registration.is_ok());
        EXPECT_TRUE(
            run(relay_update(relay.origin(), *registration, { TokenKind::Fcm, "t2" }, false)).is_ok());
        EXPECT_TRUE(run(relay_send_test(relay.origin(), *registration, 1, "en")).is_ok());
        EXPECT_TRUE(run(relay_unregister(relay.origin(), *registration)).is_ok());
        zub::log::trace("zub_part_push_test", "a trace line reaches the capture");
        capture.restore();
        const std::string logged = capture.text();
        EXPECT_NE(logged.find("a trace line reaches the capture"), std::string::npos);
        EXPECT_EQ(logged.find(registration->credential), std::string::npos) << logged;
        EXPECT_EQ(logged.find("Bearer"), std::string::npos) << logged;
    }

}
}
