// The tree-facing halves of the environment: shields told to the tree, the status hold at mount,
// reduced motion as a tracked value, held modifiers and the launcher badge.

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "ui_loop.hpp"
#include <cmath>

#include "test_support.hpp"
#include <zub/core/environment/launch_env.hpp>
#include <zub/core/environment/status.hpp>
#include <zub/core/geometry/theme_color.hpp>
#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/input/shield.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::core {
namespace {

    using testing::on_fresh_thread;

    using zub::core::testing::install_headless;

    TEST(ShieldSync, TheTreeIsToldTheAggregateOnEveryChange)
    {
        on_fresh_thread([] {
            uint64_t early = shield_register(true);
            shield_unregister(early); // before a tree: nothing to tell, no failure
            HeadlessToolkit& toolkit = install_headless(400, 300);
            uint64_t active = shield_register(true);
            uint64_t inactive = shield_register(false);
            EXPECT_EQ(toolkit.shielded, (std::vector<bool> { true, true })) << "also when unchanged";
            shield_update(active, true);
            EXPECT_EQ(toolkit.shielded.size(), 2u) << "an unchanged flag tells nothing";
            shield_update(999, true);
            EXPECT_EQ(toolkit.shielded.size(), 2u) << "an unknown id tells nothing";
            shield_update(active, false);
            shield_unregister(inactive);
            shield_unregister(inactive);
            EXPECT_EQ(toolkit.shielded, (std::vector<bool> { true, true, false, false, false }))
                << "every removal tells the tree, also one that removed nothing";
        });
    }

    TEST(ShieldSync, RegisteringInsideATreeOperationIsABorrowFailure)
    {
        on_fresh_thread([] {
            install_headless(400, 300);
            EXPECT_THROW(with_tree([](NativeTree&) { shield_register(true); }), zub::Panic);
        });
    }

    TEST(StatusHold, MountHoldsTheApplicationOnlyWhenThePolicyKeepsItRunning)
    {
        struct Case {
            const char* name;
            StatusKeepAlive policy;
            int entries;
            bool held;
        };
        const Case cases[] = {
            { "automatic without entries", StatusKeepAlive::Automatic, 0, false },
            { "automatic with one entry", StatusKeepAlive::Automatic, 1, true },
            { "always", StatusKeepAlive::Always, 0, true },
            { "never, even with entries", StatusKeepAlive::Never, 2, false },
        };
        for (const Case& c : cases) {
            on_fresh_thread([&] {
                HeadlessToolkit& toolkit = install_headless(400, 300);
                set_status_keep_alive(c.policy);
                for (int i = 0; i < c.entries; ++i)
                    add_status_entry();
                sync_status_hold();
                EXPECT_EQ(toolkit.holds, c.held ? std::vector<bool> { true } : std::vector<bool> {})
                    << c.name;
            });
        }
        on_fresh_thread([] {
            set_status_keep_alive(StatusKeepAlive::Always);
            sync_status_hold(); // no tree yet: nothing is sent and nothing fails
            EXPECT_FALSE(tree_installed());
        });
    }

    TEST(ReduceMotion, TrackedReadersFollowThePlatformAnswer)
    {
        on_fresh_thread([] {
            const bool env = environment_reduce_motion();
            apply_reduce_motion(); // no tree: nothing changes
            EXPECT_EQ(reduce_motion(), env);

            HeadlessToolkit& toolkit = install_headless(400, 300);
            std::vector<bool> seen;
            zub::reactive::Effect::create_in_phase([&] { seen.push_back(reduce_motion_tracked()); }, 1);
            ASSERT_EQ(seen, std::vector<bool> { env });

            toolkit.reduce_motion_answer = true;
            apply_reduce_motion();
            zub::reactive::drain_effects();
            EXPECT_TRUE(reduce_motion());
            EXPECT_EQ(seen.back(), true);
            size_t runs = seen.size();
            apply_reduce_motion();
            zub::reactive::drain_effects();
            EXPECT_EQ(seen.size(), runs) << "an unchanged answer re-runs nothing";

            toolkit.reduce_motion_answer = false;
            apply_reduce_motion();
            zub::reactive::drain_effects();
            EXPECT_EQ(reduce_motion(), env);
            EXPECT_EQ(seen.back(), env) << "the environment's answer holds over the platform's";

            // While a tree operation runs, the tree cannot be asked: the value stays.
            toolkit.reduce_motion_answer = true;
            with_tree([](NativeTree&) { apply_reduce_motion(); });
            EXPECT_EQ(reduce_motion(), env);
        });
    }

    TEST(Modifiers, TheOverrideHoldsOverTheTreesAnswer)
    {
        on_fresh_thread([] {
            EXPECT_EQ(current_modifiers(), 0) << "no tree to ask";
            HeadlessToolkit& toolkit = install_headless(400, 300);
            toolkit.modifier_keys = 4;
            EXPECT_EQ(current_modifiers(), 4);
            set_synthetic_modifiers(true, 1);
            EXPECT_EQ(current_modifiers(), 1);
            set_synthetic_modifiers(true, 0);
            EXPECT_EQ(current_modifiers(), 0) << "an empty override is still an override";
            set_synthetic_modifiers(false, 1);
            EXPECT_EQ(current_modifiers(), 4);
        });
    }

    TEST(LauncherBadge, ReachesTheToolkitAndNeedsATree)
    {
        on_fresh_thread([] {
            EXPECT_THROW(set_launcher_badge(LauncherBadge::count(3)), zub::Panic);
            HeadlessToolkit& toolkit = install_headless(400, 300);
            set_launcher_badge(LauncherBadge::count(3));
            set_launcher_badge(LauncherBadge::text("new"));
            set_launcher_badge(LauncherBadge::hidden());
            EXPECT_EQ(toolkit.badges,
                (std::vector<LauncherBadge> {
                    LauncherBadge::count(3), LauncherBadge::text("new"), LauncherBadge::hidden() }));
        });
    }

    TEST(RolePalette, TheTreesRoleColoursInRoleOrderWithinRange)
    {
        on_fresh_thread([] {
            HeadlessToolkit& toolkit = install_headless(400, 300);
            toolkit.role_colors = {
                { ColorRole::Accent, Color { 0.1, 0.2, 0.3, 1.0 } },
                { ColorRole::Warning, Color { 0.9, 0.8, 0.7, 0.5 } },
                { ColorRole::WindowBackground, Color { 1.5, -0.25, std::nan(""), 2.0 } }, // out of range
            };
            std::array<Color, 16> palette
                = with_tree([](NativeTree& tree) { return tree_role_palette(tree); });
            EXPECT_EQ(palette[0], (Color { 0.1, 0.2, 0.3, 1.0 }));
            EXPECT_EQ(palette[15], (Color { 0.9, 0.8, 0.7, 0.5 }));
            EXPECT_EQ(palette[3], (Color { 1.0, 0.0, 0.0, 1.0 })) << "each channel clamped to 0..1, NaN to 0";
            EXPECT_EQ(palette[7], (Color { 0, 0, 0, 0 })) << "a role the toolkit does not know";
            std::vector<uint64_t> asked;
            for (const ToolkitCall& call : toolkit.calls)
                if (call.hook == "resolve_role_color")
                    asked.push_back(call.node_key);
            std::vector<uint64_t> in_order(16);
            for (uint64_t i = 0; i < 16; ++i)
                in_order[i] = i;
            EXPECT_EQ(asked, in_order);
        });
    }

}
}
