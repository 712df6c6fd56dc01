// The application's message constructors, checked against the catalog they name.
#include <gtest/gtest.h>

#ifdef ZUB_HAVE_APP_CATALOG

#include <thread>

#include <vitrello/messages.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/testing/fresh_thread.hpp>
#include <zub/testing/support.hpp>

namespace vitrello {
zub::localization::CatalogTable app_catalog();
}

namespace l10n = zub::localization;

namespace {

using zub::testing::on_fresh_thread;

std::vector<std::string> names(const l10n::LocalizedString& value)
{
    std::vector<std::string> out;
    for (const auto& [name, arg] : value.args())
        out.push_back(name);
    return out;
}

TEST(AppMessages, PlainConstructorsCarryTheirKeyOnly)
{
    struct Case {
        l10n::LocalizedString value;
        const char* key;
    } cases[] = {
        { vitrello::msg::nav_about(), "nav_about" },
        { vitrello::msg::prefs_window_title(), "prefs_window_title" },
        { vitrello::msg::detail_web_view(), "detail_web_view" },
        { vitrello::msg::group_starred(), "group_starred" },
        { vitrello::msg::feeds_source_voyager2(), "feeds_source_voyager2" },
        { vitrello::msg::sensor_unit_magnetic(), "sensor_unit_magnetic" },
        { vitrello::msg::app_title(), "app_title" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.key(), c.key);
        EXPECT_TRUE(c.value.args().empty()) << c.key;
        EXPECT_EQ(c.value.catalog(), nullptr) << c.key;
    }
}

TEST(AppMessages, ArgumentsFollowTheAlphabeticalOrderOfTheirNames)
{
    EXPECT_EQ(names(vitrello::msg::net_totals("1", "2", "3", "4")),
        (std::vector<std::string> { "active", "failed", "received", "sent" }));
    EXPECT_EQ(names(vitrello::msg::map_readout(0, "1", "2", "", "ready", "3")),
        (std::vector<std::string> { "bearing", "lat", "lng", "reason", "status", "zoom" }));
    EXPECT_EQ(names(vitrello::msg::textareas_inspector(4, "bold", "1", 2)),
        (std::vector<std::string> { "end", "marks", "scale", "start" }));
    EXPECT_EQ(names(vitrello::msg::camera_photo_size(480, "photo.png", 640)),
        (std::vector<std::string> { "height", "name", "width" }));
}

TEST(AppMessages, ResolveWithTheCatalog)
{
    zub::testing::ScopedEnv env("ZUB_LOCALE", std::nullopt);
    on_fresh_thread([] {
        l10n::install_app_catalogs("en", vitrello::app_catalog());
        auto plain = [](const l10n::LocalizedString& s) { return l10n::strip_isolation_marks(s.resolve()); };
        EXPECT_EQ(plain(vitrello::msg::map_readout(0, "51.5", "-0.1", "", "ready", "12")),
            "Ready · 51.5, -0.1 · zoom 12 · North up");
        EXPECT_EQ(plain(vitrello::msg::map_readout(1234, "51.5", "-0.1", "timeout", "failed", "12")),
            "Failed: timeout · 51.5, -0.1 · zoom 12 · Bearing 1,234°");
        EXPECT_EQ(plain(vitrello::msg::tree_move(3, "notes.txt", "docs")), "Moved notes.txt into docs at 3");
        EXPECT_EQ(plain(vitrello::msg::camera_photo_size(480, "photo.png", 640)), "640 × 480 · photo.png");
        std::string_view x = "0.1", y = "0.2", z = "9.8";
        EXPECT_EQ(vitrello::msg::sensor_reading("m/s²", x, y, z).resolve(),
            vitrello::msg::sensor_reading("m/s²", std::string("0.1"), std::string("0.2"), std::string("9.8"))
                .resolve());
        EXPECT_EQ(plain(vitrello::msg::frame_fps("59.9", "60", "58")), "FPS · min 58 · max 60 · avg 59.9");
        l10n::set_locale("fr");
        EXPECT_EQ(plain(vitrello::msg::map_readout(1234, "51.5", "-0.1", "", "ready", "12")),
            "Prête · 51.5, -0.1 · zoom 12 · Cap 1\xE2\x80\xAF"
            "234°");
        EXPECT_EQ(vitrello::msg::nav_about().resolve(), "À propos");
    });
}

}

#endif
