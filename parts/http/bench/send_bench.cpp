// A streamed response of 256 MiB in 64 KiB chunks through Client::send, from a transport thread
// that answers each credit with one chunk, against the same chunks through a bare mutex and
// condition-variable queue with a window of four. main() also runs both in turn, prints the ratio
// of their throughputs and how far resident memory grew during a transfer.

#include <zub/http/client.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace zub::http;

constexpr size_t CHUNK = 64 * 1024;
constexpr uint64_t TOTAL = 256ull * 1024 * 1024;
constexpr uint64_t CHUNKS = TOTAL / CHUNK;

// One attempt served from a thread of its own: a head at once, then a chunk per unit of credit.
class StreamingDriver final : public ExchangeDriver {
public:
    explicit StreamingDriver(EventSink sink)
        : m_sink(std::move(sink))
    {
        m_thread = std::thread([this] { serve(); });
    }
    ~StreamingDriver() override
    {
        cancel();
        if (m_thread.joinable())
            m_thread.join();
    }
    void grant(uint32_t credit) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_credit += credit;
        }
        m_changed.notify_one();
    }
    void cancel() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_one();
    }

private:
    void serve()
    {
        m_sink(event::Head { 200, TOTAL, {}, "http://bench/" });
        for (uint64_t sent = 0; sent < CHUNKS; ++sent) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_credit > 0 || m_stopped; });
                if (m_stopped)
                    return;
                --m_credit;
            }
            m_sink(event::Data { std::string(CHUNK, 'x') });
        }
        m_sink(event::Done {});
    }

    EventSink m_sink;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint32_t m_credit { 0 };
    bool m_stopped { false };
    std::thread m_thread;
};

// The driver's thread may still be delivering when the client lets go of the driver, so the
// provider keeps the drivers and joins them when it goes.
class StreamingProvider final : public HttpProvider {
public:
    ProviderCapabilities capabilities() const override { return ProviderCapabilities::up_to(3); }
    std::shared_ptr<ExchangeDriver> start_exchange(PreparedRequest, EventSink sink) override
    {
        auto driver = std::make_shared<StreamingDriver>(std::move(sink));
        std::lock_guard lock(m_mutex);
        m_drivers.push_back(driver);
        return driver;
    }
    std::shared_ptr<WebSocketDriver> start_websocket(PreparedRequest, WebSocketSink) override
    {
        return nullptr;
    }
    void forget()
    {
        std::lock_guard lock(m_mutex);
        m_drivers.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::shared_ptr<StreamingDriver>> m_drivers;
};

uint64_t through_client(const Client& client, StreamingProvider& provider)
{
    uint64_t received = 0;
    {
        ExchangeHandle handle = client.send(HttpRequest::get("http://bench/"));
        HeadResult head = handle.head_blocking();
        if (!head)
            std::abort();
        for (;;) {
            BodyEvent event = head->body.next_event_blocking();
            if (event.kind != BodyEvent::Kind::Chunk)
                break;
            received += event.chunk.size();
        }
    }
    provider.forget();
    return received;
}

// The peer: the same chunks through a mutex, a condition variable and a queue of at most four.
uint64_t through_queue()
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> queue;
    bool done = false;
    std::thread producer([&] {
        for (uint64_t sent = 0; sent < CHUNKS; ++sent) {
            std::string chunk(CHUNK, 'x');
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return queue.size() < 4; });
            queue.push_back(std::move(chunk));
            lock.unlock();
            changed.notify_all();
        }
        std::lock_guard lock(mutex);
        done = true;
        changed.notify_all();
    });
    uint64_t received = 0;
    for (;;) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !queue.empty() || done; });
        if (queue.empty())
            break;
        std::string chunk = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        changed.notify_all();
        received += chunk.size();
    }
    producer.join();
    return received;
}

Client bench_client(std::shared_ptr<StreamingProvider> provider)
{
    ClientBuilder builder;
    builder.provider = std::move(provider);
    builder.cookies = CookieSetting::disabled();
    return builder.build();
}

void BM_ClientSend(benchmark::State& state)
{
    auto provider = std::make_shared<StreamingProvider>();
    Client client = bench_client(provider);
    for (auto _ : state)
        benchmark::DoNotOptimize(through_client(client, *provider));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TOTAL));
}
BENCHMARK(BM_ClientSend)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BareQueue(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(through_queue());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TOTAL));
}
BENCHMARK(BM_BareQueue)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Resident and peak resident memory in KiB.
std::pair<long, long> memory()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    long rss = 0;
    long peak = 0;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:"))
            rss = std::stol(line.substr(6));
        else if (line.starts_with("VmHWM:"))
            peak = std::stol(line.substr(6));
    }
    return { rss, peak };
}

void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

template <class F> double seconds(F&& run)
{
    const auto start = std::chrono::steady_clock::now();
    if (run() != TOTAL)
        std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void compare()
{
    auto provider = std::make_shared<StreamingProvider>();
    Client client = bench_client(provider);
    double best_client = 1e9;
    double best_queue = 1e9;
    long growth = 0;
    for (int round = 0; round < 5; ++round) {
        reset_peak();
        const long before = memory().first;
        best_client = std::min(best_client, seconds([&] { return through_client(client, *provider); }));
        growth = std::max(growth, memory().second - before);
        best_queue = std::min(best_queue, seconds(through_queue));
    }
    const double mib = static_cast<double>(TOTAL) / (1024 * 1024);
    std::printf("256 MiB in 64 KiB chunks, best of 5 alternating rounds:\n");
    std::printf("  Client::send      %8.1f MiB/s\n", mib / best_client);
    std::printf("  bare queue (4)    %8.1f MiB/s\n", mib / best_queue);
    std::printf("  ratio             %8.2f (needs >= 0.8)\n", best_queue / best_client);
    std::printf("  resident memory grew by at most %ld KiB during a transfer\n", growth);
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    compare();
    return 0;
}
