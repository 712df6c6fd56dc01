#pragma once

#include <gtest/gtest.h>

#include <vitrello/app_config.hpp>
#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/localization/localized_string.hpp>
#include <zub/process/open_url.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/testing/support.hpp>

namespace vitrello::test {

// Each test runs in a child scope over a fresh headless tree, with the application's catalogs
// installed, English current, the preferences in a folder of its own and no link left pending.
class AppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        zub::log::init_logging();
        zub::localization::install_localization("en", app_catalog());
    }
    void SetUp() override
    {
        zub::reactive::reset_after_panic();
        {
            // Effects run when the test drains them, not on a main loop.
            zub::reactive::Borrow rt;
            rt->flush_scheduler = nullptr;
        }
        zub::log::set_max_level(zub::log::Level::Warn);
        zub::localization::set_locale("en");
        zub::reactive::drain_effects();
        auto made = zub::core::make_headless_tree(400, 300);
        tree = made.get();
        zub::core::install_tree(std::move(made));
        scope = zub::reactive::Scope::new_child();
        zub::reactive::restore_owner(scope);
    }
    void TearDown() override
    {
        zub::reactive::Scope::dispose(scope);
        zub::reactive::restore_owner(zub::reactive::root_scope());
        zub::core::install_tree(nullptr);
        // Without a main poster a link handed to the application stays in the process's slot,
        // where later tests would take it for a pending deep link and skip their stored routes.
        zub::process::pending_open_url();
        zub::localization::set_locale("en");
        zub::reactive::drain_effects();
    }

    zub::testing::TempDir preferences_folder;
    zub::testing::ScopedEnv preferences_env { "ZUB_PREFS_DIR", preferences_folder.path().string() };
    zub::core::NativeTree* tree { nullptr };
    zub::reactive::ScopeKey scope;
};

}
