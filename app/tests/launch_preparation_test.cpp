#include "app_fixture.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <vitrello/app.hpp>
#include <zub/core/environment/launch_env.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/testing/support.hpp>

namespace vitrello {
namespace {

    using test::AppTest;

    class LaunchPreparationTest : public AppTest {
    protected:
        void SetUp() override
        {
            AppTest::SetUp();
            prefs.emplace("ZUB_PREFS_DIR", folder.path().string());
            data.emplace("ZUB_DATA_DIR", folder.path().string());
        }
        void TearDown() override
        {
            zub::core::set_right_to_left(false);
            AppTest::TearDown();
        }
        zub::testing::TempDir folder;
        std::optional<zub::testing::ScopedEnv> prefs;
        std::optional<zub::testing::ScopedEnv> data;
    };

    TEST_F(LaunchPreparationTest, TheTitleAndTheDirectionFollowTheNegotiatedLocale)
    {
        struct Case {
            const char* locale;
            std::string title;
            bool right_to_left;
        } cases[] = {
            { "ar", "\xD9\x81\xD9\x8A\xD8\xAA\xD8\xB1\xD9\x8A\xD9\x84\xD9\x88", true },
            { "fr", "Vitrello", false },
            { "ar-EG", "\xD9\x81\xD9\x8A\xD8\xAA\xD8\xB1\xD9\x8A\xD9\x84\xD9\x88", true },
            { "zh-CN", "Vitrello", false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.locale);
            zub::testing::ScopedEnv locale("ZUB_LOCALE", c.locale);
            Launch prepared = prepare_launch();
            // The title is resolved once, in the negotiated locale, and then kept as text.
            EXPECT_EQ(prepared.config.title, c.title);
            EXPECT_EQ(zub::core::locale_is_right_to_left(), c.right_to_left);
            EXPECT_EQ(prepared.config.name, std::optional<std::string>("Vitrello"));
            EXPECT_TRUE(prepared.toolkit.has_toolkit());
        }
    }

    TEST_F(LaunchPreparationTest, ThePlatformsLocalesReachTheLocalizer)
    {
        zub::testing::ScopedEnv language("LANGUAGE", "pt_BR.UTF-8:de");
        prepare_launch();
        std::vector<std::string> known = zub::localization::system_locales();
        EXPECT_NE(std::find(known.begin(), known.end(), "pt-BR"), known.end());
        EXPECT_NE(std::find(known.begin(), known.end(), "de"), known.end());
    }

    struct FixedStore final : zub::core::NavStateStore {
        std::optional<std::string> load(std::string_view) override { return "fixed"; }
        void save(std::string_view, std::string_view) override { }
    };

    TEST_F(LaunchPreparationTest, RoutesAreKeptInThePreferencesUnlessAStoreIsAlreadyInstalled)
    {
        zub::core::install_nav_store(nullptr);
        prepare_launch();
        ASSERT_TRUE(zub::core::nav_store_installed());
        zub::core::save_nav_state("main", "controls");
        EXPECT_EQ(zub::core::load_nav_state("main"), std::optional<std::string>("controls"));
        bool stored = false;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path());
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            stored = stored || text.find("zub.nav.main") != std::string::npos;
        }
        EXPECT_TRUE(stored);

        zub::core::install_nav_store(std::make_shared<FixedStore>());
        prepare_launch();
        EXPECT_EQ(zub::core::load_nav_state("main"), std::optional<std::string>("fixed"));
        zub::core::install_nav_store(nullptr);
    }

}
}
