// The D-Bus client against GIO's GDBus doing the same work in the same process: Peer.Ping round
// trips between two connections through a dbus-daemon of the benchmark's own, and the encoding and
// decoding of a message carrying a 1 MiB a{sv}. After the runs it prints GDBus's time over ours for
// each pair (above 1 means this client is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>

#include <zub/platform/dbus/connection.hpp>

#include "bus_fixtures.hpp"

namespace {

using namespace zub::platform;
using namespace zub::platform::testing;
using V = DbusValue;

constexpr int ROUND_TRIPS = 10000;

PrivateBus& bus()
{
    static PrivateBus instance;
    return instance;
}

Connection open_connection()
{
    auto connection = Connection::open(bus().address());
    if (!connection) {
        std::fprintf(stderr, "cannot open a connection: %s\n", connection.error().message().c_str());
        std::exit(1);
    }
    return *connection;
}

GDBusConnection* open_gdbus()
{
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(bus().address().c_str(),
        GDBusConnectionFlags(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection) {
        std::fprintf(stderr, "GDBus cannot connect: %s\n", error->message);
        std::exit(1);
    }
    return connection;
}

struct PingPeers {
    Connection caller = open_connection();
    Connection answerer = open_connection();
    GDBusConnection* gdbus_caller = open_gdbus();
    GDBusConnection* gdbus_answerer = open_gdbus();

    bool ping_zub()
    {
        return caller.call_default(answerer.unique_name(), "/", "org.freedesktop.DBus.Peer", "Ping", {})
            .is_ok();
    }

    bool ping_gdbus()
    {
        GVariant* reply = g_dbus_connection_call_sync(gdbus_caller,
            g_dbus_connection_get_unique_name(gdbus_answerer), "/", "org.freedesktop.DBus.Peer", "Ping",
            nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        if (!reply)
            return false;
        g_variant_unref(reply);
        return true;
    }
};

PingPeers& ping_peers()
{
    static PingPeers peers;
    return peers;
}

void PingRoundTrip_Zub(benchmark::State& state)
{
    for (auto _ : state) {
        if (!ping_peers().ping_zub())
            state.SkipWithError("Ping failed");
    }
}
BENCHMARK(PingRoundTrip_Zub)->Iterations(ROUND_TRIPS)->Unit(benchmark::kMicrosecond)->UseRealTime();

void PingRoundTrip_GDBus(benchmark::State& state)
{
    for (auto _ : state) {
        if (!ping_peers().ping_gdbus())
            state.SkipWithError("Ping failed");
    }
}
BENCHMARK(PingRoundTrip_GDBus)->Iterations(ROUND_TRIPS)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same 10,000 round trips per side in alternating blocks of 500, so that both sides see the
// same load on a busy machine; answers GDBus's time over ours.
double interleaved_ping_ratio()
{
    using Clock = std::chrono::steady_clock;
    PingPeers& peers = ping_peers();
    constexpr int BLOCK = 500;
    Clock::duration zub {};
    Clock::duration gdbus {};
    for (int round = 0; round < ROUND_TRIPS / BLOCK; ++round) {
        auto started = Clock::now();
        for (int i = 0; i < BLOCK; ++i)
            peers.ping_zub();
        zub += Clock::now() - started;
        started = Clock::now();
        for (int i = 0; i < BLOCK; ++i)
            peers.ping_gdbus();
        gdbus += Clock::now() - started;
    }
    auto per_call = [](Clock::duration total) {
        return std::chrono::duration<double, std::micro>(total).count() / ROUND_TRIPS;
    };
    std::printf("Peer.Ping x%d interleaved: ours %.1f us, GDBus %.1f us per round trip\n", ROUND_TRIPS,
        per_call(zub), per_call(gdbus));
    return per_call(gdbus) / per_call(zub);
}

// A property dictionary of 1 MiB on the wire: texts, numbers, flags and small lists, as a tray item
// or a media player would send, only many more of them.
Message big_dictionary_message()
{
    static const Message message = [] {
        std::vector<std::pair<std::string, V>> pairs;
        size_t bytes = 0;
        for (int i = 0; bytes < (1u << 20); ++i) {
            std::string key = "property-" + std::to_string(i);
            bytes += key.size() + 16;
            switch (i % 5) {
            case 0:
                pairs.emplace_back(
                    std::move(key), V::String { "a value of some forty characters #" + std::to_string(i) });
                bytes += 44;
                break;
            case 1:
                pairs.emplace_back(std::move(key), V::UInt32 { static_cast<uint32_t>(i) });
                bytes += 4;
                break;
            case 2:
                pairs.emplace_back(std::move(key), V::Double { i * 0.5 });
                bytes += 8;
                break;
            case 3:
                pairs.emplace_back(std::move(key), V::Bool { i % 2 == 0 });
                bytes += 4;
                break;
            default:
                pairs.emplace_back(
                    std::move(key), V::array("s", { V::String { "first" }, V::String { "second" } }));
                bytes += 24;
                break;
            }
        }
        Message built = Message::method_call(":1.1", "/org/mpris/MediaPlayer2",
            "org.freedesktop.DBus.Properties", "Set", { V::dict_sv(std::move(pairs)) });
        built.serial = 9;
        return built;
    }();
    return message;
}

const std::vector<uint8_t>& big_dictionary_bytes()
{
    static const std::vector<uint8_t> bytes = *encode_message(big_dictionary_message());
    return bytes;
}

void EncodeDictionary_Zub(benchmark::State& state)
{
    const Message& message = big_dictionary_message();
    for (auto _ : state) {
        auto bytes = encode_message(message);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(big_dictionary_bytes().size()));
}
BENCHMARK(EncodeDictionary_Zub)->Unit(benchmark::kMillisecond);

void EncodeDictionary_GDBus(benchmark::State& state)
{
    GObjectPtr<GDBusMessage> message = to_gdbus(big_dictionary_message());
    for (auto _ : state) {
        gsize size = 0;
        guchar* blob = g_dbus_message_to_blob(message.get(), &size, G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
        benchmark::DoNotOptimize(blob);
        g_free(blob);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(big_dictionary_bytes().size()));
}
BENCHMARK(EncodeDictionary_GDBus)->Unit(benchmark::kMillisecond);

void DecodeDictionary_Zub(benchmark::State& state)
{
    const auto& bytes = big_dictionary_bytes();
    for (auto _ : state) {
        auto message = decode_message(bytes);
        if (!message)
            state.SkipWithError(message.error().message().c_str());
        benchmark::DoNotOptimize(message);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(DecodeDictionary_Zub)->Unit(benchmark::kMillisecond);

void DecodeDictionary_GDBus(benchmark::State& state)
{
    const auto& bytes = big_dictionary_bytes();
    for (auto _ : state) {
        GDBusMessage* message = g_dbus_message_new_from_blob(
            const_cast<guchar*>(bytes.data()), bytes.size(), G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
        if (!message)
            state.SkipWithError("GDBus cannot read the message");
        benchmark::DoNotOptimize(message);
        if (message)
            g_object_unref(message);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(DecodeDictionary_GDBus)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration, so that the pairs can be compared at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (!run.error_occurred)
                m_seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }

    void print_ratios() const
    {
        for (const auto& [name, ours] : m_seconds) {
            const size_t at = name.find("_Zub");
            if (at == std::string::npos)
                continue;
            std::string peer = name;
            peer.replace(at, 4, "_GDBus");
            auto found = m_seconds.find(peer);
            if (found == m_seconds.end() || ours <= 0)
                continue;
            std::printf("ratio %s: GDBus / ours = %.2fx\n", name.substr(0, at).c_str(), found->second / ours);
        }
    }

private:
    std::map<std::string, double> m_seconds;
};

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The message checks the benchmark's own input: GIO reads it as the same message.
    GObjectPtr<GDBusMessage> check(
        g_dbus_message_new_from_blob(const_cast<guchar*>(big_dictionary_bytes().data()),
            big_dictionary_bytes().size(), G_DBUS_CAPABILITY_FLAGS_NONE, nullptr));
    if (!check || !(from_gdbus(check.get()) == big_dictionary_message())) {
        std::fprintf(stderr, "GIO reads the benchmark message differently\n");
        return 1;
    }
    std::printf("a{sv} message: %zu bytes\n", big_dictionary_bytes().size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    std::printf("ratio PingRoundTrip (interleaved): GDBus / ours = %.2fx\n", interleaved_ping_ratio());
    benchmark::Shutdown();
    return 0;
}
