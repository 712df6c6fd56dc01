#include <gtest/gtest.h>

#include <zub/localization/case_folding.hpp>

namespace l10n = zub::localization;

namespace {

TEST(CaseFolding, TurkicRulesFollowTheFirstSubtag)
{
    struct Case {
        const char* tag;
        const char* text;
        const char* expected;
    } cases[] = {
        { "tr", "DİYARBAKIR", "diyarbakır" },
        { "az_AZ", "DİYARBAKIR", "diyarbakır" },
        { "tr-TR", "Iİ", "ıi" },
        { "en", "DİYARBAKIR", "di\xCC\x87yarbakir" },
        { "tur", "DİYARBAKIR", "di\xCC\x87yarbakir" },
        { "", "Straße", "strasse" },
        { "de", "ΣΊΣΥΦΟΣ", "σίσυφοσ" },
        { "en", "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(l10n::case_map_for_locale(c.tag, c.text), c.expected) << c.tag << " " << c.text;
}

TEST(WordStarts, FindsWordLikeSegments)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<size_t> expected;
    } cases[] = {
        { "comma", "Hello, world", { 0, 7 } },
        { "leading_spaces", "  ab cd", { 0, 2, 5 } },
        { "empty", "", { 0 } },
        { "punctuation_only", "?!", { 0 } },
        { "numbers", "1 22 333", { 0, 2, 5 } },
        // Thai has no spaces: the dictionary splits "สวัสดีครับ" into two words.
        { "thai", "สวัสดีครับ", { 0, 18 } },
        // Japanese: "東京に行きます" → 東京 | に | 行き | ます
        { "japanese", "東京に行きます", { 0, 6, 9, 15 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(l10n::word_starts(c.text), c.expected) << c.name;
}

}
