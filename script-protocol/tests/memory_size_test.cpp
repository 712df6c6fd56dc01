#include <zub/script_protocol/memory_size.hpp>

#include <gtest/gtest.h>

using namespace zub::script;

namespace {

const char* const SIZE_MESSAGE
    = "memory size must be a non-negative whole byte count within u64, e.g. 500MB, 1G, or 512MiB";
const char* const INPUT_MESSAGE = "data did not match any variant of untagged enum Input";

TEST(MemorySizeText, ExactByteCounts)
{
    struct Case {
        const char* text;
        uint64_t bytes;
    } cases[] = {
        { "500MB", 500'000'000 },
        { "500 mb", 500'000'000 },
        { "1G", 1'000'000'000 },
        { "1K", 1'000 },
        { "512MiB", 536'870'912 },
        { "1.5GB", 1'500'000'000 },
        { "1.25KiB", 1280 },
        { "0.5KiB", 512 },
        { "1.5KB", 1500 },
        { "7", 7 },
        { "7B", 7 },
        { "42b", 42 },
        { "007k", 7000 },
        { " 2 kb ", 2000 },
        { "2Kb", 2000 },
        { "2kB", 2000 },
        { "1GiB", 1'073'741'824 },
        { "1TiB", 1'099'511'627'776 },
        { "3t", 3'000'000'000'000 },
        { "0", 0 },
        { "0.0", 0 },
        { "18446744073709551615", 18446744073709551615u },
        { "18014398509481983.9990234375KiB", 18446744073709551615u },
        { "\u00a0\u30001k\u2003", 1000 },
        { "\t\n\v\f\r 5 \u0085", 5 },
        { "1.00000000000000000000000000000000000000", 1 },
    };
    for (const auto& c : cases) {
        auto bytes = parse_memory_size(c.text);
        ASSERT_TRUE(bytes) << c.text;
        EXPECT_EQ(*bytes, c.bytes) << c.text;
    }
}

TEST(MemorySizeText, Refusals)
{
    for (const char* text : { "", "MB", ".5MB", "5.", "5.MB", "1.2.3", "+5", "-5", "1e3", "5 M B", "5Ki",
             "5 bytes", "5PB", "5pib", "1.5B", "0.1KiB", "0.1B", "1.0001KB", "18446744073709551616",
             "20000000TB", "1 000", "5\u200b", "0.000000000000000000000000000000000000001",
             "1.000000000000000000000000000000000000000", "99999999999999999999999999999999999999999",
             "16777215.9999999999990905052982270717620849609375TiB",
             "\xff"
             "5" }) {
        EXPECT_FALSE(parse_memory_size(text)) << text;
    }
}

TEST(MemorySizeValue, WholeNumbersOrTexts)
{
    struct Case {
        Json value;
        std::optional<uint64_t> bytes;
        const char* message;
    } cases[] = {
        { Json(1024u), 1024, nullptr },
        { Json(0u), 0, nullptr },
        { Json(18446744073709551615u), 18446744073709551615u, nullptr },
        { Json(int64_t(5)), 5, nullptr },
        { Json("1.5GB"), 1'500'000'000, nullptr },
        { Json("huge"), std::nullopt, SIZE_MESSAGE },
        { Json("18446744073709551616"), std::nullopt, SIZE_MESSAGE },
        { Json(int64_t(-1)), std::nullopt, INPUT_MESSAGE },
        { Json(1024.0), std::nullopt, INPUT_MESSAGE },
        { Json(1.5), std::nullopt, INPUT_MESSAGE },
        { Json(1.5e9), std::nullopt, INPUT_MESSAGE },
        { Json(1.8446744073709552e19), std::nullopt, INPUT_MESSAGE },
        { Json(true), std::nullopt, INPUT_MESSAGE },
        { Json::array(), std::nullopt, INPUT_MESSAGE },
        { Json::object(), std::nullopt, INPUT_MESSAGE },
    };
    for (const auto& c : cases) {
        auto decoded = decode_memory_size(c.value);
        if (c.bytes) {
            ASSERT_TRUE(decoded) << c.value.dump();
            EXPECT_EQ(*decoded, *c.bytes);
        } else {
            ASSERT_FALSE(decoded) << c.value.dump();
            EXPECT_EQ(decoded.error(), c.message) << c.value.dump();
        }
    }
}

}
