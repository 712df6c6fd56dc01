// A wait_for step on a present element, request line to reply line over loopback, against its
// floor: a bare loopback line echo whose server waits for one idle turn of the same UI thread
// before it answers. Both run in this process; the ratio is printed at the end.

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <glib.h>

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/glib_host.hpp>
#include <zub/reactive/host.hpp>
#include <zub/script/agent.hpp>

namespace {

constexpr const char* TOKEN = "bench";

// The UI thread: the GLib host's posters, a headless tree with one placed element, a main loop.
struct UiThread {
    std::thread thread;
    GMainLoop* loop { nullptr };
    std::atomic<bool> ready { false };
    UiThread()
    {
        thread = std::thread([this] {
            g_main_context_acquire(g_main_context_default());
            zub::reactive::glib::install_host();
            zub::reactive::glib::install_defer_hook(zub::core::defer_main_job);
            zub::core::install_tree(zub::core::make_headless_tree(400, 300));
            zub::core::with_tree([](zub::core::NativeTree& tree) {
                zub::core::NewNode spec;
                spec.kind = "zub.bench_element";
                spec.create_native = true;
                zub::core::NodeId node = tree.create_node(std::move(spec));
                tree.append_child(tree.root(), node);
                tree.set_element_id(node, "present");
                tree.place_node(node, { 0, 0, 100, 40 }, false, 0, 0);
            });
            loop = g_main_loop_new(nullptr, FALSE);
            ready = true;
            g_main_loop_run(loop);
        });
        while (!ready)
            std::this_thread::yield();
    }
};

int connect_to(uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        std::abort();
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// Sends the line and reads up to its reply's line feed.
void round_trip(int fd, const std::string& line, std::string& reply)
{
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
        std::abort();
    reply.clear();
    char buffer[4096];
    while (reply.empty() || reply.back() != '\n') {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            std::abort();
        reply.append(buffer, size_t(n));
    }
}

// The floor: each line is echoed once the UI thread ran one posted idle job.
uint16_t start_idle_echo()
{
    auto bound = zub::script::agent::bind_loopback(0);
    int listener = bound.value();
    uint16_t port = zub::script::agent::bound_port(listener);
    std::thread([listener] {
        int fd = ::accept(listener, nullptr, nullptr);
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::string pending;
        char buffer[4096];
        while (true) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            pending.append(buffer, size_t(n));
            size_t feed;
            while ((feed = pending.find('\n')) != std::string::npos) {
                std::mutex mutex;
                std::condition_variable done;
                bool ran = false;
                zub::reactive::post_to_main([&] {
                    std::lock_guard lock(mutex);
                    ran = true;
                    done.notify_one();
                });
                std::unique_lock lock(mutex);
                done.wait(lock, [&] { return ran; });
                ::send(fd, pending.data(), feed + 1, MSG_NOSIGNAL);
                pending.erase(0, feed + 1);
            }
        }
    }).detach();
    return port;
}

uint16_t start_agent()
{
    auto bound = zub::script::agent::bind_loopback(0);
    int listener = bound.value();
    uint16_t port = zub::script::agent::bound_port(listener);
    std::thread([listener] {
        while (true)
            zub::script::agent::accept_and_serve_one(listener, TOKEN);
    }).detach();
    return port;
}

// Started once and left running until the process ends.
UiThread& ui()
{
    static UiThread* thread = [] {
        auto* started = new UiThread;
        started->thread.detach();
        return started;
    }();
    return *thread;
}

double g_echo_ns = 0, g_agent_ns = 0;

void BM_LoopbackEchoWithIdleTurn(benchmark::State& state)
{
    ui();
    static int fd = connect_to(start_idle_echo());
    std::string line = "{\"token\":\"bench\",\"step\":{\"op\":\"wait_for\",\"id\":\"present\"}}\n", reply;
    for (auto _ : state)
        round_trip(fd, line, reply);
}

void BM_WaitForRoundTrip(benchmark::State& state)
{
    ui();
    static int fd = connect_to(start_agent());
    std::string line = "{\"token\":\"bench\",\"step\":{\"op\":\"wait_for\",\"id\":\"present\"}}\n", reply;
    round_trip(fd, line, reply);
    if (reply.find("\"ok\":true") == std::string::npos) {
        state.SkipWithError(reply.c_str());
        return;
    }
    for (auto _ : state)
        round_trip(fd, line, reply);
}

// Repeated, and compared by their medians, so that a burst of load on a shared machine counts less.
BENCHMARK(BM_LoopbackEchoWithIdleTurn)->UseRealTime()->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_WaitForRoundTrip)->UseRealTime()->MinTime(0.5)->Repetitions(5);

// Prints each run and the ratio of the agent's round trip to the floor.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // The median of repeated runs when there are repetitions, else the one run.
        for (const Run& run : runs) {
            bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!single && !median)
                continue;
            if (run.benchmark_name().find("LoopbackEcho") != std::string::npos)
                g_echo_ns = run.GetAdjustedRealTime();
            if (run.benchmark_name().find("WaitFor") != std::string::npos)
                g_agent_ns = run.GetAdjustedRealTime();
        }
    }
};

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_echo_ns > 0 && g_agent_ns > 0)
        std::printf(
            "wait_for round trip / loopback echo with one idle turn: %.2fx\n", g_agent_ns / g_echo_ns);
    benchmark::Shutdown();
    return 0;
}
