#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ui_loop.hpp"
#include <zub/core/environment/launch_env.hpp>
#include <zub/testing/support.hpp>

namespace zub::core {
namespace {

    using testing::on_fresh_thread;

    TEST(RightToLeft, TheLocaleOverrideTable)
    {
        struct Case {
            std::optional<std::string> locale;
            bool rtl;
        };
        const Case cases[] = {
            { "ar_EG.UTF-8", true },
            { "ckb", false },
            { "HE", true },
            { "he-IL", true },
            { "iw", true },
            { "fa_IR", true },
            { "ku", true },
            { "ur-PK", true },
            { "en_US.UTF-8", false },
            { "arab", false },
            { "", false },
            { "\xff\xfe", false },
            { std::nullopt, false },
        };
        for (const Case& c : cases) {
            zub::testing::ScopedEnv env("ZUB_LOCALE", c.locale);
            on_fresh_thread([&] {
                EXPECT_EQ(rtl_locale_override(), c.rtl) << c.locale.value_or("(unset)");
                EXPECT_EQ(locale_is_right_to_left(), c.rtl) << c.locale.value_or("(unset)");
            });
        }
    }

    TEST(RightToLeft, TheOverrideIsReadOncePerThread)
    {
        on_fresh_thread([] {
            bool first;
            {
                zub::testing::ScopedEnv env("ZUB_LOCALE", "ar");
                first = rtl_locale_override();
            }
            zub::testing::ScopedEnv env("ZUB_LOCALE", "en");
            EXPECT_TRUE(first);
            EXPECT_TRUE(rtl_locale_override());
        });
    }

}
}
