#pragma once

// The libcurl transport's worker: one thread per process that owns the multi handle and every
// easy handle, fed through a lock-protected command queue and woken with curl_multi_wakeup.

#include "curl_api.hpp"

#include <zub/http/client.hpp>
#include <zub/http/provider.hpp>
#include <zub/reactive/named_thread.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace zub::http::curl {

// One new transfer.
struct CurlJob {
    PreparedRequest request;
    std::optional<ClientIdentity> identity;
    // Always none for a WebSocket.
    std::optional<Duration> overall_timeout;
    uint64_t id { 0 };
    std::optional<EventSink> http_sink;
    std::optional<WebSocketSink> ws_sink;
    bool websocket { false };
};

namespace command {
    struct Start {
        CurlJob job;
    };
    struct Grant {
        uint64_t id { 0 };
        uint32_t count { 0 };
    };
    struct Cancel {
        uint64_t id { 0 };
    };
    struct WsSend {
        uint64_t id { 0 };
        WsItem item;
        SendCompletion reply;
    };
    struct WsClose {
        uint64_t id { 0 };
        uint16_t code { 1000 };
        std::string reason;
    };
    // Ends the loop of a worker made for a test; the process's worker never receives it.
    struct Stop { };
}
using CurlCommand = std::variant<command::Start, command::Grant, command::Cancel, command::WsSend,
    command::WsClose, command::Stop>;

// A request body as the read callback serves it.
namespace source {
    struct Bytes {
        std::shared_ptr<const http::Bytes> bytes;
        size_t position { 0 };
    };
    struct File {
        int fd { -1 };
    };
    struct Stream {
        std::unique_ptr<ByteSource> source;
    };
}
using BodySource = std::variant<std::monostate, source::Bytes, source::File, source::Stream>;

// Easy handles of ended HTTP transfers, reset to libcurl's defaults for the next transfer: making
// and freeing a handle per request costs more than the rest of a small keep-alive exchange. Touched
// by the worker thread alone; without curl_easy_reset it keeps nothing.
class EasyPool {
public:
    static constexpr size_t KEPT = 8;

    explicit EasyPool(const CurlApi* api)
        : m_api(api)
    {
    }
    EasyPool(const EasyPool&) = delete;
    EasyPool& operator=(const EasyPool&) = delete;
    ~EasyPool();

    // A kept handle, or a new one (null when libcurl could not make one).
    CURL* take();
    // Resets and keeps `easy`, or frees it when the pool is full or cannot reset.
    void give_back(CURL* easy);

private:
    const CurlApi* m_api;
    std::vector<CURL*> m_idle;
};

// The worker's record of one transfer; touched by the worker thread alone, at a fixed address
// (libcurl's callbacks hold it).
struct CurlTransfer {
    const CurlApi* api { nullptr };
    CURL* easy { nullptr };
    // Where an HTTP transfer's handle goes when it ends; none: it is freed.
    EasyPool* pool { nullptr };
    curl_slist* header_list { nullptr };
    uint64_t id { 0 };
    std::string url;
    Headers header_pairs;
    BodySource body;
    std::optional<EventSink> http_sink;
    std::optional<WebSocketSink> ws_sink;
    uint64_t upload_mark { 0 };
    uint32_t credit { 0 };
    uint16_t status { 0 };
    bool websocket { false };
    bool added { false };
    bool head_seen { false };
    bool paused { false };

    // WebSocket state.
    bool open { false };
    int socket { -1 };
    std::optional<std::string> protocol;
    std::deque<std::pair<WsItem, SendCompletion>> send_queue;
    http::Bytes message;
    int frame_flags { 0 };

    CurlTransfer() = default;
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;
    // Frees the header list, gives the easy handle back to the pool (or frees it), closes the body
    // file.
    ~CurlTransfer();

    // Sets up an easy handle (from `pool` when given) for `job`, ready to add to the multi handle,
    // or the error that ends it.
    static Result<std::unique_ptr<CurlTransfer>, HttpError> set_up(
        const CurlApi& api, CurlJob job, EasyPool* pool = nullptr);
    // A request's completion with libcurl's result code: metrics and Finished, or Failed.
    void finish(CURLcode result);
    // A WebSocket's completion of the upgrade; true when it is now open.
    bool finish_upgrade(CURLcode result);
    // Hands the WebSocket's queued messages to libcurl until it would block.
    void flush_sends();
    // Flushes, receives what the credit allows; true when the connection ended.
    bool ws_pass();
    // Delivers the WebSocket's terminal event (once) and fails its queued sends.
    void end_ws(WebSocketTransportEvent event);

    void deliver(ProviderEvent event) const
    {
        if (http_sink)
            (*http_sink)(std::move(event));
    }
};

class CurlWorker : public std::enable_shared_from_this<CurlWorker> {
public:
    // The process's worker, on the loaded libcurl.
    static std::shared_ptr<CurlWorker> process();
    // A worker of its own on `api` (tests), with its own thread once started; stop() ends it.
    static std::shared_ptr<CurlWorker> create(
        std::optional<CurlApi> api, reactive::ThreadStarter starter = reactive::start_named_thread);

    CurlWorker(std::optional<CurlApi> api, reactive::ThreadStarter starter);
    CurlWorker(const CurlWorker&) = delete;
    CurlWorker& operator=(const CurlWorker&) = delete;

    // Whether transfers can run: libcurl is loaded and gave a multi handle.
    bool available() const { return m_multi != nullptr; }
    ProviderCapabilities capabilities() const
    {
        return m_api ? m_api->capabilities : ProviderCapabilities {};
    }
    bool websocket() const { return available() && m_api->websocket; }
    // Starts the thread on first call (with an api); false when it could not be started, then and
    // on every later call.
    bool ensure_thread();
    void submit(CurlCommand command);
    // A grant from the worker's own thread (a sink answering an event with credit): taken at once
    // when the transfer is not paused, so that the chunk libcurl is about to hand over finds it.
    void grant(uint64_t id, uint32_t count);
    // Ends a test worker's loop.
    void stop() { submit(command::Stop {}); }

    // The next transfer id, from one counter for every worker of the process; never 0.
    static uint64_t next_id();

private:
    bool on_worker_thread() const;
    void run();
    void handle(CurlCommand& command);
    void cancel(uint64_t id);
    // Whether a transfer is running that is not paused (an answer may come any moment).
    bool awaits_network() const;
    // Polls without waiting for a short while; true when a socket became ready or a command
    // arrived.
    bool look_before_sleeping();

    std::optional<CurlApi> m_api;
    CURLM* m_multi { nullptr };
    reactive::ThreadStarter m_starter;
    std::once_flag m_thread_once;
    std::atomic<bool> m_thread_running { false };
    // Set while the loop is about to wait or waits in curl_multi_poll.
    std::atomic<bool> m_waiting { false };
    std::mutex m_mutex;
    std::vector<CurlCommand> m_queue;

    // The worker thread's own tables; the pool outlives the transfers that give handles back.
    std::unique_ptr<EasyPool> m_easy_pool;
    std::unordered_map<uint64_t, std::unique_ptr<CurlTransfer>> m_transfers;
    std::unordered_map<CURL*, uint64_t> m_by_easy;
    std::vector<curl_waitfd> m_extra_waits;
    bool m_stopping { false };
};

// The handle of a transfer on the worker: each operation is a queued command.
class CurlDriver final : public ExchangeDriver {
public:
    CurlDriver(uint64_t id, std::shared_ptr<CurlWorker> worker)
        : m_id(id)
        , m_worker(std::move(worker))
    {
    }
    void grant(uint32_t credit) override
    {
        if (m_worker)
            m_worker->grant(m_id, credit);
    }
    void cancel() override
    {
        if (m_worker)
            m_worker->submit(command::Cancel { m_id });
    }

    uint64_t id() const { return m_id; }

private:
    uint64_t m_id;
    std::shared_ptr<CurlWorker> m_worker;
};

class CurlWebSocketDriver final : public WebSocketDriver {
public:
    CurlWebSocketDriver(uint64_t id, std::shared_ptr<CurlWorker> worker)
        : m_id(id)
        , m_worker(std::move(worker))
    {
    }
    void send(WsItem item, SendCompletion done) override
    {
        if (!m_worker) {
            std::move(done).complete(Err { HttpError::unsupported() });
            return;
        }
        m_worker->submit(command::WsSend { m_id, std::move(item), std::move(done) });
    }
    void ping(SendCompletion done) override { std::move(done).complete(Err { HttpError::unsupported() }); }
    void close(uint16_t code, std::string reason) override
    {
        if (m_worker)
            m_worker->submit(command::WsClose { m_id, code, std::move(reason) });
    }
    void grant(uint32_t credit) override
    {
        if (m_worker)
            m_worker->grant(m_id, credit);
    }

    uint64_t id() const { return m_id; }

private:
    uint64_t m_id;
    std::shared_ptr<CurlWorker> m_worker;
};

// A transport on `worker` (the process's when null), for `settings`.
std::shared_ptr<HttpProvider> make_provider(
    std::shared_ptr<CurlWorker> worker, const TransportSettings& settings);

}
