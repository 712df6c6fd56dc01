// Each transport (libcurl, asynchronous) through Client against libcurl's easy interface called
// directly, on the same test server in the same run: 10,000 keep-alive GETs of "/" and a 1 GiB
// "/bytes" body. After a warm-up on every connection, the rounds rotate the order of the ways of
// making the GETs and alternate which body goes first. Then the resident memory of a slow reader.
// main() prints requests per second, MB/s and the ratios, each the median of the rounds with the
// range of the rounds' own ratios; "--transport=curl" or "--transport=async" measures one,
// "--rounds=N" sets the rounds (3), "--gets=N" the keep-alive GETs (10,000; fewer for a profiler),
// "--compare-only" skips the Google Benchmark runs, "--gets-only" the bodies.

#include <zub/http/async_provider.hpp>
#include <zub/http/client.hpp>
#include <zub/http/curl_provider.hpp>
#include <zub/http/test_server.hpp>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace zub::http;

int GETS = 10000;
// Unmeasured GETs of each way before the first round: connections open, threads started.
constexpr int WARM_UP_GETS = 200;
constexpr uint64_t DOWNLOAD = 1ull << 30;

// The seconds of single exchanges, when a run keeps them.
using Latencies = std::vector<double>;

// libcurl's easy interface, loaded at run time like the libcurl transport loads it.
struct Easy {
    Easy()
    {
        void* library = ::dlopen("libcurl.so.4", RTLD_NOW);
        if (!library)
            std::abort();
        init = reinterpret_cast<decltype(init)>(::dlsym(library, "curl_easy_init"));
        setopt = reinterpret_cast<decltype(setopt)>(::dlsym(library, "curl_easy_setopt"));
        perform = reinterpret_cast<decltype(perform)>(::dlsym(library, "curl_easy_perform"));
        cleanup = reinterpret_cast<decltype(cleanup)>(::dlsym(library, "curl_easy_cleanup"));
        if (!init || !setopt || !perform || !cleanup)
            std::abort();
    }
    CURL* (*init)();
    CURLcode (*setopt)(CURL*, CURLoption, ...);
    CURLcode (*perform)(CURL*);
    void (*cleanup)(CURL*);
};

size_t count_bytes(char*, size_t size, size_t count, void* total)
{
    *static_cast<uint64_t*>(total) += size * count;
    return size * count;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One easy handle, so one keep-alive connection kept across its runs, as the client keeps its own.
class EasyClient {
public:
    EasyClient()
        : m_handle(api().init())
    {
        api().setopt(m_handle, CURLOPT_WRITEFUNCTION, &count_bytes);
        api().setopt(m_handle, CURLOPT_WRITEDATA, &m_received);
        api().setopt(m_handle, CURLOPT_BUFFERSIZE, 65536L);
    }
    EasyClient(const EasyClient&) = delete;
    EasyClient& operator=(const EasyClient&) = delete;
    ~EasyClient() { api().cleanup(m_handle); }

    // Seconds for `count` performs of `url`, each one's kept in `latencies` when given.
    double run(const std::string& url, int count, uint64_t expected_bytes, Latencies* latencies = nullptr)
    {
        m_received = 0;
        api().setopt(m_handle, CURLOPT_URL, url.c_str());
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            const auto began = std::chrono::steady_clock::now();
            if (api().perform(m_handle) != CURLE_OK)
                std::abort();
            if (latencies)
                latencies->push_back(seconds_since(began));
        }
        const double seconds = seconds_since(start);
        if (m_received != expected_bytes)
            std::abort();
        return seconds;
    }

private:
    static const Easy& api()
    {
        static const Easy curl;
        return curl;
    }

    CURL* m_handle;
    uint64_t m_received { 0 };
};

double easy_run(const std::string& url, int count, uint64_t expected_bytes)
{
    EasyClient easy;
    return easy.run(url, count, expected_bytes);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// "low-high" of the per-round ratios reference / measured (each round's pair ran back to back).
std::string ratio_range(const std::vector<double>& reference, const std::vector<double>& measured)
{
    double low = 1e9, high = 0;
    for (size_t i = 0; i < reference.size() && i < measured.size(); ++i) {
        low = std::min(low, reference[i] / measured[i]);
        high = std::max(high, reference[i] / measured[i]);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f-%.2f", low, high);
    return text;
}

// "p50 …, p99 … µs, …% of the time in exchanges over 1 ms": on a shared machine the totals are
// decided by the few exchanges that wait for a processor for a scheduler's time slice.
std::string latency_text(Latencies latencies)
{
    if (latencies.empty())
        return "none";
    std::sort(latencies.begin(), latencies.end());
    double total = 0, stalled = 0;
    for (double seconds : latencies) {
        total += seconds;
        if (seconds > 1e-3)
            stalled += seconds;
    }
    const auto at = [&](double share) {
        return latencies[std::min(latencies.size() - 1, static_cast<size_t>(share * latencies.size()))] * 1e6;
    };
    char text[128];
    std::snprintf(text, sizeof text, "p50 %.0f, p90 %.0f, p99 %.0f us, %.0f%% of the time in GETs over 1 ms",
        at(0.5), at(0.9), at(0.99), total > 0 ? 100 * stalled / total : 0.0);
    return text;
}

// A transport under test: its name in the output, its factory and the requests-per-second ratio
// it needs.
struct Transport {
    // As "--transport=" names it.
    const char* key;
    const char* name;
    std::shared_ptr<HttpProvider> (*make)(const TransportSettings&);
    double needed_gets;
    // Zero: the ratio is reported, not required.
    double needed_bytes;
    const char* slow_reader;
};

const Transport TRANSPORTS[] = {
    { "curl", "libcurl", &make_curl_provider, 0.8, 0.9, "the transfer waits in libcurl's pause" },
    { "async", "asio", &make_async_provider, 1.0, 0.0, "the task reads no chunk without a permit" },
};

Client transport_client(const Transport& transport)
{
    ClientBuilder builder;
    builder.provider = transport.make({});
    return builder.build();
}

// `count` collected exchanges through the client (the whole response, as the easy interface gives it).
double client_fetches(const Client& client, const std::string& url, int count, uint64_t expected_bytes,
    Latencies* latencies = nullptr)
{
    uint64_t received = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        const auto began = std::chrono::steady_clock::now();
        auto outcome = client.fetch(HttpRequest::get(url)).result_blocking();
        if (!outcome)
            std::abort();
        if (latencies)
            latencies->push_back(seconds_since(began));
        received += outcome->response.body.size();
    }
    const double seconds = seconds_since(start);
    if (received != expected_bytes)
        std::abort();
    return seconds;
}

// `count` exchanges on the transport itself, without the client: credit granted at the start, the
// caller woken by the terminal event.
double provider_run(HttpProvider& transport, const std::string& url, int count, uint64_t expected_bytes)
{
    struct Wait {
        std::mutex mutex;
        std::condition_variable done;
        bool finished { false };
        uint64_t bytes { 0 };
    };
    uint64_t received = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        auto wait = std::make_shared<Wait>();
        PreparedRequest request;
        request.method = "GET";
        request.url = url;
        auto driver = transport.start_exchange(std::move(request), EventSink([wait](ProviderEvent event) {
            if (auto* data = std::get_if<event::Data>(&event)) {
                wait->bytes += data->bytes.size();
                return;
            }
            if (std::holds_alternative<event::Failed>(event))
                std::abort();
            if (!std::holds_alternative<event::Done>(event))
                return;
            {
                std::lock_guard lock(wait->mutex);
                wait->finished = true;
            }
            wait->done.notify_one();
        }));
        driver->grant(1000);
        std::unique_lock lock(wait->mutex);
        wait->done.wait(lock, [&] { return wait->finished; });
        received += wait->bytes;
    }
    const double seconds = seconds_since(start);
    if (received != expected_bytes)
        std::abort();
    return seconds;
}

// `count` streamed exchanges through the client, each read to its end.
double client_run(const Client& client, const std::string& url, int count, uint64_t expected_bytes,
    std::chrono::microseconds pause = {}, size_t* peak_growth = nullptr)
{
    uint64_t received = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        ExchangeHandle handle = client.send(HttpRequest::get(url));
        HeadResult head = handle.head_blocking();
        if (!head)
            std::abort();
        ResponseBody body = std::move(*head).into_body();
        size_t first_rss = 0;
        uint64_t chunks = 0;
        for (;;) {
            BodyEvent event = body.next_event_blocking();
            if (event.kind == BodyEvent::Kind::End)
                break;
            if (event.kind != BodyEvent::Kind::Chunk)
                std::abort();
            received += event.chunk.size();
            if (pause.count() > 0)
                std::this_thread::sleep_for(pause);
            if (peak_growth && ++chunks % 64 == 0) {
                std::ifstream statm("/proc/self/statm");
                size_t pages = 0, resident = 0;
                statm >> pages >> resident;
                const size_t bytes = resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
                if (first_rss == 0)
                    first_rss = bytes;
                else if (bytes > first_rss)
                    *peak_growth = std::max(*peak_growth, bytes - first_rss);
            }
        }
    }
    const double seconds = seconds_since(start);
    if (received != expected_bytes)
        std::abort();
    return seconds;
}

void client_gets(benchmark::State& state, const Transport* transport)
{
    auto server = TestServer::start();
    Client client = transport_client(*transport);
    for (auto _ : state)
        state.SetIterationTime(client_fetches(client, server->url(""), GETS, uint64_t(GETS) * 11));
    state.SetItemsProcessed(state.iterations() * GETS);
}

void easy_gets(benchmark::State& state)
{
    auto server = TestServer::start();
    for (auto _ : state)
        state.SetIterationTime(easy_run(server->url(""), GETS, uint64_t(GETS) * 11));
    state.SetItemsProcessed(state.iterations() * GETS);
}

void compare(const Transport& transport, int rounds, bool gets_only)
{
    auto server = TestServer::start();
    if (!server)
        std::abort();
    Client client = transport_client(transport);
    const std::string root = server->url("");
    const std::string bytes = server->url("bytes/" + std::to_string(DOWNLOAD));
    auto bare = transport.make({});
    EasyClient easy;
    Latencies fetch_latencies, easy_latencies;
    // The four ways of making the GETs, all to the same server: the client's three on the
    // transport's kept connections, the easy interface on its own one; the warm-up opens them.
    const std::function<double(int)> ways[] = {
        [&](int count) {
            return client_fetches(client, root, count, uint64_t(count) * 11, &fetch_latencies);
        },
        [&](int count) { return client_run(client, root, count, uint64_t(count) * 11); },
        [&](int count) { return provider_run(*bare, root, count, uint64_t(count) * 11); },
        [&](int count) { return easy.run(root, count, uint64_t(count) * 11, &easy_latencies); },
    };
    constexpr size_t WAYS = std::size(ways);
    for (const auto& way : ways)
        way(std::min(GETS, WARM_UP_GETS));
    fetch_latencies.clear();
    easy_latencies.clear();
    // Seconds per round; the figures are the medians, the ratios those of the medians. Each way
    // makes its GETs in one run, as a program would; the order of the ways rotates from round to
    // round, so that none always runs after the same one (what ran just before changes how fast
    // the next few hundred exchanges are on this machine).
    std::vector<double> gets[WAYS], client_download, easy_download;
    for (int round = 0; round < rounds; ++round) {
        double seconds[WAYS] = {};
        for (size_t turn = 0; turn < WAYS; ++turn) {
            const size_t way = (turn + static_cast<size_t>(round)) % WAYS;
            seconds[way] = ways[way](GETS);
        }
        for (size_t way = 0; way < WAYS; ++way)
            gets[way].push_back(seconds[way]);
        if (gets_only)
            continue;
        // One body each, the side that goes first changing from round to round.
        if (round % 2 == 0) {
            client_download.push_back(client_run(client, bytes, 1, DOWNLOAD));
            easy_download.push_back(easy.run(bytes, 1, DOWNLOAD));
        } else {
            easy_download.push_back(easy.run(bytes, 1, DOWNLOAD));
            client_download.push_back(client_run(client, bytes, 1, DOWNLOAD));
        }
    }
    const std::vector<double>& client_gets = gets[0];
    const std::vector<double>& streamed_gets = gets[1];
    const std::vector<double>& bare_gets = gets[2];
    const std::vector<double>& easy_gets = gets[3];
    const double mb = static_cast<double>(DOWNLOAD) / 1e6;
    std::printf("%s transport, medians of %d alternating rounds against the test server (range of the "
                "rounds' ratios in brackets):\n",
        transport.name, rounds);
    std::printf("  %d keep-alive GETs of /: Client %8.0f req/s, easy interface %8.0f req/s, ratio %.2f [%s] "
                "(needs >= %.1f)\n",
        GETS, GETS / median(client_gets), GETS / median(easy_gets), median(easy_gets) / median(client_gets),
        ratio_range(easy_gets, client_gets).c_str(), transport.needed_gets);
    std::printf("  single GETs, all rounds: Client %s; easy interface %s\n",
        latency_text(fetch_latencies).c_str(), latency_text(easy_latencies).c_str());
    std::printf(
        "  the same GETs streamed (head, then the body read to its end): %8.0f req/s, ratio %.2f [%s]\n",
        GETS / median(streamed_gets), median(easy_gets) / median(streamed_gets),
        ratio_range(easy_gets, streamed_gets).c_str());
    std::printf("  the same GETs on the transport without the client: %8.0f req/s, ratio %.2f [%s]\n",
        GETS / median(bare_gets), median(easy_gets) / median(bare_gets),
        ratio_range(easy_gets, bare_gets).c_str());
    if (gets_only)
        return;
    std::printf("  1 GiB body: Client %8.0f MB/s, easy interface %8.0f MB/s, ratio %.2f [%s]",
        mb / median(client_download), mb / median(easy_download),
        median(easy_download) / median(client_download), ratio_range(easy_download, client_download).c_str());
    if (transport.needed_bytes > 0)
        std::printf(" (needs >= %.1f)", transport.needed_bytes);
    std::printf("\n");

    // A slow reader: 64 MiB read with a pause after every chunk; nothing piles up in memory, since
    // the transport holds back until the reader asks again.
    const uint64_t slow = 64ull << 20;
    size_t growth = 0;
    const double slow_seconds = client_run(client, server->url("bytes/" + std::to_string(slow)), 1, slow,
        std::chrono::microseconds(500), &growth);
    std::printf("  slow reader: 64 MiB in %.1f s, resident memory grew by at most %zu KiB during the body "
                "(%s)\n",
        slow_seconds, growth / 1024, transport.slow_reader);
}

}

int main(int argc, char** argv)
{
    std::vector<const Transport*> chosen;
    int rounds = 3;
    bool compare_only = false;
    bool gets_only = false;
    std::vector<char*> rest { argv[0] };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--transport=")) {
            for (const auto& transport : TRANSPORTS)
                if (arg.substr(12) == transport.key)
                    chosen.push_back(&transport);
        } else if (arg.starts_with("--rounds=")) {
            rounds = std::max(1, std::atoi(argv[i] + 9));
        } else if (arg.starts_with("--gets=")) {
            GETS = std::max(1, std::atoi(argv[i] + 7));
        } else if (arg == "--gets-only") {
            gets_only = true;
        } else if (arg == "--compare-only") {
            compare_only = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (chosen.empty())
        for (const auto& transport : TRANSPORTS)
            chosen.push_back(&transport);
    if (!compare_only) {
        // Pairs "Gets_<transport>/zub" and "Gets_<transport>/easy", the easy interface measured next to each.
        for (const Transport* transport : chosen) {
            const std::string name = std::string("Gets_") + transport->name;
            benchmark::RegisterBenchmark((name + "/zub").c_str(), &client_gets, transport)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseManualTime();
            benchmark::RegisterBenchmark((name + "/easy").c_str(), &easy_gets)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseManualTime();
        }
        int count = static_cast<int>(rest.size());
        benchmark::Initialize(&count, rest.data());
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    // The machine's load, since the figures are only comparable within one run.
    std::ifstream load("/proc/loadavg");
    std::string one, five, fifteen;
    load >> one >> five >> fifteen;
    std::printf("load average: %s, %s, %s on %ld processors\n", one.c_str(), five.c_str(), fifteen.c_str(),
        ::sysconf(_SC_NPROCESSORS_ONLN));
    for (const Transport* transport : chosen)
        compare(*transport, rounds, gets_only);
    return 0;
}
