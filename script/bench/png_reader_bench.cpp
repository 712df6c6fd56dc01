// sample_pixel's read of the middle row of a 1600 × 1000 RGBA capture with the agent's own PNG
// reader, against a full decode of the same file with libpng. Both run in this process on the
// same bytes; the ratio is printed at the end.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <png.h>

#include <zub/script/png_reader.hpp>

namespace {

constexpr uint32_t WIDTH = 1600, HEIGHT = 1000;

// Something like a window: a flat background, a header bar, a sidebar, text-like stripes and an
// anti-aliased gradient, encoded by libpng with its default compression and adaptive filters.
const std::vector<uint8_t>& capture()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> rgba(size_t(WIDTH) * HEIGHT * 4);
        for (uint32_t y = 0; y < HEIGHT; ++y)
            for (uint32_t x = 0; x < WIDTH; ++x) {
                uint8_t* p = &rgba[(size_t(y) * WIDTH + x) * 4];
                uint8_t r = 250, g = 250, b = 251;
                if (y < 47) {
                    r = g = b = uint8_t(235 - y / 4);
                } else if (x < 280) {
                    r = 240, g = 240, b = 243;
                } else if ((y / 14) % 3 == 0 && (x / 7) % 9 != 0 && x < 1200) {
                    uint8_t ink = uint8_t(40 + (x * 13 + y * 7) % 60);
                    r = g = b = ink;
                } else if (y > 700) {
                    r = uint8_t(x * 255 / WIDTH);
                    g = uint8_t(y * 255 / HEIGHT);
                    b = uint8_t((x + y) % 256);
                }
                p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
            }
        png_image image {};
        image.version = PNG_IMAGE_VERSION;
        image.width = WIDTH;
        image.height = HEIGHT;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
        std::vector<uint8_t> out(size);
        if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
            std::fprintf(stderr, "libpng could not write the capture: %s\n", image.message);
            std::abort();
        }
        out.resize(size);
        return out;
    }();
    return bytes;
}

double g_ours_ns = 0, g_libpng_ns = 0;

void BM_OwnReaderMiddleRowPixel(benchmark::State& state)
{
    const std::vector<uint8_t>& file = capture();
    for (auto _ : state) {
        auto image = zub::script::png::png_decode(file);
        auto pixel = zub::script::png::pixel_at(*image, WIDTH / 2, HEIGHT / 2);
        if (!pixel || !*pixel)
            state.SkipWithError("the middle pixel did not read");
        benchmark::DoNotOptimize(pixel);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

void BM_LibpngFullDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& file = capture();
    std::vector<uint8_t> rgba(size_t(WIDTH) * HEIGHT * 4);
    for (auto _ : state) {
        png_image image {};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
            state.SkipWithError("libpng could not read the capture");
        image.format = PNG_FORMAT_RGBA;
        if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
            state.SkipWithError("libpng could not decode the capture");
        benchmark::DoNotOptimize(rgba[(size_t(HEIGHT / 2) * WIDTH + WIDTH / 2) * 4]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

BENCHMARK(BM_OwnReaderMiddleRowPixel)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_LibpngFullDecode)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!single && !median)
                continue;
            if (run.benchmark_name().find("OwnReader") != std::string::npos)
                g_ours_ns = run.GetAdjustedRealTime();
            if (run.benchmark_name().find("Libpng") != std::string::npos)
                g_libpng_ns = run.GetAdjustedRealTime();
        }
    }
};

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("capture: %u x %u RGBA, %zu bytes of PNG\n", WIDTH, HEIGHT, capture().size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_ours_ns > 0 && g_libpng_ns > 0)
        std::printf("own reader (middle row) / libpng (full decode): %.2fx\n", g_ours_ns / g_libpng_ns);
    benchmark::Shutdown();
    return 0;
}
