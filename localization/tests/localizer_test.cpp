#include <gtest/gtest.h>

#include <thread>

#include <zub/localization/fluent_syntax.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/reactive/log.hpp>
#include <zub/testing/support.hpp>

#include "fluent_values.hpp"
#include <zub/testing/fresh_thread.hpp>

namespace l10n = zub::localization;
using zub::testing::ScopedEnv;

namespace {

using zub::localization::fluent_values::fsi;
using zub::localization::fluent_values::pdi;

// The localizer lives per thread: each scenario runs on a thread of its own, so that it starts
// from a localizer that reads the environment afresh.
using zub::testing::on_fresh_thread;

// A small stand-in for the application's table, with the same four locales.
constexpr l10n::CatalogSource app_table[] = {
    { "ar", "greeting = مرحبا\n" },
    { "en",
        "greeting = Hello\nonly_english = Only English\nzub_ok = Okay!\nmsg = Message\n    .title = Title\n"
        "build_line = Build {$build}\ncount = { $n ->\n    [one] one thing\n   *[other] { $n } things\n}\n" },
    { "fr", "greeting = Bonjour\nzub_ok = D'accord !\nmsg = Message FR\n" },
    { "zh-CN", "greeting = 你好\n" },
};

l10n::BundleMap map_of(std::initializer_list<const char*> tags)
{
    std::vector<l10n::CatalogSource> table;
    for (const char* tag : tags)
        table.push_back({ tag, "m = x\n" });
    return l10n::build_bundles(table);
}

struct NegotiationCase {
    const char* name;
    std::vector<std::string> candidates;
    bool empty_app_table;
    std::optional<std::string> expected;
};

class Negotiation : public ::testing::TestWithParam<NegotiationCase> { };

TEST_P(Negotiation, PicksTheFirstAcceptedCandidate)
{
    const auto& c = GetParam();
    auto app = c.empty_app_table ? l10n::BundleMap {} : map_of({ "ar", "en", "fr", "zh-CN" });
    auto core = map_of({ "en", "fr", "es", "de", "ja", "zh", "ar" });
    EXPECT_EQ(l10n::negotiate_system_locale(c.candidates, app, core), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Localization, Negotiation,
    ::testing::Values(NegotiationCase { "underscore_region", { "fr_CA" }, false, "fr-CA" },
        NegotiationCase { "core_only_language", { "de" }, false, std::nullopt },
        NegotiationCase { "pseudo_locale", { "ar-XA" }, false, "ar-XA" },
        NegotiationCase { "first_fails_second_wins", { "zh-Hant-TW", "fr-FR", "en-US" }, false, "fr-FR" },
        NegotiationCase { "exact_tag", { "zh-CN" }, false, "zh-CN" },
        NegotiationCase { "no_alias_in_negotiation", { "zh-Hans" }, false, std::nullopt },
        NegotiationCase { "extension_stripped", { "ar-u-nu-latn" }, false, "ar-u-nu-latn" },
        NegotiationCase { "empty_table_searches_core", { "de-AT" }, true, "de-AT" },
        NegotiationCase { "nothing_matches", { "pt-BR", "sv" }, false, std::nullopt },
        NegotiationCase { "xa_alone_is_not_pseudo", { "XA" }, false, std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

struct StartCase {
    const char* name;
    std::optional<std::string> zub_locale;
    std::vector<std::string> system;
    std::string initial;
    std::string installed;
};

class StartingLocale : public ::testing::TestWithParam<StartCase> { };

TEST_P(StartingLocale, ComesFromTheEnvironmentThenNegotiation)
{
    const auto& c = GetParam();
    ScopedEnv env("ZUB_LOCALE", c.zub_locale);
    on_fresh_thread([&] {
        l10n::set_system_locales(c.system);
        EXPECT_EQ(l10n::current_locale(), c.initial);
        l10n::install_app_catalogs("en", app_table);
        EXPECT_EQ(l10n::current_locale(), c.installed);
    });
}

INSTANTIATE_TEST_SUITE_P(Localization, StartingLocale,
    ::testing::Values(StartCase { "canadian_french", "fr_CA", {}, "fr-CA", "fr-CA" },
        StartCase { "german_falls_to_default", "de", {}, "de", "en" },
        StartCase { "pseudo_arabic", "ar-XA", {}, "ar-XA", "ar-XA" },
        StartCase { "empty_variable", "", {}, "", "en" },
        StartCase { "variable_wins_over_system", "zh-CN", { "fr" }, "zh-CN", "zh-CN" },
        StartCase { "system_list", std::nullopt, { "zh-Hant-TW", "fr-FR", "en-US" }, "en", "fr-FR" },
        StartCase { "empty_system_list", std::nullopt, {}, "en", "en" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemLocales, KeepFirstSeenOrderWithoutDuplicates)
{
    on_fresh_thread([] {
        l10n::set_system_locales(std::vector<std::string> { "fr", "de", "fr" });
        l10n::set_system_locales(std::vector<std::string> { "de", "en", "fr_FR" });
        EXPECT_EQ(l10n::system_locales(), (std::vector<std::string> { "fr", "de", "en", "fr_FR" }));
    });
}

TEST(SetLocale, NormalisesUnderscores)
{
    on_fresh_thread([] {
        l10n::set_locale("zh_TW");
        EXPECT_EQ(l10n::current_locale(), "zh-TW");
    });
}

struct ChainCase {
    const char* name;
    const char* locale;
    const char* key;
    std::string expected;
};

class FallbackChain : public ::testing::TestWithParam<ChainCase> { };

TEST_P(FallbackChain, ResolvesThroughApplicationThenCore)
{
    const auto& c = GetParam();
    ScopedEnv env("ZUB_LOCALE", std::nullopt);
    on_fresh_thread([&] {
        l10n::install_app_catalogs("en", app_table);
        EXPECT_EQ(l10n::format_message(c.locale, c.key), c.expected);
    });
}

INSTANTIATE_TEST_SUITE_P(Localization, FallbackChain,
    ::testing::Values(ChainCase { "french_text", "fr", "greeting", "Bonjour" },
        ChainCase { "missing_in_french_uses_default", "fr", "only_english", "Only English" },
        ChainCase { "core_key_in_french", "fr", "zub_cancel", "Annuler" },
        ChainCase { "application_overrides_core", "fr", "zub_ok", "D'accord !" },
        ChainCase { "override_in_default_locale", "de", "zub_ok", "Okay!" },
        ChainCase { "simplified_alias", "zh-Hans-CN", "greeting", "你好" },
        ChainCase { "singapore_alias", "zh-SG", "greeting", "你好" },
        ChainCase { "hong_kong_has_no_alias", "zh-HK", "greeting", "Hello" },
        ChainCase { "extension_then_primary", "fr-CA-u-nu-arab", "greeting", "Bonjour" },
        ChainCase { "core_only_german", "de", "zub_cancel", "Abbrechen" },
        ChainCase { "missing_everywhere", "de", "no_such_key", "\xE2\x9F\xA8no_such_key\xE2\x9F\xA9" },
        ChainCase { "pseudo_accents_and_lengthens", "en-XA", "zub_cancel",
            "C\xC3\xA1nc\xC3\xA9l \xE3\x83\xBB\xE3\x83\xAD\xE3\x83\xB3\xE3\x82\xB0" },
        ChainCase { "pseudo_missing_has_no_suffix", "en-XA", "nope", "\xE2\x9F\xA8nope\xE2\x9F\xA9" },
        ChainCase { "attribute", "fr", "msg.title", "Title" },
        ChainCase { "missing_attribute", "en", "msg.label", "\xE2\x9F\xA8msg.label\xE2\x9F\xA9" },
        ChainCase { "japanese_core", "ja", "zub_cancel", "キャンセル" },
        ChainCase { "traditional_uses_zh", "zh-TW", "zub_cancel", "取消" },
        ChainCase { "portuguese_core_english", "pt", "zub_copy", "Copy" },
        ChainCase { "unregistered_catalog", "en", "zub_piece_charts_gallery::revenue",
            "\xE2\x9F\xA8zub_piece_charts_gallery::revenue\xE2\x9F\xA9" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatMessage, ArgumentsAreIsolatedAndSelectPlurals)
{
    ScopedEnv env("ZUB_LOCALE", std::nullopt);
    on_fresh_thread([] {
        l10n::install_app_catalogs("en", app_table);
        EXPECT_EQ(l10n::format_message("fr-CA", "zub_about_app", { { "app", "Vitrello" } }),
            "À propos de " + fsi + "Vitrello" + pdi);
        EXPECT_EQ(l10n::format_message("en", "count", { { "n", 1 } }), "one thing");
        EXPECT_EQ(l10n::format_message("en", "count", { { "n", int64_t(3) } }), fsi + "3" + pdi + " things");
        std::string build = l10n::format_message("en", "build_line", { { "build", "42a" } });
        EXPECT_EQ(l10n::strip_isolation_marks(build), "Build 42a");
        EXPECT_EQ(build.size(), std::string("Build 42a").size() + 6);
    });
}

constexpr l10n::CatalogSource gallery_entries[] = {
    { "en", "revenue = Revenue\nonly_en = Only here\n" },
    { "fr", "revenue = Chiffre d'affaires\n" },
};
constexpr l10n::Catalog gallery { "zub_piece_charts_gallery", "en", gallery_entries };
constexpr l10n::Catalog gallery_twin { "zub_piece_charts_gallery", "en", gallery_entries };

TEST(PrivateCatalogs, AreConsultedAlone)
{
    ScopedEnv env("ZUB_LOCALE", std::nullopt);
    on_fresh_thread([] {
        l10n::install_app_catalogs("en", app_table);
        l10n::register_catalog(gallery);
        EXPECT_EQ(l10n::format_message("fr", "zub_piece_charts_gallery::revenue"), "Chiffre d'affaires");
        EXPECT_EQ(l10n::format_in_catalog(gallery, "fr", "only_en"), "Only here");
        EXPECT_EQ(l10n::format_in_catalog(gallery, "en", "greeting"),
            "\xE2\x9F\xA8zub_piece_charts_gallery::greeting\xE2\x9F\xA9");
        EXPECT_EQ(l10n::format_in_catalog(gallery, "fr-XA", "revenue"),
            "Chíffré d'áffáírés \xE3\x83\xBB\xE3\x83\xAD\xE3\x83\xB3\xE3\x82\xB0");
        // Two records with the same name are two catalogs, and the name no longer says which.
        l10n::register_catalog(gallery_twin);
        EXPECT_EQ(l10n::format_message("fr", "zub_piece_charts_gallery::revenue"),
            "\xE2\x9F\xA8zub_piece_charts_gallery::revenue\xE2\x9F\xA9");
    });
}

TEST(BuildBundles, SyntaxErrorsWarnOncePerSourceAndKeepTheRest)
{
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Warn);
    constexpr l10n::CatalogSource table[]
        = { { "xx-broken", "a = A\nb B\nc = C\n" }, { "en", "ok = fine\n" } };
    zub::testing::StderrCapture capture;
    auto bundles = l10n::build_bundles(table);
    capture.restore();
    EXPECT_EQ(capture.count("zub-localization: xx-broken: 1 syntax error(s)"), 1u);
    EXPECT_EQ(capture.count("syntax error"), 1u);
    ASSERT_TRUE(bundles.contains("xx-broken"));
    EXPECT_TRUE(bundles.at("xx-broken")->has_message("a"));
    EXPECT_TRUE(bundles.at("xx-broken")->has_message("c"));
}

TEST(PseudoLocale, AccentsOnlyTheTwelveVowels)
{
    EXPECT_EQ(
        l10n::pseudo_localize("AEIOUY aeiouy xyz {$n} \xE2\x81\xA8"), "ÁÉÍÓÚÝ áéíóúý xýz {$n} \xE2\x81\xA8");
    EXPECT_TRUE(l10n::is_pseudo_locale("en-XA"));
    EXPECT_FALSE(l10n::is_pseudo_locale("XA"));
    EXPECT_FALSE(l10n::is_pseudo_locale("en-xa"));
}

TEST(RightToLeft, FollowsThePrimaryLanguage)
{
    struct Case {
        const char* tag;
        bool rtl;
    } cases[] = { { "ar", true }, { "ar-EG", true }, { "ar_EG.UTF-8", true }, { "he", true }, { "HE", true },
        { "he-IL", true }, { "iw", true }, { "AR", true }, { "fa_IR", true }, { "ur", true }, { "ps", true },
        { "sd", true }, { "ug", true }, { "yi", true }, { "dv", true }, { "ku", true }, { "ckb", false },
        { "fr", false }, { "zh-CN", false }, { "en", false }, { "en_US.UTF-8", false }, { "ara", false },
        { "", false }, { "-ar", false }, { "_he", false }, { "a", false } };
    for (const auto& c : cases)
        EXPECT_EQ(l10n::language_is_right_to_left(c.tag), c.rtl) << c.tag;
}

TEST(CoreCatalog, EveryLocaleDefinesTheSameMessagesInOrder)
{
    auto table = l10n::core_catalog();
    std::vector<std::string> tags;
    std::vector<std::string> english;
    for (const auto& [tag, source] : table) {
        tags.emplace_back(tag);
        auto resource = l10n::fluent::parse(source);
        EXPECT_TRUE(resource.errors.empty()) << tag;
        std::vector<std::string> ids;
        for (const auto& entry : resource.entries)
            ids.push_back(entry.id);
        if (english.empty())
            english = ids;
        EXPECT_EQ(ids, english) << tag;
    }
    EXPECT_EQ(tags, (std::vector<std::string> { "en", "fr", "es", "de", "ja", "zh", "ar" }));
    EXPECT_EQ(english.size(), 58u);
}

TEST(CoreCatalog, TellingRowsAreTranslated)
{
    struct Case {
        const char* locale;
        const char* key;
        const char* text;
    } cases[] = {
        { "fr", "zub_ok", "OK" },
        { "es", "zub_ok", "Aceptar" },
        { "ja", "zub_ok", "OK" },
        { "ar", "zub_ok", "موافق" },
        { "de", "zub_check_for_updates", "Nach Updates suchen …" },
        { "zh", "zub_check_for_updates", "检查更新…" },
        { "en", "zub_check_for_updates", "Check for Updates…" },
        { "es", "zub_about_build", "Compilación ⁨7⁩" },
        { "de", "zub_quit_app", "⁨Z⁩ beenden" },
        { "ja", "zub_about_app", "⁨Z⁩について" },
    };
    on_fresh_thread([&] {
        for (const auto& c : cases)
            EXPECT_EQ(l10n::format_message(c.locale, c.key, { { "app", "Z" }, { "build", "7" } }), c.text)
                << c.locale << " " << c.key;
    });
}

}
