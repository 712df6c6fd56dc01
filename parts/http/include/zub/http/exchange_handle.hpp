#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <zub/http/error.hpp>
#include <zub/http/provider.hpp>
#include <zub/http/request.hpp>
#include <zub/reactive/reply_slot.hpp>
#include <zub/reactive/result.hpp>
#include <zub/reactive/task.hpp>
#include <zub/reactive/waker.hpp>

// What callers hold while a request is in flight. Every handle may be used from any thread; asynchronous
// waits take the caller's task waker, or await inside a task.
namespace zub::http {

class Exchange;

// One answer of a body reader.
struct BodyEvent {
    enum class Kind : uint8_t { Chunk, End, Failed, Pending };
    Kind kind { Kind::Pending };
    Bytes chunk;
    HttpError error;

    static BodyEvent of_chunk(Bytes bytes) { return { Kind::Chunk, std::move(bytes), {} }; }
    static BodyEvent end() { return { Kind::End, {}, {} }; }
    static BodyEvent failed(HttpError error) { return { Kind::Failed, {}, std::move(error) }; }
    static BodyEvent pending() { return {}; }
};

// The body of a streamed response. Chunks flow under a window of four; an error is reported once and End
// after it, on every later call. Dropping it before the end cancels the exchange.
class ResponseBody {
public:
    explicit ResponseBody(std::shared_ptr<Exchange> exchange);
    ResponseBody(ResponseBody&&) noexcept = default;
    ResponseBody& operator=(ResponseBody&& other) noexcept;
    ResponseBody(const ResponseBody&) = delete;
    ResponseBody& operator=(const ResponseBody&) = delete;
    ~ResponseBody();

    // The next chunk, End, Failed, or Pending (then `waker` is woken when there is more).
    BodyEvent next_event(const Waker& waker);
    // The next event other than Pending; blocks the calling thread.
    BodyEvent next_event_blocking();
    // The next event other than Pending, awaited in a task.
    Task<BodyEvent> next();
    // The last metrics record the transport reported, if any.
    std::optional<TransferMetrics> metrics() const;

private:
    std::shared_ptr<Exchange> m_exchange;
};

// The final head of a response, with its body.
struct StreamedResponse {
    uint16_t status { 0 };
    Headers headers;
    // The final URL after redirects.
    std::string url;
    // The length the head declares.
    std::optional<uint64_t> content_length;
    ResponseBody body;

    ResponseBody into_body() && { return std::move(body); }
};

using HeadResult = Result<StreamedResponse, HttpError>;

// The streamed form of an exchange: await the head, then read the body from it. Dropping the handle before
// the head was taken cancels the exchange.
class ExchangeHandle {
public:
    ExchangeHandle(std::shared_ptr<Exchange> exchange, ReplyReceiver<HeadResult> head);
    ExchangeHandle(ExchangeHandle&&) noexcept = default;
    ExchangeHandle& operator=(ExchangeHandle&&) = delete;
    ExchangeHandle(const ExchangeHandle&) = delete;
    ExchangeHandle& operator=(const ExchangeHandle&) = delete;
    ~ExchangeHandle();

    // Nothing while the head is pending (`waker` is woken when it arrives); then the head or the error that
    // ended the exchange (Cancelled when the exchange went away first).
    std::optional<HeadResult> poll_head(const Waker& waker);
    // The head, awaited in a task.
    Task<HeadResult> head();
    // The head, blocking the calling thread.
    HeadResult head_blocking();
    // Cancels the exchange.
    void cancel();

private:
    std::shared_ptr<Exchange> m_exchange;
    ReplyReceiver<HeadResult> m_head;
    bool m_head_taken { false };
};

// A complete response with the metrics of its exchange.
struct FetchResult {
    HttpResponse response;
    std::optional<TransferMetrics> metrics;
};
using FetchOutcome = Result<FetchResult, HttpError>;

// The collected form of an exchange. Dropping it before its result was taken cancels the exchange.
class ResponseFuture {
public:
    ResponseFuture(std::shared_ptr<Exchange> exchange, ReplyReceiver<FetchOutcome> result);
    ResponseFuture(ResponseFuture&&) noexcept = default;
    ResponseFuture& operator=(ResponseFuture&&) = delete;
    ResponseFuture(const ResponseFuture&) = delete;
    ResponseFuture& operator=(const ResponseFuture&) = delete;
    ~ResponseFuture();

    std::optional<FetchOutcome> poll(const Waker& waker);
    Task<FetchOutcome> result();
    FetchOutcome result_blocking();

private:
    std::shared_ptr<Exchange> m_exchange;
    ReplyReceiver<FetchOutcome> m_result;
    bool m_taken { false };
};

// The callback form of a collected exchange. Dropping it does not cancel: the exchange runs on and calls its
// callback; only cancel() stops it.
class FetchHandle {
public:
    explicit FetchHandle(std::shared_ptr<Exchange> exchange)
        : m_exchange(std::move(exchange))
    {
    }
    void cancel();

private:
    std::shared_ptr<Exchange> m_exchange;
};

}
