// The sound part's two hot paths. Mixing: ten seconds (1000 blocks) of eight one-shots and four
// loops, as the mixer thread does per block; its time is printed as a share of the ten seconds of
// sound it makes. Decoding: a 60 s 22050 Hz stereo 16-bit file read to mono and resampled to
// 44100 Hz, against Python's audioop (tomono, ratecv) on the same file, timed by the same script
// that wrote it; the ratio of Python's time to ours is printed.
#include <zub/sound/mixer.hpp>
#include <zub/sound/wav.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

using namespace zub::sound;

namespace {

std::vector<Voice> voices()
{
    std::vector<Voice> out;
    auto tone = std::make_shared<Samples>(44100 * 20);
    for (size_t i = 0; i < tone->size(); ++i)
        (*tone)[i] = 0.1f * std::sin(float(i) * 0.05f);
    auto hum = std::make_shared<Samples>(30000, 0.05f);
    for (int i = 0; i < 12; ++i) {
        Voice v;
        v.samples = i < 8 ? SharedSamples(tone) : SharedSamples(hum);
        v.looping = i >= 8;
        v.loop_id = v.looping ? i : 0;
        v.current = { 0.5f, 0.3f };
        v.target = { 0.3f + 0.01f * float(i), 0.5f };
        v.serial = uint64_t(i + 1);
        out.push_back(std::move(v));
    }
    return out;
}

void ten_seconds_of_twelve_voices(benchmark::State& state)
{
    Block block;
    for (auto _ : state) {
        std::vector<Voice> v = voices();
        for (int i = 0; i < 1000; ++i) {
            mix_block(v, block);
            for (Voice& voice : v)
                std::swap(voice.current, voice.target); // a gain ramp in every block
        }
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(ten_seconds_of_twelve_voices)->Unit(benchmark::kMillisecond);

std::string g_file;
std::vector<uint8_t> g_bytes;

void decode_and_resample(benchmark::State& state)
{
    for (auto _ : state) {
        auto decoded = parse_wav(g_bytes);
        Samples out = resample(std::move(decoded->samples), decoded->sample_rate, MIX_RATE);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(decode_and_resample)->Unit(benchmark::kMillisecond);

const char* PYTHON = R"PY(
import audioop, random, sys, time, wave
path = sys.argv[1]
random.seed(1)
frames = 22050 * 60
noise = bytes(random.getrandbits(8) for _ in range(4096))
with wave.open(path, "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(22050)
    raw = (noise * (frames * 4 // len(noise) + 1))[: frames * 4]
    w.writeframes(raw)
best = None
for _ in range(5):
    start = time.perf_counter()
    with wave.open(path, "rb") as r:
        data = r.readframes(r.getnframes())
    mono = audioop.tomono(data, 2, 0.5, 0.5)
    out, _ = audioop.ratecv(mono, 2, 1, 22050, 44100, None)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(best)
)PY";

}

int main(int argc, char** argv)
{
    char dir[] = "/tmp/zub-sound-bench-XXXXXX";
    if (!::mkdtemp(dir))
        return 1;
    g_file = std::string(dir) + "/minute.wav";
    const std::string script = std::string(dir) + "/peer.py";
    std::ofstream(script) << PYTHON;
    double python_seconds = -1;
    if (FILE* pipe = ::popen(("python3 " + script + " " + g_file).c_str(), "r")) {
        if (std::fscanf(pipe, "%lf", &python_seconds) != 1)
            python_seconds = -1;
        ::pclose(pipe);
    }
    std::ifstream in(g_file, std::ios::binary);
    g_bytes.assign(std::istreambuf_iterator<char>(in), {});

    benchmark::Initialize(&argc, argv);
    struct Reporter : benchmark::ConsoleReporter {
        void ReportRuns(const std::vector<Run>& runs) override
        {
            for (const Run& r : runs)
                seconds[r.benchmark_name()] = r.GetAdjustedCPUTime() / 1e3; // milliseconds → seconds
            ConsoleReporter::ReportRuns(runs);
        }
        std::map<std::string, double> seconds;
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.seconds.count("ten_seconds_of_twelve_voices"))
        std::printf("mixing: %.3f%% of real time (CPU time for 10 s of sound; goal <= 2%%)\n",
            reporter.seconds["ten_seconds_of_twelve_voices"] / 10.0 * 100.0);
    if (reporter.seconds.count("decode_and_resample") && python_seconds > 0)
        std::printf(
            "decode and resample 60 s: ours %.1f ms, audioop %.1f ms, audioop / ours = %.2fx (goal >= 1x)\n",
            reporter.seconds["decode_and_resample"] * 1e3, python_seconds * 1e3,
            python_seconds / reporter.seconds["decode_and_resample"]);
    std::filesystem::remove_all(dir);
    benchmark::Shutdown();
}
