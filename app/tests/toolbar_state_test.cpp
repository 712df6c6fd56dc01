#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include <vitrello/toolbar_state.hpp>

namespace vitrello {
namespace {

    using zub::core::ColorScheme;

    TEST(ToolbarAppearance, SegmentsRunLightSystemDark)
    {
        const struct {
            const char* name;
            ColorScheme scheme;
            uint64_t segment;
        } cases[] = {
            { "light is the first segment", ColorScheme::Light, 0 },
            { "system is the middle segment", ColorScheme::System, 1 },
            { "dark is the last segment", ColorScheme::Dark, 2 },
        };
        for (const auto& c : cases) {
            EXPECT_EQ(appearance_segment(c.scheme), c.segment) << c.name;
            EXPECT_EQ(appearance_of_segment(c.segment), c.scheme) << c.name;
        }
    }

    TEST(ToolbarAppearance, AnIndexPastTheLastSegmentIsNoScheme)
    {
        for (uint64_t index : { uint64_t(3), uint64_t(255), UINT64_MAX })
            EXPECT_EQ(appearance_of_segment(index), std::nullopt) << index;
    }

}
}
