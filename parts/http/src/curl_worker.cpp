#include "curl_worker.hpp"
#include "spin_wait.hpp"

#include <zub/http/curl_provider.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/named_thread.hpp>

namespace zub::http::curl {

namespace {

    constexpr std::string_view LOG_TARGET = "zub_part_http::curl";
    constexpr int POLL_TIMEOUT_MS = 1000;

    std::atomic<uint64_t> transfer_counter { 1 };

    // The worker whose loop runs on this thread.
    thread_local const CurlWorker* running_worker = nullptr;

    HttpError closed_error() { return HttpError::io("the WebSocket is closed"); }

    HttpError no_thread_error() { return HttpError::io("the libcurl worker thread could not be started"); }

    class CurlProvider final : public HttpProvider {
    public:
        CurlProvider(std::shared_ptr<CurlWorker> worker, TransportSettings settings)
            : m_worker(std::move(worker))
            , m_settings(std::move(settings))
        {
        }

        ProviderCapabilities capabilities() const override { return worker()->capabilities(); }

        std::shared_ptr<ExchangeDriver> start_exchange(PreparedRequest request, EventSink sink) override
        {
            auto chosen = worker();
            if (!chosen->available()) {
                sink(event::Failed { HttpError::unsupported() });
                return std::make_shared<CurlDriver>(0, nullptr);
            }
            // Without its thread nothing would ever take the command: the request fails at once.
            if (!chosen->ensure_thread()) {
                sink(event::Failed { no_thread_error() });
                return std::make_shared<CurlDriver>(0, nullptr);
            }
            CurlJob job;
            job.request = std::move(request);
            job.identity = m_settings.client_identity;
            job.overall_timeout = m_settings.total_timeout;
            job.id = CurlWorker::next_id();
            job.http_sink = std::move(sink);
            const uint64_t id = job.id;
            chosen->submit(command::Start { std::move(job) });
            return std::make_shared<CurlDriver>(id, std::move(chosen));
        }

        std::shared_ptr<WebSocketDriver> start_websocket(PreparedRequest request, WebSocketSink sink) override
        {
            auto chosen = worker();
            const bool running = chosen->available() && chosen->ensure_thread();
            if (!chosen->websocket()) {
                sink(ws_event::Failed { HttpError::unsupported() });
                return std::make_shared<CurlWebSocketDriver>(0, nullptr);
            }
            if (!running) {
                sink(ws_event::Failed { no_thread_error() });
                return std::make_shared<CurlWebSocketDriver>(0, nullptr);
            }
            CurlJob job;
            job.request = std::move(request);
            job.identity = m_settings.client_identity;
            job.id = CurlWorker::next_id();
            job.ws_sink = std::move(sink);
            job.websocket = true;
            const uint64_t id = job.id;
            chosen->submit(command::Start { std::move(job) });
            return std::make_shared<CurlWebSocketDriver>(id, std::move(chosen));
        }

    private:
        // The process's worker is made on the first request, not with the provider.
        const std::shared_ptr<CurlWorker>& worker() const
        {
            std::call_once(m_worker_once, [this] {
                if (!m_worker)
                    m_worker = CurlWorker::process();
            });
            return m_worker;
        }

        mutable std::once_flag m_worker_once;
        mutable std::shared_ptr<CurlWorker> m_worker;
        TransportSettings m_settings;
    };

}

uint64_t CurlWorker::next_id() { return transfer_counter.fetch_add(1, std::memory_order_relaxed); }

CurlWorker::CurlWorker(std::optional<CurlApi> api, reactive::ThreadStarter starter)
    : m_api(std::move(api))
    , m_starter(std::move(starter))
{
    if (m_api) {
        m_multi = m_api->multi_init();
        m_easy_pool = std::make_unique<EasyPool>(&*m_api);
    }
}

std::shared_ptr<CurlWorker> CurlWorker::process()
{
    static const std::shared_ptr<CurlWorker> worker
        = std::make_shared<CurlWorker>(load_libcurl(), reactive::start_named_thread);
    return worker;
}

std::shared_ptr<CurlWorker> CurlWorker::create(std::optional<CurlApi> api, reactive::ThreadStarter starter)
{
    return std::make_shared<CurlWorker>(std::move(api), std::move(starter));
}

bool CurlWorker::ensure_thread()
{
    if (!available())
        return false;
    std::call_once(m_thread_once, [this] {
        // The thread keeps the worker alive; the process's worker runs until the process ends.
        if (m_starter("zub-http-curl", [self = shared_from_this()] { self->run(); }))
            m_thread_running = true;
        else
            log::error(LOG_TARGET, "the libcurl worker thread could not be started");
    });
    return m_thread_running;
}

bool CurlWorker::on_worker_thread() const { return running_worker == this; }

void CurlWorker::submit(CurlCommand command)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(command));
    }
    // A worker that is not waiting looks at the queue again before it waits (its own commands
    // included), so only a waiting one needs the wake-up.
    if (m_multi && !on_worker_thread() && m_waiting.load())
        m_api->multi_wakeup(m_multi);
}

void CurlWorker::grant(uint64_t id, uint32_t count)
{
    if (on_worker_thread()) {
        auto found = m_transfers.find(id);
        if (found != m_transfers.end() && !found->second->paused) {
            found->second->credit += count;
            return;
        }
    }
    submit(command::Grant { id, count });
}

void CurlWorker::cancel(uint64_t id)
{
    auto found = m_transfers.find(id);
    if (found == m_transfers.end())
        return;
    std::unique_ptr<CurlTransfer> transfer = std::move(found->second);
    m_transfers.erase(found);
    if (transfer->added) {
        m_by_easy.erase(transfer->easy);
        m_api->multi_remove_handle(m_multi, transfer->easy);
        transfer->added = false;
    }
    if (transfer->websocket)
        transfer->end_ws(ws_event::Failed { HttpError::cancelled() });
    else
        transfer->deliver(event::Failed { HttpError::cancelled() });
    transfer->http_sink.reset();
}

void CurlWorker::handle(CurlCommand& command)
{
    std::visit(
        [&](auto& taken) {
            using T = std::decay_t<decltype(taken)>;
            if constexpr (std::is_same_v<T, command::Start>) {
                const bool websocket = taken.job.websocket;
                auto http_sink = taken.job.http_sink;
                auto ws_sink = taken.job.ws_sink;
                const uint64_t id = taken.job.id;
                auto made = CurlTransfer::set_up(*m_api, std::move(taken.job), m_easy_pool.get());
                if (made) {
                    CurlTransfer* transfer = made.value().get();
                    if (const CURLMcode added = m_api->multi_add_handle(m_multi, transfer->easy);
                        added != CURLM_OK) {
                        made = Err { HttpError::io(
                            "libcurl refused the transfer (" + std::to_string(added) + ")") };
                    } else {
                        transfer->added = true;
                        m_by_easy.emplace(transfer->easy, id);
                        m_transfers.emplace(id, std::move(made).value());
                        return;
                    }
                }
                if (websocket) {
                    if (ws_sink)
                        (*ws_sink)(ws_event::Failed { made.error() });
                } else if (http_sink) {
                    (*http_sink)(event::Failed { made.error() });
                }
            } else if constexpr (std::is_same_v<T, command::Grant>) {
                auto found = m_transfers.find(taken.id);
                if (found == m_transfers.end())
                    return;
                CurlTransfer& transfer = *found->second;
                transfer.credit += taken.count;
                if (transfer.paused) {
                    transfer.paused = false;
                    m_api->easy_pause(transfer.easy, CURLPAUSE_CONT);
                }
            } else if constexpr (std::is_same_v<T, command::Cancel>) {
                cancel(taken.id);
            } else if constexpr (std::is_same_v<T, command::WsSend>) {
                auto found = m_transfers.find(taken.id);
                if (found == m_transfers.end()) {
                    std::move(taken.reply).complete(Err { closed_error() });
                    return;
                }
                CurlTransfer& transfer = *found->second;
                transfer.send_queue.emplace_back(std::move(taken.item), std::move(taken.reply));
                if (transfer.open)
                    transfer.flush_sends();
            } else if constexpr (std::is_same_v<T, command::WsClose>) {
                auto found = m_transfers.find(taken.id);
                if (found == m_transfers.end())
                    return;
                CurlTransfer& transfer = *found->second;
                auto slot = ReplySlot<SendOutcome>::create();
                transfer.send_queue.emplace_back(
                    ws::Close { ws::CloseReason { taken.code, std::move(taken.reason) } },
                    std::move(slot.sender));
                if (transfer.open)
                    transfer.flush_sends();
            } else {
                m_stopping = true;
            }
        },
        command);
}

bool CurlWorker::awaits_network() const
{
    for (const auto& [id, transfer] : m_transfers)
        if (transfer->added && !transfer->paused)
            return true;
    return false;
}

bool CurlWorker::look_before_sleeping()
{
    return spin_until(SPIN_BEFORE_SLEEP, [this] {
        int ready = 0;
        m_api->multi_poll(
            m_multi, m_extra_waits.data(), static_cast<unsigned>(m_extra_waits.size()), 0, &ready);
        if (ready > 0)
            return true;
        std::lock_guard lock(m_mutex);
        return !m_queue.empty();
    });
}

void CurlWorker::run()
{
    running_worker = this;
    std::vector<CurlCommand> commands;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            commands.swap(m_queue);
        }
        for (auto& command : commands)
            handle(command);
        commands.clear();
        if (m_stopping)
            break;

        int running = 0;
        m_api->multi_perform(m_multi, &running);

        int queued = 0;
        bool ended_transfer = false;
        while (CURLMsg* message = m_api->multi_info_read(m_multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            auto easy = m_by_easy.find(message->easy_handle);
            if (easy == m_by_easy.end())
                continue;
            const uint64_t id = easy->second;
            const CURLcode result = message->data.result;
            m_by_easy.erase(easy);
            auto found = m_transfers.find(id);
            if (found == m_transfers.end())
                continue;
            std::unique_ptr<CurlTransfer> transfer = std::move(found->second);
            m_transfers.erase(found);
            m_api->multi_remove_handle(m_multi, transfer->easy);
            transfer->added = false;
            if (transfer->websocket) {
                if (transfer->finish_upgrade(result))
                    m_transfers.emplace(id, std::move(transfer));
            } else {
                transfer->finish(result);
                ended_transfer = true;
            }
        }

        m_extra_waits.clear();
        std::vector<uint64_t> ended;
        for (auto& [id, transfer] : m_transfers) {
            if (!transfer->open)
                continue;
            if (transfer->ws_pass()) {
                ended.push_back(id);
            } else if (transfer->socket >= 0) {
                curl_waitfd wait {};
                wait.fd = transfer->socket;
                wait.events = CURL_WAIT_POLLIN;
                m_extra_waits.push_back(wait);
            }
        }
        for (uint64_t id : ended)
            m_transfers.erase(id);

        // Right after a transfer ended the caller's next request is likely on its way, and while
        // one runs unpaused its answer is: the worker looks for them a while before it sleeps.
        // Commands queued meanwhile need no wake-up, since the look sees the queue.
        if ((ended_transfer || awaits_network()) && look_before_sleeping())
            continue;

        // The flag is set before the queue is looked at: a command appended after the look sees it
        // and wakes the poll (a wake-up is kept until the next poll).
        m_waiting.store(true);
        bool queued_meanwhile = false;
        {
            std::lock_guard lock(m_mutex);
            queued_meanwhile = !m_queue.empty();
        }
        m_api->multi_poll(m_multi, m_extra_waits.data(), static_cast<unsigned>(m_extra_waits.size()),
            queued_meanwhile ? 0 : POLL_TIMEOUT_MS, nullptr);
        m_waiting.store(false);
    }
    // A stopped worker (tests only) ends what it still carries.
    for (auto& [id, transfer] : m_transfers) {
        if (transfer->added)
            m_api->multi_remove_handle(m_multi, transfer->easy);
        if (transfer->websocket)
            transfer->end_ws(ws_event::Failed { HttpError::cancelled() });
        else
            transfer->deliver(event::Failed { HttpError::cancelled() });
    }
    m_transfers.clear();
    m_by_easy.clear();
}

std::shared_ptr<HttpProvider> make_provider(
    std::shared_ptr<CurlWorker> worker, const TransportSettings& settings)
{
    return std::make_shared<CurlProvider>(std::move(worker), settings);
}

}

namespace zub::http {

std::shared_ptr<HttpProvider> make_curl_provider(const TransportSettings& settings)
{
    return curl::make_provider(nullptr, settings);
}

ProviderCapabilities curl_capabilities()
{
    const auto& api = curl::load_libcurl();
    return api ? api->capabilities : ProviderCapabilities {};
}

}
