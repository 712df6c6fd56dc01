#include <zub/reactive/log.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

using namespace zub::log;
using zub::testing::ScopedEnv;
using zub::testing::StderrCapture;

namespace {

struct LevelCase {
    const char* name;
    std::optional<std::string> zub_log;
    Level expected;
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class LogLevelFromEnv : public ::testing::TestWithParam<LevelCase> { };

TEST_P(LogLevelFromEnv, SetsTheMaximumLevel)
{
    const LevelCase& c = GetParam();
    // Start from a level that no case expects, so a value that leaves it in place is visible.
    set_max_level(Level::Error);
    ScopedEnv env("ZUB_LOG", c.zub_log);
    init_logging();
    if (c.zub_log && parse_level(*c.zub_log)) {
        EXPECT_EQ(max_level(), c.expected);
    } else {
        // An invalid or absent value leaves a level set earlier in place.
        EXPECT_EQ(max_level(), Level::Error);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, LogLevelFromEnv,
    ::testing::Values(LevelCase { "lower", "warn", Level::Warn },
        LevelCase { "upper", "TRACE", Level::Trace }, LevelCase { "mixed", "Debug", Level::Debug },
        LevelCase { "off", "off", Level::Off }, LevelCase { "error", "error", Level::Error },
        LevelCase { "info", "INFO", Level::Info }, LevelCase { "leading_space", " info", Level::Error },
        LevelCase { "unknown", "verbose", Level::Error }, LevelCase { "empty", "", Level::Error },
        LevelCase { "unset", std::nullopt, Level::Error }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogLevel, ParseIsCaseInsensitiveAndExact)
{
    EXPECT_EQ(parse_level("WaRn"), Level::Warn);
    EXPECT_EQ(parse_level("trace"), Level::Trace);
    EXPECT_EQ(parse_level("warning"), std::nullopt);
    EXPECT_EQ(parse_level("info "), std::nullopt);
    EXPECT_EQ(parse_level(""), std::nullopt);
}

TEST(LogLine, LevelFieldIsFiveColumnsWide)
{
    struct Case {
        Level level;
        const char* line;
    } cases[] = {
        { Level::Error, "ERROR zub_core: m" },
        { Level::Warn, "WARN  zub_core: m" },
        { Level::Info, "INFO  zub_core: m" },
        { Level::Debug, "DEBUG zub_core: m" },
        { Level::Trace, "TRACE zub_core: m" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_line(Record { c.level, "zub_core", "m" }), c.line);
}

TEST(LogWrite, LinesToAFileCarryNoColourAndFilterByLevel)
{
    ScopedEnv force("CLICOLOR_FORCE", std::nullopt);
    ScopedEnv env("ZUB_LOG", "info");
    init_logging();
    StderrCapture capture;
    warn("zub_reactive", "effect created at {} exceeded", "a.cpp:1:2");
    info("zubapp", "lifecycle: {}", "WillLaunch");
    debug("zubapp", "not written");
    trace("zubapp", "not written either");
    error("zub_core::tree", "two\nlines");
    EXPECT_EQ(capture.text(),
        "WARN  zub_reactive: effect created at a.cpp:1:2 exceeded\n"
        "INFO  zubapp: lifecycle: WillLaunch\n"
        "ERROR zub_core::tree: two\nlines\n");
}

TEST(LogWrite, OffWritesNothingAndTraceWritesEverything)
{
    ScopedEnv force("CLICOLOR_FORCE", std::nullopt);
    {
        ScopedEnv env("ZUB_LOG", "off");
        init_logging();
        StderrCapture capture;
        error("t", "e");
        warn("t", "w");
        EXPECT_EQ(capture.text(), "");
    }
    {
        ScopedEnv env("ZUB_LOG", "TRACE");
        init_logging();
        StderrCapture capture;
        trace("t", "x");
        debug("t", "y");
        EXPECT_EQ(capture.text(), "TRACE t: x\nDEBUG t: y\n");
    }
}

TEST(LogWrite, ColourWrapsOnlyTheLevelField)
{
    ScopedEnv force("CLICOLOR_FORCE", "1");
    ScopedEnv env("ZUB_LOG", "trace");
    init_logging();
    StderrCapture capture;
    warn("zub_core", "m");
    error("zub_core", "m");
    info("zub_core", "m");
    debug("zub_core", "m");
    trace("zub_core", "m");
    EXPECT_EQ(capture.text(),
        "\x1b[33mWARN \x1b[0m zub_core: m\n"
        "\x1b[31mERROR\x1b[0m zub_core: m\n"
        "\x1b[32mINFO \x1b[0m zub_core: m\n"
        "\x1b[34mDEBUG\x1b[0m zub_core: m\n"
        "\x1b[36mTRACE\x1b[0m zub_core: m\n");
}

TEST(LogColour, EnvironmentDecides)
{
    ScopedEnv force("CLICOLOR_FORCE", std::nullopt);
    {
        ScopedEnv no("NO_COLOR", "1");
        EXPECT_FALSE(stderr_takes_colour());
    }
    {
        ScopedEnv forced("CLICOLOR_FORCE", "1");
        ScopedEnv no("NO_COLOR", "1");
        EXPECT_TRUE(stderr_takes_colour());
    }
    {
        // Under the test runner standard error is a pipe or a file.
        StderrCapture capture;
        EXPECT_FALSE(stderr_takes_colour());
    }
}

}
