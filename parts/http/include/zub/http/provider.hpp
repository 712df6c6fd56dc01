#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <zub/http/answer.hpp>
#include <zub/http/error.hpp>
#include <zub/http/request.hpp>
#include <zub/reactive/reply_slot.hpp>
#include <zub/reactive/result.hpp>

// The interface between the client and a transport: what a transport receives for each attempt,
// the events it delivers, the driver through which the client steers it, and the capabilities it
// reports.
namespace zub::http {

namespace prepared {
    struct Empty {
        bool operator==(const Empty&) const = default;
    };
    // The request's own buffer, shared.
    struct Shared {
        std::shared_ptr<const Bytes> bytes;
    };
    // The transport opens the file; the length was read at preparation.
    struct File {
        std::filesystem::path path;
        uint64_t length { 0 };
    };
    struct Stream {
        std::shared_ptr<BodyStream> source;
        std::optional<uint64_t> length;
    };
}
using PreparedBody = std::variant<prepared::Empty, prepared::Shared, prepared::File, prepared::Stream>;

// What a transport receives for one attempt, built fresh for every attempt.
struct PreparedRequest {
    // "GET", "POST", …
    std::string method;
    // The URL as the parser serialises it.
    std::string url;
    // The client's defaults, then the request's own, then the cookie header.
    Headers headers;
    std::vector<std::string> protocols;
    PreparedBody body;
    std::optional<uint32_t> extra_number;
    // Connect-and-stall limit: the request's, else the client's.
    Duration timeout { std::chrono::seconds(30) };
    bool allows_expensive { true };
    bool allows_constrained { true };
    bool extra_flag { false };
};

// The fifteen capability flags a transport reports; the client reads five of them.
struct ProviderCapabilities {
    enum Flag : uint8_t {
        // The transport hands redirect responses to the client, which follows them itself.
        ReportsRedirects = 3,
        // The transport answers Basic and Digest challenges itself.
        NativeAuth = 4,
        // The transport can ask the client to judge a server certificate.
        ServerTrust = 6,
        // The transport can present a PKCS#12 client certificate.
        ClientIdentity = 7,
        // The transport keeps cookies itself.
        NativeCookies = 8,
    };

    std::array<bool, 15> flags {};

    bool has(Flag flag) const { return flags[flag]; }
    ProviderCapabilities& set(Flag flag, bool on = true)
    {
        flags[flag] = on;
        return *this;
    }
    // Flags 0 to `last` set (how transports describe their common set).
    static ProviderCapabilities up_to(size_t last)
    {
        ProviderCapabilities capabilities;
        for (size_t i = 0; i <= last && i < capabilities.flags.size(); ++i)
            capabilities.flags[i] = true;
        return capabilities;
    }
};

// Three-valued answers of the metrics record.
enum class Tristate : uint8_t { No = 0, Yes = 1, Unknown = 2 };

// What a transport reports about a finished transfer.
struct TransferMetrics {
    std::optional<uint64_t> bytes_sent;
    std::optional<uint64_t> bytes_received;
    std::optional<std::string> protocol;
    std::optional<std::string> remote_address;
    std::optional<std::string> detail;
    std::optional<Duration> dns;
    std::optional<Duration> connect;
    std::optional<Duration> tls;
    std::optional<Duration> first_byte;
    std::optional<Duration> total;
    uint32_t count { 0 };
    bool flag { false };
    Tristate connection_reused { Tristate::Unknown };
    Tristate second { Tristate::Unknown };
    // Redirects the exchange had followed when the record arrived (set by the client).
    uint32_t redirects { 0 };

    bool operator==(const TransferMetrics&) const = default;
};

namespace event {
    struct Head {
        uint16_t status { 0 };
        // The body length the response declares.
        std::optional<uint64_t> content_length;
        Headers headers;
        // The URL the response came from.
        std::string url;
    };
    // One body chunk, handed over without copying.
    struct Data {
        Bytes bytes;
    };
    struct UploadProgress {
        uint64_t sent { 0 };
        std::optional<uint64_t> total;
    };
    // A server certificate to judge: the host and the SHA-256 digests of the chain's public keys.
    // The verdict goes back as an answer (TrustServer or DistrustServer) with the question id.
    struct TrustCheck {
        uint64_t question_id { 0 };
        std::string host;
        std::vector<std::array<uint8_t, 32>> key_digests;
    };
    struct Done { };
    struct Failed {
        HttpError error;
    };
    struct Metrics {
        TransferMetrics metrics;
    };
}

// Any number of UploadProgress, one Head, any number of Data, then Done; Failed may come at any
// point instead of the rest; Metrics at any time.
using ProviderEvent = std::variant<event::Head, event::Data, event::UploadProgress, event::TrustCheck,
    event::Done, event::Failed, event::Metrics>;

// The client's receiver for one attempt's events. A transport may call it from any thread, any
// number of times, and may hold it after the attempt was superseded (the events are then dropped
// unread). Transports hold no lock of their own while they call it.
class EventSink {
public:
    EventSink() = default;
    explicit EventSink(std::function<void(ProviderEvent)> deliver)
        : m_deliver(std::make_shared<const std::function<void(ProviderEvent)>>(std::move(deliver)))
    {
    }
    void operator()(ProviderEvent event) const
    {
        if (m_deliver && *m_deliver)
            (*m_deliver)(std::move(event));
    }

private:
    std::shared_ptr<const std::function<void(ProviderEvent)>> m_deliver;
};

// The client's handle on one running attempt. Called from any thread, never under the client's
// locks.
class ExchangeDriver {
public:
    virtual ~ExchangeDriver() = default;
    // The transport may deliver that many more Data chunks.
    virtual void grant(uint32_t credit) = 0;
    // An answer to a question the transport raised (a TrustCheck); transports without questions
    // ignore it.
    virtual void answer(uint64_t question_id, Answer answer)
    {
        (void)question_id;
        (void)answer;
    }
    // Stops the attempt; nothing more is delivered for it.
    virtual void cancel() = 0;
};

// One WebSocket message, sent or received.
namespace ws {
    struct Text {
        Bytes bytes;
        bool operator==(const Text&) const = default;
    };
    struct Binary {
        Bytes bytes;
        bool operator==(const Binary&) const = default;
    };
    struct CloseReason {
        uint16_t code { 1000 };
        std::string reason;
        bool operator==(const CloseReason&) const = default;
    };
    struct Close {
        std::optional<CloseReason> reason;
        bool operator==(const Close&) const = default;
    };
}
using WsItem = std::variant<ws::Text, ws::Binary, ws::Close>;

// What a WebSocket's send resolves to.
using SendOutcome = Result<void, HttpError>;
using SendCompletion = ReplySender<SendOutcome>;

namespace ws_event {
    // The handshake completed.
    struct Opened {
        std::optional<std::string> protocol;
    };
    struct Message {
        WsItem item;
    };
    // The server closed.
    struct Closed {
        uint16_t code { 1005 };
        std::string reason;
    };
    struct Failed {
        HttpError error;
    };
}
using WebSocketTransportEvent
    = std::variant<ws_event::Opened, ws_event::Message, ws_event::Closed, ws_event::Failed>;

// The client's receiver for one WebSocket's events; the same rules as EventSink.
class WebSocketSink {
public:
    WebSocketSink() = default;
    explicit WebSocketSink(std::function<void(WebSocketTransportEvent)> deliver)
        : m_deliver(std::make_shared<const std::function<void(WebSocketTransportEvent)>>(std::move(deliver)))
    {
    }
    void operator()(WebSocketTransportEvent event) const
    {
        if (m_deliver && *m_deliver)
            (*m_deliver)(std::move(event));
    }

private:
    std::shared_ptr<const std::function<void(WebSocketTransportEvent)>> m_deliver;
};

// The client's handle on a transport's WebSocket.
class WebSocketDriver {
public:
    virtual ~WebSocketDriver() = default;
    // Sends one item and later resolves the completion with success or an error.
    virtual void send(WsItem item, SendCompletion done) = 0;
    // Sends a ping; transports that cannot answer with Unsupported.
    virtual void ping(SendCompletion done) { std::move(done).complete(Err { HttpError::unsupported() }); }
    virtual void close(uint16_t code, std::string reason) = 0;
    // The transport may deliver that many more Message events.
    virtual void grant(uint32_t credit) = 0;
};

// What the platform says of the current network; absent means not reported.
struct NetworkConditions {
    std::optional<bool> expensive;
    std::optional<bool> constrained;
};

// A transport: shared and thread-safe.
class HttpProvider {
public:
    virtual ~HttpProvider() = default;

    // Asked before an attempt whose request does not allow every kind of network.
    virtual NetworkConditions network_conditions() const { return {}; }
    virtual ProviderCapabilities capabilities() const = 0;
    // Returns at once, before any network work; the events follow on the sink.
    virtual std::shared_ptr<ExchangeDriver> start_exchange(PreparedRequest request, EventSink sink) = 0;
    virtual std::shared_ptr<WebSocketDriver> start_websocket(PreparedRequest request, WebSocketSink sink) = 0;
};

}
