#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <zub/auth/error.hpp>
#include <zub/reactive/reply_slot.hpp>
#include <zub/reactive/result.hpp>
#include <zub/reactive/task.hpp>

// The two ways a desktop application receives the provider's redirect: a one-shot HTTP listener
// on 127.0.0.1 (this file), or its own URL scheme through the open-URL path (the flow). The
// callback comes back through a one-shot slot; a sender that goes away empty reads as Cancelled.
namespace zub::auth {

using CallbackResult = Result<std::string, AuthError>;
using CallbackSlot = ReplySlot<CallbackResult>;
using CallbackSender = ReplySender<CallbackResult>;
using CallbackReceiver = ReplyReceiver<CallbackResult>;

// The callback URL (or the error) delivered into the receiver; Cancelled when its sender went away
// without delivering.
Task<CallbackResult> wait_for_callback(CallbackReceiver receiver);

// The built-in "Signed in" page.
std::string_view builtin_callback_page();

struct LoopbackHandle {
    std::optional<CallbackReceiver> slot;
    bool started { false };
};

// A listening TCP socket bound to 127.0.0.1 only; closed when the listener is dropped.
class LoopbackListener {
public:
    LoopbackListener(LoopbackListener&& other) noexcept;
    LoopbackListener& operator=(LoopbackListener&& other) noexcept;
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    ~LoopbackListener();

    // "http://127.0.0.1:" + the bound port + the path ("/callback" for an empty path, a missing
    // leading "/" added). Port 0 takes a free port. Platform "loopback listener: …" on failure.
    static Result<LoopbackListener, AuthError> bind(std::string_view path, std::uint16_t port);

    // Serves on the thread "zub-auth-loopback" until a GET of the redirect path arrives, the limit
    // passes or the socket fails; the outcome goes into the handle's slot.
    static LoopbackHandle start(
        LoopbackListener listener, std::chrono::milliseconds limit, std::optional<std::string> page);

    // The thread's work, blocking: answers 404 to other methods and paths and 400 to a request
    // line without a space, and returns the callback URL after answering the page with 200.
    CallbackResult serve(std::chrono::milliseconds limit, std::string_view page);

    // What the listener thread delivered: Platform "could not start the loopback thread" when it
    // never started.
    static Task<CallbackResult> wait(LoopbackHandle handle);

    const std::string& redirect_uri() const { return m_redirect_uri; }
    std::uint16_t port() const { return m_port; }

private:
    LoopbackListener(int fd, std::uint16_t port, std::string redirect_uri);
    void close();

    int m_fd { -1 };
    std::uint16_t m_port { 0 };
    std::string m_redirect_uri;
};

// Whether `incoming` is a callback for the `registered` redirect URI: both authentication URLs,
// equal without their queries, and every query pair of the registered URI present exactly once
// with its value; further parameters are allowed.
bool same_redirect_endpoint(std::string_view registered, std::string_view incoming);

}
