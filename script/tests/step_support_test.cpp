// The names and texts the step verbs share: modifiers, pointer kinds, size classes, colours,
// base64, quoted forms and numbers in messages.

#include <string>

#include <gtest/gtest.h>

#include "step_support.hpp"

namespace zub::script::steps {
namespace {

    TEST(StepSupport, ModifierNamesBecomeBitsIgnoringAsciiCase)
    {
        struct Case {
            std::vector<std::string> names;
            uint8_t bits;
            bool control;
        } cases[] = {
            { {}, 0, false },
            { { "Shift", "CMD", "Option" }, 7, false },
            { { "ctrl" }, 2, false },
            { { "meta", "primary" }, 2, false },
            { { "alt" }, 4, false },
            { { "hyper" }, 0, false },
            { { "Control" }, 0, true },
            { { "shift", "CONTROL" }, 1, true },
        };
        for (const Case& c : cases) {
            EXPECT_EQ(modifier_bits(c.names), c.bits) << c.names.size();
            EXPECT_EQ(names_include_control(c.names), c.control);
        }
    }

    TEST(StepSupport, KindAndClassNamesAreExact)
    {
        EXPECT_EQ(pointer_kind("touch"), 0);
        EXPECT_EQ(pointer_kind("mouse"), 1);
        EXPECT_EQ(pointer_kind("stylus"), 2);
        EXPECT_EQ(pointer_kind("Mouse"), std::nullopt);
        EXPECT_EQ(width_class("extra-large"), 4);
        EXPECT_EQ(width_class("auto"), std::nullopt);
        EXPECT_EQ(width_class("Compact"), std::nullopt);
        EXPECT_EQ(height_class("expanded"), 2);
        EXPECT_EQ(height_class("large"), std::nullopt);
    }

    TEST(StepSupport, HexColoursAreAHashAndSixDigits)
    {
        EXPECT_EQ(parse_hex_color("#1a2B3c"), (Rgb { 0x1a, 0x2b, 0x3c }));
        EXPECT_EQ(parse_hex_color("#FFFFFF"), (Rgb { 255, 255, 255 }));
        for (const char* bad : { "1a2b3c", "#1a2b3", "#1a2b3c4", "#1a2g3c", "#+1a2b3", "#-1a2b3", "" })
            EXPECT_EQ(parse_hex_color(bad), std::nullopt) << bad;
    }

    TEST(StepSupport, Base64RoundTripsAndIgnoresLineBreaks)
    {
        EXPECT_EQ(encode_base64(""), "");
        EXPECT_EQ(encode_base64("f"), "Zg==");
        EXPECT_EQ(encode_base64("fo"), "Zm8=");
        EXPECT_EQ(encode_base64("foo"), "Zm9v");
        EXPECT_EQ(encode_base64("foobar"), "Zm9vYmFy");
        std::string bytes;
        for (int i = 0; i < 256; ++i)
            bytes += char(i);
        std::string text = encode_base64(bytes);
        EXPECT_EQ(text.size(), 344u);
        EXPECT_EQ(decode_base64(text), bytes);
        std::string broken;
        for (size_t i = 0; i < text.size(); i += 76)
            broken += text.substr(i, 76) + "\r\n";
        EXPECT_EQ(decode_base64(broken), bytes);
        EXPECT_EQ(decode_base64("Zg=="), "f");
        EXPECT_EQ(decode_base64("Zm8"), "") << "a short last group is ignored";
    }

    TEST(StepSupport, MessagesQuoteTextsAndPrintShortestNumbers)
    {
        EXPECT_EQ(q("a\"b\\c\nd\te\r"), "\"a\\\"b\\\\c\\nd\\te\\r\"");
        EXPECT_EQ(q("\x1b"), "\"\\u{1b}\"");
        EXPECT_EQ(option_text(std::nullopt), "None");
        EXPECT_EQ(option_text(std::string("x")), "Some(\"x\")");
        EXPECT_EQ(list_text({}), "[]");
        EXPECT_EQ(list_text({ "a", "b" }), "[\"a\", \"b\"]");
        EXPECT_EQ(number_text(800), "800");
        EXPECT_EQ(number_text(839.5), "839.5");
        EXPECT_EQ(number_text(-7), "-7");
        EXPECT_EQ(number_text(0.1), "0.1");
        EXPECT_EQ(number_text(1e20), "100000000000000000000");
    }

}
}
