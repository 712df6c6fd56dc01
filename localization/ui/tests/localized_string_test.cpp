#include <gtest/gtest.h>

#include <thread>

#include <zub/localization/core_keys.hpp>
#include <zub/localization/localized_string.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/res/str.hpp>
#include <zub/testing/fresh_thread.hpp>
#include <zub/testing/support.hpp>

namespace l10n = zub::localization;
using zub::testing::ScopedEnv;

namespace {

using zub::testing::on_fresh_thread;

constexpr l10n::CatalogSource app_table[] = {
    { "ar", "shared = مشترك\n" },
    { "en",
        "shared = Shared by the application\nphotos = { $count ->\n    [one] One photo\n   *[other] { $count "
        "} photos\n}\n" },
    { "fr", "shared = Partagé\n" },
    { "zh-CN", "shared = 共享\n" },
};

constexpr l10n::CatalogSource gallery_entries[] = { { "en", "only_here = From the gallery\n" } };
constexpr l10n::Catalog gallery { "zub_piece_lottie_gallery", "en", gallery_entries };

TEST(CoreAccessors, CarryTheirOwnKeyAndNoArguments)
{
    struct Case {
        l10n::LocalizedString value;
        std::string_view key;
    } cases[] = {
        { zub::res::str::zub_theme_dark(), l10n::key::zub_theme_dark },
        { zub::res::str::zub_theme_light(), l10n::key::zub_theme_light },
        { zub::res::str::zub_theme_system(), l10n::key::zub_theme_system },
        { zub::res::str::zub_about_privacy(), l10n::key::zub_about_privacy },
        { zub::res::str::zub_about_website(), l10n::key::zub_about_website },
        { zub::res::str::zub_settings_done(), l10n::key::zub_settings_done },
        { zub::res::str::zub_about_licenses(), l10n::key::zub_about_licenses },
        { zub::res::str::zub_settings_theme(), l10n::key::zub_settings_theme },
        { zub::res::str::zub_settings_general(), l10n::key::zub_settings_general },
        { zub::res::str::zub_settings_language(), l10n::key::zub_settings_language },
        { zub::res::str::zub_about_acknowledgements(), l10n::key::zub_about_acknowledgements },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.key(), c.key);
        EXPECT_EQ(c.value.key().size(), c.key.size());
        EXPECT_TRUE(c.value.args().empty()) << c.key;
        EXPECT_EQ(c.value.catalog(), nullptr) << c.key;
    }
}

TEST(LocalizedString, ResolvesInTheCurrentLocale)
{
    ScopedEnv env("ZUB_LOCALE", std::nullopt);
    on_fresh_thread([] {
        auto done = zub::res::str::zub_settings_done();
        EXPECT_EQ(done.resolve(), "Done");
        l10n::set_locale("fr");
        EXPECT_EQ(done.resolve(), "Terminé");
        l10n::set_locale("ar");
        EXPECT_EQ(done.resolve(), "تم");
    });
}

size_t subscribers_of_locale()
{
    zub::reactive::Borrow rt;
    return rt->node(l10n::locale_signal().key())->subscribers.size();
}

TEST(LocalizedString, LabelEffectFollowsTheLocale)
{
    ScopedEnv env("ZUB_LOCALE", std::nullopt);
    on_fresh_thread([] {
        auto done = zub::res::str::zub_settings_done();
        EXPECT_EQ(done.resolve(), "Done");
        EXPECT_EQ(subscribers_of_locale(), 0u) << "a resolution outside any effect subscribes nothing";
        std::vector<std::string> shown;
        zub::reactive::Effect::create_in_phase([&] { shown.push_back(done.resolve()); }, 1);
        EXPECT_EQ(subscribers_of_locale(), 1u);
        l10n::set_locale("fr");
        zub::reactive::drain_effects();
        l10n::set_locale("fr"); // the same tag still notifies
        zub::reactive::drain_effects();
        EXPECT_EQ(shown, (std::vector<std::string> { "Done", "Terminé", "Terminé" }));
    });
}

TEST(LocalizedString, SignalArgumentsAreReadWhenResolving)
{
    ScopedEnv env("ZUB_LOCALE", std::nullopt);
    on_fresh_thread([] {
        l10n::install_app_catalogs("en", app_table);
        auto count = zub::reactive::Signal<int64_t>::create(3);
        auto label = l10n::LocalizedString("photos").arg("count", count);
        std::vector<std::string> shown;
        zub::reactive::Effect::create_in_phase([&] { shown.push_back(label.resolve()); }, 1);
        count.set(1);
        zub::reactive::drain_effects();
        auto name = zub::reactive::Signal<std::string>::create("Ann");
        auto greeting = l10n::LocalizedString("zub_about_app").arg("app", name);
        EXPECT_EQ(greeting.resolve(),
            "About \xE2\x81\xA8"
            "Ann\xE2\x81\xA9");
        EXPECT_EQ(shown,
            (std::vector<std::string> { "\xE2\x81\xA8"
                                        "3\xE2\x81\xA9 photos",
                "One photo" }));
    });
}

TEST(LocalizedString, PrivateCatalogIgnoresTheApplication)
{
    ScopedEnv env("ZUB_LOCALE", std::nullopt);
    on_fresh_thread([] {
        l10n::install_app_catalogs("en", app_table);
        EXPECT_EQ(l10n::LocalizedString::in_catalog(gallery, "only_here").resolve(), "From the gallery");
        EXPECT_EQ(l10n::LocalizedString::in_catalog(gallery, "shared").resolve(),
            "\xE2\x9F\xA8zub_piece_lottie_gallery::shared\xE2\x9F\xA9");
        EXPECT_EQ(l10n::LocalizedString("shared").resolve(), "Shared by the application");
    });
}

TEST(LocalizedString, IntoStringMatchesResolve)
{
    ScopedEnv env("ZUB_LOCALE", std::nullopt);
    on_fresh_thread([] {
        l10n::install_app_catalogs("en", app_table);
        auto value = l10n::LocalizedString("photos").arg("count", int64_t(3));
        std::string resolved = value.resolve();
        EXPECT_EQ(resolved,
            "\xE2\x81\xA8"
            "3\xE2\x81\xA9 photos");
        EXPECT_EQ(std::move(value).into_string(), resolved);
        EXPECT_EQ(l10n::LocalizedString("photos").arg("count", 1).resolve(), "One photo");
        // Every argument form: owned and borrowed text, float, integer; a name given twice keeps both.
        std::string_view borrowed = "borrowed";
        auto all = l10n::LocalizedString("zub_about_app")
                       .arg("app", std::string("owned"))
                       .arg("app", borrowed)
                       .arg("n", 2.5)
                       .arg("i", int64_t(7));
        ASSERT_EQ(all.args().size(), 4u);
        EXPECT_EQ(all.args()[0].first, "app");
        EXPECT_EQ(all.args()[1].first, "app");
        EXPECT_EQ(all.args()[1].second.to_fluent_value(), l10n::fluent::Value(std::string("borrowed")));
        EXPECT_EQ(
            all.args()[3].second.to_fluent_value(), l10n::fluent::Value(l10n::fluent::Number { 7.0, {} }));
    });
}

TEST(LocalizedString, EmptyKeyIsAMissingMessage)
{
    on_fresh_thread([] { EXPECT_EQ(l10n::LocalizedString("").resolve(), "\xE2\x9F\xA8\xE2\x9F\xA9"); });
}

TEST(InstallLocalization, AnswersTheDirectionOfTheStartingLocale)
{
    struct Case {
        const char* zub_locale;
        bool rtl;
    } cases[] = { { "ar", true }, { "ar-EG", true }, { "ar-XA", true }, { "fr", false }, { "zh-CN", false },
        { "en", false } };
    for (const auto& c : cases) {
        ScopedEnv env("ZUB_LOCALE", std::string(c.zub_locale));
        on_fresh_thread(
            [&] { EXPECT_EQ(l10n::install_localization("en", app_table), c.rtl) << c.zub_locale; });
    }
}

}
