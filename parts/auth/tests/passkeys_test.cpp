#include <zub/auth/passkeys.hpp>

#include "signin_support.hpp"

namespace zub::auth {
namespace {

    using nlohmann::json;

    json creation()
    {
        return json { { "rp", { { "id", "example.test" }, { "name", "Example" } } },
            { "user", { { "id", "dXNlcg" }, { "name", "ada" } } }, { "challenge", "not base64url!" },
            { "pubKeyCredParams", json::array({ { { "type", "public-key" }, { "alg", -7 } } }) } };
    }

    // Awaits the operation with one poll: it must already be complete.
    PasskeyResult first_poll(Task<PasskeyResult> task)
    {
        std::optional<PasskeyResult> out;
        auto outer = [](Task<PasskeyResult> inner, std::optional<PasskeyResult>& result) -> LocalTask {
            result.emplace(co_await std::move(inner));
        };
        LocalTask root = outer(std::move(task), out);
        EXPECT_TRUE(root.poll(Waker()));
        return out ? std::move(*out) : PasskeyResult(Err { AuthError::cancelled() });
    }

    TEST(Passkeys, CreationOptions)
    {
        struct Case {
            const char* name;
            void (*change)(json&);
            const char* text;
        };
        const Case cases[] = {
            { "valid", [](json&) {}, "not supported on this platform" },
            { "rp is a string", [](json& o) { o["rp"] = "example.test"; },
                "invalid request: the creation options need rp.id" },
            { "rp.name missing", [](json& o) { o["rp"].erase("name"); },
                "invalid request: the creation options need rp.name" },
            { "user.id empty, user.name missing",
                [](json& o) {
                    o["user"]["id"] = "";
                    o["user"].erase("name");
                },
                "invalid request: the creation options need user.id" },
            { "user.name a number", [](json& o) { o["user"]["name"] = 5; },
                "invalid request: the creation options need user.name" },
            { "no challenge", [](json& o) { o.erase("challenge"); },
                "invalid request: the creation options need challenge" },
            { "params empty", [](json& o) { o["pubKeyCredParams"] = json::array(); },
                "invalid request: the creation options need pubKeyCredParams" },
            { "params an object", [](json& o) { o["pubKeyCredParams"] = json::object(); },
                "invalid request: the creation options need pubKeyCredParams" },
            { "an array", [](json& o) { o = json::array({ 1 }); },
                "invalid request: the options must be a JSON object" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            json options = creation();
            c.change(options);
            PasskeyResult result = first_poll(passkey_creation_options(options));
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().text(), c.text);
        }
    }

    TEST(Passkeys, RequestOptions)
    {
        struct Case {
            const char* name;
            json options;
            const char* text;
        };
        const Case cases[] = {
            { "only a challenge", json { { "challenge", "abc" } }, "not supported on this platform" },
            { "challenge a number", json { { "challenge", 5 } },
                "invalid request: the request options need a challenge" },
            { "empty challenge", json { { "challenge", "" } },
                "invalid request: the request options need a challenge" },
            { "an array", json::array({ "challenge" }),
                "invalid request: the options must be a JSON object" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            PasskeyResult result = first_poll(passkey_request_options(c.options));
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().text(), c.text);
        }
    }

}
}
