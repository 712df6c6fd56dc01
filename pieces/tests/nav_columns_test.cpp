#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <zub/pieces/nav_columns.hpp>
#include <zub/pieces/nav_page.hpp>

namespace zub::pieces {
namespace {

    using zub::core::SizeClasses;
    using zub::core::Support;
    using zub::core::WindowSizeClass;

    // The layouts measured here read nothing of their host.
    class NoHost final : public zub::core::LayoutHost {
    public:
        zub::core::Size measure_child(NodeId, const zub::core::SizeProposal&) override { return {}; }
        void place_child(NodeId child, const zub::core::Rect& rect) override
        {
            placed.push_back({ child, rect });
        }
        void place_child_unmirrored(NodeId child, const zub::core::Rect& rect) override
        {
            place_child(child, rect);
        }
        zub::core::LayoutTraits child_traits(NodeId) override { return {}; }
        std::vector<NodeId> child_children(NodeId) override { return {}; }
        zub::core::Size measure_own_native(const zub::core::SizeProposal&) override { return {}; }
        std::optional<double> child_baseline(NodeId, double, double) override { return std::nullopt; }
        void set_content_size(double, double) override { }
        double scrollbar_thickness(bool) override { return 0.0; }
        void report_overflow(double) override { }
        std::vector<std::pair<NodeId, zub::core::Rect>> placed;
    };

    constexpr Support N = Support::Native;
    constexpr Support E = Support::Emulated;
    constexpr Support U = Support::Unsupported;

    SizeClasses classes(uint8_t width, uint8_t height = 1)
    {
        return SizeClasses { WindowSizeClass(width), WindowSizeClass(height) };
    }

    TEST(NavColumns, TheColumnModeFollowsTheConfigurationTheBackendAndTheWindow)
    {
        struct Case {
            const char* name;
            std::optional<ColumnMode> column_mode;
            AdaptivePolicy policy;
            ColumnSupport support;
            std::optional<SizeClasses> classes;
            ColumnMode mode;
            uint8_t second;
        };
        using CM = ColumnMode;
        using AP = AdaptivePolicy;
        const ColumnSupport gtk { N, N, U, U, N }; // this machine's backend
        const ColumnSupport no_split { E, N, U, U, N };
        const ColumnSupport partly { N, N, N, E, N };
        const ColumnSupport adaptive { N, N, N, N, N };
        std::vector<Case> cases {
            { "split configured", CM::Split, AP::CompactStacks, gtk, classes(0), CM::Split, 0 },
            { "split without a native split", CM::Split, AP::CompactStacks, no_split, classes(3), CM::Stacked,
                1 },
            { "stacked configured", CM::Stacked, AP::ThreeStep, adaptive, classes(4), CM::Stacked, 1 },
            { "overlay configured", CM::Overlay, AP::CompactStacks, gtk, classes(2), CM::Overlay, 2 },
            { "overlay without tabs", CM::Overlay, AP::CompactStacks, { N, U, U, U, N }, classes(2),
                CM::Split, 0 },
            { "medium overlay", CM::OverlayMedium, AP::CompactStacks, gtk, std::nullopt, CM::OverlayMedium,
                3 },
            { "always overlay", std::nullopt, AP::AlwaysOverlay, gtk, classes(3), CM::Overlay, 2 },
            // The defaults on this backend: Split at every size.
            { "defaults, narrow", std::nullopt, AP::CompactStacks, gtk, classes(0), CM::Split, 0 },
            { "defaults, wide", std::nullopt, AP::CompactStacks, gtk, classes(4), CM::Split, 0 },
            { "compact stacks, narrow", std::nullopt, AP::CompactStacks, adaptive, classes(0), CM::Stacked,
                1 },
            { "compact stacks, wide", std::nullopt, AP::CompactStacks, adaptive, classes(1), CM::Split, 0 },
            { "compact stacks, unmeasured", std::nullopt, AP::CompactStacks, adaptive, std::nullopt,
                CM::Split, 0 },
            { "compact stacks, no split", std::nullopt, AP::CompactStacks, no_split, classes(3), CM::Stacked,
                1 },
            { "three steps, narrow", std::nullopt, AP::ThreeStep, adaptive, classes(0), CM::Overlay, 2 },
            { "three steps, medium", std::nullopt, AP::ThreeStep, adaptive, classes(1), CM::OverlayMedium,
                3 },
            { "three steps, wide", std::nullopt, AP::ThreeStep, adaptive, classes(2), CM::Split, 0 },
            { "three steps, unmeasured", std::nullopt, AP::ThreeStep, adaptive, std::nullopt, CM::Split, 0 },
            { "three steps, narrow, no adaptive tabs", std::nullopt, AP::ThreeStep, { N, N, U, N, N },
                classes(0), CM::Stacked, 1 },
            { "three steps, no represent", std::nullopt, AP::ThreeStep, gtk, classes(0), CM::Split, 0 },
            { "three steps, no represent, no split", std::nullopt, AP::ThreeStep, { E, N, N, U, N },
                classes(0), CM::Overlay, 2 },
            // Without tabs the three-step policy becomes compact stacks.
            { "three steps without tabs", std::nullopt, AP::ThreeStep, { N, U, N, N, N }, classes(0),
                CM::Stacked, 1 },
            // A represent the backend only emulates turns the automatic mode into an overlay.
            { "emulated represent", std::nullopt, AP::ThreeStep, partly, classes(4), CM::Overlay, 2 },
            { "emulated represent, compact stacks", std::nullopt, AP::CompactStacks, partly, classes(4),
                CM::Split, 0 },
            { "emulated represent, always overlay", std::nullopt, AP::AlwaysOverlay, { N, U, N, E, N },
                classes(4), CM::Overlay, 2 },
            { "emulated represent, configured", CM::Stacked, AP::ThreeStep, partly, classes(4), CM::Stacked,
                1 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ColumnDecision decision = decide_column_mode(c.column_mode, c.policy, c.support, c.classes);
            EXPECT_EQ(decision.mode, c.mode);
            EXPECT_EQ(decision.second, c.second);
        }
        EXPECT_TRUE(trailing_column_enabled(gtk, true, { ColumnMode::Split, 0 }));
        EXPECT_FALSE(trailing_column_enabled(gtk, false, { ColumnMode::Split, 0 }));
        EXPECT_FALSE(trailing_column_enabled(gtk, true, { ColumnMode::Overlay, 2 }));
        EXPECT_FALSE(trailing_column_enabled({ N, N, N, N, U }, true, { ColumnMode::Split, 0 }));
    }

    TEST(NavColumns, EachColumnIsProposedItsWidthByTheMode)
    {
        auto columns = std::make_shared<NavColumns>();
        NodeId sidebar { 1, 1 };
        NodeId trailing { 2, 1 };
        NodeId content { 3, 1 };
        columns->sidebar_page = sidebar;
        columns->trailing_page = trailing;
        NavColumnLayout layout(columns);
        struct Case {
            const char* name;
            ColumnMode mode;
            bool trailing_shown;
            double width;
            double sidebar;
            double trailing;
            double content;
        };
        std::vector<Case> cases {
            { "split", ColumnMode::Split, true, 1000.0, 240.0, 300.0, 459.0 },
            { "split, too narrow", ColumnMode::Split, true, 400.0, 240.0, 300.0, 0.0 },
            { "split, trailing hidden", ColumnMode::Split, false, 1000.0, 240.0, 300.0, 759.0 },
            { "split, NaN width", ColumnMode::Split, true, std::numeric_limits<double>::quiet_NaN(), 240.0,
                300.0, 0.0 },
            { "stacked", ColumnMode::Stacked, true, 700.0, 700.0, 700.0, 700.0 },
            { "overlay", ColumnMode::Overlay, true, 700.0, 240.0, 300.0, 700.0 },
            { "medium overlay", ColumnMode::OverlayMedium, true, 900.0, 240.0, 300.0, 900.0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            columns->mode = c.mode;
            columns->trailing_shown = c.trailing_shown;
            EXPECT_EQ(layout.propose(sidebar, c.width, 600.0), (zub::core::Size { c.sidebar, 600.0 }));
            EXPECT_EQ(layout.propose(trailing, c.width, 600.0), (zub::core::Size { c.trailing, 600.0 }));
            EXPECT_EQ(layout.propose(content, c.width, 600.0), (zub::core::Size { c.content, 600.0 }));
        }
        // Without a trailing page the content takes the room beside the sidebar.
        columns->mode = ColumnMode::Split;
        columns->trailing_page.reset();
        EXPECT_EQ(layout.propose(content, 1000.0, 600.0).width, 759.0);

        // A column that reported its size keeps it; every column is placed at the origin.
        columns->sizes->record(content, 512.0, 300.0);
        NoHost host;
        layout.place(host, { sidebar, content }, zub::core::Rect { 0.0, 0.0, 1000.0, 600.0 });
        ASSERT_EQ(host.placed.size(), 2u);
        EXPECT_EQ(host.placed[0].second, (zub::core::Rect { 0.0, 0.0, 240.0, 600.0 }));
        EXPECT_EQ(host.placed[1].second, (zub::core::Rect { 0.0, 0.0, 512.0, 300.0 }));
    }

    TEST(NavColumns, BothNavigationLayoutsTakeTheOfferAndAskForTheWindowsSizeWithoutOne)
    {
        NoHost host;
        NavColumnLayout columns(std::make_shared<NavColumns>());
        NavigationLayout stack(std::make_shared<PageSizes>());
        struct Case {
            const char* name;
            std::optional<double> width;
            std::optional<double> height;
            zub::core::Size expected;
        };
        std::vector<Case> cases {
            { "unconstrained", std::nullopt, std::nullopt, { 480.0, 640.0 } },
            { "width only", 800.0, std::nullopt, { 800.0, 640.0 } },
            { "height only", std::nullopt, 300.0, { 480.0, 300.0 } },
            { "zero kept", 0.0, 0.0, { 0.0, 0.0 } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            zub::core::SizeProposal proposal { c.width, c.height };
            EXPECT_EQ(columns.measure(host, {}, proposal), c.expected);
            EXPECT_EQ(stack.measure(host, {}, proposal), c.expected);
        }
    }

}
}
