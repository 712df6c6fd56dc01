#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <zub/gtk/application.hpp>
#include <zub/reactive/log.hpp>
#include <zub/testing/support.hpp>

namespace zub::gtk {
namespace {

    TEST(ApplicationId, ComesFromTheEnvironmentOnlyWhenValid)
    {
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        struct Case {
            const char* name;
            std::optional<std::string> value;
            std::string expected;
            bool warns;
        } cases[] = {
            { "unset", std::nullopt, GENERIC_APPLICATION_ID, false },
            { "valid", "org.example.Gallery", "org.example.Gallery", false },
            { "empty", "", GENERIC_APPLICATION_ID, true },
            { "single element", "gallery", GENERIC_APPLICATION_ID, true },
            { "path separators", "org/example/../x", GENERIC_APPLICATION_ID, true },
            { "element starting with a digit", "org.1example.App", GENERIC_APPLICATION_ID, true },
            { "not text", "org.ex\xff.App", GENERIC_APPLICATION_ID, true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            zub::testing::ScopedEnv env("ZUB_APP_ID", c.value);
            zub::testing::StderrCapture capture;
            std::string id = application_id();
            std::string logged = capture.text();
            capture.restore();
            EXPECT_EQ(id, c.expected);
            EXPECT_EQ(logged.find("is not a valid application id") != std::string::npos, c.warns) << logged;
        }
    }

}
}
