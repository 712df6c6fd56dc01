#include <array>
#include <optional>
#include <string>

#include <fstream>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <zub/gtk/application/launch.hpp>
#include <zub/gtk/toolkit/gtk_toolkit.hpp>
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

    TEST(LaunchConfig, TheOptionBytesAndMinimumSizeGiveTheWindowsChrome)
    {
        using Options = std::array<uint8_t, 7>;
        struct Case {
            const char* name;
            Options options;
            uint8_t title_bar_style;
            uint8_t background_style;
            bool decorated, resizable;
        } cases[] = {
            { "defaults", zub::spec::AppConfig {}.options, 0, 0, true, true },
            { "controls over the content", { 1, 0, 1, 1, 0, 0, 3 }, 1, 0, true, true },
            { "content alone", { 2, 0, 1, 1, 0, 0, 3 }, 2, 0, true, true },
            { "transparent", { 0, 4, 1, 1, 0, 0, 3 }, 0, 4, true, true },
            { "undecorated", { 0, 0, 0, 1, 0, 0, 3 }, 0, 0, false, true },
            { "any non-zero byte is true", { 0, 0, 7, 9, 0, 0, 3 }, 0, 0, true, true },
            { "fixed size", { 0, 0, 1, 0, 0, 0, 3 }, 0, 0, true, false },
            { "the later bytes are not read", { 0, 0, 1, 1, 5, 6, 0 }, 0, 0, true, true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            zub::spec::AppConfig config;
            config.options = c.options;
            zub::core::WindowChromeOptions chrome = window_chrome_of(config);
            EXPECT_EQ(chrome.title_bar_style, c.title_bar_style);
            EXPECT_EQ(chrome.background_style, c.background_style);
            EXPECT_EQ(chrome.decorated, c.decorated);
            EXPECT_EQ(chrome.resizable, c.resizable);
            EXPECT_EQ(chrome.min_size, std::nullopt);
        }
        zub::spec::AppConfig sized;
        sized.min_size = zub::spec::SizePair { 640, 480 };
        EXPECT_EQ(window_chrome_of(sized).min_size, (zub::core::Size { 640, 480 }));
        EXPECT_EQ(window_chrome_of(zub::spec::AppConfig {}), zub::core::WindowChromeOptions {})
            << "the default configuration keeps the plain window";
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

    // A bundle made here with glib-compile-resources from one small file.
    std::string compile_bundle(const zub::testing::TempDir& dir)
    {
        std::string root = dir.path().string();
        std::ofstream(root + "/hello.txt") << "hello from the bundle";
        std::ofstream(root + "/bundle.xml") << "<gresources><gresource prefix=\"/org/zub/launchtest\">"
                                               "<file>hello.txt</file></gresource></gresources>";
        std::string target = root + "/test.gresource";
        std::string source_dir = "--sourcedir=" + root;
        std::string target_arg = "--target=" + target;
        std::string xml = root + "/bundle.xml";
        char* argv[] = { const_cast<char*>("glib-compile-resources"), source_dir.data(), target_arg.data(),
            xml.data(), nullptr };
        gint status = -1;
        EXPECT_TRUE(g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
            nullptr, &status, nullptr));
        EXPECT_EQ(status, 0);
        return target;
    }

    std::optional<std::string> bundled_text()
    {
        GBytes* bytes
            = g_resources_lookup_data("/org/zub/launchtest/hello.txt", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
        if (!bytes)
            return std::nullopt;
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        std::string text(data, size);
        g_bytes_unref(bytes);
        return text;
    }

    TEST(ToolkitContext, RegistersTheResourceBundleNamedByTheEnvironmentAndIgnoresOneThatDoesNotLoad)
    {
        zub::testing::TempDir dir;
        std::string bundle = compile_bundle(dir);
        std::string not_a_bundle = dir.path().string() + "/hello.txt";
        struct Case {
            const char* name;
            std::optional<std::string> path;
            bool loaded;
        } cases[] = {
            { "unset", std::nullopt, false },
            { "missing file", dir.path().string() + "/missing.gresource", false },
            { "not a bundle", not_a_bundle, false },
            { "empty", "", false },
            { "a bundle", bundle, true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            zub::testing::ScopedEnv variable("ZUB_GRESOURCE", c.path);
            ToolkitContext context = ToolkitContext::build();
            EXPECT_EQ(context.has_resource_bundle(), c.loaded);
            EXPECT_TRUE(context.has_toolkit());
            EXPECT_TRUE(context.take_toolkit());
            EXPECT_FALSE(context.has_toolkit());
            EXPECT_FALSE(context.take_toolkit());
            if (c.loaded) {
                EXPECT_EQ(bundled_text(), std::optional<std::string>("hello from the bundle"));
            } else {
                EXPECT_FALSE(bundled_text());
            }
        }
    }

}
}
