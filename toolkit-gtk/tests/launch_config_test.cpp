#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <zub/gtk/launch.hpp>
#include <zub/testing/support.hpp>

namespace zub::gtk {
namespace {

    TEST(LaunchConfig, TheWindowVariableReplacesTheSizeOnlyWhenWellFormed)
    {
        struct Case {
            const char* name;
            std::optional<std::string> window;
            zub::spec::SizePair size;
        } cases[] = {
            { "unset", std::nullopt, { 1000, 720 } },
            { "plain", "800x600", { 800, 600 } },
            { "blanks around the numbers", " 800 x 600 ", { 800, 600 } },
            { "exponent", "1.5e3x900", { 1500, 900 } },
            { "uppercase separator", "800X600", { 1000, 720 } },
            { "one number", "800", { 1000, 720 } },
            { "no width", "x600", { 1000, 720 } },
            { "no height", "800x", { 1000, 720 } },
            { "zero", "0x600", { 1000, 720 } },
            { "negative", "-1x600", { 1000, 720 } },
            { "not a number", "NaNx600", { 1000, 720 } },
            { "three parts", "800x600x2", { 1000, 720 } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            zub::testing::ScopedEnv window("ZUB_WINDOW", c.window);
            zub::spec::AppConfig config;
            config.size = { 1000, 720 };
            config.min_size = zub::spec::SizePair { 640, 480 };
            zub::spec::AppConfig prepared = prepare_launch_config(config);
            EXPECT_EQ(prepared.size, c.size);
            EXPECT_EQ(prepared.min_size, config.min_size);
        }
    }

    TEST(LaunchConfig, TheNameDefaultsToANonEmptyTitle)
    {
        zub::testing::ScopedEnv window("ZUB_WINDOW", std::nullopt);
        struct Case {
            const char* name;
            std::string title;
            std::optional<std::string> configured;
            std::optional<std::string> expected;
        } cases[] = {
            { "title only", "Gallery", std::nullopt, "Gallery" },
            { "name kept", "Gallery", "Vitrello", "Vitrello" },
            { "empty title, no name", "", std::nullopt, std::nullopt },
            { "empty title, a name", "", "Vitrello", "Vitrello" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            zub::spec::AppConfig config;
            config.title = c.title;
            config.name = c.configured;
            zub::spec::AppConfig prepared = prepare_launch_config(config);
            EXPECT_EQ(prepared.name, c.expected);
            EXPECT_EQ(prepared.title, c.title);
        }
    }

}
}
