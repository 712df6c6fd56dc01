#include "app_fixture.hpp"

#include <vitrello/lifecycle_logging.hpp>
#include <zub/core/windows/lifecycle.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/testing/support.hpp>

namespace vitrello {
namespace {

    using test::AppTest;
    using zub::core::LifecyclePhase;

    // Runs the hooks registered for the phase as a transition would, capturing what they log.
    std::string deliver(LifecyclePhase phase)
    {
        zub::testing::StderrCapture capture;
        zub::core::run_lifecycle_hooks(zub::core::hooks_for(phase), phase);
        zub::reactive::drain_effects();
        return capture.text();
    }

    size_t occurrences(const std::string& text, const std::string& needle)
    {
        size_t n = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++n;
        return n;
    }

    TEST_F(AppTest, EachHookedPhaseLogsOneLineAndIsRememberedEvenWhenRegisteredTwice)
    {
        register_lifecycle_logging();
        register_lifecycle_logging();
        zub::log::set_max_level(zub::log::Level::Info);
        struct Case {
            LifecyclePhase phase;
            bool hooked;
        } cases[] = {
            { LifecyclePhase::WillLaunch, true },
            { LifecyclePhase::DidLaunch, true },
            { LifecyclePhase::DidBecomeActive, true },
            { LifecyclePhase::WillResignActive, true },
            { LifecyclePhase::WillEnterForeground, false },
            { LifecyclePhase::DidEnterBackground, false },
            { LifecyclePhase::DidReceiveMemoryWarning, false },
            { LifecyclePhase::WillTerminate, true },
            { LifecyclePhase::DidExit, false },
        };
        std::string remembered;
        for (const Case& c : cases) {
            std::string name(zub::core::lifecycle_phase_name(c.phase));
            SCOPED_TRACE(name);
            std::string logged = deliver(c.phase);
            EXPECT_EQ(occurrences(logged, "INFO  zubapp: lifecycle: " + name + "\n"), c.hooked ? 1u : 0u)
                << logged;
            EXPECT_EQ(occurrences(logged, "lifecycle: "), c.hooked ? 1u : 0u) << logged;
            if (c.hooked)
                remembered = name;
            EXPECT_EQ(last_lifecycle_phase().name.get_untracked(), remembered);
        }
        // No hook exists for DidExit: during shutdown the last phase seen stays WillTerminate.
        EXPECT_EQ(remembered, "WillTerminate");
    }

    TEST_F(AppTest, BelowInfoNothingIsLoggedButThePhaseIsStillRemembered)
    {
        register_lifecycle_logging();
        for (zub::log::Level level :
            { zub::log::Level::Warn, zub::log::Level::Error, zub::log::Level::Off }) {
            SCOPED_TRACE(int(level));
            zub::log::set_max_level(level);
            last_lifecycle_phase().name.set(std::string());
            std::string logged = deliver(LifecyclePhase::DidBecomeActive);
            EXPECT_EQ(logged.find("lifecycle: "), std::string::npos) << logged;
            EXPECT_EQ(last_lifecycle_phase().name.get_untracked(), "DidBecomeActive");
        }
    }

    TEST_F(AppTest, TheRememberedPhaseIsOneRootScopeSignalThatReadersFollow)
    {
        register_lifecycle_logging();
        LastLifecyclePhase first = last_lifecycle_phase();
        LastLifecyclePhase again = zub::reactive::with_scope(
            zub::reactive::Scope::new_child(), [] { return last_lifecycle_phase(); });
        auto seen = std::make_shared<std::vector<std::string>>();
        zub::reactive::Effect::create_plain([first, seen] { seen->push_back(first.name.get()); });
        zub::reactive::drain_effects();
        deliver(LifecyclePhase::WillResignActive);
        again.name.set(std::string("x"));
        zub::reactive::drain_effects();
        ASSERT_GE(seen->size(), 2u);
        EXPECT_EQ((*seen)[seen->size() - 2], "WillResignActive");
        EXPECT_EQ(seen->back(), "x");
    }

}
}
