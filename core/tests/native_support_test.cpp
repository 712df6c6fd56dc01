#include <set>
#include <string>

#include <gtest/gtest.h>

#include <zub/core/environment/native_support.hpp>

namespace zub::core::testing {
namespace {

    TEST(NativeSupport, FixedAnswersAndRunTimeProbes)
    {
        const RuntimeCapabilities none {};
        const RuntimeCapabilities all { true, true, true };
        struct Case {
            const char* name;
            uint8_t code;
            Support without_probes;
            Support with_probes;
        };
        const Case cases[] = {
            { "SearchField", 0, Support::Native, Support::Native },
            { "DateTimePicker", 3, Support::Emulated, Support::Emulated },
            { "ListSections", 90, Support::Emulated, Support::Emulated },
            { "Snapshot", 33, Support::Native, Support::Native },
            { "Lottie", 31, Support::Unsupported, Support::Unsupported },
            { "NavTabsAdaptive", 36, Support::Unsupported, Support::Unsupported },
            { "NavRepresent", 37, Support::Native, Support::Native },
            { "PagerProgress", 97, Support::Unsupported, Support::Unsupported },
            { "Announce", 64, Support::Unsupported, Support::Native },
            { "TransparentWindow", 82, Support::Unsupported, Support::Native },
            { "StatusItem", 85, Support::Unsupported, Support::Native },
            { "HitSlop", 103, Support::Native, Support::Native },
            { "104", 104, Support::Unsupported, Support::Unsupported },
            { "255", 255, Support::Unsupported, Support::Unsupported },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(native_support_answer(c.code, none), c.without_probes);
            EXPECT_EQ(native_support_answer(c.code, all), c.with_probes);
            if (c.code < CAP_COUNT)
                EXPECT_EQ(cap_name(c.code), std::string_view(c.name));
            else
                EXPECT_EQ(cap_name(c.code), std::nullopt);
        }
        // The codes are the numbers of the one support enum.
        EXPECT_EQ(uint8_t(Support::Native), 0);
        EXPECT_EQ(uint8_t(Support::Emulated), 1);
        EXPECT_EQ(uint8_t(Support::Unsupported), 2);
        EXPECT_EQ(support_mark(Support::Emulated), "E");
    }

    TEST(NativeSupport, TallyOfTheFixedTable)
    {
        // 10 emulated and 33 unsupported capabilities; the rest native apart from the 3 probed ones.
        size_t counts[3] = {};
        std::set<std::string> names;
        for (unsigned code = 0; code < CAP_COUNT; ++code) {
            ++counts[uint8_t(native_support_answer(uint8_t(code), {}))];
            names.insert(std::string(*cap_name(uint8_t(code))));
        }
        EXPECT_EQ(counts[1], 10u);
        EXPECT_EQ(counts[2], 33u + 3u);
        EXPECT_EQ(counts[0], 104u - 10u - 36u);
        EXPECT_EQ(names.size(), size_t(CAP_COUNT)) << "every name once";
    }

}
}
