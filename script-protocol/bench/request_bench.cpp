// Reading automation request lines and writing their replies, the agent's work per request,
// against nlohmann::json::parse of the same lines in the same run. 100,000 lines hold every verb in
// two forms (every field given, and the encoder's own form) and some in the positional form. The ratio of the
// two is printed at the end; the agent's side should stay within 3x the bare parse.
#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <zub/script_protocol/reply.hpp>
#include <zub/script_protocol/request.hpp>

#include "../tests/step_samples.hpp"

namespace {

using namespace zub::script;

const std::vector<std::string>& request_lines()
{
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> forms;
        for (const char* sample : zub::script::testing::FULL_STEPS) {
            forms.push_back(std::string(R"({"token":"bench-token-0123456789","step":)") + sample + "}");
            std::string encoded;
            auto step = decode_step(sample);
            (void)write_json(step->serialize(), encoded);
            forms.push_back(R"({"step":)" + encoded + R"(,"token":"bench-token-0123456789"})");
        }
        for (const char* sample : zub::script::testing::POSITIONAL_STEPS)
            forms.push_back(std::string(R"(["bench-token-0123456789",)") + sample + "]");
        std::vector<std::string> out;
        out.reserve(100'000);
        for (size_t i = 0; out.size() < 100'000; ++i)
            out.push_back(forms[i % forms.size()]);
        return out;
    }();
    return lines;
}

void decode_and_reply(benchmark::State& state)
{
    const auto& lines = request_lines();
    std::string out;
    out.reserve(256);
    size_t refused = 0;
    for (auto _ : state) {
        for (const auto& line : lines) {
            auto request = parse_request(line);
            Reply reply;
            if (request) {
                auto ids = request->step.element_ids();
                if (!ids.empty())
                    reply.id_evidence.push_back({ ids.front(), EvidenceClass::Interaction });
            } else {
                reply = Reply::failure("bad request: " + request.error());
                ++refused;
            }
            out.clear();
            (void)write_reply(reply, out);
            out += '\n';
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["refused"] = double(refused) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lines.size()));
}

void nlohmann_parse(benchmark::State& state)
{
    const auto& lines = request_lines();
    for (auto _ : state) {
        for (const auto& line : lines) {
            auto value = nlohmann::json::parse(line);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lines.size()));
}

// Keeps each benchmark's real time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, double>& times() const { return m_times; }

private:
    std::map<std::string, double> m_times;
};

}

BENCHMARK(decode_and_reply)->Unit(benchmark::kMillisecond);
BENCHMARK(nlohmann_parse)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& times = reporter.times();
    if (times.count("decode_and_reply") && times.count("nlohmann_parse"))
        std::cout << "decode and reply / nlohmann::json::parse: "
                  << times.at("decode_and_reply") / times.at("nlohmann_parse") << "x (target: at most 3x)\n";
    benchmark::Shutdown();
}
