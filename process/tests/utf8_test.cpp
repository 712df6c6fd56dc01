#include <zub/process/utf8.hpp>

#include <gtest/gtest.h>

using namespace zub::process;

namespace {

TEST(Utf8, LossyDecodingReplacesEachMaximalSubpart)
{
    const std::string R = "\xEF\xBF\xBD";
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        { "ascii", "abc\n", "abc\n" },
        { "valid multibyte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" },
        { "real replacement character kept", R, R },
        { "lone continuation",
            "a\x80"
            "b",
            "a" + R + "b" },
        { "two continuations are two subparts", "\x80\x80", R + R },
        { "truncated three-byte sequence is one subpart", "a\xE2\x82", "a" + R },
        { "truncated four-byte then ascii",
            "\xF0\x9F\x98"
            "z",
            R + "z" },
        { "overlong lead C0", "\xC0\xAF", R + R },
        { "surrogate encoded", "\xED\xA0\x80", R + R + R },
        { "above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R },
        { "F5 lead", "\xF5", R },
        { "lead followed by a new lead", "\xE2\xC3\xA9", R + "\xC3\xA9" },
        { "empty", "", "" },
        { "ascii around multibyte", "x\xC3\xA9y", "x\xC3\xA9y" },
        { "ascii then a lone lead at the end", "abc\xC3", "abc" + R },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::decode_lossy(c.in), c.out) << c.name;
        EXPECT_EQ(utf8::is_valid(c.in), c.in == c.out) << c.name;
    }
}

TEST(Utf8, TrimmingTakesUnicodeWhiteSpaceOffBothEndsOnly)
{
    const std::string R = "\xEF\xBF\xBD";
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        { "nothing to trim", "a b", "a b" },
        { "ascii blanks, tabs and line ends", " \t\na b\r\n ", "a b" },
        { "no-break, ideographic and em spaces", "\xC2\xA0\xE3\x80\x80x\xE2\x80\x83", "x" },
        { "next line and line separator", "\xC2\x85y\xE2\x80\xA8", "y" },
        { "inner white space is kept",
            "a\xE3\x80\x80\xC2\xA0"
            "b",
            "a\xE3\x80\x80\xC2\xA0"
            "b" },
        { "zero-width space is not white space", "\xE2\x80\x8Bz\xE2\x80\x8B", "\xE2\x80\x8Bz\xE2\x80\x8B" },
        { "only white space", " \xC2\xA0\t", "" },
        { "empty", "", "" },
        { "an ill-formed byte is replaced and not trimmed", " \x80 ", R },
        { "a truncated sequence at the end", "w \xE2\x82", "w " + R },
        { "an ill-formed byte inside is replaced, the ends trimmed",
            " a\x80"
            "b\t",
            "a" + R + "b" },
        { "a truncated sequence before white space", "a\xE2\x82 ", "a" + R },
        { "a real replacement character at an end is kept", " \xEF\xBF\xBD\xC2\xA0", R },
        { "white space at one end only", "\xE2\x80\x83\xC3\xA9", "\xC3\xA9" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8::trim_white_space(c.in), c.out) << c.name;
}

TEST(Utf8, HexDigitsOfEitherCase)
{
    const struct {
        char c;
        int value;
    } cases[] = {
        { '0', 0 },
        { '9', 9 },
        { 'a', 10 },
        { 'f', 15 },
        { 'A', 10 },
        { 'F', 15 },
        { 'g', -1 },
        { 'G', -1 },
        { '/', -1 },
        { ':', -1 },
        { '@', -1 },
        { '`', -1 },
        { ' ', -1 },
        { '\0', -1 },
        { '\xC3', -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8::hex_digit_value(c.c), c.value) << int(static_cast<unsigned char>(c.c));
}

TEST(Utf8, SplittingAtWhiteSpaceLeavesNoEmptyPieces)
{
    const struct {
        const char* name;
        std::string in;
        std::vector<std::string> pieces;
    } cases[] = {
        { "spaces and tabs", "  a\tb  c ", { "a", "b", "c" } },
        { "line ends", "a\r\nb\n", { "a", "b" } },
        { "no-break space and ideographic space", "a\u00a0b\u3000c", { "a", "b", "c" } },
        { "a zero-width space is no white space", "a\u200bb", { "a\u200bb" } },
        { "an overlong space is no space",
            "a\xC0\xA0"
            "b",
            { "a\xC0\xA0"
              "b" } },
        { "only white space", " \t\u2028 ", {} },
        { "empty", "", {} },
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (std::string_view piece : utf8::split_white_space(c.in))
            got.emplace_back(piece);
        EXPECT_EQ(got, c.pieces) << c.name;
    }
}

}
