#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <netinet/in.h>

#include <zub/auth/error.hpp>
#include <zub/auth/provider.hpp>
#include <zub/reactive/result.hpp>

// A complete OpenID Connect provider inside the process, for demonstrations: it listens on
// 127.0.0.1 on a port the system chooses, keeps every grant in memory and signs its ID tokens
// with an ES256 key drawn at each start. Authorization with a consent page, tokens, user info,
// revocation, end of session, discovery and the key set, for one client and a few accounts.
namespace zub::auth {

struct DemoAccount {
    // A short lower-case identifier, compared byte for byte.
    std::string subject;
    std::string name;
    std::string email;
};

struct DemoConfig {
    // The one client the provider knows.
    std::string client_id;
    // The redirect URIs the client registered. A redirect URI is accepted when it equals one of
    // them; for plain http on 127.0.0.1, localhost or [::1] the port may differ as well.
    std::vector<std::string> redirect_uris;
    // In display order.
    std::vector<DemoAccount> accounts;
    // When set, authorization requests are approved for this subject without a page.
    std::optional<std::string> auto_approve;
    // Lifetime of access tokens and the exp distance of ID tokens.
    std::chrono::seconds token_lifetime { 3600 };
    // Whether prompt=none may sign in the account named by login_hint.
    bool silent_sign_in { true };

    // Client "zub-demo" with the sign-in page's loopback callback "http://127.0.0.1/callback",
    // two accounts, no auto-approval, one hour, silent sign-in allowed.
    static DemoConfig standard();
};

struct DemoState;

// A running provider. It runs for the rest of the process; the handle only names it.
class DemoProvider {
public:
    // Binds 127.0.0.1:0, draws the signing key and starts the accept thread. Every failure is a
    // platform error (the I/O error's text, "could not draw a signing key", "could not derive the
    // public key", or the random source's error).
    static Result<DemoProvider, AuthError> start(DemoConfig config);

    // The provider description a client can use instead of fetching discovery.
    Provider metadata() const;
    const std::string& client_id() const;
    // "http://127.0.0.1:{port}", no trailing slash.
    const std::string& issuer() const;
    const sockaddr_in& address() const { return m_address; }
    uint16_t port() const;
    const std::shared_ptr<DemoState>& state() const { return m_state; }

private:
    DemoProvider(sockaddr_in address, std::shared_ptr<DemoState> state);

    sockaddr_in m_address {};
    std::shared_ptr<DemoState> m_state;

    friend struct DemoStarter;
};

namespace detail {
    // What a provider reads from its surroundings, replaceable by tests: the monotonic clock of
    // code, sign-in and grant ages, and the random device of keys, codes and tokens.
    struct DemoEnvironment {
        std::function<std::chrono::steady_clock::time_point()> monotonic_now;
        std::string random_device { "/dev/urandom" };
    };
    Result<DemoProvider, AuthError> start_demo_provider(DemoConfig config, DemoEnvironment environment);
}

}
