#include <zub/spec/keys.hpp>

#include <cmath>
#include <gtest/gtest.h>

using namespace zub::spec;

namespace {

using KeyTag = KeyboardKey::Tag;

TEST(KeyParse, Cases)
{
    struct Case {
        const char* name;
        std::string text;
        KeyboardKey expected;
    } cases[] = {
        { "enter", "Enter", KeyboardKey::of(KeyTag::Enter) },
        { "lower_case_is_not_a_name", "enter", KeyboardKey::of(KeyTag::Unidentified) },
        { "insert", "Insert", KeyboardKey::of(KeyTag::Insert) },
        { "arrow_left", "ArrowLeft", KeyboardKey::of(KeyTag::ArrowLeft) },
        { "page_down", "PageDown", KeyboardKey::of(KeyTag::PageDown) },
        { "space_word", "Space", KeyboardKey::of_character(U' ') },
        { "space_char", " ", KeyboardKey::of_character(U' ') },
        { "f12", "F12", KeyboardKey::of_function(12) },
        { "f1", "F1", KeyboardKey::of_function(1) },
        { "f_plus_5", "F+5", KeyboardKey::of_function(5) },
        { "f_05", "F05", KeyboardKey::of_function(5) },
        { "f13", "F13", KeyboardKey::of(KeyTag::Unidentified) },
        { "f0", "F0", KeyboardKey::of(KeyTag::Unidentified) },
        { "f_alone", "F", KeyboardKey::of_character(U'F') },
        { "f_minus", "F-1", KeyboardKey::of(KeyTag::Unidentified) },
        { "f_plus_only", "F+", KeyboardKey::of(KeyTag::Unidentified) },
        { "f_huge", "F99999999999999999999", KeyboardKey::of(KeyTag::Unidentified) },
        { "e_acute", "\xc3\xa9", KeyboardKey::of_character(U'\u00e9') },
        { "euro", "\xe2\x82\xac", KeyboardKey::of_character(U'\u20ac') },
        { "emoji", "\xf0\x9f\x98\x80", KeyboardKey::of_character(U'\U0001F600') },
        { "two_chars", "ab", KeyboardKey::of(KeyTag::Unidentified) },
        { "two_non_ascii", "\xc3\xa9\xc3\xa9", KeyboardKey::of(KeyTag::Unidentified) },
        { "empty", "", KeyboardKey::of(KeyTag::Unidentified) },
        { "broken_utf8", "\xc3", KeyboardKey::of(KeyTag::Unidentified) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyboardKey::parse(c.text), c.expected) << c.name;
}

TEST(KeyName, RoundTripsThroughParse)
{
    struct Case {
        KeyboardKey key;
        const char* name;
    } cases[] = {
        { KeyboardKey::of(KeyTag::Unidentified), "" },
        { KeyboardKey::of(KeyTag::Escape), "Escape" },
        { KeyboardKey::of(KeyTag::Backspace), "Backspace" },
        { KeyboardKey::of(KeyTag::End), "End" },
        { KeyboardKey::of_function(7), "F7" },
        { KeyboardKey::of_character(U' '), " " },
        { KeyboardKey::of_character(U'\u00e9'), "\xc3\xa9" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.key.name(), c.name);
        EXPECT_EQ(KeyboardKey::parse(c.key.name()), c.key) << c.name;
    }
    for (int t = 1; t <= 14; ++t) {
        KeyboardKey k = KeyboardKey::of(static_cast<KeyTag>(t));
        EXPECT_EQ(KeyboardKey::parse(k.name()), k) << t;
    }
}

TEST(DigitName, OnlyAsciiDigits)
{
    EXPECT_EQ(digit_name(U'0'), "0");
    EXPECT_EQ(digit_name(U'9'), "9");
    EXPECT_EQ(digit_name(U'a'), std::nullopt);
    EXPECT_EQ(digit_name(U'\u0663'), std::nullopt); // Arabic-Indic three
}

TEST(KeyEvent, ReleaseDropsTheText)
{
    KeyEvent e { "a", KeyboardKey::of_character(U'a'), 0, 4 };
    EXPECT_EQ(e.with_phase(2).text, std::nullopt);
    EXPECT_EQ(e.with_phase(2).phase, 2);
    EXPECT_EQ(e.with_phase(2).modifiers, 4);
    EXPECT_EQ(e.with_phase(1).text, "a");
}

TEST(PointerEvent, PressureIsClamped)
{
    struct Case {
        double in, out;
    } cases[] = { { 1.7, 1.0 }, { -0.2, 0.0 }, { 0.4, 0.4 }, { NAN, 0.0 } };
    for (const Case& c : cases)
        EXPECT_EQ(PointerEvent {}.with_pressure(c.in).pressure, c.out) << c.in;
}

}

namespace {

TEST(KeyCode, NativeCodesOfKeysAndBack)
{
    struct Case {
        const char* name;
        KeyboardKey key;
        uint32_t code;
    } cases[] = {
        { "arrow_left", KeyboardKey::of(KeyTag::ArrowLeft), 1 },
        { "arrow_right", KeyboardKey::of(KeyTag::ArrowRight), 2 },
        { "arrow_up", KeyboardKey::of(KeyTag::ArrowUp), 3 },
        { "arrow_down", KeyboardKey::of(KeyTag::ArrowDown), 4 },
        { "escape", KeyboardKey::of(KeyTag::Escape), 7 },
        { "insert", KeyboardKey::of(KeyTag::Insert), 14 },
        { "f1", KeyboardKey::of_function(1), 0x11 },
        { "f12", KeyboardKey::of_function(12), 0x1C },
        { "space", KeyboardKey::of_character(U' '), 0x20 },
        { "letter", KeyboardKey::of_character(U'q'), U'q' },
        { "outside_the_basic_plane", KeyboardKey::of_character(U'\U0001F600'), 0x1F600 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(key_code(c.key), c.code) << c.name;
        EXPECT_EQ(key_from_code(c.code), c.key) << c.name;
    }
}

TEST(KeyCode, CodesForNoKey)
{
    EXPECT_EQ(key_code(KeyboardKey::of(KeyTag::Unidentified)), 0u);
    EXPECT_EQ(key_code(KeyboardKey::of_function(13)), 0u) << "no F13";
    EXPECT_EQ(key_code(KeyboardKey::of_character(U'\t')), 0u) << "a control character is no key";
    for (uint32_t code : { 0u, 0x0Fu, 0x10u, 0x1Du, 0x1Fu, 0xD800u, 0x110000u })
        EXPECT_EQ(key_from_code(code), KeyboardKey::of(KeyTag::Unidentified)) << code;
}

}
