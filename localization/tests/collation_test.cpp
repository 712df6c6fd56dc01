#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <zub/localization/collation.hpp>

namespace l10n = zub::localization;

namespace {

using Texts = std::vector<std::string>;

// ICU's own order of the texts for the locale, independent of the cache.
Texts icu_order(const char* locale, Texts texts)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale::forLanguageTag(locale, status), status));
    EXPECT_TRUE(U_SUCCESS(status)) << locale;
    std::stable_sort(texts.begin(), texts.end(), [&](const std::string& a, const std::string& b) {
        UErrorCode compare_status = U_ZERO_ERROR;
        return collator->compareUTF8(a, b, compare_status) == UCOL_LESS;
    });
    return texts;
}

TEST(SortByLocale, FollowsTheLocalesCollation)
{
    struct Case {
        const char* locale;
        Texts texts;
        Texts expected;
    } cases[] = {
        // Accents break ties after the letters: é sits between e and f, not after z.
        { "de", { "f", "é", "e" }, { "e", "é", "f" } },
        { "fr", { "é", "f", "e" }, { "e", "é", "f" } },
        { "sv", { "f", "e", "é" }, { "e", "é", "f" } },
        // German sorts ä with a; Swedish has it as a letter of its own after z.
        { "de", { "z", "ä", "b", "a" }, { "a", "ä", "b", "z" } },
        { "sv", { "z", "ä", "b", "a" }, { "a", "b", "z", "ä" } },
        // Case breaks the last ties, lower case first.
        { "en", { "b", "B", "a" }, { "a", "b", "B" } },
    };
    for (const Case& c : cases) {
        Texts sorted = c.texts;
        l10n::sort_by_locale(c.locale, sorted);
        EXPECT_EQ(sorted, c.expected) << c.locale;
        EXPECT_EQ(sorted, icu_order(c.locale, c.texts)) << c.locale;
    }
}

TEST(SortByLocale, TextsOfNoLocaleSortByCodePoint)
{
    for (const char* locale : { "not a locale", "", "C", "en_US.UTF-8" }) {
        Texts sorted { "b", "B", "a" };
        l10n::sort_by_locale(locale, sorted);
        EXPECT_EQ(sorted, (Texts { "B", "a", "b" })) << locale;
        // Byte order of UTF-8 is code-point order: é (U+00E9) after every ASCII letter.
        Texts accented { "é", "f", "e" };
        l10n::sort_by_locale(locale, accented);
        EXPECT_EQ(accented, (Texts { "e", "f", "é" })) << locale;
    }
}

TEST(SortByLocale, ShortListsAreLeftAlone)
{
    Texts none;
    l10n::sort_by_locale("de", none);
    EXPECT_TRUE(none.empty());
    Texts one { "é" };
    l10n::sort_by_locale("de", one);
    EXPECT_EQ(one, (Texts { "é" }));
}

TEST(SortByLocale, CreatesOneCollatorPerLocaleAndThread)
{
    // A new thread starts with an empty cache.
    std::thread([] {
        EXPECT_EQ(l10n::collator_creations(), 0u);
        for (int round = 0; round < 3; ++round) {
            for (const char* locale : { "de", "fr", "sv", "not a locale" }) {
                Texts texts { "f", "é", "e" };
                l10n::sort_by_locale(locale, texts);
            }
        }
        // A locale that failed is remembered too, and not tried again.
        EXPECT_EQ(l10n::collator_creations(), 4u);
        Texts texts { "f", "é" };
        l10n::sort_by_locale("de-CH", texts);
        EXPECT_EQ(l10n::collator_creations(), 5u);
    }).join();
}

}
