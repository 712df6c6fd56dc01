#include <zub/reactive/panic.hpp>
#include <zub/reactive/result.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

struct ParseError {
    std::string text;
    bool operator==(const ParseError&) const = default;
};

zub::Result<int, ParseError> parse_digit(char c)
{
    if (c < '0' || c > '9')
        return zub::Err { ParseError { std::string("not a digit: ") + c } };
    return c - '0';
}

TEST(Result, HoldsAValueOrAnError)
{
    auto ok = parse_digit('7');
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, 7);
    EXPECT_EQ(ok.value_or(-1), 7);

    auto bad = parse_digit('x');
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text, "not a digit: x");
    EXPECT_EQ(bad.value_or(-1), -1);
}

TEST(Result, ReadingTheWrongHalfPanics)
{
    auto ok = parse_digit('1');
    auto bad = parse_digit('?');
    EXPECT_THROW((void)ok.error(), zub::Panic);
    EXPECT_THROW((void)bad.value(), zub::Panic);
}

TEST(Result, VoidResult)
{
    zub::Result<void, ParseError> fine;
    zub::Result<void, ParseError> failed = zub::Err { ParseError { "no" } };
    EXPECT_TRUE(fine);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "no");
    EXPECT_THROW(failed.value(), zub::Panic);
}

TEST(Panic, CarriesItsFormattedMessage)
{
    try {
        zub::panic("zub-reactive: read of disposed Signal created at {} ({})", "a.cpp:3:4", 5);
        FAIL();
    } catch (const zub::Panic& p) {
        EXPECT_STREQ(p.what(), "zub-reactive: read of disposed Signal created at a.cpp:3:4 (5)");
    }
    EXPECT_EQ(zub::format("{{}} {} {}", 1), "{} 1 {}");
}

TEST(Panic, MessageReadsEveryTextPayloadElseTheFallback)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string with_default;
        std::string with_own_fallback;
    } cases[] = {
        { "panic", std::make_exception_ptr(zub::Panic("row 3 missing")), "row 3 missing", "row 3 missing" },
        { "standard exception", std::make_exception_ptr(std::runtime_error("boom")), "boom", "boom" },
        { "owned text", std::make_exception_ptr(std::string("owned")), "owned", "owned" },
        { "static text", std::make_exception_ptr(static_cast<const char*>("static")), "static", "static" },
        { "null static text", std::make_exception_ptr(static_cast<const char*>(nullptr)), "unknown panic",
            "<non-string panic>" },
        { "integer", std::make_exception_ptr(42), "unknown panic", "<non-string panic>" },
        { "nothing", std::exception_ptr(), "unknown panic", "<non-string panic>" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zub::panic_message(c.error), c.with_default) << c.name;
        EXPECT_EQ(zub::panic_message(c.error, "<non-string panic>"), c.with_own_fallback) << c.name;
    }
}

}
