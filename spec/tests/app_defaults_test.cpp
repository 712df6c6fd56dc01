#include <zub/spec/app_defaults.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>
#include <thread>

using namespace zub::spec;
using zub::testing::ScopedEnv;

namespace {

using Strings = std::vector<std::string>;

TEST(SystemLocales, EnvironmentCases)
{
    using Opt = std::optional<std::string>;
    struct Case {
        const char* name;
        Opt language, lc_all, lc_messages, lang;
        Strings expected;
    } cases[] = {
        { "duplicate_dropped", "fr_FR:de", {}, {}, "fr_FR.UTF-8", { "fr-FR", "de" } },
        { "c_utf8", {}, {}, {}, "C.UTF-8", {} },
        { "posix", {}, {}, {}, "POSIX", {} },
        { "lower_c_is_a_tag", {}, {}, {}, "c", { "c" } },
        { "empty_piece_skipped", "en::fr", {}, {}, {}, { "en", "fr" } },
        { "modifier_kept", {}, {}, {}, "de_DE@euro", { "de-DE@euro" } },
        { "order_of_variables", {}, "it_IT", "es", "pt_BR.UTF-8", { "it-IT", "es", "pt-BR" } },
        { "nothing_set", {}, {}, {}, {}, {} },
        { "non_utf8_skipped", "\xff\xfe", {}, {}, "nl_NL", { "nl-NL" } },
        { "codeset_cut_before_modifier", {}, {}, {}, "sr_RS.UTF-8@latin", { "sr-RS" } },
    };
    for (const Case& c : cases) {
        ScopedEnv a("LANGUAGE", c.language), b("LC_ALL", c.lc_all), m("LC_MESSAGES", c.lc_messages),
            l("LANG", c.lang);
        EXPECT_EQ(system_locales(), c.expected) << c.name;
    }
}

TEST(CaptureScale, AcceptedRange)
{
    struct Case {
        std::optional<std::string> value;
        std::optional<double> expected;
    } cases[] = {
        { "2", 2.0 },
        { "4", 4.0 },
        { "0.5", 0.5 },
        { " 1.5\t", 1.5 },
        { "+3", 3.0 },
        { "0.4", std::nullopt },
        { "5", std::nullopt },
        { "abc", std::nullopt },
        { "", std::nullopt },
        { std::nullopt, std::nullopt },
        { "nan", std::nullopt },
        { "inf", std::nullopt },
        { "2x", std::nullopt },
        { "4.0000001", std::nullopt },
    };
    for (const Case& c : cases) {
        ScopedEnv env("ZUB_CAPTURE_SCALE", c.value);
        EXPECT_EQ(capture_scale(), c.expected) << c.value.value_or("<unset>");
    }
}

TEST(AppConfigDefault, Values)
{
    AppConfig config = AppConfig::make_default();
    EXPECT_EQ(config.title, "Zub");
    EXPECT_FALSE(config.name);
    EXPECT_FALSE(config.version);
    EXPECT_FALSE(config.min_size);
    EXPECT_FALSE(config.localization);
    EXPECT_FALSE(config.title_fn);
    EXPECT_EQ(config.size, (SizePair { 480, 640 }));
    EXPECT_EQ(config.options, (std::array<uint8_t, 7> { 0, 0, 1, 1, 0, 0, 3 }));
}

TEST(MonotonicSeconds, NeverDecreasesAcrossThreads)
{
    double first = monotonic_seconds();
    EXPECT_GE(first, 0);
    double last = first;
    for (int i = 0; i < 1000; ++i) {
        double now = monotonic_seconds();
        EXPECT_GE(now, last);
        last = now;
    }
    double other = 0;
    std::thread([&] { other = monotonic_seconds(); }).join();
    EXPECT_GE(other, first);
    EXPECT_LT(other, first + 60);
}

TEST(Utf8, Validation)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    } cases[] = {
        { "ascii", "abc", true },
        { "two_byte", "\xc3\xa9", true },
        { "truncated", "\xc3", false },
        { "overlong", "\xc0\xaf", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "max", "\xf4\x8f\xbf\xbf", true },
        { "past_max", "\xf4\x90\x80\x80", false },
        { "bare_continuation", "\x80", false },
        { "empty", "", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.name;
}

}
