#include <zub/process/quote.hpp>

#include <gtest/gtest.h>

#include <string>

using namespace zub::process;

namespace {

TEST(Quote, TextsBetweenDoubleQuotes)
{
    const struct {
        const char* name;
        std::string text;
        std::string quoted;
    } cases[] = {
        { "plain", "org.example.App", "\"org.example.App\"" },
        { "empty", "", "\"\"" },
        { "quotes and backslashes", "say \"hi\"\\", "\"say \\\"hi\\\"\\\\\"" },
        { "named escapes", "a\nb\rc\td", "\"a\\nb\\rc\\td\"" },
        { "nul", std::string("a\0b", 3), "\"a\\0b\"" },
        { "other control bytes in hex without leading zeros", "\x01\x1b\x7f", "\"\\u{1}\\u{1b}\\u{7f}\"" },
        { "single quotes stay", "it's", "\"it's\"" },
        { "UTF-8 as it is", "caf\xC3\xA9", "\"caf\xC3\xA9\"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(zub::process::quoted(c.text), c.quoted) << c.name;
}

TEST(Quote, TheFirstCharacterBetweenSingleQuotes)
{
    const struct {
        const char* name;
        std::string text;
        std::string quoted;
    } cases[] = {
        { "letter", "hello", "'h'" },
        { "single quote", "'x", "'\\''" },
        { "double quote stays", "\"", "'\"'" },
        { "newline", "\n", "'\\n'" },
        { "control byte", "\x02rest", "'\\u{2}'" },
        { "a whole UTF-8 sequence", "\xC3\xA9t\xC3\xA9", "'\xC3\xA9'" },
        { "a cut sequence gives its lead byte alone", "\xE2\x82", "'\xE2'" },
        { "empty", "", "''" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(quoted_char(c.text), c.quoted) << c.name;
}

}
