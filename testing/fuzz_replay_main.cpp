// Runs a libFuzzer target without libFuzzer: every file of the seed folders given on the command
// line, then a fixed set of variants of each (every prefix at sixteen lengths, and bytes replaced
// from a seeded generator), so the ordinary build compiles the target and the suite runs it on
// inputs near the seeds. A target aborts on a fault; a run that found no seed fails, since a
// wrong folder must not pass as a clean run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void run(const std::vector<uint8_t>& input) { LLVMFuzzerTestOneInput(input.data(), input.size()); }

size_t run_variants(const std::vector<uint8_t>& seed, std::mt19937& random)
{
    size_t runs = 0;
    constexpr size_t PREFIXES = 16;
    for (size_t i = 0; i < PREFIXES && !seed.empty(); ++i) {
        std::vector<uint8_t> prefix(seed.begin(), seed.begin() + ptrdiff_t(seed.size() * i / PREFIXES));
        run(prefix);
        ++runs;
    }
    constexpr int CHANGED = 48;
    static constexpr uint8_t SPECIAL[] = { 0, '<', '>', '"', '/', '=', '-', '9', 0xff, 0x80 };
    for (int i = 0; i < CHANGED && !seed.empty(); ++i) {
        std::vector<uint8_t> changed = seed;
        int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e) {
            size_t at = random() % changed.size();
            changed[at] = random() % 2 ? SPECIAL[random() % std::size(SPECIAL)] : uint8_t(random());
        }
        run(changed);
        ++runs;
    }
    return runs;
}

}

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> seeds;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(arg, error)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg, error))
                if (entry.is_regular_file())
                    seeds.push_back(entry.path());
        } else if (std::filesystem::is_regular_file(arg, error)) {
            seeds.push_back(arg);
        }
    }
    std::sort(seeds.begin(), seeds.end());
    if (seeds.empty()) {
        std::fprintf(stderr, "fuzz replay: no seed files under the given paths\n");
        return 1;
    }
    std::mt19937 random(20261217);
    size_t runs = 1;
    run({});
    for (const std::filesystem::path& path : seeds) {
        std::vector<uint8_t> seed = read_file(path);
        run(seed);
        runs += 1 + run_variants(seed, random);
    }
    std::printf("fuzz replay: %zu seeds, %zu inputs\n", seeds.size(), runs);
    return 0;
}
