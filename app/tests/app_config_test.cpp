#include "app_fixture.hpp"

#include <string>
#include <vector>

#include <zub/reactive/drain.hpp>

namespace vitrello {
namespace {

    using test::AppTest;

    TEST(AppConfig, CarriesTheApplicationsValuesAndLeavesTheTitleToTheTitleFunction)
    {
        zub::spec::AppConfig config = app_config();
        EXPECT_EQ(config.title, "Zub");
        EXPECT_EQ(config.name, std::optional<std::string>("Vitrello"));
        EXPECT_EQ(config.version, std::optional<std::string>("0.6.1"));
        EXPECT_EQ(config.size, (zub::spec::SizePair { 1000, 720 }));
        EXPECT_EQ(config.min_size, (std::optional<zub::spec::SizePair>(zub::spec::SizePair { 640, 480 })));
        EXPECT_TRUE(config.title_fn);
        ASSERT_TRUE(config.localization);
        EXPECT_EQ(config.localization->base_locale, "en");
        std::vector<std::string> locales;
        for (const auto& [locale, source] : config.localization->catalogs) {
            locales.push_back(locale);
            EXPECT_NE(source.find("app_title ="), std::string::npos) << locale;
        }
        EXPECT_EQ(locales, (std::vector<std::string> { "ar", "en", "fr", "zh-CN" }));
        // Fields the application does not set keep the framework's defaults.
        zub::spec::AppConfig defaults = zub::spec::AppConfig::make_default();
        EXPECT_EQ(config.window_id, defaults.window_id);
        EXPECT_EQ(config.options, defaults.options);
    }

    TEST(AppConfig, TheBaseHasNoNameAndNoMinimum)
    {
        zub::spec::AppConfig base = app_config_base();
        EXPECT_FALSE(base.name);
        EXPECT_FALSE(base.min_size);
        EXPECT_EQ(base.version, std::optional<std::string>("0.6.1"));
        EXPECT_EQ(base.size, (zub::spec::SizePair { 1000, 720 }));
    }

    TEST_F(AppTest, TheTitleFunctionResolvesAppTitleInTheCurrentLocale)
    {
        zub::spec::AppConfig config = app_config();
        struct Case {
            const char* locale;
            std::string title;
        } cases[] = {
            { "en", "Vitrello" },
            { "ar", "\xD9\x81\xD9\x8A\xD8\xAA\xD8\xB1\xD9\x8A\xD9\x84\xD9\x88" }, // فيتريلو
            { "fr", "Vitrello" },
            { "zh-CN", "Vitrello" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.locale);
            zub::localization::set_locale(c.locale);
            zub::reactive::drain_effects();
            EXPECT_EQ(config.title_fn(), c.title);
            EXPECT_EQ(localized_app_title(), c.title);
        }
        // The name is the same in every locale.
        EXPECT_EQ(config.name, std::optional<std::string>("Vitrello"));
    }

}
}
