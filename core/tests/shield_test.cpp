#include <zub/core/input/shield.hpp>

#include <thread>

#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/scope.hpp>

#include <gtest/gtest.h>
#include <zub/testing/fresh_thread.hpp>

using namespace zub::core;
namespace reactive = zub::reactive;

namespace {

// Each test runs on its own thread, so that the registries and the id counter start fresh.
using zub::testing::on_fresh_thread;

TEST(Shield, AggregateFollowsRegistrationsUpdatesAndRemovals)
{
    on_fresh_thread([] {
        EXPECT_FALSE(shields_active());
        uint64_t active = shield_register(true);
        uint64_t inactive = shield_register(false);
        EXPECT_TRUE(shields_active());
        shield_update(active, false);
        EXPECT_FALSE(shields_active());
        shield_update(inactive, true);
        EXPECT_TRUE(shields_active());
        shield_update(999, false);
        EXPECT_TRUE(shields_active()) << "an unknown id changes nothing";
        shield_unregister(inactive);
        EXPECT_FALSE(shields_active());
        shield_unregister(inactive);
        shield_unregister(active);
        EXPECT_FALSE(shields_active());
    });
}

TEST(Shield, ShieldsAndBackBlocksShareOneCounterFromOne)
{
    on_fresh_thread([] {
        EXPECT_EQ(back_block_register(), 1u);
        EXPECT_EQ(shield_register(false), 2u);
        EXPECT_EQ(back_block_register(), 3u);
        back_block_unregister(1);
        shield_unregister(2);
        // Ids are never reused.
        EXPECT_EQ(shield_register(true), 4u);
    });
}

TEST(Shield, BackBlockedCountsEveryBlock)
{
    on_fresh_thread([] {
        EXPECT_FALSE(back_blocked());
        uint64_t first = back_block_register();
        uint64_t second = back_block_register();
        EXPECT_TRUE(back_blocked());
        back_block_unregister(first);
        EXPECT_TRUE(back_blocked());
        back_block_unregister(first);
        EXPECT_TRUE(back_blocked());
        back_block_unregister(second);
        EXPECT_FALSE(back_blocked());
    });
}

TEST(Shield, EffectReadingBackBlockedReRunsOnEachChange)
{
    on_fresh_thread([] {
        reactive::ScopeKey scope = reactive::Scope::new_child();
        reactive::restore_owner(scope);
        std::vector<bool> seen;
        reactive::Effect::create_in_phase([&] { seen.push_back(back_blocked()); }, 1);
        EXPECT_EQ(seen, (std::vector<bool> { false }));

        uint64_t block = back_block_register();
        reactive::drain_effects();
        EXPECT_EQ(seen, (std::vector<bool> { false, true }));

        back_block_unregister(block);
        reactive::drain_effects();
        EXPECT_EQ(seen, (std::vector<bool> { false, true, false }));

        // Disposing the piece's scope leaves the trigger, which lives in the root scope, usable.
        reactive::Scope::dispose(scope);
        reactive::restore_owner(reactive::root_scope());
        back_block_register();
        EXPECT_TRUE(back_blocked());
        EXPECT_EQ(seen.size(), 3u);
    });
}

TEST(Shield, EffectReadingShieldActiveReRunsWhenShieldsComeAndGo)
{
    on_fresh_thread([] {
        std::vector<bool> seen;
        reactive::Effect::create_in_phase([&] { seen.push_back(shield_active()); }, 1);
        EXPECT_EQ(seen, (std::vector<bool> { false }));
        uint64_t inactive = shield_register(false);
        reactive::drain_effects();
        EXPECT_EQ(seen, (std::vector<bool> { false, true })) << "an inactive shield is still an entry";
        shield_update(inactive, true);
        reactive::drain_effects();
        EXPECT_EQ(seen.size(), 2u) << "a changed flag is not a change of the registry";
        shield_unregister(inactive);
        reactive::drain_effects();
        EXPECT_EQ(seen, (std::vector<bool> { false, true, false }));
    });
}

}
