#include <zub/preferences/theme.hpp>
#include <zub/preferences/value.hpp>

#include <gtest/gtest.h>

using namespace zub::preferences;
using zub::core::ColorScheme;

namespace {

static_assert(StoredPreference<std::string>);
static_assert(StoredPreference<uint64_t>);
static_assert(StoredPreference<ColorScheme>);

TEST(UnsignedPreference, Decode)
{
    const struct {
        const char* name;
        std::string text;
        std::optional<uint64_t> expected;
    } cases[] = {
        { "digits", "12", 12 },
        { "plus sign", "+12", 12 },
        { "leading zeros", "007", 7 },
        { "zero", "0", 0 },
        { "largest", "18446744073709551615", UINT64_MAX },
        { "two to the 64", "18446744073709551616", std::nullopt },
        { "far too large", "99999999999999999999999", std::nullopt },
        { "minus", "-1", std::nullopt },
        { "minus zero", "-0", std::nullopt },
        { "leading space", " 1", std::nullopt },
        { "trailing space", "1 ", std::nullopt },
        { "trailing newline", "1\n", std::nullopt },
        { "empty", "", std::nullopt },
        { "lone plus", "+", std::nullopt },
        { "double plus", "++1", std::nullopt },
        { "hex", "0x10", std::nullopt },
        { "decimal point", "1.0", std::nullopt },
        { "non-ASCII digit", "\xD9\xA1", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreferenceValue<uint64_t>::decode(c.text), c.expected) << c.name;
}

TEST(UnsignedPreference, EncodeRoundTrips)
{
    for (uint64_t value : { uint64_t(0), uint64_t(1), uint64_t(12), uint64_t(1) << 40, UINT64_MAX }) {
        const std::string text = PreferenceValue<uint64_t>::encode(value);
        EXPECT_NE(text.front(), '+');
        EXPECT_TRUE(text == "0" || text.front() != '0') << text;
        EXPECT_EQ(PreferenceValue<uint64_t>::decode(text), value);
    }
    EXPECT_EQ(PreferenceValue<uint64_t>::encode(UINT64_MAX), "18446744073709551615");
}

TEST(ColorSchemePreference, Codec)
{
    const struct {
        const char* name;
        std::string text;
        std::optional<ColorScheme> expected;
    } cases[] = {
        { "light", "light", ColorScheme::Light },
        { "dark", "dark", ColorScheme::Dark },
        { "system", "system", ColorScheme::System },
        { "capitals", "Dark", std::nullopt },
        { "all capitals", "DARK", std::nullopt },
        { "trailing space", "dark ", std::nullopt },
        { "trailing newline", "dark\n", std::nullopt },
        { "empty", "", std::nullopt },
        { "byte value", "1", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreferenceValue<ColorScheme>::decode(c.text), c.expected) << c.name;
    for (ColorScheme choice : { ColorScheme::Light, ColorScheme::Dark, ColorScheme::System })
        EXPECT_EQ(PreferenceValue<ColorScheme>::decode(PreferenceValue<ColorScheme>::encode(choice)), choice);
    EXPECT_EQ(static_cast<uint8_t>(ColorScheme::Light), 0);
    EXPECT_EQ(static_cast<uint8_t>(ColorScheme::Dark), 1);
    EXPECT_EQ(static_cast<uint8_t>(ColorScheme::System), 2);
}

TEST(TextPreference, AnyTextDecodesToItself)
{
    for (const std::string text : { "", " fr ", "zh-CN", "a=b\\c\nd" })
        EXPECT_EQ(PreferenceValue<std::string>::decode(text), text);
}

}
