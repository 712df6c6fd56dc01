#include "fake_store.hpp"
#include "store_env.hpp"

#include <zub/preferences/file.hpp>
#include <zub/preferences/preference.hpp>
#include <zub/preferences/settings.hpp>

#include <gtest/gtest.h>

using namespace zub::preferences;
using zub::core::ColorScheme;
using zub::testing::ScopedEnv;

namespace {

const Preference<uint64_t> LAUNCHES { "vitrello.prefs.launches", [] { return uint64_t(0); } };

TEST(PreferenceInitialValue, AppearanceWithTheThemeOverride)
{
    const struct {
        const char* name;
        std::optional<std::string> stored;
        std::optional<std::string> zub_theme;
        ColorScheme expected;
    } cases[] = {
        { "stored dark", "dark", std::nullopt, ColorScheme::Dark },
        { "stored light", "light", std::nullopt, ColorScheme::Light },
        { "override hides the stored value", "dark", "light", ColorScheme::System },
        { "any override text", "dark", "whatever", ColorScheme::System },
        { "empty override does not count", "dark", "", ColorScheme::Dark },
        { "capital letter", "Dark", std::nullopt, ColorScheme::System },
        { "trailing space", "dark ", std::nullopt, ColorScheme::System },
        { "nothing stored", std::nullopt, std::nullopt, ColorScheme::System },
    };
    for (const auto& c : cases) {
        StoreEnvironment env;
        if (c.stored) {
            ASSERT_TRUE(PreferenceFile::set("zub.appearance", *c.stored));
        }
        ScopedEnv theme("ZUB_THEME", c.zub_theme);
        EXPECT_EQ(APPEARANCE_PREFERENCE.initial_value(), c.expected) << c.name;
        EXPECT_EQ(APPEARANCE_PREFERENCE.overridden(), c.zub_theme && !c.zub_theme->empty()) << c.name;
    }
}

TEST(PreferenceInitialValue, LaunchCount)
{
    const struct {
        const char* name;
        std::optional<std::string> stored;
        uint64_t expected;
    } cases[] = {
        { "plain", "41", 41 },
        { "plus sign", "+12", 12 },
        { "minus sign", "-1", 0 },
        { "leading space", " 1", 0 },
        { "empty", "", 0 },
        { "two to the 64", "18446744073709551616", 0 },
        { "largest", "18446744073709551615", UINT64_MAX },
        { "absent", std::nullopt, 0 },
    };
    for (const auto& c : cases) {
        StoreEnvironment env;
        if (c.stored) {
            ASSERT_TRUE(PreferenceFile::set(LAUNCHES.key, *c.stored));
        }
        EXPECT_EQ(LAUNCHES.initial_value(), c.expected) << c.name;
    }
}

TEST(PreferenceInitialValue, LocaleReadsItselfAndHonoursItsOverride)
{
    StoreEnvironment env;
    ASSERT_TRUE(PreferenceFile::set("zub.locale", " fr=CA\n"));
    EXPECT_EQ(LOCALE_PREFERENCE.initial_value(), " fr=CA\n");
    ScopedEnv locale("ZUB_LOCALE", "ar");
    EXPECT_EQ(LOCALE_PREFERENCE.initial_value(), "");
}

TEST(PreferenceInitialValue, ReadsTheReplacementStoreWhenInstalled)
{
    StoreEnvironment env;
    ASSERT_TRUE(PreferenceFile::set("zub.appearance", "dark"));
    auto fake = std::make_shared<FakeStore>();
    fake->texts["zub.appearance"] = "light";
    install_preference_store(fake);
    EXPECT_EQ(APPEARANCE_PREFERENCE.initial_value(), ColorScheme::Light);
    // Under the override the store is not read at all.
    fake->calls.clear();
    {
        ScopedEnv theme("ZUB_THEME", "dark");
        EXPECT_EQ(APPEARANCE_PREFERENCE.initial_value(), ColorScheme::System);
        EXPECT_TRUE(fake->calls.empty());
    }
    install_preference_store(nullptr);
    EXPECT_EQ(APPEARANCE_PREFERENCE.initial_value(), ColorScheme::Dark);
}

}
